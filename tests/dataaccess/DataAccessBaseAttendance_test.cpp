// The life of a staged attendance row over runs, on a real staging database:
// staged from a source whose records follow the attendance windows, read
// back into the update file when its code changed, marked as sent once the
// update file is in place. And the read-back's own cases.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AttendanceTable.h"
#include "FakeDataAccess.h"
#include "FileBytes.h"
#include "SqliteQuery.h"
#include "TestDates.h"
#include "XClock.h"
#include "XTextFile.h"

namespace {

using Strings = std::vector<std::string>;

// A source of attendance records: each window's query gives the records
// dated in it, read through the column getters below.
class StagingSource : public FakeDataAccess
{
public:
    struct Record {
        std::string student;
        XDate date;
        // A period, or a range of periods "3..5".
        std::string key;
        std::string code;
    };

    std::vector<Record> records;
    std::vector<std::pair<XDate, XDate>> windows;
    // The number of the window (from 0) whose query cannot be opened; -1: none.
    int failingWindow = -1;
    // Called after the read-back of a run, before its update file ends.
    std::function<void()> afterReadBack = [] {};
    // Times the first record was read by a query.
    int firstRecordReads = 0;

    void FilterAttendance(const XDate& from, const XDate& to) override { windows.push_back({from, to}); }
    void ClearAttendanceFilter() override {}
    bool OpenTable(bool) override
    {
        current_.clear();
        const auto& [from, to] = windows.back();
        for (const Record& record : records) {
            if ((from.day == XDate::kUnset || !(record.date < from)) && !(record.date > to)) {
                current_.push_back(&record);
                firstRecordReads += &record == &records.front();
            }
        }
        return static_cast<int>(windows.size()) - 1 != failingWindow;
    }
    bool GetFirstRecord() override
    {
        at_ = 0;
        return !current_.empty();
    }
    bool GetNextRecord() override { return ++at_ < current_.size(); }

    XString Student() { return Now().student.c_str(); }
    XString Date() { return Now().date.Format("YYYYMMDD"); }
    XString Key() { return Now().key.c_str(); }
    XString RangeStart() { return Now().key.substr(0, Now().key.find("..")).c_str(); }
    XString RangeEnd() { return Now().key.substr(Now().key.find("..") + 2).c_str(); }
    XString Code() { return Now().code.c_str(); }
    // The engine's row filter: a code, and a student the export includes.
    bool IsRowIncluded() { return !Now().code.empty() && !excluded.count(Now().student); }
    bool IsStagedStudentIncluded(const char* studentKey) override { return !excluded.count(studentKey); }

    // Students the export no longer includes (withdrawn, say).
    std::set<std::string> excluded;

    using QMXWriter::m_attendanceDb;
    using QMXWriter::m_periodHeaderNames;
    using QMXWriter::m_updateFile;

private:
    const Record& Now() const { return *current_[at_]; }
    std::vector<const Record*> current_;
    std::size_t at_ = 0;
};

// The school year of every run below.
const XDate kSchoolStart = Ymd(2024, 9, 3);
const XDate kSchoolEnd = Ymd(2025, 6, 27);

class AttendanceLifeTest : public ::testing::Test
{
protected:
    void SetUp() override { Fresh(std::make_unique<StagingSource>()); }

    // A new import folder and a new task object on it.
    void Fresh(std::unique_ptr<StagingSource> db)
    {
        db_.reset();
        dir_ = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(dir_->isValid());
        folder_ = dir_->path().toStdString() + "/";
        db_ = std::move(db);
        ASSERT_TRUE(db_->SetQMXFolder(dir_->path()));
        db_->SetDateFormat("YYYYMMDD");
    }
    void TearDown() override { XClock::UseSystem(); }

