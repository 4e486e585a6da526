// The SELECT text of the query model in the dialect of the database type, and
// date literals. Whether SQL Server's table hints are written is decided in
// one place, UsesSqlServerHints.
#include "ODBCDataAccess.h"

#include "LogManager.h"
#include "ODBCCondition.h"
#include "ODBCField.h"
#include "ODBCOrder.h"
#include "ODBCTable.h"

namespace {

// The blanks at both ends let the hint be appended straight after a table entry and be followed by
// a comma, the extra SQL or ON without running into either.
constexpr char kSqlServerTableHint[] = " WITH (NOLOCK) ";
constexpr char kSqlServerJoinHint[] = " (NOLOCK) ";
constexpr char kXBaseExtension[] = ".dbf";
constexpr char kJoinWarningMethod[] = "ODBCDataAccess::BuildAnsiJoinQuery";
constexpr char kSqlDateTypeError[] = "DB Type not defined for XODBC::SQLDate yet, feel free to do so.";

// Top Speed counts days from 28 December 1800.
constexpr int kTopSpeedEpochDay = 73410;

XString Quoted(const XString& name)
{
    return XString("\"") + name + "\"";
}

}  // namespace

// The label is joined to the text with no separator, so each caller's label brings its own colon
// or line break.
void ODBCDataAccess::LogSql(const char* label, const XString& sql)
{
    Log(LogProprietary, XString(label) + sql, XString());
}

XString ODBCDataAccess::QuotedColumn(const ODBCField* field) const
{
    return m_quoteColumns ? Quoted(field->GetName()) : field->GetName();
}

// Conditions, GROUP BY and ORDER BY go through here, so their columns carry the table alias
// whatever m_qualifyColumns says. The alias is never quoted: with quoting on, the result reads
// o."Total". A field without a table gives the column alone.
XString ODBCDataAccess::QualifiedColumn(const ODBCField* field) const
{
    if (!field->Table())
        return QuotedColumn(field);
    return field->Table()->Alias() + "." + QuotedColumn(field);
}

XString ODBCDataAccess::TableEntry(const ODBCTable* table) const
{
    const XString name = table->GetName();
    XString entry = m_quoteTables ? Quoted(name) : name;
    // Compared with the unquoted name, so a table whose alias is just its name is listed once,
    // without a second word after it.
    if (table->Alias() != name)
        entry += XString(" ") + table->Alias();
    return entry;
}

// Unlike TableEntry, writes the alias even when it equals the name, giving for example Orders
// Orders in a join.
XString ODBCDataAccess::AnsiTableEntry(const ODBCTable* table) const
{
    const XString name = table->GetName();
    return (m_quoteTables ? Quoted(name) : name) + " " + table->Alias();
}

// A dBase source gets no SELECT text: the result is the data-source text, the single table's name
// and the extension, so a table ORDERS ends the text with ORDERS.dbf. Fields, conditions and
// orders are not read.
XString ODBCDataAccess::XBaseQuery()
{
    if (m_tables.Count() > 1)
        LogAndThrow(LogDebug, "Cannot use more than 1 table in XBase query", XString());
    // The data-source text carries its own separator.
    XString sql = GetDataSource();
    if (m_tables.Count() > 0)
        sql += static_cast<ODBCTable*>(m_tables.At(0))->GetName();
    sql += kXBaseExtension;
    // Cleared here as in both SELECT builders, so the aggregate holds for one build only,
    // whichever way the text was made.
    m_aggregateField = nullptr;
    return sql;
}

// Only logs, and looks at the database type alone, not at whether the query has joins; the build
// goes on afterwards.
void ODBCDataAccess::WarnAboutJoins()
{
    if (m_databaseType == DbAccess)
        Log(LogWarning, XString("Joins may not work for this DB Type: ") + GetDatabaseTypeName(), kJoinWarningMethod);
}

void ODBCDataAccess::AppendSelectList(XString& sql) const
{
    for (int i = 0; i < m_fields.Count(); ++i) {
        const auto* field = static_cast<const ODBCField*>(m_fields.At(i));
        if (i > 0)
            sql += ", ";
        // Matched by address, so m_aggregateField must point to the very object in m_fields; an
        // equal field elsewhere would get no MAX.
        const bool aggregate = field == m_aggregateField;
        const bool expression = field->Prefix().Length() > 0;
        if (aggregate)
            sql += "MAX(";
        if (expression)
            sql += field->Prefix() + " ";
        if (m_qualifyColumns && field->Table())
            sql += field->Table()->Alias() + ".";
        sql += QuotedColumn(field);
        if (aggregate)
            sql += ")";
        // A prefix opens a bracket that something must close. Prefix SUM( with no suffix gives
        // SUM( o.Total), the bracket being added here; a suffix that is given replaces it and has
        // to bring its own.
        if (expression)
            sql += field->Suffix().Length() == 0 ? XString(")") : XString(" ") + field->Suffix();
        if (field->Alias().Length() > 0)
            sql += XString(" as ") + field->Alias();
    }
}

