/*
 * Builds the SQL for staging one row into either attendance table and prepares it against the
 * given database. Only table and column names are formatted into the text; the values stay as
 * placeholders, so callers must bind in the order the columns are listed here.
 */
#include "AttendanceStatements.h"

namespace {

// The values and the key of the row; the code column is the one given.
XString UpdateSql(const AttendanceTable& t, const char* codeColumn)
{
    using T = AttendanceTable;
    XString sql;
    // Parameters 1 to 6 are the code and the values, 7 to 10 the key. The reason column is not
    // updated.
    sql.Format(256, "UPDATE %s SET %s=?, %s=?, %s=?, %s=?, %s=?, %s=? WHERE %s=? AND %s=? AND %s=? AND %s=?", t.name,
               codeColumn, T::kExcused, T::kAbsent, T::kTardy, T::kTruant, T::kDiscipline, T::kStdKey, T::kAttDate,
               t.keyColumn, T::kHeader);
    return sql;
}

XString InsertSql(const AttendanceTable& t)
{
    using T = AttendanceTable;
    XString sql;
    // The code comes last, as parameter 11, and oldcode is left out, so it stays NULL in a new
    // row.
    sql.Format(256, "INSERT INTO %s (%s, %s, %s, %s, %s, %s, %s, %s, %s, %s, %s) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
               t.name, T::kStdKey, T::kAttDate, T::kReason, T::kExcused, T::kAbsent, T::kTardy, T::kTruant,
               T::kDiscipline, t.keyColumn, T::kHeader, T::kNewCode);
    return sql;
}

}  // namespace

// Keeps a reference to t, not a copy, so the table must outlive this object.
AttendanceStatements::AttendanceStatements(sqlite::Database& database, const AttendanceTable& t)
    : table(t),
      update(database, UpdateSql(t, AttendanceTable::kNewCode).Buffer()),
      updateSent(database, UpdateSql(t, AttendanceTable::kOldCode).Buffer()),
      insert(database, InsertSql(t).Buffer())
{
}
