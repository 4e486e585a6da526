// The source database that scripts/make-source builds from demo/source: the
// rows the export's filters and converters are tried on, in the column types
// a SQL Server source reports through the SQLite ODBC driver.

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include "FileBytes.h"
#include "SourceDatabaseBuilder.h"
#include "SqliteDatabase.h"
#include "SqliteQuery.h"
#include "TempFolder.h"

namespace {

// Builds SQLite databases with the source script and queries them to pin down what it generates.
// The fixture builds one database for its whole suite, and each of its tests opens that file
// read-only on its own connection, counting rows by case and checking the columns against a rule
// for their prefix. The free-standing tests build databases of their own, because they vary the
// day, compare whole files or expect the script to refuse. The suite set-up has to come first: the
// path and the recorded build result both depend on it.
constexpr char kToday[] = "2026-03-15";
// The counts expected below hold for this size together with kToday; changing either means working
// them out again. It is text because MakeSource converts it.
constexpr char kStudents[] = "20";
// The script's answer to arguments it refuses.
constexpr int kUsageExitCode = 2;

// Turns the builder's true or false into 0 or 1, so callers compare with 0 for success. It does
// not pass on the script's own exit code; the test of refused arguments calls RunMakeSource for
// that.
int MakeSource(const std::string& path, const char* students, const char* today)
{
    // atoi gives 0 for text that is no number, so malformed sizes cannot be tried through this
    // function.
    return MakeSourceDatabase(QString::fromStdString(path), std::atoi(students), QString::fromLatin1(today)) ? 0 : 1;
}

// Shares one generated file among its tests through static members, while the connection belongs
// to the single test. GoogleTest makes a new fixture object for each test, so the last connection
// is gone before the suite's folder is deleted.
class SourceDatabaseTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Must come before the build, since Path() dereferences this pointer.
        folder_ = new TempFolder("vesk-source");
        // The result is only recorded here; SetUp asserts it, so that every test of the suite
        // reports a failed build itself.
        built_ = MakeSource(Path(), kStudents, kToday) == 0;
    }
    static void TearDownTestSuite()
    {
        // A static pointer ties the folder's life to the suite, where a static object would last
        // until the program exits.
        delete folder_;
        folder_ = nullptr;
    }

    // Valid only between SetUpTestSuite and TearDownTestSuite, while folder_ points to a folder.
    static std::string Path() { return *folder_ / "source.db"; }

    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no query is tried on a
        // database that was not built.
        ASSERT_TRUE(built_) << MakeSourceScript().toStdString() << " failed";
        // Read-only, because the tests share the file: none of them can change the rows another
        // one counts.
        db_.Open(Path().c_str(), "", SQLITE_OPEN_READONLY);
    }

    // The integer in the first column of the query's first row.
    int Number(const std::string& sql)
    {
        sqlite::Query query(db_, sql.c_str());
        // A COUNT(*) query yields one row even over an empty selection, so -1 means that no row
        // came back. It equals none of the expected counts, not even an expected 0.
        return query.Step() ? query.IntColumn(0) : -1;
    }

    sqlite::Database db_;

private:
    static TempFolder* folder_;
    static bool built_;
};

TempFolder* SourceDatabaseTest::folder_ = nullptr;
bool SourceDatabaseTest::built_ = false;

