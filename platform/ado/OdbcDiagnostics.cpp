#include "OdbcDiagnostics.h"

#include "XCodePage.h"

#include <sqlucode.h>

namespace ado {

namespace {

constexpr const char* kOdbcSource = "ODBC";
constexpr int kStateLength = 5;
// The driver manager's limit for one message (SQL_MAX_MESSAGE_LENGTH is 512).
constexpr int kMessageCapacity = 1024;
// Stops a driver that never reports SQL_NO_DATA from looping us forever.
constexpr int kMaxRecords = 64;

XString Ansi(const SQLWCHAR* text, int length) {
    XString result;
    result.WCharToWin(reinterpret_cast<const char16_t*>(text), length);
    return result;
}

}  // namespace

std::vector<Error> OdbcDiagnostics::Collect(SQLSMALLINT handleType, SQLHANDLE handle) {
    std::vector<Error> errors;
    if (!handle)
        return errors;
    for (SQLSMALLINT record = 1; record <= kMaxRecords; ++record) {
        SQLWCHAR state[kStateLength + 1] = {};
        SQLWCHAR message[kMessageCapacity] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        SQLRETURN rc = Odbc().GetDiagRec(handleType, handle, record, state, &native, message, kMessageCapacity,
                                         &length);
        if (!SQL_SUCCEEDED(rc))
            break;
        int messageLength = length < kMessageCapacity ? length : kMessageCapacity - 1;
        errors.emplace_back(E_FAIL_HRESULT, Ansi(state, -1), static_cast<long>(native),
                            XString(kOdbcSource), Ansi(message, messageLength));
    }
    return errors;
}

XString OdbcDiagnostics::FirstState(SQLSMALLINT handleType, SQLHANDLE handle) {
    SQLWCHAR state[kStateLength + 1] = {};
    SQLWCHAR message[kMessageCapacity] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(
            Odbc().GetDiagRec(handleType, handle, 1, state, &native, message, kMessageCapacity, &length)))
        return XString();
    return Ansi(state, -1);
}

ComError OdbcDiagnostics::ToComError(SQLSMALLINT handleType, SQLHANDLE handle, const char* fallback) {
    return ToComError(Collect(handleType, handle), fallback);
}

ComError OdbcDiagnostics::ToComError(const std::vector<Error>& errors, const char* fallback) {
    XString description = errors.empty() ? XString(fallback) : errors.front().Description();
    return ComError(E_FAIL_HRESULT, XString(kOdbcSource), description, errors);
}

}  // namespace ado
