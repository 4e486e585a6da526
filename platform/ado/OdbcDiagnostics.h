#pragma once

#include "ComError.h"
#include "OdbcApi.h"

#include <vector>

namespace ado {

// Reads the diagnostic records ODBC keeps on a handle after a call.
class OdbcDiagnostics {
public:
    // Every record of the handle, as error items (number E_FAIL, the SQLSTATE,
    // the native code, source "ODBC" and the driver's message).
    static std::vector<Error> Collect(SQLSMALLINT handleType, SQLHANDLE handle);
    // The SQLSTATE of the first record, or empty text.
    static std::u16string FirstState(SQLSMALLINT handleType, SQLHANDLE handle);
    // The error a failed call becomes: the first record's message is the
    // description; without any record, the fallback text.
    static ComError ToComError(SQLSMALLINT handleType, SQLHANDLE handle, const char* fallback);
    static ComError ToComError(const std::vector<Error>& errors, const char* fallback);
};

}  // namespace ado
