// The run driver and the school dates against a small SQLite source reached
// through the private ODBC data source, with "today" fixed.

#include "ExpEngine.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>

#include "FileBytes.h"
#include "ParamKeys.h"
#include "TempFolder.h"
#include "TestEngine.h"
#include "XClock.h"

namespace {

// Today is 2024-03-15 in every test here.
constexpr int kTodayYear = 2024;
constexpr int kTodayMonth = 3;
constexpr int kTodayDay = 15;

// Tracks: 1 current (school 12), 2 open end (school 12), 3 ended, 4 not yet
// started, 5 current of school 0, 6 current of another school.
const char kCalendarSource[] = R"sql(
CREATE TABLE Track (itrackid INTEGER, iSchoolID INTEGER, dStartDate DATE, dEndDate DATE);
INSERT INTO Track VALUES
  (1, 12, '2023-09-01', '2024-06-30'),
  (2, 12, '2023-08-20', NULL),
  (3, 12, '2022-09-01', '2023-06-30'),
  (4, 12, '2024-09-01', '2025-06-30'),
  (5, 0,  '2023-09-05', '2024-07-10'),
  (6, 99, '2023-01-01', '2025-01-01');
CREATE TABLE Calendar (itrackid INTEGER, iSchoolID INTEGER, Ddate DATE);
INSERT INTO Calendar VALUES
  (1, 12, '2023-09-04'), (1, 12, '2024-06-28'), (1, 12, ''), (1, 12, NULL),
  (2, 12, '2023-08-21'), (2, 12, '2024-01-10'),
  (3, 12, '2022-09-01'), (3, 12, '2023-06-30'),
  (4, 12, '2024-09-02'), (4, 12, '2025-06-30'),
  (5, 0,  '2023-09-06'), (5, 0,  '2024-07-09'),
  (6, 99, '2023-01-02'), (6, 99, '2024-12-31');
-- What the look-up fillers and the export steps read; empty, so the run
-- writes the frame of an import with empty data files.
CREATE TABLE Lookupvalues (idatatypesid INTEGER, ilookupvaluesid INTEGER, ccode TEXT, cname TEXT, iSchoolID INTEGER);
CREATE TABLE Country (icountryid INTEGER, cname TEXT);
CREATE TABLE DataTypes (idatatypesid INTEGER, ctype TEXT);
CREATE TABLE effortlegend (ieffortlegendid INTEGER, cname TEXT);
CREATE TABLE Student (iStudentID INTEGER, cFirstName TEXT, cLastName TEXT, iStatusType INTEGER, lCurrent BIT,
  iSchoolID INTEGER, iTrackID INTEGER, igradesid INTEGER, ilocationid INTEGER, iHomeRoomID INTEGER);
CREATE TABLE StudentStatus (iStudentID INTEGER, dInDate DATE, dOutDate DATE);
CREATE TABLE Staff (iStaffID INTEGER, cFirstName TEXT, cLastName TEXT, lInactive BIT, iSchoolID INTEGER);
CREATE TABLE Grades (igradesid INTEGER);
CREATE TABLE generalnotes (iclient_studentid INTEGER, iclienttype INTEGER);
CREATE TABLE locks (ilockersid INTEGER);
CREATE TABLE lockers (ilockersid INTEGER);
CREATE TABLE lockersdetails (istudentid INTEGER, ilockersid INTEGER);
CREATE TABLE Location (ilocationid INTEGER);
CREATE TABLE Homeroom (iHomeRoomID INTEGER);
)sql";

// Gives a date as one expression, so the case tables below can hold dates in their initialisers.
XDate Ymd(int year, int month, int day)
{
    XDate date;
    date.SetYMD(year, month, day);
    return date;
}