// The cases the filters and converters decide, each present in the smallest
// database.
TEST_F(SourceDatabaseTest, HoldsTheCasesTheExportDecides)
{
    // Ends in the bare column t.dOutDate so that each case can append its own comparison. The
    // three cases that use it split the withdrawn current students of school 1 into leaving after,
    // on and before kToday, one row each; rows of the join are counted, not distinct students.
    const std::string statusJoin = "SELECT COUNT(*) FROM Student s JOIN StudentStatus t ON t.iStudentID = s.iStudentID "
                                   "WHERE s.iStatusType = 3 AND s.iSchoolID = 1 AND s.lCurrent = 1 AND t.dOutDate ";
    const struct {
        const char* what;
        std::string sql;
        int expected;
    } cases[] = {
        {"students", "SELECT COUNT(*) FROM Student", 20},
        {"current students", "SELECT COUNT(*) FROM Student WHERE lCurrent = 1", 18},
        {"students of school 0", "SELECT COUNT(*) FROM Student WHERE iSchoolID = 0", 1},
        {"students of another school", "SELECT COUNT(*) FROM Student WHERE iSchoolID = 2", 2},
        {"students without names", "SELECT COUNT(*) FROM Student WHERE cFirstName = '' AND cLastName = ''", 1},
        {"students with a NULL first name", "SELECT COUNT(*) FROM Student WHERE cFirstName IS NULL", 1},
        {"students with a NULL e-mail", "SELECT COUNT(*) FROM Student WHERE mEmail IS NULL", 2},
        {"withdrawn, leaving after today", statusJoin + "> '" + kToday + "'", 1},
        {"withdrawn, leaving today", statusJoin + "= '" + kToday + "'", 1},
        {"withdrawn, left before today", statusJoin + "< '" + kToday + "'", 1},
        {"current tracks of the school",
         std::string("SELECT COUNT(*) FROM Track WHERE iSchoolID = 1 AND dStartDate <= '") + kToday +
             "' AND (dEndDate >= '" + kToday + "' OR dEndDate IS NULL)",
         2},
        {"calendar rows without a date", "SELECT COUNT(*) FROM Calendar WHERE dDate IS NULL", 1},
        {"protected students", "SELECT COUNT(*) FROM Student WHERE lStudentProtect = 1", 1},
        {"students with a medical memo", "SELECT COUNT(*) FROM Student WHERE mMedical <> ''", 2},
        {"student user-defined fields", "SELECT COUNT(*) FROM Fields WHERE UPPER(cAlias) = 'USERSTUDENT'", 9},
        {"contact user-defined fields", "SELECT COUNT(*) FROM Fields WHERE UPPER(cAlias) = 'USERCONTACT'", 14},
        {"field names that are no identifier",
         "SELECT COUNT(*) FROM Fields WHERE TRIM(cFieldName) GLOB '*[^A-Za-z0-9_]*'", 2},
        {"contact fields sharing a caption",
         "SELECT COUNT(*) FROM Fields WHERE UPPER(cAlias) = 'USERCONTACT' AND cCaption = 'Custody'", 2},
        {"contacts of students of both schools",
         "SELECT COUNT(DISTINCT r.iContactID) FROM ContactRelation r JOIN Student a ON a.iStudentID = r.iStudentID "
         "JOIN ContactRelation q ON q.iContactID = r.iContactID JOIN Student b ON b.iStudentID = q.iStudentID "
         "WHERE a.iSchoolID = 1 AND b.iSchoolID = 2",
         1},
        {"relations in the second relationship column",
         "SELECT COUNT(*) FROM ContactRelation WHERE iLV_RelationID IS NOT NULL", 4},
        {"empty medical memos", "SELECT COUNT(*) FROM Student WHERE mMedical = ''", 3},
        {"dose rows beside administrations", "SELECT COUNT(*) FROM HealthMedicationDose", 18},
        {"physicians on records of school 0", "SELECT COUNT(*) FROM HealthDocumentation WHERE iSchoolID = 0", 2},
        {"exempted immunization doses", "SELECT COUNT(*) FROM StudentImmunizationDate WHERE lExempt = 1", 1},
        {"rows of student user-defined fields", "SELECT COUNT(*) FROM UserStudent", 15},
        {"staff of school 0", "SELECT COUNT(*) FROM Staff WHERE iSchoolID = 0", 1},
        {"inactive staff", "SELECT COUNT(*) FROM Staff WHERE lInactive = 1", 1},
        {"staff without names", "SELECT COUNT(*) FROM Staff WHERE cFirstName = '' AND cLastName = ''", 1},
        {"courses of school 0", "SELECT COUNT(*) FROM Course WHERE iSchoolID = 0", 1},
        {"sub-classes", "SELECT COUNT(*) FROM Class WHERE imaster_classid <> 0", 1},
        {"class resources without a teacher", "SELECT COUNT(*) FROM ClassResource WHERE iStaffID = 0", 2},
        {"blank attendance codes", "SELECT COUNT(*) FROM AttendanceStatus WHERE TRIM(cCode) = ''", 2},
        {"enrollments without a class", "SELECT COUNT(*) FROM Enrollment WHERE iClassID = 0", 1},
        {"enrollments in a sub-class",
         "SELECT COUNT(*) FROM Enrollment e JOIN Class c ON c.iClassID = e.iClassID WHERE c.imaster_classid <> 0", 1},
        {"dropped enrollments with a mark",
         "SELECT COUNT(*) FROM Marks m JOIN Enrollment e ON e.iStudentID = m.iStudentID AND e.iClassID = m.iClassID "
         "WHERE e.lCurrent = 0",
         3},
        {"enrollments begun before the school year", "SELECT COUNT(*) FROM Enrollment WHERE dInDate < '2025-09-01'", 1},
        {"enrollments ending after the school year", "SELECT COUNT(*) FROM Enrollment WHERE dOutDate > '2026-06-30'",
         1},
        {"current enrollments that ended before today",
         std::string("SELECT COUNT(*) FROM Enrollment WHERE lCurrent = 1 AND dOutDate > '1900-01-01' AND dOutDate < '") +
             kToday + "'",
         1},
        {"private incidents", "SELECT COUNT(*) FROM Discipline WHERE lPrivate = 1", 1},
        {"offences of private incidents",
         "SELECT COUNT(*) FROM DisciplineOffence o JOIN Discipline d ON d.iDisciplineID = o.iDisciplineID "
         "WHERE d.lPrivate = 1",
         2},
        {"incidents of the other school's students",
         "SELECT COUNT(*) FROM Discipline d JOIN Student s ON s.iStudentID = d.iStudentID WHERE s.iSchoolID = 2", 1},
        {"private suspensions", "SELECT COUNT(*) FROM Suspensions WHERE lPrivate = 1", 1},
        {"suspensions of the other school's students",
         "SELECT COUNT(*) FROM Suspensions d JOIN Student s ON s.iStudentID = d.iStudentID WHERE s.iSchoolID = 2", 1},
        {"attendance after today", std::string("SELECT COUNT(*) FROM Attendance WHERE dDate > '") + kToday + "'", 0},
        {"daily attendance records", "SELECT COUNT(*) FROM Attendance WHERE iClassID = 0", 133},
        {"period attendance records", "SELECT COUNT(*) FROM Attendance WHERE iClassID <> 0", 135},
        {"attendance records with an empty or blank code",
         "SELECT COUNT(*) FROM Attendance a JOIN AttendanceStatus s ON s.iAttendanceStatusID = a.iAttendanceStatusID "
         "WHERE TRIM(s.cCode) = ''",
         16},
        {"attendance records of last school year", "SELECT COUNT(*) FROM Attendance WHERE dDate < '2025-09-01'", 15},
    };
    // EXPECT rather than ASSERT, so one run lists every count that is off, each with its
    // description and its SQL.
    for (const auto& c : cases)
        EXPECT_EQ(Number(c.sql), c.expected) << c.what << ": " << c.sql;
}

