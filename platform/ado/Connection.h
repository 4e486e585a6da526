#pragma once

#include "AdoTypes.h"
#include "Errors.h"
#include "OdbcHandle.h"

#include <memory>
#include <string>
#include <vector>

namespace ado {

class Recordset;

// A connection to one ODBC data source, opened from a provider-style string
// (ConnectionString). Nothing of the connection string is kept.
class Connection {
public:
    static constexpr long kDefaultConnectionTimeout = 15;
    static constexpr long kDefaultCommandTimeout = 30;

    Connection() = default;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    ConnectModeEnum Mode() const { return mode_; }
    void PutMode(ConnectModeEnum mode) { mode_ = mode; }
    // Seconds; 0 waits without limit. The login time-out and the query time-out
    // of every statement.
    long ConnectionTimeout() const { return connectionTimeout_; }
    void PutConnectionTimeout(long seconds) { connectionTimeout_ = seconds; }
    long CommandTimeout() const { return commandTimeout_; }
    void PutCommandTimeout(long seconds) { commandTimeout_ = seconds; }

    // Throws ComError (adErrObjectOpen, the errors of ConnectionString::ToOdbc,
    // or the driver's diagnostics).
    void Open(const std::u16string& connectionString);
    // Stays adStateOpen after the server went away, until Close.
    ObjectStateEnum State() const { return connected_ ? adStateOpen : adStateClosed; }
    // Closes recordsets still reading from the connection (buffered ones stay
    // readable), then disconnects. A
    // dead connection closes without complaint; only closing a closed
    // connection throws (adErrObjectClosed).
    void Close();

    Errors& GetErrors() { return errors_; }

    // The DBMS the driver talks to, as SQLGetInfo(SQL_DBMS_NAME) names it
    // ("Microsoft SQL Server", "SQLite", "PostgreSQL").
    std::u16string DbmsName();

    // The driver's catalogue as a client-side recordset: adSchemaTables
    // (SQLTables) or adSchemaColumns (SQLColumns), with ODBC's column names
    // (TABLE_NAME, COLUMN_NAME ...). Restrictions, in ADO's order: catalogue,
    // schema, table, then the table type or the column name; an empty one
    // restricts nothing. Names are matched literally ('_' and '%' escaped),
    // with the case rules of the DBMS, unless names says they are patterns.
    std::unique_ptr<Recordset> OpenSchema(SchemaEnum schema, const std::vector<std::u16string>& restrictions = {},
                                          SchemaNames names = SchemaNames::kLiteral);

private:
    friend class Recordset;

    SQLHDBC Dbc() const { return dbc_.Get(); }
    std::u16string SearchPatternEscape();
    void Attach(Recordset* recordset);
    void Detach(Recordset* recordset);

    ConnectModeEnum mode_ = adModeUnknown;
    long connectionTimeout_ = kDefaultConnectionTimeout;
    long commandTimeout_ = kDefaultCommandTimeout;
    OdbcHandle env_{SQL_HANDLE_ENV};
    OdbcHandle dbc_{SQL_HANDLE_DBC};
    bool connected_ = false;
    Errors errors_;
    std::vector<Recordset*> attached_;
};

}  // namespace ado
