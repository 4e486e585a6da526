// Existence checks, the schema log and the listing of a table's columns.
//
// Names reach the catalogue queries as bound values wherever the dialect
// writes them as string literals: a name holding an apostrophe cannot break
// or change the query. Only names the dialect uses as identifiers (a trial
// query's FROM and select list) are written into the text.
//
// The forms the program detects (an ODBC data source, FoxPro) answer their
// checks from one read of the catalogue per connection (CatalogueRead), not
// from a query per check: a run checks about 50 tables some 120 times and
// their columns some 450 times, and a school's server is usually across a
// network, where each query is a round trip. SQL Server reads its user
// tables and views and the columns of its objects once; a FoxPro table is
// read once, by the trial of the table itself.
//
// An ODBC data source of type 5 that is served by another engine than SQL
// Server (a copy of the data in SQLite or PostgreSQL) has no sysobjects; its
// checks and schema log read the driver's catalogue instead (SQLTables,
// SQLColumns): every table and view it lists, and the columns of the
// relations its look-ups by name see. Those look-ups match names with the
// rules of the DBMS, while SQL Server compares them without case; the
// checks compare the names the catalogue gives as the look-ups would, then
// without case (CatalogueRead::Names).
#include "ODBCDataAccess.h"

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <utility>

#include "AdoText.h"
#include "CatalogueRead.h"
#include "ComError.h"
#include "Connection.h"
#include "Field.h"
#include "Fields.h"
#include "LogManager.h"
#include "ODBCTable.h"
#include "Recordset.h"
#include "Variant.h"

