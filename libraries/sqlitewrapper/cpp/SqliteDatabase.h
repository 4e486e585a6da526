#pragma once

#include "SqliteKey.h"
#include "SqliteString.h"

#include <sqlite3.h>

#include <memory>

namespace sqlite {

// Busy databases wait this long before SQLITE_BUSY is reported.
constexpr int kDefaultBusyTimeoutMs = 30000;

// One SQLite connection. Failures throw the SqlError family (see Check).
class Database {
public:
    Database() noexcept;
    virtual ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // A non-empty pass phrase is refused: this SQLite build has no encryption,
    // and opening the file without it would hand out a plain database.
    void Open(const char* path, const char* passPhrase, int flags);
    void Open(const char* path, const Key& key, int flags);
    bool IsOpen() const noexcept { return connection_ != nullptr; }

    // Runs every statement of the text; returns the rows changed by the last one.
    int Execute(const char* sql);
    // Formats with SQLite's printf first. Only for SQL built from constants:
    // values go through Query's Bind operations (or, at the least, %q / %Q).
    template <typename... Args>
        requires(sizeof...(Args) > 0)
    int Execute(const char* pattern, Args... arguments) {
        return ExecuteFormatted(sqlite3_mprintf(pattern, arguments...));
    }

    void Close() noexcept;

    // Rows changed by the last INSERT, UPDATE or DELETE on this connection,
    // statements of a Query included; 0 when not open.
    int Changes() const noexcept;

    // Replaces the busy time-out set at open (tests use short ones).
    void SetBusyTimeout(int milliseconds);

    // The connection, or null when not open.
    sqlite3* Handle() const noexcept { return connection_.get(); }

private:
    struct CloseConnection {
        void operator()(sqlite3* connection) const noexcept;
    };

    int ExecuteFormatted(char* formatted);

    std::unique_ptr<sqlite3, CloseConnection> connection_;
    String path_;
    Key key_;
    int flags_ = 0;
};

} // namespace sqlite
