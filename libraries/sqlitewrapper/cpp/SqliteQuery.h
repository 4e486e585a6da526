#pragma once

#include <sqlite3.h>

#include "SqliteString.h"

#include <cstdint>
#include <memory>

namespace sqlite {

class Database;
class QueryImp;

// A statement cursor on a Database, which must stay alive while the query is
// used. Failures throw the SqlError family (see Check).
class Query {
public:
    // Copies the SQL and prepares its first statement when the text is not empty.
    Query(Database& database, const char* sql);
    virtual ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    // Replaces the SQL and prepares its first statement; text without a
    // statement fails with code 101.
    void Prepare(const char* sql);
    // Formats with SQLite's printf first. Only for SQL built from constants:
    // values go through the Bind operations (or, at the least, %q / %Q).
    template <typename... Args>
        requires(sizeof...(Args) > 0)
    void Prepare(const char* pattern, Args... arguments) {
        PrepareFormatted(sqlite3_mprintf(pattern, arguments...));
    }

    // True on a row, false when the statement is done.
    bool Step();
    // Back to before the first row; bindings stay.
    void Reset();

    // Parameters are the statement's '?' placeholders, numbered from 1.
    // A null text binds NULL.
    void BindText(int index, const char* text);
    void BindInt(int index, int value);
    void BindInt64(int index, std::int64_t value);
    void BindNull(int index);
    void ClearBindings();

    // Index of the result column with that name, ignoring case.
    int FindColumn(const char* name);
    // Text of the named column in the current row; null for an SQL NULL.
    const char* StringColumn(const char* name);
    // The same by index (from 0), without the look-up of the name.
    const char* StringColumn(int index);
    // Integer value of a column of the current row (0 for an SQL NULL);
    // column indexes count from 0.
    int IntColumn(int index);
    int IntColumn(const char* name);
    std::int64_t Int64Column(int index);
    std::int64_t Int64Column(const char* name);

    // The SQL text, empty when none.
    const char* Sql() const;
    // The SQL of the prepared statement with its bound values written in, as
    // a log reads it; empty without a statement.
    String ExpandedSql() const;

    void Finalize();

private:
    int find_column(const char* name);
    void PrepareText(const char* sql);
    void PrepareFormatted(char* formatted);
    void RequireStatement(const char* where) const;
    void RequireColumn(int index, const char* where) const;
    void CheckBind(int rc, const char* where) const;

    std::unique_ptr<QueryImp> imp_;
};

} // namespace sqlite