// Appends the WHERE clause for the given list, or nothing when the list is empty. Brackets follow
// the change of Level from one condition to the next, starting from level 0, so a first condition
// at level 1 opens one right after WHERE.
void ODBCDataAccess::AppendConditions(XString& sql, const XVector& conditions, const char* logLabel)
{
    int previous = 0;
    int open = 0;
    for (int i = 0; i < conditions.Count(); ++i) {
        const auto* condition = static_cast<const ODBCCondition*>(conditions.At(i));
        if (i == 0)
            sql += " WHERE ";
        else
            sql += XString(" ") + condition->Conjunction() + " ";
        if (previous < condition->Level()) {
            sql += "(";
            ++open;
        }
        // The first condition has nothing to be joined to, so its conjunction is dropped unless it
        // starts with a bracket, in which case the text is kept as an opening part of the clause.
        if (i == 0 && condition->Conjunction().Length() > 0 && condition->Conjunction()[0] == '(')
            sql += condition->Conjunction() + " ";
        if (condition->Field())
            sql += QualifiedColumn(condition->Field()) + " ";
        sql += condition->Operator() + " ";
        if (condition->SecondField())
            sql += QualifiedColumn(condition->SecondField());
        else
            sql += condition->Value();
        if (previous > condition->Level()) {
            sql += ")";
            --open;
        }
        previous = condition->Level();
        LogSql(logLabel, sql);
    }
    // Closes what is still open when the list ends at a raised level: levels 0 and 1 joined by AND
    // give a AND (b).
    for (; open > 0; --open)
        sql += ")";
}

// Explicit groups win. Without them, an aggregate field makes the other selected fields the
// groups: Customer and Total with Total as aggregate give MAX(Total) and GROUP BY Customer. The
// keyword is written with the first column, so an aggregate selected alone produces no clause.
void ODBCDataAccess::AppendGroupBy(XString& sql) const
{
    bool first = true;
    auto append = [&](const ODBCField* field) {
        sql += first ? " GROUP BY " : ", ";
        first = false;
        sql += QualifiedColumn(field);
    };
    if (m_groupBy.Count() == 0 && m_aggregateField) {
        for (int i = 0; i < m_fields.Count(); ++i) {
            const auto* field = static_cast<const ODBCField*>(m_fields.At(i));
            if (field != m_aggregateField)
                append(field);
        }
        return;
    }
    // The entries are order objects, but only their field is used here; their direction has no
    // effect on grouping.
    for (int i = 0; i < m_groupBy.Count(); ++i)
        append(static_cast<const ODBCOrder*>(m_groupBy.At(i))->Field());
}

void ODBCDataAccess::AppendOrders(XString& sql) const
{
    for (int i = 0; i < m_orders.Count(); ++i) {
        const auto* order = static_cast<const ODBCOrder*>(m_orders.At(i));
        sql += i == 0 ? " ORDER BY " : ", ";
        const ODBCField* field = order->Field();
        // A field selected under an alias is sorted by that alias, so an expression built from
        // prefix and suffix is ordered by its result and not by the bare column. Each order needs
        // a field, since it is used without a check.
        sql += field->Alias().Length() > 0 ? field->Alias() : QualifiedColumn(field);
        if (order->Descending())
            sql += " DESC";
    }
}

// The SELECT text, DISTINCT and the select list: what both query forms begin
// with, logged under the form's name.
XString ODBCDataAccess::SelectClause(const char* logLabel)
{
    XString sql = m_selectText.Length() > 0 ? m_selectText : XString("SELECT");
    // Keeps a caller's own select text apart from DISTINCT or the first column when it comes
    // without a closing blank.
    if (sql.CompareSuffix(" ") != 0)
        sql += " ";
    if (m_distinct)
        sql += "DISTINCT ";
    AppendSelectList(sql);
    LogSql(logLabel, sql);
    return sql;
}

