// The attendance steps' queries as each database type spells them, and the
// check of the attendance codes that decides whether attendance is staged at
// all, on a small SQLite source reached through the private data source.

#include "ExpEngine.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DatabaseType.h"
#include "TempFolder.h"
#include "TestEngine.h"
#include "XClock.h"

namespace {

// An engine without a source: the steps' queries are recorded instead of run.
class QueryEngine : public TestEngine
{
public:
    // One entry for each OpenTable call, in call order. The first test relies on this: index 0 is
    // the period step's query and index 1 the daily step's.
    std::vector<std::string> queries;

    // Sets the database type directly, with no connection, so the type alone decides how the
    // queries are spelled. School 12 comes back in the expected text as "iSchoolID = 12 OR
    // iSchoolID = 0" for each joined table that is bound to a school.
    explicit QueryEngine(int databaseType)
    {
        SetDatabaseType(databaseType);
        m_accessFlags = 0;
        School() = "12";
    }
    // Stands in for opening the query on a source: the text built so far is copied into the list,
    // and true reports success so that the calling step does not take it for a failed open.
    bool OpenTable(bool) override
    {
        queries.push_back(BuildQuery().Buffer());
        return true;
    }

    using ExpEngine::AttendanceCodesReadable;
    using ExpEngine::m_accessFlags;
};

// Runs both steps once per database type and compares the whole query text, so a change in column
// order, join order or even spacing fails here.
TEST(ExpEngineAttendance, TheStepsReadTheSourceAsItsDatabaseTypeSpellsIt)
{
    // SetYMD fills an existing date, so the lambda builds it first and lets the result be const.
    const XDate today = [] {
        XDate date;
        date.SetYMD(2024, 3, 15);
        return date;
    }();
    // The clock must be fixed before the steps run, because the upper date bound in the queries
    // follows it and not only the end date passed in.
    XClock::SetFixed(XDateTime(today));
    // The period query takes the track from the class, while the daily one keeps rows with
    // iClassid = 0 and takes the track from the student. The FoxPro form differs in more than
    // syntax: it reads iblockid, istatusid and AttStatus where the other reads iblocknumber,
    // iattendancestatusid and AttendanceStatus, has no NOLOCK hints, and writes dates as
    // {^2024/03/14}.
    const struct {
        int type;
        const char* period;
        const char* daily;
    } cases[] = {
        // No connection to tell another engine: the SQL Server form.
        {DbMsSql,
         "SELECT ATT.istudentid, ATT.iblocknumber, CLASS.itrackid, ATT.ddate, ATT.iattendancestatusid, ATTCODES.ccode, "
         "ATT.iClassid, CLASS.iClassid, TRK.itrackid, ATTCODES.iattendancestatusid FROM Attendance ATT WITH (NOLOCK) , "
         "Class CLASS WITH (NOLOCK) , Track TRK WITH (NOLOCK) , AttendanceStatus ATTCODES WITH (NOLOCK)   WHERE "
         "ATT.iClassid = CLASS.iClassid AND CLASS.itrackid = TRK.itrackid AND ATT.iattendancestatusid = "
         "ATTCODES.iattendancestatusid AND ( ATT.iSchoolID = 12 OR ATT.iSchoolID = 0) AND ( CLASS.iSchoolID = 12 OR "
         "CLASS.iSchoolID = 0) AND ( TRK.iSchoolID = 12 OR TRK.iSchoolID = 0) AND ATT.ddate >= {d '2024-03-14'} AND "
         "ATT.ddate <= {d '2024-03-15'}",
         "SELECT ATT.istudentid, ATTBlock.cname, STU.itrackid, ATT.ddate, ATT.iattendancestatusid, ATTCODES.ccode, "
         "ATT.iblocknumber, ATT.iClassid, TRK.itrackid, ATTBlock.itrackid, ATTCODES.iattendancestatusid, "
         "ATTBlock.iblocknumber, STU.istudentid FROM Attendance ATT WITH (NOLOCK) , ATTENDANCEBLOCKS ATTBlock WITH "
         "(NOLOCK) , Track TRK WITH (NOLOCK) , student STU WITH (NOLOCK) , AttendanceStatus ATTCODES WITH (NOLOCK)   "
         "WHERE ATT.iClassid = 0 AND STU.itrackid = TRK.itrackid AND STU.itrackid = ATTBlock.itrackid AND "
         "ATT.iattendancestatusid = ATTCODES.iattendancestatusid AND ATT.iblocknumber = ATTBlock.iblocknumber AND "
         "ATT.istudentid = STU.istudentid AND ( ATT.iSchoolID = 12 OR ATT.iSchoolID = 0) AND ( ATTBlock.iSchoolID = 12 "
         "OR ATTBlock.iSchoolID = 0) AND ( TRK.iSchoolID = 12 OR TRK.iSchoolID = 0) AND ( STU.iSchoolID = 12 OR "
         "STU.iSchoolID = 0) AND ATT.ddate >= {d '2024-03-14'} AND ATT.ddate <= {d '2024-03-15'}"},
        {DbFoxProOdbc,
         "SELECT ATT.istudentid, ATT.iblockid, CLASS.itrackid, ATT.ddate, ATT.istatusid, ATTCODES.ccode, ATT.iClassid, "
         "CLASS.iClassid, TRK.itrackid, ATTCODES.iattendancestatusid FROM Attendance ATT, Class CLASS, Track TRK, "
         "AttStatus ATTCODES  WHERE ATT.iClassid = CLASS.iClassid AND CLASS.itrackid = TRK.itrackid AND ATT.istatusid = "
         "ATTCODES.iattendancestatusid AND ( ATT.iSchoolID = 12 OR ATT.iSchoolID = 0) AND ( CLASS.iSchoolID = 12 OR "
         "CLASS.iSchoolID = 0) AND ( TRK.iSchoolID = 12 OR TRK.iSchoolID = 0) AND ATT.ddate >= {^2024/03/14} AND "
         "ATT.ddate <= {^2024/03/15}",
         "SELECT ATT.istudentid, ATTBlock.cname, STU.itrackid, ATT.ddate, ATT.istatusid, ATTCODES.ccode, ATT.iblockid, "
         "ATT.iClassid, TRK.itrackid, ATTBlock.itrackid, ATTCODES.iattendancestatusid, ATTBlock.iblockid, STU.istudentid "
         "FROM Attendance ATT, ATTENDANCEBLOCKS ATTBlock, Track TRK, student STU, AttStatus ATTCODES  WHERE "
         "ATT.iClassid = 0 AND STU.itrackid = TRK.itrackid AND STU.itrackid = ATTBlock.itrackid AND ATT.istatusid = "
         "ATTCODES.iattendancestatusid AND ATT.iblockid = ATTBlock.iblockid AND ATT.istudentid = STU.istudentid AND ( "
         "ATT.iSchoolID = 12 OR ATT.iSchoolID = 0) AND ( ATTBlock.iSchoolID = 12 OR ATTBlock.iSchoolID = 0) AND ( "
         "TRK.iSchoolID = 12 OR TRK.iSchoolID = 0) AND ( STU.iSchoolID = 12 OR STU.iSchoolID = 0) AND ATT.ddate >= "
         "{^2024/03/14} AND ATT.ddate <= {^2024/03/15}"},
    };
    for (const auto& c : cases) {
        TempFolder folder("vesk-attendance-steps");
        QueryEngine engine(c.type);
        ASSERT_TRUE(engine.SetQMXFolder(QString::fromStdString(folder.Path())));
        // The window runs from 2024-03-14 to 2024-06-23, yet the expected queries stop at
        // 2024-03-15: an end after today is cut back to today, while a start before today stays as
        // it is.
        XDate start = today - 1;
        XDate end = today + 100;
        engine.ExportPeriodAttendance(start, end);
        engine.ExportDailyAttendance(start, end);
        // Must be an ASSERT: with fewer than two recorded queries the indexing below would read
        // past the end of the vector.
        ASSERT_EQ(engine.queries.size(), 2u) << c.type;
        EXPECT_EQ(engine.queries[0], c.period) << c.type;
        EXPECT_EQ(engine.queries[1], c.daily) << c.type;
    }
    // The fixed time is set through a static call and outlasts this test, so the system clock is
    // restored for the tests that run later in the same process.
    XClock::UseSystem();
}

}  // namespace