namespace {

constexpr char kPlaceholder[] = "%s";

// Sybase's check of one column, the names compared in upper case.
constexpr char kSqlServerColumnQuery[] =
    "SELECT syscolumns.name FROM syscolumns JOIN sysobjects ON syscolumns.id=sysobjects.id "
    "WHERE UPPER(sysobjects.name) = UPPER(?) AND UPPER(syscolumns.name) = UPPER(?)";
// Every column of every object, as the schema log lists them; the column
// checks compare against objects of any kind, as the check query of each
// column did.
constexpr char kSqlServerSchemaQuery[] =
    "SELECT sysobjects.name as table_name, syscolumns.name as column_name FROM syscolumns "
    "JOIN sysobjects ON syscolumns.id=sysobjects.id";
// The user tables and views, as the check query of each table chose them.
constexpr char kSqlServerTablesQuery[] = "SELECT name FROM sysobjects WHERE (xtype = 'U' OR xtype = 'V')";
// A FoxPro table and its columns, from the trial of the table itself.
constexpr char kTrialTemplate[] = "SELECT * FROM %s";

// The driver's catalogue: what the log shows for it, and the table types that
// correspond to SQL Server's user tables and views.
constexpr char kOdbcColumnsLabel[] = "SQLColumns ";
constexpr char kOdbcTableTypes[] = "TABLE,VIEW";
// Every table in the driver's pattern language: what a look-up by name sees.
constexpr char kOdbcEveryTable[] = "%";
constexpr char16_t kSchemaColumn[] = u"TABLE_SCHEM";
constexpr char16_t kTableNameColumn[] = u"TABLE_NAME";
constexpr char16_t kColumnNameColumn[] = u"COLUMN_NAME";
// The DBMS (SQL_DBMS_NAME) whose driver looks names up without case.
constexpr char kSqliteDbms[] = "SQLite";

constexpr char kAnswered[] = "Answered from the run's catalogue read: ";

constexpr char kUndefinedTableType[] = "DB Type not defined for TableExists yet, feel free to do so.";
constexpr char kUndefinedFieldType[] = "DB Type not defined for FieldExists yet, feel free to do so.";

// template with each "%s" replaced, in order, by the next name.
XString Fill(const char* pattern, std::initializer_list<const char*> names)
{
    XString text;
    auto next = names.begin();
    const char* p = pattern;
    while (const char* hole = std::strstr(p, kPlaceholder)) {
        XString part;
        part.Assign(p, static_cast<int>(hole - p));
        text += part;
        if (next != names.end())
            text += *next++;
        p = hole + 2;
    }
    text += p;
    return text;
}

XString DoubleQuoted(const XString& name)
{
    return name.Quoted();
}

// Every double quote turned into an apostrophe: the PostgreSQL checks take a
// quoted identifier and compare it as a literal.
XString QuotesToApostrophes(const XString& name)
{
    XString text(name);
    text.ReplaceChar('"', '\'');
    return text;
}

CatalogueQuery Query(XString sql, std::vector<XString> parameters, CatalogueQuery::Decision decision)
{
    CatalogueQuery query;
    query.sql = std::move(sql);
    query.parameters = std::move(parameters);
    query.decision = decision;
    return query;
}

// Opens a check's own result: forward-only, read-only, as command text.
std::unique_ptr<ado::Recordset> OpenCheck(ado::Connection* connection, const CatalogueQuery& query)
{
    if (!connection)
        ado::ComError::ThrowAdo(ado::adErrInvalidConnection, "ADODB.Recordset");
    auto recordset = std::make_unique<ado::Recordset>();
    recordset->Open(AdoText::Wide(query.sql), AdoText::Wide(query.parameters), *connection, ado::adOpenForwardOnly,
                    ado::adLockReadOnly, ado::adCmdText);
    return recordset;
}

bool Opens(ado::Connection* connection, const CatalogueQuery& query)
{
    try {
        OpenCheck(connection, query);
        return true;
    } catch (...) {
        return false;
    }
}

XString FieldText(ado::Field& field)
{
    return AdoText::FromUtf8(field.Value().Utf8Text());
}

// Makes a check's result the current one for as long as it is read, and puts
// the previous result back however the reading ends.
class CurrentResultSwap {
public:
    CurrentResultSwap(std::unique_ptr<ado::Recordset>& slot, std::unique_ptr<ado::Recordset> check)
        : slot_(slot), saved_(std::move(slot))
    {
        slot_ = std::move(check);
    }
    ~CurrentResultSwap()
    {
        // The check's result is closed as it goes.
        std::unique_ptr<ado::Recordset> check = std::move(slot_);
        slot_ = std::move(saved_);
    }
    CurrentResultSwap(const CurrentResultSwap&) = delete;
    CurrentResultSwap& operator=(const CurrentResultSwap&) = delete;

private:
    std::unique_ptr<ado::Recordset>& slot_;
    std::unique_ptr<ado::Recordset> saved_;
};

}  // namespace

// ---- the check queries

