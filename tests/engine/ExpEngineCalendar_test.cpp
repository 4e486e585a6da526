// The calendar and school-structure steps against a small SQLite source:
// each writes the rows of the included tracks of the school and of school 0,
// the terms with a Year line per track of two or more, and the days and
// periods with the keys the section schedule looks up.

#include "ExpEngine.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "StepEngine.h"
#include "TempFolder.h"
#include "XException.h"

namespace {

using Strings = std::vector<std::string>;

// Tracks 9, 10, 11 (school 12) and 20 (school 0) are included; 30 is a track of
// the school that no included student follows; 40 belongs to another school
// (included in the cache, so only the school conditions keep it out).
const char kCalendarSource[] = R"sql(
CREATE TABLE Track (iTrackID INTEGER, cName TEXT, iSchoolID INTEGER);
INSERT INTO Track VALUES (9, 'Semestered', 12), (10, 'Regular', 12), (11, 'Single', 12), (20, 'Shared', 0),
  (30, 'Ended', 12), (40, 'Other', 99);
CREATE TABLE Calendar (iTrackID INTEGER, dDate DATE, cDayNumber TEXT, iSchoolID INTEGER);
INSERT INTO Calendar VALUES
  (10, '2023-09-04', '1', 12), (10, '2023-09-05', 'N', 12), (10, '2023-09-09', '', 12),
  (10, '2023-09-10', NULL, 12), (10, '2023-12-25', 'H', 12), (10, '2023-09-06', 'n', 12), (10, NULL, '2', 12),
  (10, '2023-09-07', '3', 99), (20, '2023-09-04', '3', 0), (30, '2023-09-04', '1', 12), (40, '2023-09-04', '1', 99);
CREATE TABLE Term (iTermID INTEGER, cName TEXT, dStartDate DATE, dEndDate DATE, iTrackID INTEGER, iSchoolID INTEGER);
INSERT INTO Term VALUES
  (1, 'T1', '2023-09-01', '2023-12-20', 10, 12),
  (2, 'Fall', '2023-09-05', '2024-01-31', 30, 12),
  (3, 'Full Year', '2023-09-01', '2024-06-25', 11, 12),
  (4, 'T2', '2024-01-05', '2024-06-25', 10, 12),
  (5, 'Spring', '2024-02-01', '2024-06-20', 30, 12),
  (6, 'Autumn' || char(13, 10) || 'term', '2023-09-01', NULL, 20, 0),
  (7, 'Trimestre d’été', NULL, '2024-08-15', 20, 0),
  (8, 'Other', '2023-09-01', '2024-06-30', 40, 99),
  (9, 'Other too', '2023-09-01', '2024-06-30', 40, 99),
  (10, 'T3', '2024-04-01', '2024-06-28', 10, 12),
  (11, 'S1', '2023-09-01', '2024-01-26', 9, 12),
  (12, 'S2', '2024-01-29', '2024-06-21', 9, 12);
CREATE TABLE ReportPeriod (iReportPeriodID INTEGER, cName TEXT, dStartDate DATE, dEndDate DATE, iTermID INTEGER,
  iSchoolID INTEGER);
INSERT INTO ReportPeriod VALUES
  (101, 'T1 Midterm', '2023-09-01', '2023-10-31', 1, 12), (102, 'Fall Final', '2023-11-01', '2024-01-31', 2, 12),
  (103, 'Autumn', '2023-09-01', NULL, 6, 0), (104, 'Other', '2023-09-01', '2024-06-30', 8, 99),
  (105, 'Elsewhere', '2023-09-01', '2023-10-31', 1, 99);
CREATE TABLE Days (iDayNumber INTEGER, cName TEXT, iTrackID INTEGER, iSchoolID INTEGER);
INSERT INTO Days VALUES (1, 'Day 1', 10, 12), (2, 'Jour' || char(9) || '2', 10, 12), (1, 'Lundi – A', 20, 0),
  (1, 'Day 1', 30, 12), (1, 'Day 1', 40, 99), (3, 'Day 3', 10, 99);
CREATE TABLE Blocks (iBlockNumber INTEGER, cName TEXT, iTrackID INTEGER, tStartTime TIME, tEndTime TIME,
  iSchoolID INTEGER);
INSERT INTO Blocks VALUES
  (3, 'Block 3', 10, '08:30:00', '09:20:00', 12), (12, '3rd period', 10, '13:05:00', '13:55:00', 12),
  (NULL, 'Lunch', 10, '12:00:00', NULL, 12), (-1, 'Period' || char(10) || 'Zero', 20, NULL, NULL, 0),
  (1, 'Block 1', 30, '08:30:00', '09:20:00', 12), (1, 'Block 1', 40, '08:30:00', '09:20:00', 99);
)sql";

class ExpEngineCalendarTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { OdbcTestEnvironment::Instance(); }
    void SetUp() override { WriteSqliteSource(kCalendarSource); }

    Strings Lines(const char* file) const { return DataLines(folder_ / file); }

    // An engine whose included tracks are those of the source's comment.
    std::unique_ptr<StepEngine> Engine() const
    {
        auto engine = std::make_unique<StepEngine>(folder_.Path());
        engine->IncludeTracks({"9", "10", "11", "20", "40"});
        return engine;
    }

    TempFolder folder_{"vesk-calendar"};
};

TEST_F(ExpEngineCalendarTest, TheCalendarDescribesEveryDayOfTheIncludedTracks)
{
    auto engine = Engine();
    engine->ExportCalendar();
    EXPECT_EQ(engine->LastHeader(), Strings({"CalKey", "CalDate", "CalDateDesc", "CalDateDayRef", "CalDateAttValue"}));
    // Day numbers N, H and empty are no school days; any other text is a day
    // of the cycle, a lower-case n too. A day of another school on an
    // included track stays out.
    EXPECT_EQ(Lines("Calendar.qtb"), Strings({
                                         "10\t20230904\tDay 1\t10-1\t1",
                                         "10\t20230905\tNon-Instructional Day\t\t0",
                                         "10\t20230909\tWeekend\t\t0",
                                         "10\t20230910\tWeekend\t\t0",
                                         "10\t20231225\tVacation Day\t\t0",
                                         "10\t20230906\tDay n\t10-n\t1",
                                         "10\t\tDay 2\t10-2\t1",
                                         "20\t20230904\tDay 3\t20-3\t1",
                                     }))
        << engine->AllLogs();
}

TEST_F(ExpEngineCalendarTest, TermsOfATrackWithTwoOrMoreAddOneYearLine)
{
    auto engine = Engine();
    engine->ExportReportPeriods();
    EXPECT_EQ(engine->LastHeader(), Strings({"TermKey", "TermName", "TermStartDate", "TermEndDate", "TermCalRef"}));
    // The written terms are numbered; then a Year line per track of two or
    // more terms, in the byte order of the track ids. Track 11 has one term;
    // the terms of track 30 (not included) and 40 (another school) neither
    // appear nor make a Year line. An unset date sorts before every date, so
    // track 20's year has no start.
    EXPECT_EQ(Lines("Terms.qtb"), Strings({
                                      "1\tT1\t20230901\t20231220\t10\t1",
                                      "3\tFull Year\t20230901\t20240625\t11\t2",
                                      "4\tT2\t20240105\t20240625\t10\t3",
                                      "6\tAutumn  term\t20230901\t\t20\t4",
                                      "7\tTrimestre d\x92\xe9t\xe9\t\t20240815\t20\t5",
                                      "10\tT3\t20240401\t20240628\t10\t6",
                                      "11\tS1\t20230901\t20240126\t9\t7",
                                      "12\tS2\t20240129\t20240621\t9\t8",
                                      "YR10\tYear\t20230901\t20240628\t10\t0",
                                      "YR20\tYear\t\t20240815\t20\t0",
                                      "YR9\tYear\t20230901\t20240621\t9\t0",
                                  }))
        << engine->AllLogs();
}

