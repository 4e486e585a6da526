#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CatalogueQuery.h"
#include "CatalogueRead.h"
#include "DataAccessBase.h"
#include "DatabaseType.h"
#include "ODBCAccessFlags.h"
#include "XDate.h"
#include "XFileSpec.h"
#include "XString.h"
#include "XVector.h"

class MavoExpCustomFieldList;
class ODBCCondition;

namespace ado {
class ComError;
class Connection;
class Field;
class Recordset;
class Variant;
}  // namespace ado
class ODBCField;
class ODBCTable;

// The data layer over a source database: the query model the export steps fill
// (tables, fields, conditions, orders), the SQL text it becomes in the dialect of
// the database type, the connection strings of each type, and, on the level
// that connects, the execution of the query and the values of its rows.
//
// The model's records belong to its lists from the moment they are added until
// ClearQuery; the fields handed out stay valid only that long.
class ODBCDataAccess : public DataAccessBase
{
public:
    static constexpr int kListGrowStep = 5;

    ODBCDataAccess(unsigned accessFlags, int databaseType);
    ~ODBCDataAccess() override;

    // ---- database type

    int GetDatabaseType() const { return m_databaseType; }
    void SetDatabaseType(int type) { m_databaseType = type; }
    // The display name of the current type; empty for types without one.
    const char* GetDatabaseTypeName() const;
    static const char* DatabaseTypeName(int type);

    // The DBMS the driver reports for the open connection (empty while not
    // connected); set by the connection code.
    const XString& ConnectedDbms() const { return m_connectedDbms; }
    void SetConnectedDbms(const XString& dbms) { m_connectedDbms = dbms; }
    // Whether the SQL of this query carries SQL Server's table hints: an ODBC
    // data source of type 5 that is not known to be served by another engine.
    bool UsesSqlServerHints() const;

    // ---- connection (ODBCDataAccessAdo.cpp)

    // Closes an open connection first. Throws XException with the driver's
    // diagnostics; the connection string is never logged.
    void Connect(const XString& connectionString);
    // Closing a connection the server has dropped does not throw.
    void Disconnect();
    void Reconnect() override;
    // The opening of a run: the writer's change test, then Connect.
    void OpenDatabase(const XString& connectionString, bool keepOpen);
    void End() override;
    bool IsConnected() const;

    // ---- row source

    void FilterAttendance(const XDate& from, const XDate& to) override;
    void ClearAttendanceFilter() override;
    void ClearQuery() override;
    XString BuildQuery() override;
    bool GetFirstRecord() override;
    bool GetNextRecord() override;

    // ---- the table writer's row path (ODBCDataAccessValues.cpp)

    // The common formatters (ColumnText, ColumnMemo, ColumnDate, ColumnTime,
    // ColumnYesNo) written straight from the current row, with the text their
    // getters give; every other column, and any value those would not read
    // plainly (an error status, a number with decimals), through its getter.
    void AppendColumnValue(int index, const QMXColumn& column, std::string& line) override;
    void ReadThroughColumnsOnly(bool only) override { m_readThroughColumnsOnly = only; }
    // The fields of the query the writer reads (by ordinal): the source
    // fields of its columns and the fields of the column handles.
    std::vector<bool> FieldsReadThroughColumns() const;
    // Whether the current row's value of the field, as GetString gives it, is
    // the decimal text of a whole number (XParseWholeNumber), and which; read
    // from an integer value without forming its text. False when it is not,
    // and when only forming the text would tell.
    bool GetWholeNumber(DataAccessField* field, long long& number);
    // Whether the current row's value of the field, as GetString gives it,
    // trims to nothing; a text value is told without forming the string.
    bool IsBlankText(DataAccessField* field);

    // ---- queries (ODBCDataAccessAdo.cpp)

    // 0 on success; kLostConnection or kConnectTimeout when the connection has to
    // be renewed; every other failure throws XException.
    int RunQuery(const XString& sql);
    bool ExecuteQuery() override;
    int ExecuteQueryCode() override;
    void CloseQuery() override;
    int GetRecordCount() override;
    // A recordset on no connection yet, never null.
    std::unique_ptr<ado::Recordset> CreateRecordset();
    // Whether the query opens (forward-only, read-only); nothing is logged.
    bool TrialQuery(const XString& sql);

