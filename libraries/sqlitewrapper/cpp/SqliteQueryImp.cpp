/*
 * Holds the SQL text and the statement compiled from it for a Query. SetSql stores the text and
 * puts tail at its start; prepare compiles the statement at tail and moves tail behind it. As tail
 * points into the memory of sql, changing sql without setting tail again would leave it dangling.
 */
#include "SqliteQueryImp.h"

#include "SqliteDatabase.h"
#include "SqliteError.h"

namespace sqlite {

QueryImp::QueryImp(Database& database) noexcept : database(&database) {}

QueryImp::~QueryImp() = default;

sqlite3* QueryImp::connection() const noexcept { return database ? database->Handle() : nullptr; }

void QueryImp::SetSql(const char* text) {
    const bool hasText = text != nullptr && *text != 0;
    sql = String(text);
    // String shows a failed allocation only by being empty, so an empty copy of a non-empty text
    // means out of memory.
    Check(!hasText || !sql.IsEmpty(), SQLITE_NOMEM, nullptr, "sqlite::QueryImp::prepare", "out of memory");
    tail = sql.IsEmpty() ? nullptr : sql.Text();
}

void QueryImp::finalize(bool report) {
    // release empties the member first, so the deleter cannot finalize the statement again when
    // Check throws.
    const int rc = sqlite3_finalize(statement.release());
    if (report)
        Check(rc == SQLITE_OK, rc, connection(), "sqlite::QueryImp::finalize", "failed");
}

bool QueryImp::prepare() {
    // The old statement's finalize can only repeat the error of its last step,
    // which Step has already thrown; it must not fail the new statement.
    if (statement)
        finalize(false);
    sqlite3* handle = connection();
    Check(handle != nullptr, kWrapperError, nullptr, "sqlite::QueryImp::prepare", "No database");
    if (tail == nullptr || *tail == 0)
        return false;

    sqlite3_stmt* prepared = nullptr;
    const char* next = nullptr;
    const int rc = sqlite3_prepare_v2(handle, tail, -1, &prepared, &next);
    statement.reset(prepared);
    Check(rc == SQLITE_OK, rc, handle, "sqlite::QueryImp::prepare", "failed");
    tail = next;
    return statement != nullptr;
}

} // namespace sqlite