TEST_F(ExpEngineCalendarTest, ATermColumnTheSourceLacksLeavesItsFieldEmptyUnderTheFullHeader)
{
    const std::pair<const char*, const char*> columns[] = {
        {"iTermID", "INTEGER"}, {"cName", "TEXT"},       {"dStartDate", "DATE"},
        {"dEndDate", "DATE"},   {"iTrackID", "INTEGER"}, {"iSchoolID", "INTEGER"},
    };
    const struct {
        const char* missing;
        Strings lines;
    } cases[] = {
        {"cName",
         {"1\t\t20230901\t20231220\t10\t1", "4\t\t20240105\t20240625\t10\t2",
          "YR10\tYear\t20230901\t20240625\t10\t0"}},
        {"dStartDate",
         {"1\tT1\t\t20231220\t10\t1", "4\tT2\t\t20240625\t10\t2", "YR10\tYear\t\t20240625\t10\t0"}},
        {"dEndDate",
         {"1\tT1\t20230901\t\t10\t1", "4\tT2\t20240105\t\t10\t2", "YR10\tYear\t20230901\t\t10\t0"}},
        // Without its track a term belongs to no included track.
        {"iTrackID", {}},
    };
    for (const auto& c : cases) {
        std::string definitions;
        std::string names;
        for (const auto& [name, type] : columns) {
            if (std::string(name) == c.missing)
                continue;
            definitions += std::string(definitions.empty() ? "" : ", ") + name + " " + type;
            names += std::string(names.empty() ? "" : ", ") + name;
        }
        WriteSqliteSource("CREATE TABLE Full (iTermID INTEGER, cName TEXT, dStartDate DATE, dEndDate DATE, "
                          "iTrackID INTEGER, iSchoolID INTEGER);\n"
                          "INSERT INTO Full VALUES (1, 'T1', '2023-09-01', '2023-12-20', 10, 12), "
                          "(4, 'T2', '2024-01-05', '2024-06-25', 10, 12);\n"
                          "CREATE TABLE Term (" + definitions + ");\n"
                          "INSERT INTO Term SELECT " + names + " FROM Full;");
        auto engine = Engine();
        engine->ExportReportPeriods();
        EXPECT_EQ(engine->LastHeader(),
                  Strings({"TermKey", "TermName", "TermStartDate", "TermEndDate", "TermCalRef"}))
            << c.missing;
        EXPECT_EQ(Lines("Terms.qtb"), c.lines) << c.missing << "\n" << engine->AllLogs();
    }
}

TEST_F(ExpEngineCalendarTest, DaysAndPeriodsRecordTheKeysOfTheLinesTheyWrite)
{
    auto engine = Engine();
    engine->ExportDays();
    EXPECT_EQ(engine->LastHeader(), Strings({"DayKey", "DayName", "DayCalRef"}));
    // A line break in a name becomes a blank; the value reader drops a TAB,
    // as it does for every column. Names are written in Windows-1252.
    EXPECT_EQ(Lines("Days.qtb"), Strings({"10-1\tDay 1\t10", "10-2\tJour2\t10", "20-1\tLundi \x96 A\t20"}))
        << engine->AllLogs();
    EXPECT_EQ(StepEngine::Keys(engine->m_dayKeySet), Strings({"10-1", "10-2", "20-1"}));

    engine->ExportPeriods();
    EXPECT_EQ(engine->LastHeader(),
              Strings({"PerKey", "PerCalRef", "PerName", "PerCode", "PerStartTime", "PerEndTime", "PerOrder"}));
    // PerCode is the name without a leading or trailing BLOCK or PERIOD;
    // PerOrder the block number when it is all digits.
    EXPECT_EQ(Lines("Periods.qtb"), Strings({
                                        "10-3\t10\tBlock 3\t3\t0830\t0920\t3",
                                        "10-12\t10\t3rd period\t3rd\t1305\t1355\t12",
                                        "10-\t10\tLunch\tLunch\t1200\t\t",
                                        "20--1\t20\tPeriod Zero\tZero\t\t\t",
                                    }))
        << engine->AllLogs();
    EXPECT_EQ(StepEngine::Keys(engine->m_periodKeySet), Strings({"10-", "10-12", "10-3", "20--1"}));
}

TEST_F(ExpEngineCalendarTest, GradingPeriodsFollowTheTrackOfTheirTerm)
{
    auto engine = Engine();
    engine->ExportGradingPeriods();
    EXPECT_EQ(engine->LastHeader(), Strings({"BinKey", "BinName", "BinStartDate", "BinEndDate", "BinCalRef"}));
    // 102 belongs to a term of track 30, 104 to another school's term, 105
    // is another school's period of a term of the school.
    EXPECT_EQ(Lines("Bins.qtb"), Strings({"101\tT1 Midterm\t20230901\t20231031\t10", "103\tAutumn\t20230901\t\t20"}))
        << engine->AllLogs();
}

// A failure while the terms are written is reported with the step's name.
TEST_F(ExpEngineCalendarTest, ATermsFileThatCannotBeWrittenFailsTheStep)
{
    ASSERT_EQ(symlink("/dev/full", (folder_ / "Terms.qtb").c_str()), 0);
    auto engine = Engine();
    try {
        engine->ExportReportPeriods();
        ADD_FAILURE() << "no failure";
    } catch (const XException& e) {
        const std::string message = e.what();
        EXPECT_EQ(message.rfind("Failed with error [", 0), 0u) << message;
        EXPECT_NE(message.find("] while writing Report Period."), std::string::npos) << message;
    }
}

}  // namespace