    // Columns of the current result; 0 / empty without one.
    int GetFieldCount();
    // Throw ado::ComError for an index out of range.
    XString GetFieldName(int index);
    XString GetFieldTypeName(int index);
    static const char* FieldTypeName(int adoType);

    // ---- errors (ODBCDataAccessAdo.cpp)

    // The connection's diagnostics and the error itself, as one text; logged.
    XString DescribeComError(ado::Connection* connection, const ado::ComError& error);
    XException ComErrorToException(ado::Connection* connection, const ado::ComError& error);
    // The same with the field's status named; the status is the exception's code.
    XException FieldStatusToException(ado::Connection* connection, const ado::ComError& error,
                                      const ado::Field* field);
    static const char* FieldStatusText(int status);

    // ---- the data-access interface

    DataAccessField* AddField(DataAccessTable* table, const XString& column, bool required) override;
    DataAccessField* AddFieldUnchecked(DataAccessTable* table, const XString& column, bool required) override;

    // Values of the current row (ODBCDataAccessValues.cpp). A null field (a
    // column handle reset at the end of its table) reads as empty, 0, false or
    // unset; a field the result does not have throws ado::ComError.
    XString GetValue(DataAccessField* field) override;
    XString GetString(DataAccessField* field) override;
    XString GetSingleLineString(DataAccessField* field) override;
    XBuffer GetByteArray(DataAccessField* field) override;
    XDate GetDate(DataAccessField* field) override;
    XDateTime GetDateTime(DataAccessField* field) override;
    XTime GetTime(DataAccessField* field) override;
    int GetInt(DataAccessField* field) override;
    std::int64_t GetInt64(DataAccessField* field) override;
    std::int32_t GetLong(DataAccessField* field) override;
    float GetFloat(DataAccessField* field) override;
    double GetDouble(DataAccessField* field) override;
    bool GetBool(DataAccessField* field) override;
    XString GetBoolText(DataAccessField* field) override;
    bool IsNull(DataAccessField* field) override;

    // Declared on this level, after the interface of the base.
    virtual XString GetStringNoZero(DataAccessField* field);
    virtual XString GetStringNoNA(DataAccessField* field);
    virtual XString GetSingleLineStringNoZero(DataAccessField* field);
    virtual XDate GetDateOrUnset(DataAccessField* field);
    // Null user or password: the setting is left out where the template allows.
    virtual XString BuildConnectionString(const char* source, const char* user, const char* password);
    // A date literal in the dialect of type (0: the current type).
    virtual XString SQLDate(const XDate& date, int type);

    // ---- connection strings

    XString BuildConnectionStringFromFile(const XFileSpec& file, const XFileSpec* securityFile,
                                          const XString& user, const XString& password);

    // ---- SQL

    XString BuildAnsiJoinQuery();

    // ---- query model

    ODBCTable* AddTable(const XString& name, const XString& alias, bool required, const XString& sqlName);
    DataAccessTable* DoAddTable(const XString& name, const XString& alias, bool required, const XString& sqlName);
    ODBCField* AddField(ODBCTable* table, const XString& column, bool required);
    ODBCField* AddFieldUnchecked(ODBCTable* table, const XString& column);
    ODBCField* AddFieldExpression(const XString& prefix, ODBCField* field, const XString& suffix,
                                  const XString& alias);

    ODBCField* AddColumn(ODBCTable* table, const XString& column, ValueGetter getter, bool required,
                         int commandKind);
    ODBCField* AddColumn(ODBCTable* table, const XString& column, ValueGetter getter, const char* fileColumn,
                         bool required, int commandKind, const char* customName = nullptr,
                         const char* customTitle = nullptr, const char* directive = nullptr,
                         const char* format = nullptr);
    ODBCField* AddListColumn(MavoExpCustomFieldList* list, ODBCTable* table, const XString& column,
                             ValueGetter getter, const char* fileColumn, bool required, int commandKind);
    ODBCField* AddListColumn(MavoExpCustomFieldList* list, ODBCTable* table, const XString& column,
                             ValueGetter getter, const char* fileColumn, bool required, int commandKind,
                             const char* customName, const char* customTitle, const char* directive,
                             const char* format);

