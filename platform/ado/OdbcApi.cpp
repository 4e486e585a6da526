/*
 * Supplies a constant table of the driver manager's functions and one changeable, process-wide
 * copy that callers go through.
 */
#include "OdbcApi.h"

#include <sqlucode.h>

namespace ado {

const OdbcApi& RealOdbc() {
    // Initialised by position, so the entries must follow the member order of the struct.
    static const OdbcApi real = {
        &SQLAllocHandle, &SQLFreeHandle, &SQLSetEnvAttr,    &SQLSetConnectAttrW, &SQLDriverConnect, 
        &SQLDisconnect,  &SQLGetInfoW,   &SQLSetStmtAttrW,  &SQLExecDirectW,     &SQLBindParameter,
        &SQLTablesW,     &SQLColumnsW,   &SQLNumResultCols, &SQLDescribeColW,    &SQLColAttributeW,
        &SQLFetch,       &SQLGetData,    &SQLFreeStmt,      &SQLGetDiagRecW,
    };
    return real;
}

OdbcApi& Odbc() {
    static OdbcApi current = RealOdbc();
    return current;
}

}  // namespace ado