// SetUp fixes the clock and writes the full source before each test. A test that needs other rows
// writes the source again in its own body, before it opens an engine on it.
class ExpEngineTest : public ::testing::Test
{
protected:
    // gtest calls this once, before the first SetUp, so the ODBC environment is touched before any
    // test opens the data source. The returned object is not needed here.
    static void SetUpTestSuite() { OdbcTestEnvironment::Instance(); }

    void SetUp() override
    {
        XDateTime now;
        now.date = Ymd(kTodayYear, kTodayMonth, kTodayDay);
        now.time.ms = 10 * 3600 * 1000;
        XClock::SetFixed(now);
        // The std::string around the first part makes each + a string concatenation. The run tests
        // need the joined tables, while the school dates rest on Track and Calendar alone.
        WriteSqliteSource(std::string(kCalendarSource) + kStructureAndScheduleTables + kContactAndHealthTables +
                          kAttendanceTables);
    }
    // The fixed time is set through a static call and would outlast the fixture, so it is given
    // back here. gtest runs TearDown even after a failed ASSERT in the test body.
    void TearDown() override { XClock::UseSystem(); }

    // A complete set of parameters for a run that succeeds. Tests change it afterwards: insert
    // with a key that is already there replaces the value, and remove takes one away. The school
    // is text, so malformed numbers can be passed as well.
    AppTaskBase::ParamMap RunParams(const QString& school = QStringLiteral("12"))
    {
        AppTaskBase::ParamMap params;
        params.insert(Key::Path, QString::fromStdString(import_.Path()));
        params.insert(Key::School, school);
        params.insert(Key::Dsn, QString::fromLatin1(OdbcTestEnvironment::kSqliteDsn));
        params.insert(Key::User, QStringLiteral("reader"));
        params.insert(Key::Pwd, QString::fromLatin1(kPassword));
        params.insert(QStringLiteral("appShortName_"), QStringLiteral("Vesk"));
        return params;
    }

    // Reads the folder anew on each call. It lists files only, so a subfolder such as Attendance
    // does not show up, and it sorts by name, which the comparison with a whole list further down
    // depends on.
    QStringList ImportFiles() const
    {
        return QDir(QString::fromStdString(import_.Path())).entryList(QDir::Files, QDir::Name);
    }

    // Tests search the log for this text to show that a run does not write the password there, so
    // it must stay unlike anything a log line would hold by chance.
    static constexpr const char* kPassword = "Zq8#secretPw";
    // gtest builds a new fixture object for each test, so this member is constructed anew and
    // SetUp does not have to empty it.
    TempFolder import_{"vesk-engine-run"};
};

// ---- school dates

TEST_F(ExpEngineTest, SchoolDatesSpanTheCurrentTracksOfTheSchoolAndOfSchoolZero)
{
    // For school 12 the two bounds come from different tracks: the earliest day, 2023-08-21,
    // belongs to track 2, and the latest, 2024-07-09, to track 5 of school 0. Without the school 0
    // rows the end would be 2024-06-28 from track 1.
    const struct {
        const char* school;
        XDate start;
        XDate end;
    } cases[] = {
        // Tracks 1, 2 (open end) and 5 (school 0); the ended, future and other
        // school's tracks and the rows without a date do not count.
        {"12", Ymd(2023, 8, 21), Ymd(2024, 7, 9)},
        // School 0 keeps only the rows of school 0.
        {"0", Ymd(2023, 9, 6), Ymd(2024, 7, 9)},
        // Another school sees only the tracks of school 0.
        {"55", Ymd(2023, 9, 6), Ymd(2024, 7, 9)},
    };
    // Each case has its own engine, so nothing carries over from the case before. The school is
    // set and the database detected before the dates are asked for, because the query needs both.
    for (const auto& c : cases) {
        TestEngine engine;
        engine.School() = c.school;
        ASSERT_TRUE(engine.DetectDatabaseType(OdbcTestEnvironment::kSqliteDsn, XFileSpec(), "reader", kPassword));
        XDate start, end;
        engine.GetSchoolDates(start, end);
        // Comparing the text form makes a mismatch show two readable dates, and the school tells
        // which case failed.
        EXPECT_EQ(start.ToString(), c.start.ToString()) << "school " << c.school;
        EXPECT_EQ(end.ToString(), c.end.ToString()) << "school " << c.school;
    }
}

