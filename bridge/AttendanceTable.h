#pragma once

#include "XDate.h"
#include "XString.h"

// The two tables of the attendance staging database and their columns: one
// table of names for the staging (QMXWriter) and for the read-back into the
// update file (DataAccessBase). Every value is stored as text; the declared
// lengths are not enforced.
struct AttendanceTable {
    // "DAILY_ATT" or "PERIOD_ATT".
    const char* name;
    // The column of the time frame or period: "timeframe" or "perkey".
    const char* keyColumn;
    // The header under which rows staged without one are read back.
    const char* defaultHeader;
    // Title and data file of the import table the staging begins.
    const char* title;
    const char* fileName;
    // Title of the tables the read-back writes into the update file.
    const char* cachedTitle;

    // The other columns, the same in both tables.
    static constexpr char kStdKey[] = "stdkey";
    static constexpr char kAttDate[] = "attdate";
    static constexpr char kReason[] = "reason";
    static constexpr char kExcused[] = "excused";
    static constexpr char kAbsent[] = "absent";
    static constexpr char kTardy[] = "tardy";
    static constexpr char kTruant[] = "truant";
    static constexpr char kDiscipline[] = "discipline";
    static constexpr char kHeader[] = "header";
    static constexpr char kOldCode[] = "oldcode";
    static constexpr char kNewCode[] = "newcode";
    // How attdate holds a date; empty text when the source date did not parse.
    static constexpr char kDatePattern[] = "yyyy-mm-dd";

    // The creation text, with its primary key (stdkey, attdate, key column, header).
    XString CreateSql() const;
};

// One row to stage: the student, the date, the time frame or period with the
// import column it came from (the header), the code and the values.
struct AttendanceRow {
    XString stdkey;
    XDate attdate;
    XString keyValue;
    XString header;
    XString code;
    XString reason;
    XString excused;
    XString absent;
    XString tardy;
    XString truant;
    XString discipline;
};

namespace AttendanceTables {

extern const AttendanceTable Daily;
extern const AttendanceTable Period;

// The table of that name; null for any other name.
const AttendanceTable* Find(const char* name);

}  // namespace AttendanceTables