CatalogueQuery ODBCDataAccess::TableExistsQuery(const XString& table)
{
    if (m_accessFlags & AccessProbeTemplates)
        return Query(Fill(m_tableProbeTemplate, {table}), {}, CatalogueQuery::Opens);

    switch (m_databaseType) {
    case DbFoxProOdbc:
    case DbFoxProDbf:
        return Query(Fill(kTrialTemplate, {table}), {}, CatalogueQuery::RunCatalogue);
    case DbDBaseOdbc:
    case DbCatalogueAsDBase:
        return Query(Fill("SELECT * FROM %s", {table}), {}, CatalogueQuery::Opens);
    case DbSybaseOle:
        return Query(Fill("SELECT COUNT(*) FROM %s", {table}), {}, CatalogueQuery::Opens);
    case DbMsSql:
        if (!UsesSqlServerHints())
            return Query(XString("SQLTables ") + kOdbcTableTypes, {}, CatalogueQuery::RunCatalogue);
        return Query(kSqlServerTablesQuery, {}, CatalogueQuery::RunCatalogue);
    case DbMySql:
        return Query("SELECT TABLE_NAME FROM information_schema.TABLES T WHERE (table_name = ?)", {table},
                     CatalogueQuery::HasRows);
    case DbSqlite:
        return Query("SELECT * FROM sqlite_master WHERE type='table' AND name=?", {table}, CatalogueQuery::HasRows);
    case DbAccess: {
        CatalogueQuery system =
            Query("SELECT Name FROM MSysObjects WHERE Type=1 AND Flags=0 AND Name=?", {table}, CatalogueQuery::HasRows);
        if (Opens(m_connection.get(), system))
            return system;
        return Query(Fill("Select COUNT(*) From %s", {m_quoteTables ? DoubleQuoted(table) : table}), {},
                     CatalogueQuery::HasRows);
    }
    case DbPostgres: {
        // The switch chooses the form of one check only.
        const bool count = m_existenceCheck;
        m_existenceCheck = false;
        if (count)
            return Query(Fill("SELECT COUNT(*) FROM %s", {table}), {}, CatalogueQuery::HasRows);
        return Query(Fill("SELECT tablename FROM pg_tables WHERE tableowner = current_user AND tablename = %s",
                          {QuotesToApostrophes(table)}),
                     {}, CatalogueQuery::HasRows);
    }
    case DbOracleOdbc:
    case DbOracleOle:
    case DbOracleMsdaora:
        return Query("SELECT DISTINCT table_name FROM all_tab_columns WHERE UPPER(table_name) = UPPER(?)", {table},
                     CatalogueQuery::HasRows);
    case DbSybaseOdbc:
        return Query("SELECT name FROM sysobjects WHERE (type = 'U' OR type = 'V') AND UPPER(name) = UPPER(?)",
                     {table}, CatalogueQuery::HasRows);
    case DbProgress:
        return Query("SELECT DISTINCT tbl FROM sysprogress.\"SYSTABLES\" WHERE UPPER(tbl) = UPPER(?)", {table},
                     CatalogueQuery::HasRows);
    case DbInformix: {
        CatalogueQuery system =
            Query("SELECT COUNT(*) FROM systables WHERE tabname = ?", {table}, CatalogueQuery::CountAboveZero);
        if (Opens(m_connection.get(), system))
            return system;
        return Query(Fill("Select COUNT(*) From %s", {table}), {}, CatalogueQuery::CountAboveZero);
    }
    case DbTopSpeed:
    case DbLotusNotes:
        return Query(Fill("Select COUNT(*) From %s", {table}), {}, CatalogueQuery::Opens);
    case DbCaDatacom:
        return Query(Fill("Select COUNT(*) From %s", {table}), {}, CatalogueQuery::CountAboveZero);
    case DbAssumeExisting:
        return Query(XString(), {}, CatalogueQuery::AlwaysExists);
    default:
        throw XException(kUndefinedTableType);
    }
}