    // One run with period attendance at 09:00 of the day, as the engine runs
    // it; the rows of the update file's AttPerRef table, "|" between the
    // fields, trailing empty fields left out. Throws what the run throws.
    Strings RunOn(const XDate& day, bool ranges = false)
    {
        XClock::SetFixed(XDateTime(day, Hms(9, 0, 0)));
        StagingSource& db = *db_;
        XTextFile file('\t');
        db.BeginUpdateFile(&file);
        try {
            db.StartAttTable("PERIOD_ATT", true, false);
            db.AddColumn(nullptr, "", QMXWriter::Getter(&StagingSource::Student), "AttStdRef", false, 0);
            db.AddColumn(nullptr, "", QMXWriter::Getter(&StagingSource::Date), "AttDate", false, 0);
            if (ranges) {
                db.AddColumn(nullptr, "", QMXWriter::Getter(&StagingSource::RangeStart), "AttStartPerRef", false, 0);
                db.AddColumn(nullptr, "", QMXWriter::Getter(&StagingSource::RangeEnd), "AttEndPerRef", false, 0);
            } else {
                db.AddColumn(nullptr, "", QMXWriter::Getter(&StagingSource::Key), "AttPerRef", false, 0);
            }
            db.AddColumn(nullptr, "", QMXWriter::Getter(&StagingSource::Code), "AttAttCodeRef", false, 0);
            db.WriteAttendanceTable(kSchoolStart, kSchoolEnd, QMXWriter::Filter(&StagingSource::IsRowIncluded), false);
            db.EndTable();
            db.WriteAttendanceTables();
            db.afterReadBack();
            db.EndUpdateFile();
        } catch (...) {
            db.DiscardUpdateFile();
            throw;
        }
        db.SaveSchoolConfig();
        return PeriodRows(UpdateFileOn(day));
    }

    static std::string UpdateFileOn(const XDate& day)
    {
        return "Update " + std::string(XDateTime(day, Hms(9, 0, 0)).Format("YYYYMMDDHHNNSS").Buffer()) + ".QMV";
    }

    // The rows of the update file's table after the line naming title.
    Strings TableRows(const std::string& name, const std::string& title) const
    {
        const std::string text = ReadBytes(folder_ + name);
        std::size_t at = text.find("// " + title + "\r\n");
        if (at == std::string::npos)
            return {"(no table)"};
        at = text.find("\r\n", text.find("\r\n", at) + 2) + 2;
        Strings rows;
        for (std::size_t end; (end = text.find("\r\n", at)) != std::string::npos && text.compare(at, end - at, "*");
             at = end + 2) {
            std::string row = text.substr(at, end - at);
            while (!row.empty() && row.back() == '\t')
                row.pop_back();
            for (char& c : row)
                c = c == '\t' ? '|' : c;
            rows.push_back(row);
        }
        return rows;
    }

    Strings PeriodRows(const std::string& name) const { return TableRows(name, "Cached Period Attendance"); }

    // Staged rows not yet sent, "stdkey|attdate|perkey|newcode".
    Strings Unsent()
    {
        sqlite::Query query(db_->m_attendanceDb,
                            "SELECT stdkey, attdate, perkey, newcode FROM PERIOD_ATT WHERE newcode IS NOT oldcode "
                            "ORDER BY stdkey, attdate, perkey");
        Strings rows;
        while (query.Step())
            rows.push_back(Text(query, 0) + "|" + Text(query, 1) + "|" + Text(query, 2) + "|" + Text(query, 3));
        return rows;
    }

    static std::string Text(sqlite::Query& query, int column)
    {
        const char* text = query.StringColumn(column);
        return text ? text : "~";
    }

    bool Exists(const std::string& name) const { return XFileSpec::Exists((folder_ + name).c_str()); }