XString ODBCDataAccess::BuildQuery()
{
    if (m_databaseType == DbDBaseXBase)
        return XBaseQuery();
    WarnAboutJoins();

    XString sql = SelectClause("BuildQuery: Fields Finished:\n");

    sql += " FROM ";
    // A single join entry is enough to leave the hint off all the listed tables.
    const bool hints = UsesSqlServerHints() && m_joins.Count() == 0;
    for (int i = 0; i < m_tables.Count(); ++i) {
        if (i > 0)
            sql += ", ";
        sql += TableEntry(static_cast<const ODBCTable*>(m_tables.At(i)));
        if (hints)
            sql += kSqlServerTableHint;
    }
    LogSql("BuildQuery: Tables Finished:\n", sql);

    LogSql((XString("BuildQuery: Join Count: ") + XString(m_joins.Count()) + ":\n"), sql);
    // A join entry keeps its whole join text in Operator(); the fields, value and level of the
    // condition object are not looked at.
    for (int i = 0; i < m_joins.Count(); ++i)
        sql += XString(" ") + static_cast<const ODBCCondition*>(m_joins.At(i))->Operator() + " ";
    LogSql("BuildQuery: Joins Finished:\n", sql);

    // Written even when empty: a WHERE then follows two blanks.
    sql += XString(" ") + m_extraSql;

    AppendConditions(sql, m_conditions, "BuildQuery: Conditions:\n");
    LogSql("BuildQuery: Conditions Finished:\n", sql);
    AppendGroupBy(sql);
    AppendOrders(sql);
    LogSql("BuildQuery: Orders Finished:\n", sql);
    // Zero means no limit. The clause has to stay behind ORDER BY, as the last part of the
    // statement.
    if (m_rowLimit != 0)
        sql += XString(" LIMIT ") + XString(m_rowLimit);
    LogSql("BuildQuery Finished:", sql);
    // Must come after AppendSelectList and AppendGroupBy, which both read it; the next build then
    // starts without an aggregate.
    m_aggregateField = nullptr;
    return sql;
}

// One table is written as in BuildQuery. With several, each condition between two fields adds a
// join: o.CustId = c.Id gives Orders o INNER JOIN Customers c ON o.CustId = c.Id. Only the first
// condition writes its left table, so the left table of a later one must already have been joined.
void ODBCDataAccess::AppendAnsiFrom(XString& sql)
{
    const bool hints = UsesSqlServerHints();
    if (m_tables.Count() == 1) {
        sql += TableEntry(static_cast<const ODBCTable*>(m_tables.At(0)));
        if (hints)
            sql += kSqlServerTableHint;
        return;
    }
    // Several tables: the FROM clause is made of the field-to-field conditions.
    const ODBCCondition* previous = nullptr;
    bool grouped = false;
    for (int i = 0; i < m_conditions.Count(); ++i) {
        const auto* condition = static_cast<const ODBCCondition*>(m_conditions.At(i));
        if (!condition->Field()) {
            Log(LogInformational, "BuildAnsiJoinQuery: Conditions: Primary field Null, end Join called\n", XString());
            // Ends the joins for good, so the field-to-field conditions have to stand before any
            // condition without a first field.
            break;
        }
        if (!condition->SecondField())
            continue;
        const ODBCTable* left = condition->Field()->Table();
        const ODBCTable* right = condition->SecondField()->Table();
        if (!left || !right)
            continue;
        if (!previous)
            sql += AnsiTableEntry(left);
        const XString leftColumn = QualifiedColumn(condition->Field());
        const XString rightColumn = QualifiedColumn(condition->SecondField());
        // After a change of level, the next conditions at the new level go on
        // in the ON clause of the join that changed it, each with its own
        // conjunction.
        if (previous && condition->Level() != previous->Level()) {
            grouped = true;
        } else if (previous && grouped) {
            sql += XString(" ") + condition->Conjunction() + " " + leftColumn + " = " + rightColumn;
            previous = condition;
            continue;
        }
        const ODBCTable* previousLeft = previous ? previous->Field()->Table() : nullptr;
        const ODBCTable* previousRight = previous ? previous->SecondField()->Table() : nullptr;
        // A further condition on the same pair of tables extends the ON clause instead of joining
        // again: o.A = c.A and o.B = c.B share one join. Aliases are compared, not names, so one
        // table can be joined twice under two aliases.
        if (previous && left->Alias() == previousLeft->Alias() && right->Alias() == previousRight->Alias()) {
            sql += " AND ";
        } else {
            sql += XString(" INNER JOIN ") + AnsiTableEntry(right);
            if (hints)
                sql += kSqlServerJoinHint;
            sql += " ON ";
        }
        sql += leftColumn + " " + condition->Operator() + " " + rightColumn;
        previous = condition;
    }
}