    void AddCondition(const XString& conjunction, ODBCField* field, const XString& op, ODBCField* secondField,
                      int level);
    void AddCondition(const XString& conjunction, ODBCField* field, const XString& op, const XString& value,
                      int level);
    void AddRawCondition(const XString& conjunction, const XString& condition, int level);
    void AddOrder(ODBCField* field, bool descending);

    void SetDistinct(bool distinct) { m_distinct = distinct; }
    // The fields the attendance window compares (the second may be null).
    void SetChangeDateFields(ODBCField* first, ODBCField* second);

    // ---- field values (ODBCDataAccessValues.cpp)

    // The ADO field of a query field in the current result, or null for type 2.
    // Throws ado::ComError without a result or for a field it does not have.
    ado::Field* GetADOField(const ODBCField* field);
    // The variant conversions; text crosses to Windows-1252.
    XString TranslateString(const ado::Variant& value);
    // A whole number outside int reads as INT_MIN: it is never cut to its
    // low 32 bits, which would make it another key.
    int TranslateInt(const ado::Variant& value);
    std::int64_t TranslateInt64(const ado::Variant& value);
    std::int32_t TranslateLong(const ado::Variant& value);
    float TranslateFloat(const ado::Variant& value);
    double TranslateDouble(const ado::Variant& value);
    bool TranslateBool(const ado::Variant& value);

    // ---- catalogue

    // A check that loses the connection has no answer: the connection is
    // renewed and the check asked again, up to the retry count in all, and
    // when every attempt lost it the run ends. Taken for "does not exist", a
    // lost connection would fail the run on a required table with a false
    // cause, and leave an optional table or column out of a run reported as
    // a success.
    bool DoTableExists(const XString& table);
    bool DoFieldExists(const XString& table, const XString& column);
    // The catalogue of the source in the log; OpenDatabase calls it when the
    // run parameter "logSchema" is "true" and drops what it throws.
    bool LogSchema();
    void LogTableContents(ODBCTable* table);

    // ---- existence-check queries (ODBCDataAccessCatalogue.cpp)

    // The check of the current type. The forms detection sets answer from the
    // run's read of the catalogue (RunCatalogue, the query being that read):
    // SQL Server's catalogue, the driver's catalogue for another engine behind
    // a type-5 data source, the trial of each FoxPro table. Types 9 and 18 run
    // a trial query to choose; type 10 turns the existence-check switch off.
    // Throws XException for a type without a check.
    CatalogueQuery TableExistsQuery(const XString& table);
    CatalogueQuery FieldExistsQuery(const XString& table, const XString& column);

protected:
    XString SourceFieldName(const DataAccessField* field) const override;

private:
    // The checks themselves; a lost connection leaves them as ado::ComError.
    bool CheckTableExists(const XString& table);
    bool CheckFieldExists(const XString& table, const XString& column);
    bool AnswerRenewing(const std::function<bool()>& check, const XString& what);

protected:
    unsigned m_accessFlags;
    int m_databaseType;

    // Query switches.
    int m_ordinalCounter = 0;
    bool m_distinct = false;
    bool m_quoteColumns = false;
    bool m_quoteTables = false;
    bool m_ansiJoins = false;
    bool m_existenceCheck = false;
    bool m_qualifyColumns = true;
    bool m_plainSqlServerDates = false;

    XString m_connectionString;
    XString m_tableProbeTemplate;
    XString m_fieldProbeTemplate;

    XString m_selectText;
    int m_rowLimit = 0;

    // The query model; every list owns its records.
    XVector m_tables;      // ODBCTable*, in FROM order
    XVector m_fields;      // ODBCField*, in select-list order
    XVector m_conditions;  // ODBCCondition*, in WHERE order
    XVector m_joins;       // ODBCCondition* whose operator is a join clause
    XVector m_orders;      // ODBCOrder*
    XVector m_groupBy;     // ODBCOrder*, the field only
    XString m_extraSql;
    // Written as MAX(...); reset after every build.
    ODBCField* m_aggregateField = nullptr;
    // Survive ClearQuery; cleared with the attendance filter.
    ODBCField* m_changeDateField = nullptr;
    ODBCField* m_secondChangeDateField = nullptr;

