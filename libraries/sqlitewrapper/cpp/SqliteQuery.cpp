/*
 * Runs one SQL statement as a cursor: QueryImp prepares the text, values are bound, Step moves
 * through the rows and the column getters read the current one. Apart from ExpandedSql, which then
 * returns an empty text, operations on the statement throw when there is none. Failures reported
 * by SQLite pass the connection to Check for its message; those found here pass null, so that no
 * stale SQLite message is shown. Binding again after a Step needs a Reset first, because SQLite
 * refuses to bind on a running statement.
 */
#include "SqliteQuery.h"

#include "SqliteDatabase.h"
#include "SqliteError.h"
#include "SqliteQueryImp.h"


namespace sqlite {

namespace {

constexpr const char* kNoStatement = "No prepared statement";
constexpr const char* kFindColumn = "sqlite::Query::FindColumn";

} // namespace

Query::Query(Database& database, const char* sql) : imp_(std::make_unique<QueryImp>(database)) {
    imp_->SetSql(sql);
    // The result of prepare is ignored here, so a text with only a comment in it builds a Query
    // without a statement and the first Step throws. Prepare throws at once for the same text.
    if (sql != nullptr && *sql != 0)
        imp_->prepare();
}

Query::~Query() = default;

void Query::RequireStatement(const char* where) const {
    Check(imp_->statement != nullptr, kWrapperError, nullptr, where, kNoStatement);
}

// SQLite leaves the result for a column index out of range undefined, so the bounds are tested
// first. With 3 columns, 0 to 2 pass and 3 throws.
void Query::RequireColumn(int index, const char* where) const {
    RequireStatement(where);
    Check(index >= 0 && index < sqlite3_column_count(imp_->statement.get()), kWrapperError, nullptr, where,
          "column index out of range");
}

void Query::CheckBind(int rc, const char* where) const {
    Check(rc == SQLITE_OK, rc, imp_->connection(), where, "failed");
}

void Query::PrepareText(const char* sql) {
    imp_->SetSql(sql);
    // prepare throws by itself on an SQL error; false means that the text held no statement.
    // SQLITE_DONE matches no case in Check, so this arrives as a plain SqlError.
    Check(imp_->prepare(), SQLITE_DONE, nullptr, "sqlite::Query::Prepare", "no statement to prepare");
}

void Query::Prepare(const char* sql) { PrepareText(sql); }

// A pattern SQLite cannot format (out of memory) leaves an empty text, which
// fails as having no statement.
void Query::PrepareFormatted(char* formatted) {
    // Owned before PrepareText runs, so that the buffer is freed even when preparing throws.
    const String sql = String::Adopt(formatted);
    PrepareText(sql.Text());
}

bool Query::Step() {
    constexpr const char* where = "sqlite::Query::Step";
    RequireStatement(where);
    const int rc = sqlite3_step(imp_->statement.get());
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    Check(false, rc, imp_->connection(), where, "failed");
    // Not reached, since Check throws when given false; it only completes the function for the
    // compiler.
    return false;
}

void Query::Reset() {
    RequireStatement("sqlite::Query::Reset");
    // reset repeats the error of the last step, which Step has already thrown.
    sqlite3_reset(imp_->statement.get());
}

void Query::BindText(int index, const char* text) {
    constexpr const char* where = "sqlite::Query::BindText";
    RequireStatement(where);
    // The -1 makes SQLite measure the text up to its terminator, and SQLITE_TRANSIENT makes it
    // take a copy, so the caller may free the text after the call.
    CheckBind(sqlite3_bind_text(imp_->statement.get(), index, text, -1, SQLITE_TRANSIENT), where);
}

void Query::BindInt(int index, int value) {
    constexpr const char* where = "sqlite::Query::BindInt";
    RequireStatement(where);
    CheckBind(sqlite3_bind_int(imp_->statement.get(), index, value), where);
}

void Query::BindInt64(int index, std::int64_t value) {
    constexpr const char* where = "sqlite::Query::BindInt64";
    RequireStatement(where);
    CheckBind(sqlite3_bind_int64(imp_->statement.get(), index, sqlite3_int64(value)), where);
}

void Query::BindNull(int index) {
    constexpr const char* where = "sqlite::Query::BindNull";
    RequireStatement(where);
    CheckBind(sqlite3_bind_null(imp_->statement.get(), index), where);
}

void Query::ClearBindings() {
    RequireStatement("sqlite::Query::ClearBindings");
    // Sets the parameters back to NULL, which Reset does not do.
    sqlite3_clear_bindings(imp_->statement.get());
}

// Returns the first match from the left, so of two columns with the same name the later one is
// reachable by index only. A miss returns -1 and leaves the message in imp_->error, where
// FindColumn picks it up to throw.
int Query::find_column(const char* name) {
    RequireStatement("sqlite::Query::find_column");
    sqlite3_stmt* statement = imp_->statement.get();
    const int count = sqlite3_column_count(statement);
    for (int i = 0; i < count; ++i) {
        if (sqlite3_stricmp(sqlite3_column_name(statement, i), name ? name : "") == 0)
            return i;
    }
    imp_->error = String::Adopt(sqlite3_mprintf("Request for non-existent column \"%s\"", name ? name : ""));
    return -1;
}

int Query::FindColumn(const char* name) {
    RequireStatement(kFindColumn);
    const int index = find_column(name);
    Check(index >= 0, kWrapperError, nullptr, kFindColumn, imp_->error.Text());
    return index;
}

const char* Query::StringColumn(const char* name) {
    RequireStatement("sqlite::Query::StringColumn");
    const int index = FindColumn(name);
    // The text belongs to SQLite and is valid only until the next Step, Reset or Finalize; copy it
    // to keep it longer.
    return reinterpret_cast<const char*>(sqlite3_column_text(imp_->statement.get(), index));
}

const char* Query::StringColumn(int index) {
    RequireColumn(index, "sqlite::Query::StringColumn");
    return reinterpret_cast<const char*>(sqlite3_column_text(imp_->statement.get(), index));
}

int Query::IntColumn(int index) {
    RequireColumn(index, "sqlite::Query::IntColumn");
    // SQLite returns the low 32 bits of a larger integer without an error: 4294967297 reads as 1.
    // Use Int64Column for such values.
    return sqlite3_column_int(imp_->statement.get(), index);
}

int Query::IntColumn(const char* name) {
    RequireStatement("sqlite::Query::IntColumn");
    return IntColumn(FindColumn(name));
}

std::int64_t Query::Int64Column(int index) {
    RequireColumn(index, "sqlite::Query::Int64Column");
    return sqlite3_column_int64(imp_->statement.get(), index);
}

std::int64_t Query::Int64Column(const char* name) {
    RequireStatement("sqlite::Query::Int64Column");
    return Int64Column(FindColumn(name));
}

const char* Query::Sql() const { return imp_->sql.Text(); }

String Query::ExpandedSql() const {
    if (!imp_->statement)
        return String();
    return String::Adopt(sqlite3_expanded_sql(imp_->statement.get()));
}

void Query::Finalize() {
    RequireStatement("sqlite::Query::Finalize");
    // With true, the error of a failed last Step is thrown a second time here. The statement is
    // gone either way.
    imp_->finalize(true);
}

} // namespace sqlite