CatalogueQuery ODBCDataAccess::FieldExistsQuery(const XString& table, const XString& column)
{
    if (m_accessFlags & AccessProbeTemplates)
        return Query(Fill(m_fieldProbeTemplate, {column, table}), {}, CatalogueQuery::Opens);

    switch (m_databaseType) {
    case DbFoxProOdbc:
    case DbFoxProDbf:
        return Query(Fill(kTrialTemplate, {table}), {}, CatalogueQuery::RunCatalogue);
    case DbDBaseOdbc:
    case DbSybaseOle:
    case DbCatalogueAsDBase:
        return Query(Fill("SELECT %s FROM %s", {column, table}), {}, CatalogueQuery::Opens);
    case DbMsSql:
        if (!UsesSqlServerHints())
            return Query(XString(kOdbcColumnsLabel) + kOdbcEveryTable, {}, CatalogueQuery::RunCatalogue);
        return Query(kSqlServerSchemaQuery, {}, CatalogueQuery::RunCatalogue);
    case DbSybaseOdbc:
        return Query(kSqlServerColumnQuery, {table, column}, CatalogueQuery::HasRows);
    case DbMySql:
        return Query("SELECT column_name FROM information_schema.COLUMNS C WHERE (table_name = ? AND column_name = ?)",
                     {table, column}, CatalogueQuery::HasRows);
    case DbSqlite: {
        // The column name followed by a blank somewhere in the table's stored
        // definition; LIKE compares without case, as the other checks do.
        XString pattern("%");
        pattern += column;
        pattern += " %";
        return Query("SELECT sql FROM sqlite_master WHERE name=? AND sql LIKE ?", {table, pattern},
                     CatalogueQuery::HasRows);
    }
    case DbAccess:
        return Query(Fill("Select COUNT(%s) From %s", {m_quoteColumns ? DoubleQuoted(column) : column,
                                                       m_quoteTables ? DoubleQuoted(table) : table}),
                     {}, CatalogueQuery::HasRows);
    case DbPostgres:
        return Query(Fill("SELECT attname AS testfield FROM pg_class, pg_attribute WHERE relname = %s AND "
                          "pg_class.oid = attrelid  AND attnum > 0 AND attname=?",
                          {QuotesToApostrophes(table)}),
                     {column}, CatalogueQuery::HasRows);
    case DbOracleOdbc:
    case DbOracleOle:
    case DbOracleMsdaora:
        return Query("SELECT column_name FROM all_tab_columns WHERE UPPER(table_name) = UPPER(?) AND "
                     "UPPER(column_name) = UPPER(?)",
                     {table, column}, CatalogueQuery::HasRows);
    case DbProgress:
        return Query("SELECT \"_Field-Name\" FROM pub.\"_field\" WHERE \"_Field-Name\" = ? AND \"_file-recid\" = "
                     "(SELECT ROWID FROM pub.\"_file\" WHERE \"_file-name\" = ?)",
                     {column, table}, CatalogueQuery::HasRows);
    case DbInformix: {
        CatalogueQuery system =
            Query("select tabid from systables where tabname=? and colname = ? ", {table, column},
                  CatalogueQuery::CountAboveZero);
        if (Opens(m_connection.get(), system))
            return system;
        const XString none;
        Log(LogDebug, "TrialQuery Failed.  Trying Count", none);
        Log(LogProprietary, XString("TrialQuery Failed: ") + system.sql, none);
        return Query(Fill("Select COUNT(%s) From %s", {column, table}), {}, CatalogueQuery::CountAboveZero);
    }
    case DbTopSpeed:
        return Query(Fill("Select COUNT(%s) From %s", {m_quoteColumns ? DoubleQuoted(column) : column, table}), {},
                     CatalogueQuery::Opens);
    case DbLotusNotes:
        return Query(Fill("SELECT %s FROM %s", {DoubleQuoted(column), DoubleQuoted(table)}), {},
                     CatalogueQuery::Opens);
    case DbCaDatacom:
        return Query(Fill("Select COUNT(%s) From %s", {column, table}), {}, CatalogueQuery::HasRows);
    case DbAssumeExisting:
        return Query(XString(), {}, CatalogueQuery::AlwaysExists);
    default:
        throw XException(kUndefinedFieldType);
    }
}

// ---- the checks

// ---- the run's catalogue read

ODBCDataAccess::CatalogueForm ODBCDataAccess::RunCatalogueForm() const
{
    if (m_accessFlags & AccessProbeTemplates)
        return CatalogueForm::kNone;
    switch (m_databaseType) {
    case DbMsSql:
        return UsesSqlServerHints() ? CatalogueForm::kSqlServer : CatalogueForm::kDriver;
    case DbFoxProOdbc:
    case DbFoxProDbf:
        return CatalogueForm::kTrialPerTable;
    default:
        return CatalogueForm::kNone;
    }
}

