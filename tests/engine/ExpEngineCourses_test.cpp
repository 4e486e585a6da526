// The course and section steps against a small SQLite source: the courses and
// classes of the school and of school 0, without sub-classes, teachers
// without a staff id, or meetings whose track, day or period the calendar
// steps did not write.

#include "ExpEngine.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DatabaseType.h"
#include "StepEngine.h"
#include "TempFolder.h"

namespace {

using Strings = std::vector<std::string>;

Strings Sorted(Strings lines)
{
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Class 100 (track 10) has two teachers and a resource without one; 101 is
// its sub-class; 200 is a class of school 0; 300 of another school; 400 is on
// track 30, which no included student follows.
const char kSectionSource[] = R"sql(
CREATE TABLE Course (iCourseID INTEGER, cName TEXT, iSubjectID INTEGER, iSchoolID INTEGER);
INSERT INTO Course VALUES (1, 'English 10', 35, 12), (2, 'Art', 36, 0), (3, 'Other', 35, 99),
  (4, 'Français – Immersion', NULL, 12);
CREATE TABLE Class (iClassID INTEGER, iCourseID INTEGER, nCredit NUMERIC(5,2), imaster_classid INTEGER,
  iTrackID INTEGER, iSchoolID INTEGER);
INSERT INTO Class VALUES (100, 1, 1.0, 0, 10, 12), (101, 1, 0.5, 100, 10, 12), (200, 2, 0.5, 0, 10, 0),
  (300, 3, 1, 0, 40, 99), (400, 1, 1, 0, 30, 12);
CREATE TABLE ClassResource (iClassResourceID INTEGER, iClassID INTEGER, iStaffID INTEGER, iRoomID INTEGER,
  iSchoolID INTEGER);
INSERT INTO ClassResource VALUES (1, 100, 7, 1, 12), (2, 100, 8, 2, 12), (3, 100, 0, 3, 12), (4, 101, 9, 1, 12),
  (5, 200, 7, 4, 0), (6, 300, 9, 5, 99), (7, 400, 8, 1, 12), (8, 100, 9, 5, 12);
CREATE TABLE Room (iRoomID INTEGER, cName TEXT, iSchoolID INTEGER);
INSERT INTO Room VALUES (1, 'Room 101', 12), (2, 'Lab', 12), (3, 'Salle d’étude', 12), (4, 'Board Room', 0),
  (5, 'Portable', 99);
CREATE TABLE Term (iTermID INTEGER, iTrackID INTEGER, iSchoolID INTEGER);
INSERT INTO Term VALUES (1, 10, 12), (2, 10, 0), (3, 30, 12), (4, 11, 12);
CREATE TABLE ClassSchedule (iClassResourceID INTEGER, iBlockNumber INTEGER, iDayNumber INTEGER, iTermID INTEGER,
  iSchoolID INTEGER);
)sql";

class ExpEngineCoursesTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { OdbcTestEnvironment::Instance(); }
    void SetUp() override { WriteSqliteSource(kSectionSource); }

    std::unique_ptr<StepEngine> Engine() const
    {
        auto engine = std::make_unique<StepEngine>(folder_.Path());
        engine->IncludeTracks({"10", "11"});
        StepEngine::Store(engine->m_valueLookupCache, "990-35", "English");
        return engine;
    }
    // The steps set no order: the lines sorted.
    Strings Lines(const char* file) const { return Sorted(DataLines(folder_ / file)); }

    TempFolder folder_{"vesk-courses"};
};

