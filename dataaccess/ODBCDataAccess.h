#pragma once

#include "DataAccessBase.h"
#include "DatabaseType.h"
#include "ODBCAccessFlags.h"
#include "XDate.h"
#include "XFileSpec.h"
#include "XString.h"
#include "XVector.h"

class MavoExpCustomFieldList;
class ODBCCondition;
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

    // ---- row source

    void FilterAttendance(const XDate& from, const XDate& to) override;
    void ClearAttendanceFilter() override;
    void ClearQuery() override;
    XString BuildQuery() override;

    // ---- the data-access interface

    DataAccessField* AddField(DataAccessTable* table, const XString& column, bool required) override;
    DataAccessField* AddFieldUnchecked(DataAccessTable* table, const XString& column, bool required) override;

    // Declared on this level, after the interface of the base.
    virtual XString GetStringNoZero(DataAccessField* field) = 0;
    virtual XString GetStringNoNA(DataAccessField* field) = 0;
    virtual XString GetSingleLineStringNoZero(DataAccessField* field) = 0;
    virtual XDate GetDateOrUnset(DataAccessField* field) = 0;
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

    // ---- catalogue

    bool DoTableExists(const XString& table);
    bool DoFieldExists(const XString& table, const XString& column);
    void LogTableContents(ODBCTable* table);

    // ---- helpers

    // "dd/mm/yyyy|hh:nn:ss " of now, which also becomes the writer's time stamp.
    XString TimeStampPrefix();

protected:
    XString SourceFieldName(const DataAccessField* field) const override;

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

private:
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
    void AppendConditions(XString& sql, const XVector& conditions, const char* logLabel);
    void AppendGroupBy(XString& sql) const;
    void AppendOrders(XString& sql) const;
    void AppendAnsiFrom(XString& sql);
    void LogSql(const char* label, const XString& sql);
    ODBCCondition* AppendCondition(ODBCCondition* condition);
};
