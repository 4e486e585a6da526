/*
 * Wraps the data layer for tests: the constructor hooks the log signal and turns each message into
 * one line of a list, which the log helpers then search. A test connects first, then runs SQL and
 * looks at the result through the members opened up below. Fields made for a test stay owned by
 * the object and go with it.
 */
#pragma once

// The data layer on a real source database through the ADO stand-in, with
// everything it logs recorded.

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QObject>

#include "../platform/ado/SqliteSource.h"
#include "ODBCDataAccess.h"
#include "ODBCField.h"
#include "Recordset.h"

class SourceDataAccess : public ODBCDataAccess
{
public:
    std::vector<std::string> logs;  // "level|message|method"

    explicit SourceDataAccess(int type = DbMsSql, unsigned flags = 0) : ODBCDataAccess(flags, type)
    {
        QObject::connect(this, &AppTaskBase::writeLog,
                         [this](int level, const QString& message, const QString& method) {
                             logs.push_back(std::to_string(level) + "|" + message.toStdString() + "|" +
                                            method.toStdString());
                         });
    }
    ~SourceDataAccess() override
    {
        // The lambda writes to logs, which is gone by the time the base destructor runs; a message
        // logged there must not reach it.
        QObject::disconnect(this, nullptr, nullptr, nullptr);
        for (ODBCField* field : m_ownFields)
            delete field;
    }

    bool HasLog(const std::string& line) const { return std::find(logs.begin(), logs.end(), line) != logs.end(); }
    int CountLogs(const std::string& line) const
    {
        return static_cast<int>(std::count(logs.begin(), logs.end(), line));
    }
    // Whether any log line holds the text.
    bool LogsContain(const std::string& text) const
    {
        return std::any_of(logs.begin(), logs.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }

    // A field of the select list at that position, outside any query model.
    ODBCField* Column(int ordinal, const char* name = "c")
    {
        m_ownFields.push_back(new ODBCField(nullptr, name, ordinal));
        return m_ownFields.back();
    }

    void ConnectSqlite() { Connect(SqliteConnectionString().c_str()); }

    // Runs SQL that must succeed.
    void Run(const char* sql)
    {
        // A failed ASSERT leaves only this function, so the calling test goes on.
        const int code = RunQuery(sql);
        ASSERT_EQ(code, 0) << sql;
    }

    // Puts other in place of the current recordset and hands the old one to the caller, who then
    // owns it.
    std::unique_ptr<ado::Recordset> SwapResult(std::unique_ptr<ado::Recordset> other)
    {
        std::swap(m_recordset, other);
        return other;
    }
    ado::Connection& AdoConnection() { return *m_connection; }

    using DataAccessBase::BeginTable;
    using DataAccessBase::EndTable;
    using DataAccessBase::m_retryCount;
    using QMXWriter::WriteTable;

private:
    std::vector<ODBCField*> m_ownFields;
};