// Same clause order as BuildQuery, but the joins come from the conditions and m_joins is not read.
XString ODBCDataAccess::BuildAnsiJoinQuery()
{
    if (m_databaseType == DbDBaseXBase)
        return XBaseQuery();
    WarnAboutJoins();

    XString sql = SelectClause("BuildAnsiJoinQuery: Fields Finished:\n");

    sql += " FROM ";
    AppendAnsiFrom(sql);
    sql += XString(" ") + m_extraSql;

    // WHERE holds what the FROM clause did not take: with several tables the
    // conditions against a value, with one table every condition with a field.
    const bool joined = m_tables.Count() > 1;
    // Filtered into a list of its own because AppendConditions writes WHERE at index 0 of what it
    // is given; if nothing passes, no WHERE appears. It holds the same condition pointers as
    // m_conditions.
    XVector where(kListGrowStep);
    for (int i = 0; i < m_conditions.Count(); ++i) {
        auto* condition = static_cast<ODBCCondition*>(m_conditions.At(i));
        if (!condition->Field())
            continue;
        if (joined && condition->SecondField())
            continue;
        where.Append(condition);
    }
    AppendConditions(sql, where, "BuildAnsiJoinQuery: Conditions:\n");
    where.RemoveAll();
    LogSql("BuildAnsiJoinQuery: Conditions Finished:\n", sql);
    AppendGroupBy(sql);
    AppendOrders(sql);
    LogSql("BuildAnsiJoinQuery: Orders Finished:\n", sql);
    if (m_rowLimit != 0)
        sql += XString(" LIMIT ") + XString(m_rowLimit);
    LogSql("BuildAnsiJoinQuery Finished:", sql);
    m_aggregateField = nullptr;
    return sql;
}

// Returns the literal complete with its quotes or function call, ready to be placed in SQL text.
// DbUnknown stands for this connection's own type; another type can be asked for explicitly.
XString ODBCDataAccess::SQLDate(const XDate& date, int type)
{
    if (type == DbUnknown)
        type = m_databaseType;
    if (type < DbDBaseOdbc || type > DbCaDatacom)
        throw XException(kSqlDateTypeError, 0);

    // The frame is written even around an empty date text, so an unset date gives '' for MySQL.
    // Types whose frame makes no sense around nothing test for the unset date first.
    auto framed = [&date](const char* open, const char* pattern, const char* close) {
        return XString(open) + date.Format(pattern) + close;
    };
    // Formats to empty text for the unset date, whatever the pattern holds.
    auto whole = [&date](const char* pattern) { return date.Format(pattern); };

    switch (type) {
    case DbDBaseOdbc:
    case DbAccess:
        return framed("#", "DD-MMM-YYYY", "#");
    case DbDBaseXBase:
        return date.Format(m_dateFormat);
    case DbFoxProOdbc:
    case DbFoxProDbf:
        return framed("{^", "YYYY/MM/DD", "}");
    case DbMsSql:
        if (m_plainSqlServerDates)
            return whole("YYYYMMDD");
        // A quoted 'YYYY-MM-DD' is read by SQL Server in the session's date
        // format (under a day-month-year language 2014-03-05 is 3 May); the
        // ODBC escape is unambiguous on every driver.
        if (date.day == XDate::kUnset)
            return "''";
        return framed("{d '", "YYYY-MM-DD", "'}");
    case DbMySql:
    case DbSqlite:
    case DbDb2:
    case DbMimer:
    case DbProgress:
        return framed("'", "yyyy-mm-dd", "'");
    case DbPostgres:
        // The quotes are part of the pattern, so an unset date gives no text at all here, not an
        // empty pair of quotes.
        return whole("'MM/DD/YYYY'");
    case DbOracleOdbc:
    case DbOracleOle:
    case DbOracleMsdaora:
        // With the quotes inside the pattern, an unset date would leave TO_DATE without its first
        // argument, hence the early return. 5 March 2014 gives TO_DATE( '20140305', 'YYYYMMDD' ).
        if (date.day == XDate::kUnset)
            return XString();
        return framed("TO_DATE( ", "'YYYYMMDD'", ", 'YYYYMMDD' )");
    case DbSybaseOle:
    case DbSybaseOdbc:
    case DbLotusNotes:
        return framed("'", "YYYY-MM-DD", "'");
    case DbInformix:
        if (date.day == XDate::kUnset)
            return XString();
        return framed("TO_DATE(\"", "MM/DD/YYYY", "\",\"%m/%d/%Y\")");
    case DbTopSpeed:
        // A bare number without quotes: 1 January 1900 is day 109573 in XDate and gives 36163.
        return XString(date.day - kTopSpeedEpochDay);
    case DbCaDatacom:
        return framed("'", "yyyymmdd", "'");
    default:
        break;
    }
    // Reached by a type inside the checked range that has no case above; it fails with the same
    // text as one outside the range.
    throw XException(kSqlDateTypeError, 0);
}