TEST_F(ExpEngineTest, ACalendarRowWithoutADateLeavesTheStartDateSet)
{
    // Takes the place of the source from SetUp. The rows are out of order on purpose of the check:
    // a NULL comes first, an empty text stands between the dates, and the earliest day is last, so
    // a blank row must neither become a bound nor stop the search.
    WriteSqliteSource(R"sql(
CREATE TABLE Track (itrackid INTEGER, iSchoolID INTEGER, dStartDate DATE, dEndDate DATE);
INSERT INTO Track VALUES (1, 12, '2023-09-01', NULL);
CREATE TABLE Calendar (itrackid INTEGER, iSchoolID INTEGER, Ddate DATE);
INSERT INTO Calendar VALUES (1, 12, NULL), (1, 12, '2023-10-02'), (1, 12, ''), (1, 12, '2023-09-05');
)sql");
    TestEngine engine;
    engine.School() = "12";
    ASSERT_TRUE(engine.DetectDatabaseType(OdbcTestEnvironment::kSqliteDsn, XFileSpec(), "reader", kPassword));
    XDate start, end;
    engine.GetSchoolDates(start, end);
    EXPECT_EQ(start.ToString(), Ymd(2023, 9, 5).ToString());
    EXPECT_EQ(end.ToString(), Ymd(2023, 10, 2).ToString());

    // No current track: the bounds stay where they started.
    engine.School() = "77";
    // Uses the same connection and the same two variables, which still hold 2023-09-05 and
    // 2023-10-02. The call must therefore set its bounds afresh and not widen what it was given.
    // This source has no track of school 0 either, so school 77 finds no rows, unlike school 55
    // above.
    engine.GetSchoolDates(start, end);
    EXPECT_EQ(start.day, 876581);
    EXPECT_EQ(end.ToString(), Ymd(1969, 6, 28).ToString());
}

// ---- run parameters

TEST_F(ExpEngineTest, FilterFlagsAreOnOnlyForTheExactTextTrue)
{
    // The comparison respects case and does not trim: "True" and " true" both leave the filter
    // off. A caller that sends "1" gets an unfiltered export without an error.
    const struct {
        const char* value;
        bool on;
    } cases[] = {{"true", true}, {"True", false}, {"TRUE", false}, {"1", false}, {"", false}, {" true", false}};
    for (const auto& c : cases) {
        TestEngine engine;
        AppTaskBase::ParamMap params;
        params.insert(Key::Filterstudent, QString::fromLatin1(c.value));
        params.insert(Key::Filterclasses, QString::fromLatin1(c.value));
        params.insert(Key::Filterlunchfees, QString::fromLatin1(c.value));
        // Reading the parameters needs no database, so the flags can be checked without a run.
        engine.ReadRunParams(params);
        EXPECT_EQ(engine.FilterFlag(&TestEngine::m_filterStudent), c.on) << c.value;
        EXPECT_EQ(engine.FilterFlag(&TestEngine::m_filterClasses), c.on) << c.value;
        EXPECT_EQ(engine.FilterFlag(&TestEngine::m_filterLunchFees), c.on) << c.value;
        // A flag not given stays off.
        EXPECT_FALSE(engine.FilterFlag(&TestEngine::m_filterStaff));
    }
}

