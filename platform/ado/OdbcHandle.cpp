#include "OdbcHandle.h"

namespace ado {

SQLRETURN OdbcHandle::Allocate(SQLHANDLE parent) {
    Free();
    SQLHANDLE handle = SQL_NULL_HANDLE;
    SQLRETURN rc = Odbc().AllocHandle(type_, parent, &handle);
    if (SQL_SUCCEEDED(rc))
        handle_ = handle;
    return rc;
}

void OdbcHandle::Free() {
    if (handle_ == SQL_NULL_HANDLE)
        return;
    // Freeing cannot be refused in a way we could act on (a dead connection
    // still frees); the result is not looked at.
    Odbc().FreeHandle(type_, handle_);
    handle_ = SQL_NULL_HANDLE;
}

}  // namespace ado
