#pragma once

#include "SqliteString.h"

#include <sqlite3.h>

#include <memory>

namespace sqlite {

class Database;

// State of a Query: the SQL text, the statement prepared from it and the
// last column-lookup message.
class QueryImp {
public:
    explicit QueryImp(Database& database) noexcept;
    virtual ~QueryImp();
    QueryImp(const QueryImp&) = delete;
    QueryImp& operator=(const QueryImp&) = delete;

    // Replaces the SQL text; the next prepare starts at its beginning.
    void SetSql(const char* text);

    // Prepares the next statement of the text; false when none is left (empty
    // text, blanks or a comment).
    bool prepare();

    // Releases the statement; with report set, an error SQLite returns is thrown.
    void finalize(bool report);

    // The connection of the database, or null when it is not open.
    sqlite3* connection() const noexcept;

    struct FinalizeStatement {
        void operator()(sqlite3_stmt* statement) const noexcept { sqlite3_finalize(statement); }
    };

    Database* database; // not owned; must outlive the query's use of it
    std::unique_ptr<sqlite3_stmt, FinalizeStatement> statement;
    String error;
    String sql;
    const char* tail = nullptr; // inside sql: the part not yet prepared
};

} // namespace sqlite