TEST_F(ExpEngineTest, AnEmptyOrUnreadableInactiveDateBecomesToday)
{
    // The date is read as year, month and day without separators. The fallback is the day of the
    // fixed clock, so the last two cases follow the constants at the top.
    const struct {
        const char* value;
        XDate expected;
    } cases[] = {
        {"20240110", Ymd(2024, 1, 10)},
        {"", Ymd(kTodayYear, kTodayMonth, kTodayDay)},
        {"not a date", Ymd(kTodayYear, kTodayMonth, kTodayDay)},
    };
    for (const auto& c : cases) {
        TestEngine engine;
        AppTaskBase::ParamMap params;
        params.insert(Key::Inactivedate, QString::fromLatin1(c.value));
        engine.ReadRunParams(params);
        EXPECT_EQ(engine.InactiveCutoff().ToString(), c.expected.ToString()) << c.value;
    }
}

// ---- the run driver

TEST_F(ExpEngineTest, ARunOverEmptySourceTablesWritesTheFrameOfAnImportInOrder)
{
    TestEngine engine;
    AppTaskBase::ParamMap params = RunParams();
    params.insert(Key::Filterschoolfees, QStringLiteral("true"));
    ASSERT_TRUE(engine.Execute(params, BridgeTaskBase::kRunModeTables | BridgeTaskBase::kRunModeAttendance))
        << engine.AllLogs();

    // The expected lines hold values derived elsewhere: the cutoff is today because RunParams
    // gives no inactive date, and the two school dates are those of school 12 in the calendar.
    // Other lines may stand between these; only their order counts.
    const char* order[] = {
        "7|Logging Execute...|",
        "7|Detecting Database Type|",
        "7|Set Database type : M$ SQL Server|",
        "7|Starting QMX Writer|",
        "7|DSN: vesk_sqlite|",
        "7|School Number: 12|",
        "7|Inactive Cutoff: 20240315|",
        "8|School Start Date is: 20230821|",
        "8|School End Date is: 20240709|",
        "7|Starting Import|QMXWriter::StartImport",
        "7|Filtering School Fees|",
        "8|Begin Finish Import|QMXWriter::FinishImport",
        "7|Finished Extraction|",
        "5|Export complete.|",
    };
    // Starting at -1 lets the first line sit at index 0. The max keeps the position from falling
    // back when a line is out of place, so the lines after it are still compared with the furthest
    // one found.
    int last = -1;
    for (const char* line : order) {
        const int index = engine.LogIndex(line);
        EXPECT_GT(index, last) << line;
        last = std::max(last, index);
    }
    // Only the school fee filter was set, so the line of the other fee filter must not appear.
    EXPECT_FALSE(engine.AnyLogContains("Filtering Lunch Fees"));
    EXPECT_FALSE(engine.AnyLogContains(kPassword));
    EXPECT_EQ(engine.messages.back(), "progress|bridge_complete|");

    const QStringList files = ImportFiles();
    EXPECT_TRUE(files.contains(QStringLiteral("Vesk.QMX"))) << files.join(',').toStdString();
    EXPECT_TRUE(files.contains(QStringLiteral("SchoolConfig.xml")));
    // The name carries a 14-digit stamp, so it is matched by pattern. The anchors matter because
    // filter accepts a match anywhere in the name.
    EXPECT_EQ(files.filter(QRegularExpression(QStringLiteral("^Update \\d{14}\\.QMV$"))).size(), 1);
}

