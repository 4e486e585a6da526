/*
 * Opens, describes and closes one ODBC connection. Open turns the caller's string into ODBC form,
 * allocates the environment handle and then the connection handle, and sets connected_ once the
 * driver has accepted the string. State, DbmsName, OpenSchema and Close go by that flag. When the
 * driver reports a failure, its diagnostics go both into errors_ and into the ComError thrown.
 * Recordsets register through Attach, so that Close can tell them before the link goes down.
 */
#include "Connection.h"

#include "ComError.h"
#include "ConnectionString.h"
#include "OdbcDiagnostics.h"
#include "Recordset.h"
#include "Utf.h"

#include <algorithm>
#include <sqlucode.h>

namespace ado {

namespace {

constexpr int kInfoCapacity = 256;
constexpr const char* kSource = "ADODB.Connection";

}  // namespace

// Close throws on a closed connection, and an exception leaving a destructor ends the program, so
// the flag is tested first.
Connection::~Connection() {
    if (connected_)
        Close();
}

void Connection::Open(const std::u16string& connectionString) {
    // Tested before anything is touched: a second Open leaves the live connection and its Errors
    // as they were.
    if (connected_)
        ComError::ThrowAdo(adErrObjectOpen, kSource);
    errors_.Clear();
    // The driver manager takes the string in the system's encoding, UTF-8.
    std::string utf8 = Utf::ToUtf8(connectionString);
    // Declared outside the try block because it has to live until DriverConnect has read it; it is
    // wiped on the paths below.
    std::string text;
    try {
        text = ConnectionString::ToOdbc(utf8);
    } catch (const ComError& error) {
        ConnectionString::Wipe(utf8);
        errors_.Assign(error.Errors());
        throw;
    }
    ConnectionString::Wipe(utf8);

    // Filled while the handles still exist: ODBC keeps diagnostics on the handle, and freeing it
    // loses them.
    std::vector<Error> failure;
    const char* what = "The connection could not be opened.";
    if (!SQL_SUCCEEDED(env_.Allocate(SQL_NULL_HANDLE))) {
        ConnectionString::Wipe(text);
        // Without an environment there is no handle to read diagnostics from, so this error is put
        // together by hand.
        ComError error(E_FAIL_HRESULT, u"ODBC", u"The ODBC environment could not be created.");
        throw error;
    }
    // ODBC wants the version declared before a connection handle is allocated; otherwise that
    // allocation fails with a sequence error.
    Odbc().SetEnvAttr(env_.Get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!SQL_SUCCEEDED(dbc_.Allocate(env_.Get()))) {
        failure = OdbcDiagnostics::Collect(SQL_HANDLE_ENV, env_.Get());
    } else {
        // Hints: a driver that does not know an attribute still connects.
        if (connectionTimeout_ > 0)
            Odbc().SetConnectAttr(dbc_.Get(), SQL_ATTR_LOGIN_TIMEOUT,
                                  reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(connectionTimeout_)), 0);
        if (mode_ == adModeRead)
            Odbc().SetConnectAttr(dbc_.Get(), SQL_ATTR_ACCESS_MODE,
                                  reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_MODE_READ_ONLY)), 0);
        // The completed string a driver hands back holds the password in clear,
        // so none is asked for.
        SQLRETURN rc = Odbc().DriverConnect(dbc_.Get(), nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS,
                                            nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
        // SQL_SUCCEEDED also accepts SQL_SUCCESS_WITH_INFO, so a connection that comes with
        // warnings counts as open.
        if (SQL_SUCCEEDED(rc)) {
            ConnectionString::Wipe(text);
            connected_ = true;
            return;
        }
        failure = OdbcDiagnostics::Collect(SQL_HANDLE_DBC, dbc_.Get());
    }
    ConnectionString::Wipe(text);
    // The connection handle goes first, because ODBC refuses to free an environment that still has
    // one. Both are then ready for another Open.
    dbc_.Free();
    env_.Free();
    errors_.Assign(failure);
    throw OdbcDiagnostics::ToComError(failure, what);
}

void Connection::Close() {
    if (!connected_)
        ComError::ThrowAdo(adErrObjectClosed, kSource);
    std::vector<Recordset*> attached;
    // The loop walks a local list, so a Detach made during ConnectionClosing edits the emptied
    // attached_ and cannot invalidate the iteration.
    attached.swap(attached_);
    // Must come before Disconnect, which drops the statements still allocated on the connection.
    for (Recordset* recordset : attached)
        recordset->ConnectionClosing();
    // A connection the server has dropped reports an error here; it is closed
    // all the same.
    Odbc().Disconnect(dbc_.Get());
    dbc_.Free();
    env_.Free();
    connected_ = false;
}

std::u16string Connection::DbmsName() {
    if (!connected_)
        ComError::ThrowAdo(adErrObjectClosed, kSource);
    SQLWCHAR name[kInfoCapacity] = {};
    SQLSMALLINT length = 0;
    // The buffer size is passed in bytes, not characters. The name is read up to its terminator,
    // so length is not used.
    if (!SQL_SUCCEEDED(Odbc().GetInfo(dbc_.Get(), SQL_DBMS_NAME, name, sizeof name, &length))) {
        ComError error = OdbcDiagnostics::ToComError(SQL_HANDLE_DBC, dbc_.Get(), "The DBMS name is not known.");
        errors_.Assign(error.Errors());
        throw error;
    }
    return std::u16string(reinterpret_cast<const char16_t*>(name));
}

// Unlike DbmsName, this reports a failure as an empty string and leaves errors_ alone. A driver
// without an escape character answers with an empty string too, so callers cannot tell the two
// apart.
std::u16string Connection::SearchPatternEscape() {
    SQLWCHAR escape[8] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(Odbc().GetInfo(dbc_.Get(), SQL_SEARCH_PATTERN_ESCAPE, escape, sizeof escape, &length)))
        return std::u16string();
    return std::u16string(reinterpret_cast<const char16_t*>(escape));
}

std::unique_ptr<Recordset> Connection::OpenSchema(SchemaEnum schema, const std::vector<std::u16string>& restrictions,
                                                  SchemaNames names) {
    if (!connected_)
        ComError::ThrowAdo(adErrObjectClosed, kSource);
    if (schema != adSchemaTables && schema != adSchemaColumns)
        ComError::ThrowAdo(adErrInvalidArgument, kSource);
    auto recordset = std::make_unique<Recordset>();
    recordset->PutCursorLocation(adUseClient);
    // The request travels in catalog_, as Start is given no schema, so these fields have to be set
    // before the call. If Start throws, the unique_ptr destroys the recordset.
    recordset->catalog_.active = true;
    recordset->catalog_.schema = schema;
    recordset->catalog_.restrictions = restrictions;
    recordset->catalog_.names = names;
    recordset->Start(*this, adOpenStatic, adLockReadOnly, adCmdText);
    return recordset;
}

void Connection::Attach(Recordset* recordset) { attached_.push_back(recordset); }

// Removes each entry equal to the pointer; one that is not listed, as after the swap in Close,
// changes nothing.
void Connection::Detach(Recordset* recordset) {
    attached_.erase(std::remove(attached_.begin(), attached_.end(), recordset), attached_.end());
}

}  // namespace ado