// Every column is declared and filled as its prefix says, so the driver
// reports it as SQL Server would: l BIT 0/1, d DATE 'YYYY-MM-DD', t TIME
// 'HH:MM:SS', i INTEGER, n NUMERIC, c and m TEXT.
TEST_F(SourceDatabaseTest, ColumnsFollowTheirPrefix)
{
    struct Column {
        std::string table, name, type;
    };
    std::vector<Column> columns;
    {
        sqlite::Query query(db_, "SELECT m.name AS tbl, p.name AS col, p.type AS type FROM sqlite_master m, "
                                 "pragma_table_info(m.name) p WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite_%'");
        while (query.Step())
            columns.push_back({query.StringColumn("tbl"), query.StringColumn("col"), query.StringColumn("type")});
    }
    // With an empty list the loop below would check nothing and still pass.
    ASSERT_GT(columns.size(), 200u);

    // Each wrong condition lets NULL through and takes the column's name at every %s. The date and
    // time rules compare a value with SQLite's own reading of it: '08:30' becomes '08:30:00', so
    // it is counted as wrong. They use IS NOT instead of <> because date('15/03/2026') is NULL,
    // and a <> with NULL would not count the row.
    const struct {
        char prefix;
        const char* type;   // the declared type begins so
        const char* wrong;  // counts the values that break the form
    } rules[] = {
        {'l', "BIT", "%s IS NOT NULL AND (typeof(%s) <> 'integer' OR %s NOT IN (0, 1))"},
        {'d', "DATE", "%s IS NOT NULL AND (typeof(%s) <> 'text' OR date(%s) IS NOT %s)"},
        {'t', "TIME", "%s IS NOT NULL AND (typeof(%s) <> 'text' OR time(%s) IS NOT %s)"},
        {'i', "INTEGER", "%s IS NOT NULL AND typeof(%s) <> 'integer'"},
        {'n', "NUMERIC", "%s IS NOT NULL AND typeof(%s) NOT IN ('integer', 'real')"},
        {'c', "TEXT", "%s IS NOT NULL AND typeof(%s) <> 'text'"},
        {'m', "TEXT", "%s IS NOT NULL AND typeof(%s) <> 'text'"},
    };
    for (const Column& column : columns) {
        // Only the first character decides, and case matters: imaster_classid falls under 'i',
        // while a name beginning with 'I' would match no rule.
        const auto* rule = std::find_if(std::begin(rules), std::end(rules),
                                        [&](const auto& r) { return r.prefix == column.name[0]; });
        // Stops the test at an unknown prefix, because rule would then point past the end of the
        // array and is dereferenced next.
        ASSERT_NE(rule, std::end(rules)) << column.table << "." << column.name << " has no known prefix";
        // Searching backwards from position 0 can match only at the start, so NUMERIC(10,2) passes
        // for NUMERIC but INT does not pass for INTEGER.
        EXPECT_EQ(column.type.rfind(rule->type, 0), 0u) << column.table << "." << column.name << " " << column.type;

        std::string condition = rule->wrong;
        // Replaces one %s per turn until none is left. For lCurrent the result is: "lCurrent" IS
        // NOT NULL AND (typeof("lCurrent") <> 'integer' OR "lCurrent" NOT IN (0, 1)). The double
        // quotes let a name stand that is no plain SQL identifier.
        for (size_t at; (at = condition.find("%s")) != std::string::npos;)
            condition.replace(at, 2, "\"" + column.name + "\"");
        EXPECT_EQ(Number("SELECT COUNT(*) FROM \"" + column.table + "\" WHERE " + condition), 0)
            << column.table << "." << column.name;
    }
}