CatalogueRead& ODBCDataAccess::RunCatalogue()
{
    // A read belongs to the source it was read from; renewing the connection
    // to the same source keeps it.
    const CatalogueForm form = RunCatalogueForm();
    XString source = m_connectionString;
    source += "\n";
    source += XString(static_cast<int>(form));
    source += "\n";
    source += m_connectedDbms;
    if (m_catalogue && source == m_catalogueSource)
        return *m_catalogue;

    CatalogueRead::Names names = CatalogueRead::Names::kNoCase;
    if (form == CatalogueForm::kSqlServer) {
        names = CatalogueRead::Names::kSqlServer;
    } else if (form == CatalogueForm::kDriver) {
        // How the driver looks a name up: SQLite's without case; any other
        // (PostgreSQL's among them) as the name is.
        names = m_connectedDbms.CompareNoCase(kSqliteDbms) == 0 ? CatalogueRead::Names::kNoCase
                                                                 : CatalogueRead::Names::kExact;
    }
    m_catalogue = std::make_unique<CatalogueRead>(names);
    m_catalogueSource = source;
    return *m_catalogue;
}

void ODBCDataAccess::ReadCatalogueTables(CatalogueRead& catalogue, const XString& text)
{
    const XString none;
    Log(LogDebug, XString("Reading the catalogue for the existence checks: ") + text, none);
    std::vector<CatalogueRead::Relation> tables;
    if (RunCatalogueForm() == CatalogueForm::kDriver) {
        if (!m_connection)
            ado::ComError::ThrowAdo(ado::adErrInvalidConnection, "ADODB.Connection");
        const std::u16string every;
        std::unique_ptr<ado::Recordset> listing = m_connection->OpenSchema(
            ado::adSchemaTables, {every, every, every, AdoText::Wide(kOdbcTableTypes)});
        ado::Field& schema = listing->GetFields().Item(kSchemaColumn);
        ado::Field& name = listing->GetFields().Item(kTableNameColumn);
        for (; !listing->EndOfFile(); listing->MoveNext())
            tables.push_back({FieldText(schema), FieldText(name)});
    } else {
        std::unique_ptr<ado::Recordset> listing =
            OpenCheck(m_connection.get(), Query(kSqlServerTablesQuery, {}, CatalogueQuery::RunCatalogue));
        ado::Field& name = listing->GetFields().Item(0L);
        for (; !listing->EndOfFile(); listing->MoveNext())
            tables.push_back({XString(), FieldText(name)});
    }
    catalogue.SetTables(tables);
    Log(LogDebug, XString("Catalogue read: ") + XString(static_cast<int>(catalogue.TableCount())) +
                      " tables and views.",
        none);
}

void ODBCDataAccess::ReadCatalogueColumns(CatalogueRead& catalogue, const XString& text)
{
    const XString none;
    Log(LogDebug, XString("Reading the catalogue for the existence checks: ") + text, none);
    std::vector<std::pair<CatalogueRead::Relation, XString>> columns;
    if (RunCatalogueForm() == CatalogueForm::kDriver) {
        if (!m_connection)
            ado::ComError::ThrowAdo(ado::adErrInvalidConnection, "ADODB.Connection");
        // "%" rather than no name: the PostgreSQL driver then keeps to the
        // schema its look-ups by name see, as the checks of single names did.
        const std::u16string every;
        std::unique_ptr<ado::Recordset> listing =
            m_connection->OpenSchema(ado::adSchemaColumns, {every, every, AdoText::Wide(kOdbcEveryTable), every},
                                     ado::SchemaNames::kPatterns);
        ado::Fields& fields = listing->GetFields();
        ado::Field& schema = fields.Item(kSchemaColumn);
        ado::Field& table = fields.Item(kTableNameColumn);
        ado::Field& column = fields.Item(kColumnNameColumn);
        for (; !listing->EndOfFile(); listing->MoveNext())
            columns.push_back({{FieldText(schema), FieldText(table)}, FieldText(column)});
    } else {
        std::unique_ptr<ado::Recordset> listing =
            OpenCheck(m_connection.get(), Query(kSqlServerSchemaQuery, {}, CatalogueQuery::RunCatalogue));
        ado::Field& table = listing->GetFields().Item(0L);
        ado::Field& column = listing->GetFields().Item(1L);
        for (; !listing->EndOfFile(); listing->MoveNext())
            columns.push_back({{XString(), FieldText(table)}, FieldText(column)});
    }
    catalogue.SetColumns(columns);
    Log(LogDebug, XString("Catalogue read: ") + XString(static_cast<int>(columns.size())) + " columns of " +
                      XString(static_cast<int>(catalogue.RelationCount())) + " tables and views.",
        none);
}

