/*
 * Replaces the driver-facing methods of ODBCDataAccess with counters and fixed answers, so a test
 * can drive the inherited code with no connection. ExecuteQuery goes through ExecuteQueryCode,
 * which counts the call and then hands over to the execute function, which a test may swap between
 * calls. What the object logs arrives by signal in logs, where HasLog and LogIndex search for
 * whole lines. The model helpers and using declarations let a test set up and inspect inherited
 * state directly.
 */
#pragma once

// A data layer without a database: query execution follows a script (a result
// code, or an exception of any kind), rows are never there, and everything it
// logs is recorded.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <QObject>

#include "ODBCDataAccess.h"
#include "ODBCField.h"
#include "ODBCOrder.h"
#include "ODBCCondition.h"
#include "ODBCTable.h"

class FakeDataAccess : public ODBCDataAccess
{
public:
    // What the next ExecuteQueryCode does; returns the code (or throws).
    std::function<int()> execute = [] { return 0; };
    // Nothing in this class resets the counters; a test that wants the calls of one step compares
    // with the value before it.
    int executeCalls = 0;
    int reconnectCalls = 0;
    int recordCountCalls = 0;
    int closeQueryCalls = 0;
    std::vector<std::string> logs;  // "level|message|method"

    // The type comes first here and the flags second, the reverse of the base constructor.
    explicit FakeDataAccess(int type = DbMsSql, unsigned flags = 0) : ODBCDataAccess(flags, type)
    {
        // Connected in the constructor body, so lines written while the base classes are being
        // built are not recorded.
        QObject::connect(this, &AppTaskBase::writeLog,
                         [this](int level, const QString& message, const QString& method) {
                             // Level 8, "Disconnecting" and an empty method give
                             // "8|Disconnecting|": the last bar stays even without a method.
                             logs.push_back(std::to_string(level) + "|" + message.toStdString() + "|" +
                                            method.toStdString());
                         });
    }
    // The base destructors log after this object's members are gone.
    ~FakeDataAccess() override { QObject::disconnect(this, nullptr, nullptr, nullptr); }

    bool HasLog(const std::string& line) const { return std::find(logs.begin(), logs.end(), line) != logs.end(); }
    // Index of the first log line equal to line, or -1.
    int LogIndex(const std::string& line) const
    {
        // When comparing two indexes to check an order, test for -1 first: a line that was not
        // logged would otherwise count as the earliest.
        auto it = std::find(logs.begin(), logs.end(), line);
        return it == logs.end() ? -1 : static_cast<int>(it - logs.begin());
    }

    // ---- execution
    bool ExecuteQuery() override { return ExecuteQueryCode() == 0; }
    int ExecuteQueryCode() override
    {
        // Counted before the script runs, so an attempt that throws is counted too.
        ++executeCalls;
        return execute();
    }
    void Reconnect() override { ++reconnectCalls; }
    void CloseQuery() override
    {
        ++closeQueryCalls;
        // Runs the inherited ClearQuery for real, so a test must read whatever that resets before
        // the query is closed.
        ClearQuery();
    }
    int GetRecordCount() override
    {
        // The count of 0 agrees with GetFirstRecord and GetNextRecord, which both return false.
        ++recordCountCalls;
        return 0;
    }
    bool GetFirstRecord() override { return false; }
    bool GetNextRecord() override { return false; }

    // ---- values: no rows, so nothing is ever read
    XString GetValue(DataAccessField*) override { return XString(); }
    XString GetString(DataAccessField*) override { return XString(); }
    XString GetSingleLineString(DataAccessField*) override { return XString(); }
    XBuffer GetByteArray(DataAccessField*) override { return XBuffer(50); }
    XDate GetDate(DataAccessField*) override { return XDate(); }
    XDateTime GetDateTime(DataAccessField*) override { return XDateTime(); }
    XTime GetTime(DataAccessField*) override { return XTime(); }
    int GetInt(DataAccessField*) override { return 0; }
    std::int64_t GetInt64(DataAccessField*) override { return 0; }
    std::int32_t GetLong(DataAccessField*) override { return 0; }
    float GetFloat(DataAccessField*) override { return 0; }
    double GetDouble(DataAccessField*) override { return 0; }
    bool GetBool(DataAccessField*) override { return false; }
    XString GetBoolText(DataAccessField*) override { return XString(); }
    bool IsNull(DataAccessField*) override { return true; }
    XString GetStringNoZero(DataAccessField*) override { return XString(); }
    XString GetStringNoNA(DataAccessField*) override { return XString(); }
    XString GetSingleLineStringNoZero(DataAccessField*) override { return XString(); }
    XDate GetDateOrUnset(DataAccessField*) override { return XDate(); }

    // A column getter of the task object.
    XString Constant() { return "x"; }

    // ---- model parts no export step fills
    void AddJoin(const XString& clause) { m_joins.Append(new ODBCCondition(XString(), clause, XString(), 0)); }
    void AddGroupBy(ODBCField* field) { m_groupBy.Append(new ODBCOrder(field, false)); }
    // Keeps the pointer only, so the field must outlive the queries built with it; a later call
    // replaces it.
    void SetAggregate(ODBCField* field) { m_aggregateField = field; }
    int ColumnCount() const { return m_columns.Count(); }
    int ConditionCount() const { return m_conditions.Count(); }
    int OrderCount() const { return m_orders.Count(); }

    using DataAccessBase::BeginTable;
    using DataAccessBase::EndTable;
    using QMXWriter::WriteTable;
    using ODBCDataAccess::m_ansiJoins;
    using ODBCDataAccess::m_extraSql;
    using ODBCDataAccess::m_plainSqlServerDates;
    using ODBCDataAccess::m_qualifyColumns;
    using ODBCDataAccess::m_quoteColumns;
    using ODBCDataAccess::m_quoteTables;
    using ODBCDataAccess::m_rowLimit;
    using ODBCDataAccess::m_selectText;
    using DataAccessBase::m_retryCount;
    using QMXWriter::m_dateFormat;
    using QMXWriter::m_customFields;
};