    std::unique_ptr<QTemporaryDir> dir_;
    std::string folder_;
    std::unique_ptr<StagingSource> db_;
};

TEST_F(AttendanceLifeTest, ARowIsSentWhenItsCodeDiffersFromTheCodeLastSent)
{
    using Records = std::vector<StagingSource::Record>;
    // What a run finds in the source, and the rows its update file sends.
    struct Run {
        std::function<void(Records&)> change;
        XDate day;
        Strings sent;
    };
    const auto none = [](Records&) {};
    const struct {
        const char* what;
        Records source;
        bool ranges;
        std::vector<Run> runs;
    } cases[] = {
        {"a new row is sent, and not again while unchanged",
         {{"S1", Ymd(2024, 10, 1), "1-2", "A"}},
         false,
         {{none, Ymd(2024, 10, 5), {"S1|20241001|1-2|A"}}, {none, Ymd(2024, 10, 6), {}}}},
        {"a changed code is sent once, the new code",
         {{"S1", Ymd(2024, 10, 1), "1-2", "A"}},
         false,
         {{none, Ymd(2024, 10, 5), {"S1|20241001|1-2|A"}},
          {[](Records& r) { r[0].code = "L"; }, Ymd(2024, 10, 6), {"S1|20241001|1-2|L"}},
          {none, Ymd(2024, 10, 7), {}}}},
        {"a row gone from the source inside the overlap is sent once with an empty code",
         {{"S1", Ymd(2024, 10, 1), "1-2", "A"}, {"S2", Ymd(2024, 10, 2), "1-3", "L"}},
         false,
         {{none, Ymd(2024, 10, 5), {"S1|20241001|1-2|A", "S2|20241002|1-3|L"}},
          {[](Records& r) { r.erase(r.begin()); }, Ymd(2024, 10, 6), {"S1|20241001|1-2"}},
          {none, Ymd(2024, 10, 7), {}}}},
        {"only rows from the update date less the overlap on are blanked",
         {{"S1", Ymd(2024, 10, 4), "1-2", "A"}, {"S2", Ymd(2024, 10, 5), "1-2", "A"}, {"S3", Ymd(2024, 10, 19), "1-2", "A"}},
         false,
         // The first run saves 19 October; the next one blanks from 5 October.
         {{none, Ymd(2024, 10, 20), {"S1|20241004|1-2|A", "S2|20241005|1-2|A", "S3|20241019|1-2|A"}},
          {[](Records& r) { r.erase(r.begin(), r.begin() + 2); }, Ymd(2024, 10, 21), {"S2|20241005|1-2"}},
          {none, Ymd(2024, 10, 22), {}}}},
        {"a table staged last before the update date is read from that day less the overlap",
         {{"S1", Ymd(2024, 10, 4), "1-2", "A"}, {"S2", Ymd(2024, 10, 5), "1-2", "A"}},
         false,
         // Nothing was staged after 5 October: read from 21 September.
         {{none, Ymd(2024, 10, 20), {"S1|20241004|1-2|A", "S2|20241005|1-2|A"}},
          {[](Records& r) { r.clear(); }, Ymd(2024, 10, 21), {"S1|20241004|1-2", "S2|20241005|1-2"}},
          {none, Ymd(2024, 10, 22), {}}}},
        {"a table that holds no row is read from the school's first day",
         {},
         false,
         {{none, Ymd(2024, 10, 20), {}},
          {[](Records& r) { r.push_back({"S1", Ymd(2024, 9, 10), "1-2", "A"}); }, Ymd(2024, 10, 21),
           {"S1|20240910|1-2|A"}},
          {none, Ymd(2024, 10, 22), {}}}},
        {"a period range is one row per period",
         {{"S1", Ymd(2024, 10, 1), "3..5", "A"}},
         true,
         {{none, Ymd(2024, 10, 5), {"S1|20241001|3|A", "S1|20241001|4|A", "S1|20241001|5|A"}},
          {[](Records& r) { r[0].key = "4..5"; }, Ymd(2024, 10, 6), {"S1|20241001|3"}}}},
        {"a row seen in two windows of a run is one row",
         {{"S1", Ymd(2024, 9, 9), "1-2", "A"}},
         false,
         {{none, Ymd(2024, 9, 20), {"S1|20240909|1-2|A"}}}},
    };
    for (const auto& c : cases) {
        Fresh(std::make_unique<StagingSource>());
        db_->records = c.source;
        for (const Run& run : c.runs) {
            run.change(db_->records);
            Strings sent = RunOn(run.day, c.ranges);
            std::sort(sent.begin(), sent.end());
            EXPECT_EQ(sent, run.sent) << c.what << " on day " << run.day.Format("YYYYMMDD").Buffer();
            EXPECT_EQ(Unsent(), Strings{}) << c.what;
        }
    }
    // The last case's first window ends on the 9th, where the second starts.
    EXPECT_EQ(db_->firstRecordReads, 2);
}

// The source still holds a coded record of a student the export no longer
// includes: the host keeps what it was sent of it, and nothing is sent for
// it until the student is included again.
TEST_F(AttendanceLifeTest, AStudentNoLongerIncludedKeepsWhatWasSentUntilIncludedAgain)
{
    db_->records = {{"S1", Ymd(2024, 10, 1), "1-2", "A"}, {"S2", Ymd(2024, 10, 1), "1-2", "A"},
                    {"S2", Ymd(2024, 10, 2), "1-2", "L"}};
    Strings sent = RunOn(Ymd(2024, 10, 5));
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(sent, (Strings{"S1|20241001|1-2|A", "S2|20241001|1-2|A", "S2|20241002|1-2|L"}));

    db_->excluded = {"S2"};
    db_->records[2].code = "E";
    EXPECT_EQ(RunOn(Ymd(2024, 10, 6)), Strings{});
    EXPECT_EQ(RunOn(Ymd(2024, 10, 7)), Strings{});

    // Included again: what changed meanwhile goes out, a record gone as an
    // empty code.
    db_->excluded.clear();
    db_->records.erase(db_->records.begin() + 1);
    sent = RunOn(Ymd(2024, 10, 8));
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(sent, (Strings{"S2|20241001|1-2", "S2|20241002|1-2|E"}));
    EXPECT_EQ(Unsent(), Strings{});
}

TEST_F(AttendanceLifeTest, ARunThatFailsSendsAndMarksNothingAndTheNextRunSendsItsRows)
{
    const struct {
        const char* what;
        std::function<void(StagingSource&)> fault;
        std::function<void(StagingSource&)> mend;
    } cases[] = {
        {"a window whose query cannot be opened", [](StagingSource& db) { db.failingWindow = 1; },
         [](StagingSource& db) { db.failingWindow = -1; }},
        {"a failure after the read-back", [](StagingSource& db) { db.afterReadBack = [] { throw XException("disk"); }; },
         [](StagingSource& db) { db.afterReadBack = [] {}; }},
    };
    for (const auto& c : cases) {
        Fresh(std::make_unique<StagingSource>());
        db_->records = {{"S1", Ymd(2024, 9, 4), "1-2", "A"}, {"S2", Ymd(2024, 9, 12), "1-2", "L"}};
        c.fault(*db_);
        EXPECT_THROW(RunOn(Ymd(2024, 9, 20)), XException) << c.what;
        EXPECT_FALSE(Exists(UpdateFileOn(Ymd(2024, 9, 20)))) << c.what;
        EXPECT_FALSE(Exists(UpdateFileOn(Ymd(2024, 9, 20)) + ".tmp")) << c.what;
        EXPECT_FALSE(Exists("SchoolConfig.xml")) << c.what;
        // The staging database is as the last good run left it: empty.
        EXPECT_EQ(Unsent(), Strings{}) << c.what;

        c.mend(*db_);
        db_->windows.clear();
        EXPECT_EQ(RunOn(Ymd(2024, 9, 21)), (Strings{"S1|20240904|1-2|A", "S2|20240912|1-2|L"})) << c.what;
        EXPECT_EQ(Unsent(), Strings{}) << c.what;
    }
}

// ---- the read-back's own cases

class ReadBackTest : public AttendanceLifeTest
{
protected:
    // The update file of a read-back alone, with what the staging left.
    std::string ReadBack(bool useStudentFilter = false)
    {
        XClock::SetFixed(XDateTime(Ymd(2024, 3, 15), Hms(9, 0, 0)));
        XTextFile file('\t');
        db_->BeginUpdateFile(&file);
        db_->CreateStudentAttendanceFromDB(useStudentFilter);
        db_->EndUpdateFile();
        db_->PublishUpdateFile();
        return "Update 20240315090000.QMV";
    }

