#include "SqliteDatabase.h"

#include "SqliteError.h"

namespace sqlite {

namespace {

constexpr const char* kOpen = "sqlite::Database::Open";
constexpr const char* kExecute = "sqlite::Database::Execute";
constexpr const char* kSetBusyTimeout = "sqlite::Database::SetBusyTimeout";
constexpr const char* kNotOpen = "db not open";

} // namespace

// close_v2 rather than close: a Query still holding a statement keeps the
// connection alive until it finalizes, instead of the close failing with BUSY
// and the handle leaking.
void Database::CloseConnection::operator()(sqlite3* connection) const noexcept { sqlite3_close_v2(connection); }

Database::Database() noexcept = default;

Database::~Database() = default;

void Database::Open(const char* path, const char* passPhrase, int flags) {
    Key key;
    MakeKey(passPhrase, key);
    Open(path, key, flags);
}

void Database::Open(const char* path, const Key& key, int flags) {
    Check(!IsOpen(), kWrapperError, nullptr, kOpen, "database already open");
    // Debian's SQLite has no key call. Refuse before opening so that no plain
    // file is created or read in place of an encrypted one.
    Check(key.length == 0, kWrapperError, nullptr, kOpen, "encryption is not available");

    path_ = String(path);
    key_ = key;
    flags_ = flags;

    sqlite3* opened = nullptr;
    const int rc = sqlite3_open_v2(path_.Text(), &opened, flags_, nullptr);
    std::unique_ptr<sqlite3, CloseConnection> connection(opened);
    if (rc != SQLITE_OK) {
        connection.reset();
        Check(false, rc, nullptr, kOpen, path_.Text());
    }
    sqlite3_extended_result_codes(connection.get(), 1);
    sqlite3_busy_timeout(connection.get(), kDefaultBusyTimeoutMs);
    connection_ = std::move(connection);
}

int Database::Execute(const char* sql) {
    Check(IsOpen(), kWrapperError, nullptr, kExecute, kNotOpen);
    char* rawError = nullptr;
    const int rc = sqlite3_exec(Handle(), sql ? sql : "", nullptr, nullptr, &rawError);
    const String error = String::Adopt(rawError);
    if (rc != SQLITE_OK)
        Check(false, rc, Handle(), kExecute, error.IsEmpty() ? "failed" : error.Text());
    return sqlite3_changes(Handle());
}

int Database::ExecuteFormatted(char* formatted) {
    const String sql = String::Adopt(formatted);
    Check(IsOpen(), kWrapperError, nullptr, kExecute, kNotOpen);
    // mprintf gives null only when out of memory; running nothing would look like success.
    Check(formatted != nullptr, SQLITE_NOMEM, nullptr, kExecute, "formatting failed");
    return Execute(sql.Text());
}

void Database::Close() noexcept { connection_.reset(); }

int Database::Changes() const noexcept { return IsOpen() ? sqlite3_changes(Handle()) : 0; }

void Database::SetBusyTimeout(int milliseconds) {
    Check(IsOpen(), kWrapperError, nullptr, kSetBusyTimeout, kNotOpen);
    sqlite3_busy_timeout(Handle(), milliseconds);
}

} // namespace sqlite