namespace {

// Without the status table, or without its code column, every row would be
// rejected once its window was blanked.
TEST(ExpEngineAttendance, AttendanceIsStagedOnlyWhenTheCodesCanBeRead)
{
    OdbcTestEnvironment::Instance();
    // The table declares cCode while the log line spells ccode, so the first case also shows that
    // the column is found whatever its letter case. The other two remove the table and then only
    // the column, each with its own reason in the log.
    const struct {
        const char* source;
        const char* line;  // null: readable
    } cases[] = {
        {"CREATE TABLE AttendanceStatus (iAttendanceStatusID INTEGER, cCode TEXT, cName TEXT);", nullptr},
        {"CREATE TABLE Other (x INTEGER);",
         "4|Skipping Period and Daily Attendance because table AttendanceStatus does not exist.|"},
        {"CREATE TABLE AttendanceStatus (iAttendanceStatusID INTEGER, cName TEXT);",
         "4|Skipping Period and Daily Attendance because column ccode does not exist in table AttendanceStatus.|"},
    };
    for (const auto& c : cases) {
        WriteSqliteSource(c.source);
        // Starts with an unknown type because here, unlike in the test above, DetectDatabaseType
        // has a real source to examine.
        QueryEngine engine(DbUnknown);
        // The constructor zeroed the flags, so they are set again before the connection is made.
        engine.m_accessFlags = ExpEngine::kAccessFlags;
        ASSERT_TRUE(engine.DetectDatabaseType(OdbcTestEnvironment::kSqliteDsn, XFileSpec(), "reader", "pw"));
        // The expected result is derived from the log line: a null line means the codes are
        // readable, any other means the step is skipped.
        EXPECT_EQ(engine.AttendanceCodesReadable(), c.line == nullptr) << c.source;
        if (c.line) {
            EXPECT_TRUE(engine.HasLog(c.line)) << engine.AllLogs();
        }
    }
}

}  // namespace
