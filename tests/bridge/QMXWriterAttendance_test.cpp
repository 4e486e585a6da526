// The staging of attendance in a real Attendance.db: how the import columns
// of a row become staged rows, the blanking of the window, the update of rows
// already sent, the failures that must end the staging, and the update file
// that is complete under its own name before its rows count as sent.

#include "QMXWriterFixture.h"

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "AttendanceTable.h"

#include "SqliteDatabase.h"
#include "SqliteQuery.h"

namespace {

using fixture::WriterTest;
using Strings = std::vector<std::string>;

const QMXWriter::ValueGetter kColumns[] = {
    QMXWriter::Getter(&FixtureWriter::Column<0>), QMXWriter::Getter(&FixtureWriter::Column<1>),
    QMXWriter::Getter(&FixtureWriter::Column<2>), QMXWriter::Getter(&FixtureWriter::Column<3>),
    QMXWriter::Getter(&FixtureWriter::Column<4>), QMXWriter::Getter(&FixtureWriter::Column<5>),
    QMXWriter::Getter(&FixtureWriter::Column<6>), QMXWriter::Getter(&FixtureWriter::Column<7>),
};

// Today (the fixture's clock) is 2024-03-15: a school year from the day
// before has one window.
const XDate kSchoolStart = Ymd(2024, 3, 14);
const XDate kSchoolEnd = Ymd(2024, 6, 28);

class StagingTest : public WriterTest
{
protected:
    void SetUp() override
    {
        WriterTest::SetUp();
        writer.UseEngineSettings();
    }

    // Stages rows of the given import columns into table.
    void Stage(const char* table, const Strings& headers, const std::vector<FixtureWriter::Row>& rows,
               const XDate& start = kSchoolStart)
    {
        writer.StartAttTable(table, true, false);
        for (std::size_t i = 0; i < headers.size(); ++i) {
            writer.AddColumn(nullptr, XString(), kColumns[i], 0);
            writer.AddHeaderField(headers[i].c_str(), nullptr, nullptr, nullptr, nullptr);
        }
        writer.rows = rows;
        try {
            writer.WriteAttendanceTable(start, kSchoolEnd, nullptr, false);
        } catch (...) {
            writer.ResetTable();
            throw;
        }
        writer.ResetTable();
    }

    // Every staged row of table: stdkey|attdate|key|header|newcode|oldcode|
    // reason|excused|absent|tardy|truant|discipline, NULL as "~".
    Strings Staged(const char* table)
    {
        const std::string key = std::string(table) == "DAILY_ATT" ? "timeframe" : "perkey";
        const std::string sql = "SELECT stdkey, attdate, " + key +
                                ", header, newcode, oldcode, reason, excused, absent, tardy, truant, discipline FROM " +
                                table + " ORDER BY stdkey, attdate, " + key;
        sqlite::Query query(writer.m_attendanceDb, sql.c_str());
        Strings rows;
        while (query.Step()) {
            std::string row;
            for (int c = 0; c < 12; ++c) {
                const char* text = query.StringColumn(c);
                row += (c ? "|" : "") + std::string(text ? text : "~");
            }
            rows.push_back(row);
        }
        return rows;
    }

    void Clear()
    {
        for (const char* table : {"PERIOD_ATT", "DAILY_ATT"}) {
            writer.CreateAttendanceTable(table);
            writer.m_attendanceDb.Execute((std::string("DELETE FROM ") + table).c_str());
        }
    }

    void SaveUpdateDate(const char* date, const char* overlap)
    {
        WriteBytes(folder + "SchoolConfig.xml", std::string("<SchoolConfig>\r\n<OverlapInDays OverlapValue=\"") +
                                                    overlap + "\"/>\r\n<UpdateDate UpdateDateValue=\"" + date +
                                                    "\"/>\r\n</SchoolConfig>\r\n");
    }