void ODBCDataAccess::ReadCatalogueTable(CatalogueRead& catalogue, const XString& table, const XString& text)
{
    const XString none;
    Log(LogDebug, XString("Reading the catalogue for the existence checks: ") + text, none);
    std::vector<XString> columns;
    try {
        std::unique_ptr<ado::Recordset> trial =
            OpenCheck(m_connection.get(), Query(text, {}, CatalogueQuery::RunCatalogue));
        ado::Fields& fields = trial->GetFields();
        for (long i = 0; i < fields.Count(); ++i)
            columns.push_back(AdoText::Narrow(fields.Item(i).Name()));
    } catch (const ado::ComError& error) {
        // The table does not open: missing, as the trial of each check found
        // it. A lost connection is no answer.
        if (error.RenewCode())
            throw;
        Log(LogDebug, DescribeComError(m_connection.get(), error), none);
        catalogue.AddTable(table, false, columns);
        return;
    }
    catalogue.AddTable(table, true, columns);
}

bool ODBCDataAccess::CatalogueTableExists(const XString& table, const XString& text)
{
    CatalogueRead& catalogue = RunCatalogue();
    if (RunCatalogueForm() == CatalogueForm::kTrialPerTable) {
        if (!catalogue.TableRead(table))
            ReadCatalogueTable(catalogue, table, text);
    } else if (!catalogue.TablesRead()) {
        ReadCatalogueTables(catalogue, text);
    }
    XString spelling;
    const bool found = catalogue.FindTable(table, spelling);
    XString answer = XString(kAnswered) + table;
    if (!found)
        answer += " not found.";
    else if (spelling == table)
        answer += " found.";
    else
        answer += XString(" found as ") + spelling + ".";
    Log(LogDebug, answer, XString());
    return found;
}

bool ODBCDataAccess::CatalogueFieldExists(const XString& table, const XString& column, const XString& text)
{
    CatalogueRead& catalogue = RunCatalogue();
    const CatalogueForm form = RunCatalogueForm();
    bool found = false;
    if (form == CatalogueForm::kTrialPerTable) {
        if (!catalogue.TableRead(table))
            ReadCatalogueTable(catalogue, table, text);
        found = catalogue.HasColumn(table, column);
    } else {
        if (!catalogue.ColumnsRead())
            ReadCatalogueColumns(catalogue, text);
        found = catalogue.HasColumnNamed(table, column);
        // The driver's other spellings of the table come from its listing of
        // the tables; SQL Server's comparison already found every spelling.
        if (!found && form == CatalogueForm::kDriver) {
            if (!catalogue.TablesRead())
                ReadCatalogueTables(catalogue, XString("SQLTables ") + kOdbcTableTypes);
            found = catalogue.HasColumn(table, column);
        }
    }
    Log(LogDebug, XString(kAnswered) + table + "." + column + (found ? " found." : " not found."), XString());
    return found;
}

bool ODBCDataAccess::AnswerRenewing(const std::function<bool()>& check, const XString& what)
{
    for (int attempt = 1;; ++attempt) {
        try {
            return check();
        } catch (const ado::ComError&) {
            if (attempt >= m_retryCount)
                throw LostOnEveryAttempt(what);
            Reconnect();
        }
    }
}

bool ODBCDataAccess::DoTableExists(const XString& table)
{
    return AnswerRenewing([&] { return CheckTableExists(table); }, XString("the table ") + table + " was not checked");
}

bool ODBCDataAccess::DoFieldExists(const XString& table, const XString& column)
{
    return AnswerRenewing([&] { return CheckFieldExists(table, column); },
                          XString("the field ") + column + " of " + table + " was not checked");
}

