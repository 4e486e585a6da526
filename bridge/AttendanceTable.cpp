/*
 * Defines the daily and the period attendance table, finds either by its name and builds the
 * statement that creates it. The two differ in their names and key column only, so one statement
 * text serves both.
 */
#include "AttendanceTable.h"

#include <cstring>

#include "ImportFileNames.h"

namespace AttendanceTables {

const AttendanceTable Daily = {"DAILY_ATT", "timeframe", "AttTimeFrameRef", "Student Daily Attendance",
                               ImportFileNames::StudentDailyAtt, "Cached Daily Attendance"};
const AttendanceTable Period = {"PERIOD_ATT", "perkey", "AttPerRef", "Student Period Attendance",
                                ImportFileNames::StudentPeriodAtt, "Cached Period Attendance"};

const AttendanceTable* Find(const char* name)
{
    if (!name)
        return nullptr;
    for (const AttendanceTable* table : {&Daily, &Period}) {
        // The comparison is exact and case-sensitive: "daily_att" finds nothing.
        if (std::strcmp(name, table->name) == 0)
            return table;
    }
    return nullptr;
}

}  // namespace AttendanceTables

XString AttendanceTable::CreateSql() const
{
    XString sql;
    // The arguments fill the placeholders by position: twelve columns in the order of the declared
    // types, then the four key columns again for the primary key.
    sql.Format(512,
               "CREATE TABLE %s (%s VARCHAR(100), %s DATETIME, %s VARCHAR(100), %s VARCHAR(100), %s VARCHAR(100), "
               "%s VARCHAR(100), %s VARCHAR(100), %s VARCHAR(100), %s VARCHAR(100), %s VARCHAR(10), "
               "%s VARCHAR(100), %s VARCHAR(100), PRIMARY KEY (%s, %s, %s, %s))",
               name, kStdKey, kAttDate, keyColumn, kReason, kExcused, kAbsent, kTardy, kTruant, kDiscipline, kHeader,
               kOldCode, kNewCode, kStdKey, kAttDate, keyColumn, kHeader);
    return sql;
}