TEST_F(ExpEngineCoursesTest, CoursesAndSectionsOfTheSchoolAndOfSchoolZero)
{
    const struct {
        void (ExpEngine::*step)();
        const char* file;
        Strings header;
        Strings lines;
    } cases[] = {
        // A subject without a value of type 990 gives an empty field.
        {&ExpEngine::ExportCourses, "Courses.qtb", {"CrsKey", "CrsName", "CrsSubject"},
         {"1\tEnglish 10\tEnglish", "2\tArt\t", "4\tFran\xe7" "ais \x96 Immersion\t"}},
        // The sub-class 101 is in none of the section files.
        {&ExpEngine::ExportSections, "Sections.qtb", {"SecKey", "SecCrsRef", "SecCredits"},
         {"100\t1\t1", "200\t2\t0.5", "400\t1\t1"}},
        // One line per teacher: none for the resource with staff id 0.
        {&ExpEngine::ExportSectionTeachers, "SectionStaff.qtb", {"SecKey", "SecStaffRef"},
         {"100\t7", "100\t8", "100\t9", "200\t7", "400\t8"}},
        // Resource 8's room belongs to another school.
        {&ExpEngine::ExportSectionRooms, "SectionRooms.qtb", {"SecKey", "SecRoom"},
         {"100\tRoom 101", "100\tLab", "100\tSalle d\x92\xe9tude", "200\tBoard Room", "400\tRoom 101"}},
    };
    for (const auto& c : cases) {
        auto engine = Engine();
        (engine.get()->*c.step)();
        EXPECT_EQ(engine->LastHeader(), c.header) << c.file;
        EXPECT_EQ(Lines(c.file), Sorted(c.lines)) << c.file << "\n" << engine->AllLogs();
    }
}

TEST_F(ExpEngineCoursesTest, AMeetingIsWrittenOnlyForAnIncludedTrackADayAndAPeriodOfIt)
{
    const struct {
        const char* meeting;  // resource, block, day, term, school
        const char* line;     // null: left out
    } cases[] = {
        {"1, 1, 1, 1, 12", "100\t10-1\t10\t10-1\t1"},
        {"2, 2, 2, 1, 12", "100\t10-2\t10\t10-2\t1"},
        {"1, 1, 3, 1, 12", nullptr},  // day 3 of track 10 was not written
        {"1, 3, 1, 1, 12", nullptr},  // nor was block 3
        {"7, 1, 1, 3, 12", nullptr},  // track 30 is not included, though its day 1 and block 1 are keys
        {"4, 1, 1, 1, 12", nullptr},  // a sub-class
        {"1, 1, 1, 4, 12", nullptr},  // a term of another track than the class's
        {"5, 2, 1, 2, 0", "200\t10-2\t10\t10-1\t2"},
        {"5, 1, 1, 1, 0", nullptr},   // the term belongs to another school than the class
        {"1, 1, 2, 1, 0", nullptr},   // so does the meeting
        {"6, 1, 1, 1, 99", nullptr},  // a class of another school
    };
    std::string values;
    Strings expected;
    for (const auto& c : cases) {
        values += std::string(values.empty() ? "(" : ", (") + c.meeting + ")";
        if (c.line)
            expected.push_back(c.line);
    }
    WriteSqliteSource(std::string(kSectionSource) + "INSERT INTO ClassSchedule VALUES " + values + ";");

    // The keys the days and periods steps would have recorded.
    auto engine = Engine();
    for (const char* key : {"10-1", "10-2", "30-1"}) {
        StepEngine::AddKey(engine->m_dayKeySet, key);
        StepEngine::AddKey(engine->m_periodKeySet, key);
    }
    engine->ExportSectionSchedule();
    EXPECT_EQ(engine->LastHeader(), Strings({"SecKey", "SecPerRef", "SecCalRef", "SecDayRef", "SecTermRef"}));
    EXPECT_EQ(Lines("SectionSchedule.qtb"), Sorted(expected)) << engine->AllLogs();
}

TEST_F(ExpEngineCoursesTest, TheMasterClassColumnIsSpelledAsTheSourceSpellsIt)
{
    auto engine = Engine();
    EXPECT_EQ(std::string(engine->MasterClassColumn()), "imaster_classid");
    for (const int type : {DbFoxProOdbc, DbFoxProDbf}) {
        engine->SetDatabaseType(type);
        EXPECT_EQ(std::string(engine->MasterClassColumn()), "iMasterClassID") << type;
    }
}

}  // namespace