// The school year is the one today lies in; it starts on 1 September.
TEST(SourceDatabase, SchoolYearFollowsToday)
{
    // 31 August and 1 September 2026 lie on either side of the change of year: the first still
    // belongs to the year begun in 2025, the second opens a new one. In 2024 the 30th of June is a
    // Sunday, so the last school day is Friday the 28th.
    const struct {
        const char* today;
        const char* yearStart;
        const char* lastSchoolDay;
    } cases[] = {
        {"2026-03-15", "2025-09-01", "2026-06-30"},
        {"2026-08-31", "2025-09-01", "2026-06-30"},
        {"2026-09-01", "2026-09-01", "2027-06-30"},
        {"2024-02-29", "2023-09-01", "2024-06-28"},
    };
    TempFolder folder("vesk-source");
    for (const auto& c : cases) {
        // Named after the day, so each case gets a file of its own in the shared folder.
        const std::string path = folder / (std::string(c.today) + ".db");
        ASSERT_EQ(MakeSource(path, "3", c.today), 0) << c.today;
        sqlite::Database db;
        db.Open(path.c_str(), "", SQLITE_OPEN_READONLY);
        // The last school day is the latest date of track 1 whose cDayNumber is exactly one digit;
        // rows with other text there are passed over. MAX works on the text because YYYY-MM-DD
        // sorts in date order, and it ignores rows without a date.
        sqlite::Query query(db, "SELECT dStartDate AS start, (SELECT MAX(dDate) FROM Calendar c WHERE c.iTrackID = 1 "
                                "AND c.cDayNumber GLOB '[0-9]') AS last FROM Track WHERE iTrackID = 1");
        ASSERT_TRUE(query.Step()) << c.today;
        EXPECT_STREQ(query.StringColumn("start"), c.yearStart) << c.today;
        EXPECT_STREQ(query.StringColumn("last"), c.lastSchoolDay) << c.today;
    }
}

// Builds twice from equal arguments and once for the following day, then compares the files byte
// by byte. Anything that varies between runs, such as a clock time or an unseeded random value
// written to the database, would break the first comparison.
TEST(SourceDatabase, SameSizeAndDayGiveTheSameFile)
{
    TempFolder folder("vesk-source");
    ASSERT_EQ(MakeSource(folder / "a.db", kStudents, kToday), 0);
    ASSERT_EQ(MakeSource(folder / "b.db", kStudents, kToday), 0);
    ASSERT_EQ(MakeSource(folder / "c.db", kStudents, "2026-03-16"), 0);
    const std::string a = ReadBytes(folder / "a.db");
    // Two empty results would compare equal, so the first file must have content.
    ASSERT_FALSE(a.empty());
    EXPECT_TRUE(a == ReadBytes(folder / "b.db"));
    // Shows that the day reaches the file; without this, a script that ignored it would pass the
    // comparison above.
    EXPECT_FALSE(a == ReadBytes(folder / "c.db"));
}

// Both values end up in SQL text; anything but their plain form is refused
// before a database is made.
TEST(SourceDatabase, RefusesArgumentsOutOfForm)
{
    // The list mixes text of the wrong form with values that look right but are not: 0 is a number
    // but gives no students, and 2026-02-30 has the form of a date that does not exist. The last
    // entry is an option the script does not know.
    const std::vector<QStringList> cases = {
        {"--students", "abc"},
        {"--students", "0"},
        {"--students", "20; DROP TABLE Student"},
        {"--today", "2026-02-30"},
        {"--today", "15/03/2026"},
        {"--today", "2026-03-15'; DROP TABLE Student; --"},
        {"--colour", "red"},
    };
    TempFolder folder("vesk-source");
    const QString path = QString::fromStdString(folder / "refused.db");
    for (const QStringList& arguments : cases) {
        // Expects the exact code for refused arguments, so a script that fails for another reason
        // with a different code does not count as a refusal.
        EXPECT_EQ(RunMakeSource(QStringList{path} + arguments), kUsageExitCode) << arguments.join(' ').toStdString();
        // The cases share one path, so a database left behind by one of them can make the
        // following ones fail too; look at the first failure.
        EXPECT_TRUE(ReadBytes(path.toStdString()).empty()) << arguments.join(' ').toStdString();
    }
}

}  // namespace