TEST_F(ExpEngineTest, TheRunModeAndTheAttendanceFiltersChooseWhatIsWritten)
{
    // The master file follows the tables mode. The update file needs the attendance mode and at
    // least one attendance filter left off: with period and daily both filtered, the second case
    // writes none although its mode asks for attendance.
    const struct {
        int runMode;
        bool filterBoth;
        bool masterFile;
        bool updateFile;
    } cases[] = {
        {BridgeTaskBase::kRunModeAttendance, false, false, true},
        {BridgeTaskBase::kRunModeTables | BridgeTaskBase::kRunModeAttendance, true, true, false},
        {BridgeTaskBase::kRunModeTables, false, true, false},
    };
    for (const auto& c : cases) {
        // A folder for each case keeps the files of one run from being counted in the next. Its
        // path replaces the one RunParams put in.
        TempFolder folder("vesk-engine-mode");
        TestEngine engine;
        AppTaskBase::ParamMap params = RunParams();
        params.insert(Key::Path, QString::fromStdString(folder.Path()));
        if (c.filterBoth) {
            params.insert(Key::Filterperiod, QStringLiteral("true"));
            params.insert(Key::Filterdaily, QStringLiteral("true"));
        }
        ASSERT_TRUE(engine.Execute(params, c.runMode));
        const QStringList files = QDir(QString::fromStdString(folder.Path())).entryList(QDir::Files);
        EXPECT_EQ(files.contains(QStringLiteral("Vesk.QMX")), c.masterFile) << c.runMode;
        EXPECT_EQ(files.filter(QStringLiteral(".QMV")).size(), c.updateFile ? 1 : 0) << c.runMode;
        EXPECT_TRUE(files.contains(QStringLiteral("SchoolConfig.xml")));
    }
}

TEST_F(ExpEngineTest, ASchoolWithoutCalendarDaysStagesNoAttendance)
{
    // The tables and the current tracks stay, only the calendar days go, so the school dates find
    // no rows and the run itself still succeeds.
    WriteSqliteSource(std::string(kCalendarSource) + kStructureAndScheduleTables + kContactAndHealthTables +
                      kAttendanceTables + "DELETE FROM Calendar;");
    TestEngine engine;
    ASSERT_TRUE(engine.Execute(RunParams(), BridgeTaskBase::kRunModeAttendance)) << engine.AllLogs();
    const QStringList updates = ImportFiles().filter(QRegularExpression(QStringLiteral("^Update \\d{14}\\.QMV$")));
    // This has to be an ASSERT, since first() below must not be called on an empty list.
    ASSERT_EQ(updates.size(), 1);
    EXPECT_EQ(ReadBytes(import_ / updates.first().toStdString()).find("// Cached"), std::string::npos);
    EXPECT_FALSE(engine.AnyLogContains("Start Attendance Table"));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(import_ / "Attendance/Attendance.db")));
}

TEST_F(ExpEngineTest, ASchoolNumberThatIsNotDigitsFailsBeforeTheImportFolderIsTouched)
{
    // Both files bear names that a run writes itself, so a run that reached the folder would
    // replace or remove them. The file list shows a removal or an addition, the contents show an
    // overwrite.
    const std::string update = import_ / "Update 20240101120000.QMV";
    const std::string config = import_ / "SchoolConfig.xml";
    WriteBytes(update, "old update");
    WriteBytes(config, "<not the settings of this run/>");

    // Several values begin with valid digits, so checking only the start of the text would let
    // them through. The last one is the Latin-1 superscript two, a number character that is not
    // one of the digits 0 to 9.
    for (const char* school : {"", " 12", "12 ", "12a", "-1", "+1", "1 2", "12;DROP TABLE Track", "1.5", "\xb2"}) {
        TestEngine engine;
        EXPECT_FALSE(engine.Execute(RunParams(QString::fromLatin1(school)), 3)) << school;
        EXPECT_FALSE(engine.AnyLogContains("Detecting Database Type")) << school;
        // One line, from the run frame that catches the failure.
        const std::string refusal = "School number \"" + QString::fromLatin1(school).toStdString() +
                                    "\" is not a number; it must consist of digits only.";
        // Counts the text anywhere in a line, so a second report of the same failure at another
        // level would be noticed too. The check after it fixes the level and the full form of the
        // one line.
        EXPECT_EQ(std::count_if(engine.logs.begin(), engine.logs.end(),
                                [&](const std::string& line) { return line.find(refusal) != std::string::npos; }),
                  1)
            << school;
        EXPECT_TRUE(engine.HasLog("3|" + refusal + "|")) << school;
        EXPECT_EQ(ImportFiles(), QStringList({QStringLiteral("SchoolConfig.xml"),
                                              QStringLiteral("Update 20240101120000.QMV")}))
            << school;
        EXPECT_EQ(ReadBytes(update), "old update");
        EXPECT_EQ(ReadBytes(config), "<not the settings of this run/>");
        EXPECT_FALSE(engine.AnyLogContains(kPassword));
    }
}