    int Count(const char* sql)
    {
        sqlite::Query query(writer.m_attendanceDb, sql);
        return query.Step() ? query.IntColumn(0) : -1;
    }
};

TEST_F(StagingTest, TheImportColumnsOfARowBecomeStagedRows)
{
    const struct {
        const char* what;
        const char* table;
        Strings headers;
        FixtureWriter::Row row;
        Strings staged;
    } cases[] = {
        {"a period row with every value",
         "PERIOD_ATT",
         {"AttStdRef", "AttDate", "AttPerRef", "AttAttCodeRef", "AttAttReasonRef", "AttExcused", "AttAbs", "AttTardy"},
         {"S1", "20240315", "3-2", "A", "Sick", "Y", "1", "0"},
         {"S1|2024-03-15|3-2|AttPerRef|A|~|Sick|Y|1|0||"}},
        {"a period range, one row per period",
         "PERIOD_ATT",
         {"AttStdRef", "AttDate", "AttStartPerRef", "AttEndPerRef", "AttAttCodeRef"},
         {"S1", "20240315", "3", "5", "A"},
         {"S1|2024-03-15|3|AttPerRef|A|~||||||", "S1|2024-03-15|4|AttPerRef|A|~||||||",
          "S1|2024-03-15|5|AttPerRef|A|~||||||"}},
        {"an empty range is period 0",
         "PERIOD_ATT",
         {"AttStdRef", "AttDate", "AttStartPerRef", "AttEndPerRef", "AttAttCodeRef"},
         {"S1", "20240315", "", "", "A"},
         {"S1|2024-03-15|0|AttPerRef|A|~||||||"}},
        {"a range that ends before it starts stages nothing",
         "PERIOD_ATT",
         {"AttStdRef", "AttDate", "AttStartPerRef", "AttEndPerRef", "AttAttCodeRef"},
         {"S1", "20240315", "4", "2", "A"},
         {}},
        {"a daily range of time slots",
         "DAILY_ATT",
         {"AttStdRef", "AttDate", "AttStartTimeSlot", "AttEndTimeSlot", "AttAttCodeRef"},
         {"S1", "20240315", "1", "2", "A"},
         {"S1|2024-03-15|1|AttTimeSlot|A|~||||||", "S1|2024-03-15|2|AttTimeSlot|A|~||||||"}},
        {"a daily row without a time frame",
         "DAILY_ATT",
         {"AttStdRef", "AttDate", "AttAttCodeRef"},
         {"S1", "20240315", "A"},
         {"S1|2024-03-15|||A|~||||||"}},
        {"excused and unexcused counts set the excused flag",
         "PERIOD_ATT",
         {"AttStdRef", "AttDate", "AttSecRef", "AttExcused", "AttExcAbs", "AttUnexcTardy", "AttAttCodeRef"},
         {"S1", "20240315", "9", "Q", "0", "1", "A"},
         {"S1|2024-03-15|9|AttSecRef|A|~||N|0|1||"}},
        {"an empty count leaves the flag as it was",
         "PERIOD_ATT",
         {"AttStdRef", "AttDate", "AttTimeSlot", "AttExcused", "AttUnexcAbs", "AttExcTardy", "AttAttCodeRef"},
         {"S1", "20240315", "9", "Q", "", "1", "A"},
         {"S1|2024-03-15|9|AttTimeSlot|A|~||Y||1||"}},
        {"apostrophes leave the values, other bytes stay",
         "DAILY_ATT",
         {"AttStdRef", "AttDate", "AttTimeFrameRef", "AttAttCodeRef", "AttTruant", "AttDiscipline"},
         {"O'Brien%s", "20240315", "A'M", "'L'", "1\"", "x'); DROP TABLE DAILY_ATT; --"},
         {"OBrien%s|2024-03-15|AM|AttTimeFrameRef|L|~|||||1\"|x); DROP TABLE DAILY_ATT; --"}},
        // Dated nowhere, it would reach the host as a record of no day.
        {"a date that does not parse leaves the row unstaged",
         "PERIOD_ATT",
         {"AttStdRef", "AttDate", "AttPerRef", "AttAttCodeRef"},
         {"S1", "soon", "1-1", "A"},
         {}},
        {"a row without a code is not inserted",
         "PERIOD_ATT",
         {"AttStdRef", "AttDate", "AttPerRef", "AttAttCodeRef"},
         {"S1", "20240315", "1-1", ""},
         {}},
    };
    for (const auto& c : cases) {
        Stage(c.table, c.headers, {c.row});
        EXPECT_EQ(Staged(c.table), c.staged) << c.what;
        Clear();
    }

    // The key headers joined the read-back's header sets, each once.
    auto names = [](const XVector& set) {
        Strings out;
        for (int i = 0; i < set.Count(); ++i)
            out.push_back(static_cast<const XString*>(set.At(i))->Buffer());
        return out;
    };
    EXPECT_EQ(names(writer.m_periodHeaderNames), (Strings{"AttPerRef", "AttSecRef", "AttTimeSlot"}));
    EXPECT_EQ(names(writer.m_dailyHeaderNames), (Strings{"AttTimeFrameRef", "AttTimeSlot"}));
}

TEST_F(StagingTest, TheSameRowSeenAgainInOneStagingIsOneRow)
{
    Stage("PERIOD_ATT", {"AttStdRef", "AttDate", "AttPerRef", "AttAttCodeRef"},
          {{"S1", "20240301", "1-1", "A"}, {"S1", "20240301", "1-1", "L"}}, Ymd(2024, 3, 1));
    // Three windows, each reading both rows: the last code wins.
    EXPECT_EQ(Staged("PERIOD_ATT"), (Strings{"S1|2024-03-01|1-1|AttPerRef|L|~||||||"}));
}

TEST_F(StagingTest, ARangeThatIsNotNumericEndsTheStagingAndLeavesNothingOfIt)
{
    try {
        Stage("PERIOD_ATT", {"AttStdRef", "AttDate", "AttStartPerRef", "AttEndPerRef", "AttAttCodeRef"},
              {{"S1", "20240315", "1", "1", "A"}, {"S2", "20240315", "A", "3", "A"}});
        ADD_FAILURE() << "no exception";
    } catch (const XException& e) {
        EXPECT_STREQ(e.what(), "SQLite Attendance: Unsupported header: AttPerRef, cannot continue.");
    }
    EXPECT_TRUE(writer.HasLog("3|SQLite Attendance: Unsupported header: AttPerRef, cannot continue because Periods or "
                              "Timeframes are not numeric.|"));
    EXPECT_TRUE(writer.HasLog("7|Write Attendance Table: Failed with Error.  Cleaning up.|"));
    EXPECT_EQ(Staged("PERIOD_ATT"), Strings{});
    // The staging's transaction is over.
    writer.m_attendanceDb.Execute("begin transaction; rollback transaction;");
}

TEST_F(StagingTest, OnlyTheFirstUnsupportedOrUntestedHeaderOfTheWritersLifeIsLogged)
{
    Stage("PERIOD_ATT", {"AttStdRef", "AttDate", "AttPerRef", "AttColour", "AttMood", "AttDiscipline", "AttAttCodeRef"},
          {{"S1", "20240315", "1-1", "red", "fine", "D", "A"}});
    Stage("DAILY_ATT", {"AttStdRef", "AttDate", "AttExcAbs", "AttAttCodeRef"}, {{"S1", "20240315", "1", "A"}});
    int warnings = 0;
    for (const std::string& line : writer.logs)
        warnings += line.find("SQLite Attendance: U") != std::string::npos;
    EXPECT_EQ(warnings, 1);
    EXPECT_TRUE(writer.HasLog("4|SQLite Attendance: Unsupported header: AttColour, skipping.|"));
}

// The staging blanks exactly the days its windows read again (today is
// 15 March), and of those only the rows of the students the export
// includes: a row blanked and not staged again is sent empty, and the host
// deletes the record.
TEST_F(StagingTest, TheBlankingReachesExactlyTheDaysReadAgainOfTheStudentsIncluded)
{
    const struct {
        const char* what;
        const char* updateDate;  // null: no run-state file
        const char* overlap;
        XDate schoolStart;
        Strings blanked;
        const char* savedOverlap;
    } cases[] = {
        {"a first run reads the year from its first day", nullptr, "", Ymd(2024, 1, 1),
         {"2024-01-05", "2024-01-06", "2024-01-16", "2024-01-17", "2024-03-15"}, "14"},
        {"fourteen days when none was saved", "20-Jan-2024", "", Ymd(2024, 1, 1),
         {"2024-01-06", "2024-01-16", "2024-01-17", "2024-03-15"}, "14"},
        {"the saved overlap", "20-Jan-2024", "3", Ymd(2024, 1, 1), {"2024-01-17", "2024-03-15"}, "3"},
        {"a school year that begins after the update date less the overlap", "20-Jan-2024", "", Ymd(2024, 1, 16),
         {"2024-01-16", "2024-01-17", "2024-03-15"}, "14"},
        {"a clock set back before the update date", "24-Mar-2024", "3", Ymd(2024, 1, 1), {"2024-03-15"}, "3"},
        {"an overlap below zero", "20-Jan-2024", "-3", Ymd(2024, 1, 1),
         {"2024-01-06", "2024-01-16", "2024-01-17", "2024-03-15"}, "14"},
        {"an overlap that is no whole number", "20-Jan-2024", "1.5", Ymd(2024, 1, 1),
         {"2024-01-06", "2024-01-16", "2024-01-17", "2024-03-15"}, "14"},
    };
    // S2 is no longer included: his rows stay as they were sent.
    writer.included = [](const char* student) { return std::string(student) != "S2"; };
    for (const auto& c : cases) {
        std::remove((folder + "SchoolConfig.xml").c_str());
        if (c.updateDate)
            SaveUpdateDate(c.updateDate, c.overlap);
        ASSERT_TRUE(writer.SetAttendanceDatabase(folder.c_str()));
        Clear();
        writer.m_attendanceDb.Execute(
            "INSERT INTO PERIOD_ATT (stdkey, attdate, perkey, header, newcode, oldcode) VALUES "
            "('S1', '2024-01-05', '1-1', 'AttPerRef', 'A', 'A'), ('S1', '2024-01-06', '1-1', 'AttPerRef', 'A', 'A'),"
            "('S1', '2024-01-16', '1-1', 'AttPerRef', 'A', 'A'), ('S1', '2024-01-17', '1-1', 'AttPerRef', 'A', 'A'),"
            "('S1', '2024-03-15', '1-1', 'AttPerRef', 'A', 'A'), ('S1', '2024-03-25', '1-1', 'AttPerRef', 'A', 'A'),"
            "('S2', '2024-03-15', '1-1', 'AttPerRef', 'A', 'A')");
        writer.logs.clear();
        Stage("PERIOD_ATT", {"AttStdRef", "AttDate", "AttPerRef", "AttAttCodeRef"}, {}, c.schoolStart);
        Strings blanked;
        for (const std::string& row : Staged("PERIOD_ATT")) {
            if (row.find("|AttPerRef||A|") != std::string::npos)
                blanked.push_back(row.substr(0, 2) == "S1" ? row.substr(3, 10) : row);
        }
        EXPECT_EQ(blanked, c.blanked) << c.what;
        EXPECT_STREQ(writer.m_overlap.Buffer(), c.savedOverlap) << c.what;
        const bool warned = writer.HasLog(std::string("4|OverlapInDays \"") + c.overlap +
                                          "\" of SchoolConfig.xml is not a whole number of days; 14 days are used.|");
        EXPECT_EQ(warned, std::string(c.savedOverlap) != c.overlap && *c.overlap) << c.what;
    }
}

// The update date is shared by both tables: a table that holds no row yet is
// read from the school's first day, and one whose last staged day lies
// before the update date (its side was filtered out since) from that day.
TEST_F(StagingTest, ATableIsReadFromItsOwnLastStagedDayOrFromTheSchoolsFirstDay)
{
    const struct {
        const char* what;
        const char* lastStaged;  // null: the table holds no row
        const char* firstRead;
    } cases[] = {
        {"a table that holds no row", nullptr, "20240101"},
        {"a table staged up to the update date", "2024-03-14", "20240229"},
        {"a table staged last a month before", "2024-02-10", "20240127"},
    };
    for (const auto& c : cases) {
        SaveUpdateDate("14-Mar-2024", "");
        ASSERT_TRUE(writer.SetAttendanceDatabase(folder.c_str()));
        Clear();
        if (c.lastStaged)
            writer.m_attendanceDb.Execute((std::string("INSERT INTO DAILY_ATT (stdkey, attdate, timeframe, header, "
                                                       "newcode, oldcode) VALUES ('S1', '") +
                                           c.lastStaged + "', 'AM', 'AttTimeFrameRef', 'A', 'A')")
                                              .c_str());
        writer.logs.clear();
        Stage("DAILY_ATT", {"AttStdRef", "AttDate", "AttAttCodeRef"}, {}, Ymd(2024, 1, 1));
        std::string first;
        for (const std::string& line : writer.logs) {
            if (first.empty() && line.rfind("7|Reading Student Daily Attendance (", 0) == 0)
                first = line.substr(std::string("7|Reading Student Daily Attendance (").size(), 8);
        }
        EXPECT_EQ(first, c.firstRead) << c.what;
    }
}

TEST_F(StagingTest, ARowAlreadySentKeepsItsOldCodeUntilItIsSentAgain)
{
    Stage("PERIOD_ATT", {"AttStdRef", "AttDate", "AttPerRef", "AttAttCodeRef", "AttAttReasonRef"},
          {{"S1", "20240315", "1-1", "P", "Sick"}});
    writer.m_attendanceDb.Execute("UPDATE PERIOD_ATT SET oldcode = newcode");

    AttendanceRow row;
    row.stdkey = "S1";
    row.attdate = Ymd(2024, 3, 15);
    row.keyValue = "1-1";
    row.header = "AttPerRef";
    row.code = "T";
    row.reason = "Late bus";
    EXPECT_EQ(writer.UpsertAttendanceRow("PERIOD_ATT", row), 1);
    // The reason of a row is the one it was inserted with.
    EXPECT_EQ(Staged("PERIOD_ATT"), (Strings{"S1|2024-03-15|1-1|AttPerRef|T|P|Sick|||||"}));

    row.code = "";
    EXPECT_EQ(writer.UpsertAttendanceRow("PERIOD_ATT", row), 1);
    EXPECT_EQ(Staged("PERIOD_ATT"), (Strings{"S1|2024-03-15|1-1|AttPerRef|||Sick|||||"}));

    row.stdkey = "S2";
    EXPECT_EQ(writer.InsertAttendanceRow("PERIOD_ATT", row), 0);
    EXPECT_EQ(writer.UpsertAttendanceRow("PERIOD_ATT", row), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PERIOD_ATT"), 1);
}

TEST_F(StagingTest, AWindowWhoseQueryCannotBeOpenedEndsTheStagingAndLeavesNothingOfIt)
{
    int opened = 0;
    writer.open = [&] { return ++opened < 2; };
    try {
        Stage("PERIOD_ATT", {"AttStdRef", "AttDate", "AttPerRef", "AttAttCodeRef"}, {{"S1", "20240302", "1-1", "A"}},
              Ymd(2024, 3, 1));
        ADD_FAILURE() << "no exception";
    } catch (const XException& e) {
        EXPECT_STREQ(e.what(), "Write Attendance Table: the query of Student Period Attendance from 20240307 to "
                               "20240313 could not be opened.");
    }
    EXPECT_EQ(opened, 2);
    EXPECT_TRUE(writer.HasLog("7|Write Attendance Table: Failed with Error.  Cleaning up.|"));
    // The first window's row goes with the rest of the failed staging.
    EXPECT_EQ(Staged("PERIOD_ATT"), Strings{});
    writer.m_attendanceDb.Execute("begin transaction; rollback transaction;");
}

TEST_F(StagingTest, RowsThatCannotBeStagedAreCountedAndFailTheStagingAfterTheOthers)
{
    Stage("PERIOD_ATT", {"AttStdRef"}, {});
    writer.m_attendanceDb.Execute("CREATE TRIGGER refuse BEFORE INSERT ON PERIOD_ATT WHEN NEW.stdkey = 'S2' "
                                  "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    try {
        Stage("PERIOD_ATT", {"AttStdRef", "AttDate", "AttPerRef", "AttAttCodeRef"},
              {{"S1", "20240315", "1-1", "A"}, {"S2", "20240315", "1-1", "A"}, {"S3", "20240315", "1-1", "A"}});
        ADD_FAILURE() << "no exception";
    } catch (const XException& e) {
        EXPECT_STREQ(e.what(), "SQLite Attendance: 1 rows of PERIOD_ATT could not be staged.");
    }
    EXPECT_TRUE(writer.HasLog("3|Attendance: Insert Row: INSERT INTO PERIOD_ATT (stdkey, attdate, reason, excused, "
                              "absent, tardy, truant, discipline, perkey, header, newcode) VALUES ('S2', '2024-03-15', "
                              "'', '', '', '', '', '', '1-1', 'AttPerRef', 'A')|"));
    EXPECT_TRUE(writer.HasLog("3|Attendance: Insert Row: Sql Error: refused (failed) (sqlite::Query::Step)|"));
    // The rows are staged on a thread of their own; their lines still come
    // in order, before the count that fails the run.
    const auto at = [&](const std::string& start) {
        for (std::size_t i = 0; i < writer.logs.size(); ++i)
            if (writer.logs[i].rfind(start, 0) == 0)
                return i;
        return writer.logs.size();
    };
    const std::size_t statement = at("3|Attendance: Insert Row: INSERT");
    EXPECT_EQ(at("3|Attendance: Insert Row: Sql Error"), statement + 1);
    EXPECT_LT(statement + 1, at("1|SQLite Attendance: 1 rows of PERIOD_ATT could not be staged."));
    // A failed staging leaves nothing of itself, the rows staged around the
    // failure included.
    EXPECT_EQ(Staged("PERIOD_ATT"), Strings{});
}

// An error that ends the staging thread after the last rows were handed
// over fails the staging as it would on the run's own thread.
TEST_F(StagingTest, AnErrorOfTheStagingThreadAfterTheLastHandOverFailsTheStaging)
{
    Stage("PERIOD_ATT", {"AttStdRef", "AttDate", "AttPerRef", "AttAttCodeRef"}, {{"S1", "20240314", "1-1", "A"}});
    writer.CommitAttendanceTransaction();
    writer.staging = [](const AttendanceRow& row) {
        if (row.stdkey == "S3")
            throw std::bad_alloc();
    };
    EXPECT_THROW(Stage("PERIOD_ATT", {"AttStdRef", "AttDate", "AttPerRef", "AttAttCodeRef"},
                       {{"S1", "20240314", "1-1", "L"}, {"S2", "20240315", "1-1", "A"}, {"S3", "20240315", "1-1", "A"}}),
                 std::bad_alloc);
    EXPECT_TRUE(writer.HasLog("7|Write Attendance Table: Failed with Error.  Cleaning up.|"));
    // Neither the blanking nor the rows staged before the error stay.
    EXPECT_EQ(Staged("PERIOD_ATT"), (Strings{"S1|2024-03-14|1-1|AttPerRef|A|~||||||"}));
    writer.m_attendanceDb.Execute("begin transaction; rollback transaction;");
}

// A window's failed rows are logged once the window is staged, which is after
// the next window's query has opened: nothing is held back meanwhile, so the
// SQL of a query the run waits in is in the log.
TEST_F(StagingTest, TheLinesOfRowsThatFailAreLoggedOnceTheirWindowIsStaged)
{
    Stage("PERIOD_ATT", {"AttStdRef"}, {});
    writer.m_attendanceDb.Execute("CREATE TRIGGER refuse BEFORE INSERT ON PERIOD_ATT WHEN NEW.stdkey = 'S2' "
                                  "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    writer.logs.clear();
    // Three windows, each reading both rows; the last window's query fails.
    int opened = 0;
    writer.open = [&] { return ++opened < 3; };
    EXPECT_THROW(Stage("PERIOD_ATT", {"AttStdRef", "AttDate", "AttPerRef", "AttAttCodeRef"},
                       {{"S1", "20240302", "1-1", "A"}, {"S2", "20240302", "1-1", "A"}}, Ymd(2024, 3, 1)),
                 XException);
    Strings seen;
    for (const std::string& line : writer.logs) {
        if (line.rfind("7|Reading ", 0) == 0 && line.find(')') != std::string::npos)
            seen.push_back(line.substr(0, line.find(')') + 1));
        else if (line.rfind("3|Attendance: Insert Row: Sql Error", 0) == 0)
            seen.push_back("failed");
        else if (line.find("could not be opened") != std::string::npos || line.find("Cleaning up") != std::string::npos)
            seen.push_back(line.substr(0, 40));
    }
    EXPECT_EQ(seen, (Strings{"7|Reading Student Period Attendance (20240301 to 20240307)",
                             "7|Reading Student Period Attendance (20240307 to 20240313)", "failed",
                             "7|Reading Student Period Attendance (20240313 to 20240315)",
                             "2|Write Attendance Table: the query of S", "failed",
                             "7|Write Attendance Table: Failed with Er"}));
}

// ---- the update file and the marks of its rows

class UpdateFileTest : public StagingTest
{
protected:
    void SetUp() override
    {
        StagingTest::SetUp();
        Stage("PERIOD_ATT", {"AttStdRef", "AttDate", "AttPerRef", "AttAttCodeRef"}, {{"S1", "20240315", "1-1", "A"}});
        WriteBytes(folder + "Update 20240101000000.QMV.tmp", "left by a run that was killed");
        writer.BeginUpdateFile(&file);
        // The read-back marks the rows it writes.
        writer.BeginAttendanceTransaction();
        writer.m_attendanceDb.Execute("UPDATE PERIOD_ATT SET oldcode = newcode");
    }

    // The marks as another connection (the next run) sees them: the staged
    // row commits with them.
    int Marked()
    {
        sqlite::Database other;
        other.Open((folder + "Attendance/Attendance.db").c_str(), "", SQLITE_OPEN_READONLY);
        sqlite::Query query(other, "SELECT COUNT(*) FROM PERIOD_ATT WHERE oldcode IS newcode");
        return query.Step() ? query.IntColumn(0) : -1;
    }

    XTextFile file{'\t'};
    const std::string name = "Update 20240315090507.QMV";
};

TEST_F(UpdateFileTest, TheFileTakesItsNameWhenCompleteAndOnlyThenAreItsRowsMarked)
{
    EXPECT_FALSE(Exists("Update 20240101000000.QMV.tmp"));
    EXPECT_TRUE(Exists(name + ".tmp"));
    EXPECT_FALSE(Exists(name));
    EXPECT_EQ(Marked(), 0);

    // Complete, it still waits under its temporary name for the run-state file.
    writer.EndUpdateFile();
    EXPECT_TRUE(Exists(name + ".tmp"));
    EXPECT_FALSE(Exists(name));
    EXPECT_EQ(Marked(), 0);
    writer.PublishUpdateFile();
    EXPECT_TRUE(Exists(name));
    EXPECT_FALSE(Exists(name + ".tmp"));
    EXPECT_NE(File(name).find("//  Timing"), std::string::npos);
    EXPECT_EQ(Marked(), 1);
}

TEST_F(UpdateFileTest, AFailedRunsFileIsRemovedAndItsStagingAndMarksRolledBack)
{
    writer.DiscardUpdateFile();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(Exists(name + ".tmp"));
    EXPECT_FALSE(Exists(name));
    EXPECT_EQ(Marked(), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PERIOD_ATT"), 0);
}

TEST_F(UpdateFileTest, MarksThatCannotBeCommittedTakeThePublishedFileAway)
{
    {
        // A reader in the middle of its read keeps the commit from writing.
        sqlite::Database reader;
        reader.Open((folder + "Attendance/Attendance.db").c_str(), "", SQLITE_OPEN_READONLY);
        sqlite::Query reading(reader, "SELECT * FROM sqlite_master");
        ASSERT_TRUE(reading.Step());
        writer.m_attendanceDb.SetBusyTimeout(10);
        writer.EndUpdateFile();
        EXPECT_THROW(writer.PublishUpdateFile(), XException);
    }
    EXPECT_TRUE(writer.HasLog("2|Attendance: the rows of " + name +
                              " could not be marked as sent: Sql Error: database is locked (database is locked) "
                              "(sqlite::Database::Execute)|"));
    EXPECT_FALSE(Exists(name));
    EXPECT_FALSE(Exists(name + ".tmp"));
    EXPECT_EQ(Marked(), 0);
}

// The host imports the update files in the order of their names: a new one
// never takes the name of another, and its name sorts after every one in the
// folder, also in the second of the run before or on a clock set back.
using UpdateFileNames = fixture::WriterTest;

TEST_F(UpdateFileNames, ANewFileNeverReplacesAnotherAndItsNameSortsAfterEveryOne)
{
    WriteBytes(folder + "Update 20240315090507.QMV", "sent by the run before, in the same second");
    XTextFile file('\t');
    writer.BeginUpdateFile(&file);
    EXPECT_TRUE(Exists("Update 20240315090508.QMV.tmp"));
    // Meanwhile a file takes that name.
    WriteBytes(folder + "Update 20240315090508.QMV", "put there by hand");
    writer.EndUpdateFile();
    writer.PublishUpdateFile();

    EXPECT_EQ(File("Update 20240315090507.QMV"), "sent by the run before, in the same second");
    EXPECT_EQ(File("Update 20240315090508.QMV"), "put there by hand");
    const std::string published = File("Update 20240315090509.QMV");
    EXPECT_NE(published.find("#pragma update \"20240315090508\""), std::string::npos);
    EXPECT_NE(published.find("//  Timing"), std::string::npos);
    EXPECT_FALSE(Exists("Update 20240315090508.QMV.tmp"));

    // The clock set back an hour: the next file still sorts last.
    XClock::SetFixed(XDateTime(Ymd(2024, 3, 15), Hms(8, 5, 7)));
    XTextFile next('\t');
    writer.BeginUpdateFile(&next);
    writer.EndUpdateFile();
    writer.PublishUpdateFile();
    EXPECT_NE(File("Update 20240315090510.QMV").find("#pragma update \"20240315090510\""), std::string::npos);
}

}  // namespace
