/*
 * Turns the diagnostic records on an ODBC handle into error items and into the exception a failed
 * call throws. Records are read through the call table, numbered from 1, until a read does not
 * succeed. This must happen before the handle is used again or freed, since ODBC replaces the
 * records on the next call.
 */
#include "OdbcDiagnostics.h"

#include <sqlucode.h>

namespace ado {

namespace {

constexpr char16_t kOdbcSource[] = u"ODBC";
constexpr int kStateLength = 5;
// The driver manager's limit for one message (SQL_MAX_MESSAGE_LENGTH is 512).
constexpr int kMessageCapacity = 1024;
// Stops a driver that never reports SQL_NO_DATA from looping us forever.
constexpr int kMaxRecords = 64;

std::u16string Text(const SQLWCHAR* text, int length) {
    // A negative length means the text ends at its terminator; otherwise exactly that many units
    // are copied.
    const auto* units = reinterpret_cast<const char16_t*>(text);
    return length < 0 ? std::u16string(units) : std::u16string(units, static_cast<size_t>(length));
}

}  // namespace

std::vector<Error> OdbcDiagnostics::Collect(SQLSMALLINT handleType, SQLHANDLE handle) {
    std::vector<Error> errors;
    if (!handle)
        return errors;
    for (SQLSMALLINT record = 1; record <= kMaxRecords; ++record) {
        // The extra zeroed unit guarantees the terminator that Text looks for when given -1.
        SQLWCHAR state[kStateLength + 1] = {};
        SQLWCHAR message[kMessageCapacity] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        SQLRETURN rc = Odbc().GetDiagRec(handleType, handle, record, state, &native, message, kMessageCapacity,
                                         &length);
        if (!SQL_SUCCEEDED(rc))
            break;
        // ODBC reports the full length even when it had to cut the message. A length of 1500 is
        // therefore limited to 1023, the units that fit beside the terminator.
        int messageLength = length < kMessageCapacity ? length : kMessageCapacity - 1;
        errors.emplace_back(E_FAIL_HRESULT, Text(state, -1), static_cast<long>(native), kOdbcSource,
                            Text(message, messageLength));
    }
    return errors;
}

std::u16string OdbcDiagnostics::FirstState(SQLSMALLINT handleType, SQLHANDLE handle) {
    SQLWCHAR state[kStateLength + 1] = {};
    SQLWCHAR message[kMessageCapacity] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(
            Odbc().GetDiagRec(handleType, handle, 1, state, &native, message, kMessageCapacity, &length)))
        return std::u16string();
    return Text(state, -1);
}

ComError OdbcDiagnostics::ToComError(SQLSMALLINT handleType, SQLHANDLE handle, const char* fallback) {
    return ToComError(Collect(handleType, handle), fallback);
}

ComError OdbcDiagnostics::ToComError(const std::vector<Error>& errors, const char* fallback) {
    std::u16string description;
    if (errors.empty()) {
        // Each byte becomes one UTF-16 unit. Going through unsigned char keeps bytes from 0x80 up
        // from being sign-extended.
        for (const char* c = fallback; c && *c; ++c)
            description += static_cast<char16_t>(static_cast<unsigned char>(*c));
    } else {
        description = errors.front().Description();
    }
    return ComError(E_FAIL_HRESULT, kOdbcSource, description, errors);
}

}  // namespace ado