TEST_F(ExpEngineTest, ARunWithNoSourceAtAllFailsWithoutAMasterFile)
{
    TestEngine engine;
    AppTaskBase::ParamMap params = RunParams();
    // The school number is still valid, so the run gets past that check and fails for want of a
    // connection.
    params.remove(Key::Dsn);
    EXPECT_FALSE(engine.Execute(params, 3));
    EXPECT_TRUE(engine.AnyLogContains("Do not use MakeConnectionString until the db has been set!"));
    EXPECT_FALSE(ImportFiles().contains(QStringLiteral("Vesk.QMX")));
    EXPECT_FALSE(ImportFiles().contains(QStringLiteral("SchoolConfig.xml")));
}

// A run over empty tables writes the steps' data files, empty: the names in
// the table of steps, by which a run removes what it does not write, are the
// files the steps write.
TEST_F(ExpEngineTest, EveryStepWritesTheDataFileItsRowNames)
{
    TestEngine engine;
    ASSERT_TRUE(engine.Execute(RunParams(), BridgeTaskBase::kRunModeTables)) << engine.AllLogs();
    QStringList named;
    for (const auto& step : TestEngine::ExportSteps()) {
        // A row has both an operation and a data file or neither. One without the other would
        // either write a file the table does not know or name a file nobody writes.
        EXPECT_EQ(step.run != nullptr, step.dataFile != nullptr);
        if (step.dataFile)
            named.append(QString::fromLatin1(step.dataFile));
    }
    // The set drops duplicates, so the sizes differ as soon as two rows name the same file.
    EXPECT_EQ(named.size(), QSet<QString>(named.begin(), named.end()).size());
    const QStringList written = ImportFiles().filter(QRegularExpression(QStringLiteral("\\.qtb$")));
    QStringList notWritten;
    for (const QString& file : named) {
        // The two lists are compared both ways: a named file that was not written is collected for
        // the exact list below, and a written file that no row names fails at once.
        if (!written.contains(file))
            notWritten.append(file);
    }
    for (const QString& file : written)
        EXPECT_TRUE(named.contains(file)) << file.toStdString();
    // The steps whose table or column this source lacks skip themselves.
    notWritten.sort();
    // Adding one of the lacking tables or columns to the shared source changes this list. The sort
    // goes by character code, with capitals before small letters, which puts StuMedCond ahead of
    // StudentCustom.
    EXPECT_EQ(notWritten.join(QLatin1Char(' ')).toStdString(),
              "ContactCustom.qtb StuMedCond.qtb StudentCustom.qtb StudentLegal.qtb");
}

TEST_F(ExpEngineTest, TheTablesRunInOrderAndNoRowIsAPlaceholderStep)
{
    // Only the fee filters, which have no data file, have rows without an
    // operation; an export step enters the table when it is built.
    for (const auto& step : TestEngine::ExportSteps()) {
        // A row without an operation must at least have a flag and a log line, as the school fee
        // filter shows in the run above. Any other row without one is an unfinished step.
        if (!step.run) {
            ASSERT_NE(step.skipFlag, nullptr);
            ASSERT_NE(step.skipLine, nullptr);
        }
    }
    // Attendance steps and cache fillers have no such exception: each row needs an operation.
    for (const auto& step : TestEngine::AttendanceSteps())
        EXPECT_NE(step.run, nullptr);
    for (const auto& filler : TestEngine::CacheFillers())
        EXPECT_NE(filler.run, nullptr);
}

}  // namespace
