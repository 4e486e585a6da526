#pragma once

#include <sql.h>
#include <sqlext.h>

namespace ado {

// Every ODBC call of the stand-in goes through this table, so a test can wrap
// an entry (keeping the original to call on) and make, say, the third execute
// fail with a chosen diagnostic. Text calls use the wide forms: the driver
// manager then hands UTF-16 to every driver, whatever its own narrow encoding.
// The one exception is the connect: unixODBC looks the data source up in
// odbc.ini by the narrow name, and narrows a wide one as Latin-1, so a name
// such as "Smäll" (UTF-8 in the file) is found only when it comes as the
// system's own bytes, as unixODBC's isql passes it.
struct OdbcApi {
    SQLRETURN (*AllocHandle)(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE* output);
    SQLRETURN (*FreeHandle)(SQLSMALLINT type, SQLHANDLE handle);
    SQLRETURN (*SetEnvAttr)(SQLHENV env, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length);
    SQLRETURN (*SetConnectAttr)(SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length);
    SQLRETURN (*DriverConnect)(SQLHDBC dbc, SQLHWND window, SQLCHAR* in, SQLSMALLINT inLength, SQLCHAR* out,
                               SQLSMALLINT outMax, SQLSMALLINT* outLength, SQLUSMALLINT completion);
    SQLRETURN (*Disconnect)(SQLHDBC dbc);
    SQLRETURN (*GetInfo)(SQLHDBC dbc, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT max, SQLSMALLINT* length);
    SQLRETURN (*SetStmtAttr)(SQLHSTMT stmt, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length);
    SQLRETURN (*ExecDirect)(SQLHSTMT stmt, SQLWCHAR* text, SQLINTEGER length);
    SQLRETURN (*BindParameter)(SQLHSTMT stmt, SQLUSMALLINT number, SQLSMALLINT direction, SQLSMALLINT cType,
                               SQLSMALLINT sqlType, SQLULEN size, SQLSMALLINT digits, SQLPOINTER value,
                               SQLLEN max, SQLLEN* indicator);
    SQLRETURN (*Tables)(SQLHSTMT stmt, SQLWCHAR* catalog, SQLSMALLINT catalogLength, SQLWCHAR* schema,
                        SQLSMALLINT schemaLength, SQLWCHAR* table, SQLSMALLINT tableLength, SQLWCHAR* types,
                        SQLSMALLINT typesLength);
    SQLRETURN (*Columns)(SQLHSTMT stmt, SQLWCHAR* catalog, SQLSMALLINT catalogLength, SQLWCHAR* schema,
                         SQLSMALLINT schemaLength, SQLWCHAR* table, SQLSMALLINT tableLength, SQLWCHAR* column,
                         SQLSMALLINT columnLength);
    SQLRETURN (*NumResultCols)(SQLHSTMT stmt, SQLSMALLINT* count);
    SQLRETURN (*DescribeCol)(SQLHSTMT stmt, SQLUSMALLINT column, SQLWCHAR* name, SQLSMALLINT max,
                             SQLSMALLINT* nameLength, SQLSMALLINT* type, SQLULEN* size, SQLSMALLINT* digits,
                             SQLSMALLINT* nullable);
    SQLRETURN (*ColAttribute)(SQLHSTMT stmt, SQLUSMALLINT column, SQLUSMALLINT field, SQLPOINTER text,
                              SQLSMALLINT max, SQLSMALLINT* length, SQLLEN* number);
    SQLRETURN (*Fetch)(SQLHSTMT stmt);
    SQLRETURN (*GetData)(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER value, SQLLEN max,
                         SQLLEN* indicator);
    SQLRETURN (*FreeStmt)(SQLHSTMT stmt, SQLUSMALLINT option);
    SQLRETURN (*GetDiagRec)(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record, SQLWCHAR* state,
                            SQLINTEGER* native, SQLWCHAR* message, SQLSMALLINT max, SQLSMALLINT* length);
};

// The table in use; starts out holding unixODBC's functions.
OdbcApi& Odbc();
// unixODBC's functions, for restoring the table and for wrappers to call on.
const OdbcApi& RealOdbc();

}  // namespace ado
