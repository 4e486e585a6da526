#pragma once

#include "AttendanceTable.h"
#include "SqliteQuery.h"

namespace sqlite {
class Database;
}

// The statements of the per-row staging of one table, prepared once for the
// whole staging instead of once per row. Every value is bound, never written
// into the SQL text.
class AttendanceStatements
{
public:
    AttendanceStatements(sqlite::Database& database, const AttendanceTable& table);

    const AttendanceTable& table;
    // newcode and the values of the row with that key.
    sqlite::Query update;
    // oldcode and the values: a row that comes with an empty code counts as sent.
    sqlite::Query updateSent;
    sqlite::Query insert;
};