bool ODBCDataAccess::CheckTableExists(const XString& table)
{
    const XString none;
    Log(LogProprietary, XString("Table Exists query:") + table, none);
    if (m_databaseType == DbDBaseXBase) {
        Log(LogDebug, "Need to define USE_XBASE!!", none);
        return false;
    }
    try {
        const CatalogueQuery query = TableExistsQuery(table);
        if (query.decision == CatalogueQuery::AlwaysExists)
            return true;
        Log(LogProprietary, XString("Table Exists query:") + query.sql, none);

        if (query.decision == CatalogueQuery::RunCatalogue)
            return CatalogueTableExists(table, query.sql);
        std::unique_ptr<ado::Recordset> check = OpenCheck(m_connection.get(), query);
        if (query.decision == CatalogueQuery::Opens)
            return true;

        CurrentResultSwap current(m_recordset, std::move(check));
        if (query.decision == CatalogueQuery::HasRows)
            return GetRecordCount() > 0;
        return GetFirstRecord() && TranslateInt(m_recordset->GetFields().Item(0L).Value()) > 0;
    } catch (const ado::ComError& error) {
        Log(LogDebug, DescribeComError(m_connection.get(), error), none);
        if (error.RenewCode())
            throw;
    } catch (...) {
        Log(LogDebug, "Unknown Error occured in DoTableExists", none);
    }
    return false;
}

bool ODBCDataAccess::CheckFieldExists(const XString& table, const XString& column)
{
    if (m_databaseType == DbDBaseXBase)
        return false;
    const XString none;
    try {
        const CatalogueQuery query = FieldExistsQuery(table, column);
        if (query.decision == CatalogueQuery::AlwaysExists)
            return true;
        Log(LogProprietary, XString("Field Exists query:") + query.sql, none);

        if (query.decision == CatalogueQuery::RunCatalogue) {
            if (!CatalogueFieldExists(table, column, query.sql))
                return false;
            Log(LogDebug, "Field Valid.", none);
            return true;
        }

        std::unique_ptr<ado::Recordset> check = OpenCheck(m_connection.get(), query);
        Log(LogDebug, "Query Succeeded.", none);
        if (query.decision == CatalogueQuery::HasRows) {
            Log(LogDebug, "Check Result Count.", none);
            CurrentResultSwap current(m_recordset, std::move(check));
            const int count = GetRecordCount();
            if (count <= 0) {
                Log(LogDebug, XString("Query RecordCount = ") + XString(count), none);
                return false;
            }
        } else if (query.decision == CatalogueQuery::CountAboveZero) {
            Log(LogDebug, "Check Result.", none);
            CurrentResultSwap current(m_recordset, std::move(check));
            if (!GetFirstRecord()) {
                Log(LogDebug, "No Record.", none);
                return false;
            }
            Log(LogDebug, "Record Found.", none);
            const int value = TranslateInt(m_recordset->GetFields().Item(0L).Value());
            if (value <= 0) {
                Log(LogDebug, XString("Record Value =") + XString(value), none);
                return false;
            }
        }
        Log(LogDebug, "Field Valid.", none);
        return true;
    } catch (const ado::ComError& error) {
        Log(LogDebug, DescribeComError(m_connection.get(), error), none);
        if (error.RenewCode())
            throw;
    } catch (...) {
        Log(LogDebug, "Unknown Error in DoFieldExists", none);
    }
    return false;
}

// ---- schema log