    void Staged(const char* sql)
    {
        ASSERT_TRUE(db_->SetAttendanceDatabase(folder_.c_str()));
        db_->CreateAttendanceTable("DAILY_ATT");
        db_->CreateAttendanceTable("PERIOD_ATT");
        db_->m_attendanceDb.Execute(sql);
    }
};

class FilteringSource : public StagingSource
{
public:
    bool IsStudentIncluded(const XString& key) override { return key != "S2"; }
};

TEST_F(ReadBackTest, WithoutAStagingDatabaseBothKindsAreSkipped)
{
    const std::string name = ReadBack();
    EXPECT_EQ(TableRows(name, "Cached Daily Attendance"), Strings{"(no table)"});
    EXPECT_EQ(TableRows(name, "Cached Period Attendance"), Strings{"(no table)"});
    EXPECT_TRUE(db_->HasLog("7|Daily Attendance Table does not exist, skipping|BridgeTaskBase::PutJobText"));
    EXPECT_TRUE(db_->HasLog("7|Period Attendance Table does not exist, skipping|BridgeTaskBase::PutJobText"));
    // Nothing was sent, so the update date stays.
    EXPECT_EQ(db_->GetUpdateDate().day, XDate::kUnset);
}

TEST_F(ReadBackTest, RowsWithoutAHeaderGoWithTheDefaultHeaderAndDatesFollowTheWritersPattern)
{
    Staged("INSERT INTO DAILY_ATT (stdkey, attdate, timeframe, header, newcode, oldcode, reason) VALUES "
           "('S1', '2024-01-05', '', '', 'A', NULL, 'Sick'), ('S1', '2024-01-06', 'AM', 'AttTimeFrameRef', 'A', 'A', ''),"
           "('S1', '2024-01-07', 'AM', 'AttTimeFrameRef', 'T', 'A', '');"
           "INSERT INTO PERIOD_ATT (stdkey, attdate, perkey, header, newcode) VALUES "
           "('S1', '2024-01-05', '2', '', 'L'), ('S2', '2024-01-05', '2', 'AttPerRef', 'L');");
    const std::string name = ReadBack();
    EXPECT_EQ(TableRows(name, "Cached Daily Attendance"), (Strings{"S1|20240105||A|Sick", "S1|20240107|AM|T"}));
    // Nothing staged a period row in this life: the header is assumed.
    EXPECT_EQ(TableRows(name, "Cached Period Attendance"), (Strings{"S1|20240105|2|L", "S2|20240105|2|L"}));
    EXPECT_TRUE(db_->HasLog("8|CreateStudentPeriodAttendanceFromDB: Either no data returned or No Period Timeframe "
                            "header set, assuming AttPerRef|"));
    EXPECT_EQ(Unsent(), Strings{});
    EXPECT_EQ(db_->GetUpdateDate(), Ymd(2024, 3, 15));
    EXPECT_STREQ(db_->GetUpdateDateTime().Format("YYYYMMDDHHNNSS").Buffer(), "20240315090000");
}

TEST_F(ReadBackTest, AStudentTheFilterRejectsIsNeitherWrittenNorMarked)
{
    Fresh(std::make_unique<FilteringSource>());
    Staged("INSERT INTO PERIOD_ATT (stdkey, attdate, perkey, header, newcode) VALUES "
           "('S1', '2024-01-05', '2', 'AttPerRef', 'L'), ('S2', '2024-01-05', '2', 'AttPerRef', 'L');");
    EXPECT_EQ(PeriodRows(ReadBack(true)), (Strings{"S1|20240105|2|L"}));
    EXPECT_EQ(Unsent(), (Strings{"S2|2024-01-05|2|L"}));
}

// A side the run did not stage (its filter was on) is not read back: what an
// earlier run left in its table waits for a run that stages it again.
TEST_F(ReadBackTest, ATableTheRunDidNotStageIsNotReadBack)
{
    Staged("INSERT INTO DAILY_ATT (stdkey, attdate, timeframe, header, newcode) VALUES "
           "('S1', '2024-01-05', 'AM', 'AttTimeFrameRef', 'A');"
           "INSERT INTO PERIOD_ATT (stdkey, attdate, perkey, header, newcode, oldcode) VALUES "
           "('S1', '2024-01-05', '2', 'AttPerRef', '', 'L');");
    db_->LeaveOutOfReadBack("PERIOD_ATT");
    const std::string name = ReadBack();
    EXPECT_EQ(TableRows(name, "Cached Daily Attendance"), Strings{"S1|20240105|AM|A"});
    EXPECT_EQ(TableRows(name, "Cached Period Attendance"), Strings{"(no table)"});
    EXPECT_EQ(Unsent(), Strings{"S1|2024-01-05|2|"});
}

TEST_F(ReadBackTest, AHeaderNameGivenTwiceSendsItsRowsOnce)
{
    Staged("INSERT INTO PERIOD_ATT (stdkey, attdate, perkey, header, newcode) VALUES "
           "('S1', '2024-01-05', '2', 'AttPerRef', 'L'), ('S2', '2024-01-05', '2', 'AttPerRef', 'A');");
    db_->m_periodHeaderNames.Add(new XString("AttPerRef"));
    db_->m_periodHeaderNames.Add(new XString("AttPerRef"));
    const std::string text = ReadBytes(folder_ + ReadBack());
    std::size_t rows = 0;
    for (std::size_t at = 0; (at = text.find("\r\nS", at)) != std::string::npos; ++at)
        ++rows;
    EXPECT_EQ(rows, 2u);
    EXPECT_TRUE(db_->HasLog("8|Attendance Query: Wrote2 records.|"));
    EXPECT_TRUE(db_->HasLog("8|Attendance Query: Wrote0 records.|"));
    EXPECT_EQ(Unsent(), Strings{});
}

}  // namespace
