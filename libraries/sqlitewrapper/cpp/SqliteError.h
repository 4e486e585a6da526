#pragma once

#include "SqliteString.h"
#include "XException.h"

#include <sqlite3.h>

namespace sqlite {

// Result code of failures the wrapper finds itself (no connection, no
// statement, unknown column, a second open).
constexpr int kWrapperError = -1;

// An SQLite failure: the formatted message and the result code in XException,
// plus copies of the failing wrapper operation, SQLite's message for the
// connection (also the XException detail) and the reason.
class SqlError : public XException {
public:
    SqlError(const char* message, int code, const char* where, const char* sqliteMessage, const char* reason);
    SqlError(const SqlError& other);
    SqlError& operator=(const SqlError& other);
    ~SqlError() override;

    const char* where() const noexcept { return where_.Text(); }
    const char* sqliteMessage() const noexcept { return sqliteMessage_.Text(); }
    const char* reason() const noexcept { return reason_.Text(); }

private:
    String where_;
    String sqliteMessage_;
    String reason_;
};

class PermError : public SqlError {
public:
    using SqlError::SqlError;
};

class AbortError : public SqlError {
public:
    using SqlError::SqlError;
};

class BusyError : public SqlError {
public:
    using SqlError::SqlError;
};

class IOError : public SqlError {
public:
    using SqlError::SqlError;
};

class DataTypeMismatchError : public SqlError {
public:
    using SqlError::SqlError;
};

// Does nothing when ok. Otherwise throws the SqlError class chosen by the
// primary result code (rc & 0xFF) with the message
// "Sql Error: <SQLite's message for connection> (<what>) (<where>)";
// connection may be null, which leaves SQLite's part empty.
void Check(bool ok, int rc, sqlite3* connection, const char* where, const char* what);

} // namespace sqlite