bool ODBCDataAccess::LogSchema()
{
    const XString none;
    Log(LogInformational, "Logging Schema...", none);

    XString sql;
    switch (m_databaseType) {
    case DbMsSql:
        if (!UsesSqlServerHints()) {
            // Every column of every table, from the driver's catalogue.
            Log(LogInformational, kOdbcColumnsLabel, none);
            try {
                if (!m_connection)
                    ado::ComError::ThrowAdo(ado::adErrInvalidConnection, "ADODB.Connection");
                m_recordset = m_connection->OpenSchema(ado::adSchemaColumns);
            } catch (const ado::ComError& error) {
                throw ComErrorToException(m_connection.get(), error);
            }
            const int count = GetFieldCount();
            for (int i = 0; i < count; ++i)
                Log(LogInformational, GetFieldName(i) + " - " + GetFieldTypeName(i), none);
            ado::Fields& fields = m_recordset->GetFields();
            ado::Field& tableField = fields.Item(kTableNameColumn);
            ado::Field& columnField = fields.Item(kColumnNameColumn);
            for (bool more = GetFirstRecord(); more; more = GetNextRecord())
                Log(LogInformational,
                    TranslateString(tableField.Value()) + "::" + TranslateString(columnField.Value()), none);
            CloseQuery();
            return true;
        }
        sql = kSqlServerSchemaQuery;
        break;
    case DbSybaseOdbc:
        sql = kSqlServerSchemaQuery;
        break;
    case DbMySql:
        sql = "SELECT table_name as table_name, column_name as column_name FROM information_schema.COLUMNS C";
        break;
    case DbSqlite:
        sql = "SELECT name as table_name, sql as column_name FROM sqlite_master ";
        break;
    case DbPostgres:
        sql = "SELECT relname as table_name, attname as column_name FROM pg_class, pg_attribute "
              "WHERE pg_class.oid = attrelid  AND attnum > 0";
        break;
    case DbOracleOdbc:
    case DbOracleOle:
    case DbOracleMsdaora:
        sql = "SELECT table_name as table_name, column_name as column_name FROM all_tab_columns ";
        break;
    case DbAssumeExisting:
        return true;
    default:
        break;
    }
    Log(LogInformational, sql, none);
    // A failure raises and the caller drops it; a lost connection shows at the
    // first read of the unopened result.
    RunQuery(sql);
    // The dBase type runs no queries, so there is no result to list.
    if (!m_recordset)
        return true;
    const int count = GetFieldCount();
    for (int i = 0; i < count; ++i)
        Log(LogInformational, GetFieldName(i) + " - " + GetFieldTypeName(i), none);
    // SQL Server's listing is the checks' read of the columns: kept for them.
    const bool forChecks = m_databaseType == DbMsSql && RunCatalogueForm() == CatalogueForm::kSqlServer;
    std::vector<std::pair<CatalogueRead::Relation, XString>> columns;
    ado::Fields& fields = m_recordset->GetFields();
    for (bool more = GetFirstRecord(); more; more = GetNextRecord()) {
        const XString table = TranslateString(fields.Item(0L).Value());
        const XString column = TranslateString(fields.Item(1L).Value());
        Log(LogInformational, table + "::" + column, none);
        if (forChecks)
            columns.push_back({{XString(), table}, column});
    }
    CloseQuery();
    if (forChecks)
        RunCatalogue().SetColumns(columns);
    return true;
}

// ---- diagnostic listing of a table's columns

void ODBCDataAccess::LogTableContents(ODBCTable* table)
{
    if (!table)
        return;
    const XString none;
    const XString name = table->GetName();
    Log(LogDebug, name + " contents:", none);
    // A connection of its own: the check that found the column missing may
    // still hold a result open on the main one.
    try {
        ado::Connection listing;
        listing.PutMode(ado::adModeRead);
        listing.PutConnectionTimeout(m_connectionTimeout);
        listing.PutCommandTimeout(m_commandTimeout);
        listing.Open(AdoText::Wide(m_connectionString));
        {
            ado::Recordset result;
            result.Open(AdoText::Wide(XString("SELECT * FROM ") + name), listing, ado::adOpenForwardOnly,
                        ado::adLockReadOnly, ado::adCmdText);
            ado::Fields& fields = result.GetFields();
            for (long i = 0; i < fields.Count(); ++i)
                Log(LogDebug, AdoText::Narrow(fields.Item(i).Name()), none);
        }
        listing.Close();
    } catch (...) {
        // A listing for the log only; its failure changes nothing.
    }
}