    XString m_connectedDbms;

    // Set by OpenDatabase; End then leaves the connection open.
    bool m_keepOpen = false;
    // The connection lives as long as the object; declared before the
    // recordset, which detaches from it when it goes.
    std::unique_ptr<ado::Connection> m_connection;
    // The result of the current query, or null. A check that reads its own
    // result may swap it in and put the previous one back.
    std::unique_ptr<ado::Recordset> m_recordset;

private:
    // Connects without the "closes first" step; Connect's worker.
    void OpenConnection(const XString& connectionString);
    // Reads a field of the current row and converts its value; a value that
    // cannot be read throws FieldStatusToException's text.
    template <typename T>
    T ReadValue(DataAccessField* field, T fallback, T (ODBCDataAccess::*convert)(const ado::Variant&));
    // The OLE date of a VT_DATE value; false for any other value and for one
    // too large for its type.
    bool ReadOleDate(const ODBCField* field, double& oleDate);
    bool ReadFieldOleDate(DataAccessField* field, double& oleDate);
    // How the writer's row path writes a column; found at its first row.
    struct ColumnPlan {
        enum Kind { kUnplanned, kGetter, kText, kDate, kTime, kYesNo };
        Kind kind = kUnplanned;
        int ordinal = -1;
    };
    ColumnPlan PlanColumn(const QMXColumn& column) const;
    bool ReadsByOrdinal(const ODBCField* field) const;
    // The current row's value of a field read by ordinal, when its status is
    // OK; false for every other case, left to the text readers.
    bool ReadOkValue(DataAccessField* field, ado::Variant& value);
    // False when the value is for the getter to write.
    bool AppendCell(const ColumnPlan& plan, std::string& line);
    std::vector<ColumnPlan> m_columnPlans;
    bool m_readThroughColumnsOnly = false;

    // The run's read of the catalogue, which answers the checks of the forms
    // detection sets. Each part is read at the first check that needs it and
    // kept while the connection reaches the same source (a renewed
    // connection keeps it); a part whose read failed is read again by the
    // next check.
    enum class CatalogueForm {
        kNone,           // a query per check
        kSqlServer,      // sysobjects and syscolumns, once each
        kDriver,         // the driver's listings of tables and of columns, once each
        kTrialPerTable,  // FoxPro: each table's own trial, once per table
    };
    CatalogueForm RunCatalogueForm() const;
    CatalogueRead& RunCatalogue();
    void ReadCatalogueTables(CatalogueRead& catalogue, const XString& text);
    void ReadCatalogueColumns(CatalogueRead& catalogue, const XString& text);
    void ReadCatalogueTable(CatalogueRead& catalogue, const XString& table, const XString& text);
    // The checks answered from it, text being what the check logs it asked.
    bool CatalogueTableExists(const XString& table, const XString& text);
    bool CatalogueFieldExists(const XString& table, const XString& column, const XString& text);
    std::unique_ptr<CatalogueRead> m_catalogue;
    // The connection string, form and DBMS the read belongs to.
    XString m_catalogueSource;

    // Index of the ADO field per query ordinal, when fields are read by name;
    // valid for m_fieldIndexOwner only.
    std::vector<int> m_fieldIndexCache;
    const ado::Recordset* m_fieldIndexOwner = nullptr;

    void DeleteQueryLists();
    XString QuotedColumn(const ODBCField* field) const;
    // alias + "." + column.
    XString QualifiedColumn(const ODBCField* field) const;
    // FROM entry: the name (quoted with the switch), then the alias when it differs.
    XString TableEntry(const ODBCTable* table) const;
    // FROM entry of the ANSI builder: the name (quoted with the switch) and the alias.
    XString AnsiTableEntry(const ODBCTable* table) const;
    XString XBaseQuery();
    void WarnAboutJoins();
    void AppendSelectList(XString& sql) const;
    XString SelectClause(const char* logLabel);
    void AppendConditions(XString& sql, const XVector& conditions, const char* logLabel);
    void AppendGroupBy(XString& sql) const;
    void AppendOrders(XString& sql) const;
    void AppendAnsiFrom(XString& sql);
    void LogSql(const char* label, const XString& sql);
    ODBCCondition* AppendCondition(ODBCCondition* condition);
};
