// The conduct steps against a small SQLite source reached through the
// private ODBC data source (database type 5, SQL Server spelling): the type
// lists of the school, and the incidents, offences, actions, suspensions and
// resolutions of the students the run writes, never a private one.

#include "ExpEngine.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DatabaseType.h"
#include "TestEngine.h"
#include "XException.h"

namespace {

using Strings = std::vector<std::string>;

// Runs the conduct steps while keeping the SQL they send, which the spelling test reads from
// lastSql. The using lines lift protected members into reach: the tests fill the included-student
// cache, look into the custom-field list and take the address of the filter flag to compare it
// with the one in the step table.
class ConductEngine : public SqlCaptureEngine
{
public:
    using ExpEngine::m_filterConduct;
    using ExpEngine::m_includedStudentCache;
    using QMXWriter::m_customFields;

    // The tests that read the SQLite source leave the type at DbUnknown; the test of the SQL
    // spelling passes one to choose the dialect.
    explicit ConductEngine(const std::string& folder, int type = DbUnknown) : SqlCaptureEngine(folder, type)
    {
        // Student 5 is left out on purpose, while 3 and 4 are in. Each unwanted student thus fails
        // just one condition: 3 is not current, 4 is of school 99, 5 is not in this cache. Were 3
        // or 4 missing here, their records would stay out of the files even if the lCurrent or the
        // school condition were lost, and the test would not notice.
        for (const char* id : {"1", "2", "3", "4"})
            Store(m_includedStudentCache, id, "");
    }
};

// Students: 1 (school 12) and 2 (school 0) current and included, 3 not
// current, 4 of another school, 5 not included. Incident 101 and suspension
// 201 are private.
const char kConductSource[] = R"sql(
CREATE TABLE Student (iStudentID INTEGER, lCurrent BIT, iSchoolID INTEGER);
INSERT INTO Student VALUES (1, 1, 12), (2, 1, 0), (3, 0, 12), (4, 1, 99), (5, 1, 12);
CREATE TABLE DisciplineReasons (iDisciplineReasonsID INTEGER, cName TEXT, iSchoolID INTEGER);
INSERT INTO DisciplineReasons VALUES (1, 'Fighting', 0), (2, 'Late', 12), (3, 'Vandalism', 99);
CREATE TABLE LookupValues (ilookupvaluesid INTEGER, idatatypesid INTEGER, cName TEXT, iSchoolID INTEGER);
INSERT INTO LookupValues VALUES (39, 1045, 'Detention', 0), (40, 1045, 'Warning', 12), (41, 1045, 'Call', 99),
  (7, 10, 'Out-of-school', 0), (8, 10, 'In-school', 99), (45, 11, 'Returned', 12), (28, 28, 'Female', 0);
CREATE TABLE Discipline (iDisciplineID INTEGER, iStudentID INTEGER, dDisciplineDate DATE, mDisciplineComment TEXT,
  iHandleID INTEGER, dActionDate DATE, mActionComment TEXT, iDemeritsSubtracted INTEGER, lPrivate BIT);
INSERT INTO Discipline VALUES
  (100, 1, '2024-03-01', 'Hallway' || char(13, 10) || 'fight', 7, '2024-03-02', 'Detention', 2, 0),
  (101, 1, '2024-03-05', 'Private matter', 7, '2024-03-06', 'Counselling', 0, 1),
  (102, 2, '2024-03-07', 'Late', 8, NULL, NULL, 1, 0),
  (103, 3, '2024-03-07', 'x', 8, NULL, NULL, 1, 0),
  (104, 4, '2024-03-07', 'x', 8, NULL, NULL, 1, 0),
  (105, 5, '2024-03-07', 'x', 8, NULL, NULL, 1, 0);
CREATE TABLE DisciplineOffence (iDisciplineOffenceID INTEGER, iDisciplineID INTEGER, iDisciplineReasonID INTEGER);
INSERT INTO DisciplineOffence VALUES (1, 100, 1), (2, 100, 2), (3, 101, 3), (4, 102, 2), (5, 103, 1), (6, 104, 1),
  (7, 105, 1);
CREATE TABLE DisciplineAction (iDisciplineActionID INTEGER, iDisciplineID INTEGER, iActionID INTEGER);
INSERT INTO DisciplineAction VALUES (50, 100, 39), (51, 101, 40), (52, 102, 40), (53, 103, 39), (54, 104, 39),
  (55, 105, 39);
CREATE TABLE Suspensions (iSuspensionsID INTEGER, iStudentID INTEGER, dSuspendDate DATE, mSuspendComment TEXT,
  iSuspendCodeID INTEGER, iLevel INTEGER, lPermenent BIT, cHandledBy TEXT, lPrivate BIT, dResolutionDate DATE,
  mResolutionComment TEXT, lInOut BIT, iResolutionCodeID INTEGER);
INSERT INTO Suspensions VALUES
  (200, 1, '2024-02-01', 'Three days', 7, 2, 1, 'Principal', 0, '2024-02-05', 'Returned', 1, 45),
  (201, 2, '2024-02-10', 'Private', 7, 1, 0, 'Principal', 1, NULL, NULL, 0, NULL),
  (202, 2, '2024-02-12', NULL, 8, NULL, 0, NULL, 0, NULL, NULL, 0, NULL),
  (203, 3, '2024-02-12', 'x', 7, 1, 0, 'x', 0, NULL, NULL, 0, NULL),
  (204, 4, '2024-02-12', 'x', 7, 1, 0, 'x', 0, NULL, NULL, 0, NULL),
  (205, 5, '2024-02-12', 'x', 7, 1, 0, 'x', 0, NULL, NULL, 0, NULL);
)sql";

// Hands the conduct tables to the base fixture as the starting source. A test that needs another
// schema writes its own source over it before it builds an engine.
class ExpEngineConductTest : public EngineStepTest
{
protected:
    ExpEngineConductTest() : EngineStepTest(kConductSource) {}
};

// Checks each step's file line by line, then that the three columns particular to suspensions are
// registered as custom fields.
TEST_F(ExpEngineConductTest, TypesOfTheSchoolAndRecordsOfItsStudentsButNeverAPrivateOne)
{
    // Each row holds the step, its file, the header and the expected lines, with tabs between
    // fields. Incident 100 shows the conversions: 2024-03-01 becomes 20240301 and the line break
    // in its comment becomes two spaces, so a record stays on one line. It has two offences and so
    // two infraction lines, CI_1 and CI_2. Suspension 202 shows the nulls: comment, level and
    // handler are empty fields, while the permanent flag of 0 is No. Its SC_8 comes from the
    // record's own code, though type 8 belongs to school 99 and is not listed.
    const StepFile cases[] = {
        // The types of the school and of school 0.
        {&ExpEngine::ExportIncidentTypes, "ConductInType.qtb", {"CndInTypeKey", "CndInTypeName"},
         {"CI_1\tFighting", "CI_2\tLate"}},
        {&ExpEngine::ExportOutcomeTypes, "ConductOutType.qtb", {"CndOutTypeKey", "CndOutTypeName"},
         {"CO_39\tDetention", "CO_40\tWarning"}},
        // Suspension codes are listed among the incident types.
        {&ExpEngine::ExportConductSuspensionTypes, "ConductInType2.qtb", {"CndInTypeKey", "CndInTypeName"},
         {"SC_7\tSUSPENSION: Out-of-school"}},
        {&ExpEngine::ExportResolutionTypes, "ConductOutType2.qtb", {"CndOutTypeKey", "CndOutTypeName"},
         {"SR_45\tReturned"}},
        // The private incident 101 is in none of the three incident files.
        {&ExpEngine::ExportIncidents,
         "ConductIncident.qtb",
         {"CndInPerpStdRef", "CndInKey", "CndInDate", "CndInNote", "CndInReferrerStaffRef"},
         {"1\t100\t20240301\tHallway  fight\t7", "2\t102\t20240307\tLate\t8"}},
        {&ExpEngine::ExportIncidentOffences,
         "StudentCndInfractions.qtb",
         {"CndInPerpStdRef", "CndInKey", "CndInTypeRef"},
         {"1\t100\tCI_1", "1\t100\tCI_2", "2\t102\tCI_2"}},
        {&ExpEngine::ExportOutcomes,
         "ConductOutcome.qtb",
         {"CndOutTargetStdRef", "CndOutInRef", "CndOutKey", "CndOutDate", "CndOutNote", "CndOutRefereeStaffRef",
          "CndOutTypeRef", "CndOutDemerits"},
         {"1\t100\t50\t20240302\tDetention\t7\tCO_39\t2", "2\t102\t52\t\t\t8\tCO_40\t1"}},
        {&ExpEngine::ExportSuspensions,
         "ConductSuspensions.qtb",
         {"CndInPerpStdRef", "CndInKey", "CndInDate", "CndInNote", "CndInTypeRef", "CndInLevel", "CndInPermanent",
          "CndInReferrerName"},
         {"1\t200\t20240201\tThree days\tSC_7\t2\tYes\tPrincipal", "2\t202\t20240212\t\tSC_8\t\tNo\t"}},
        // A resolution is the outcome of its own suspension; a type key
        // without a code is its prefix alone.
        {&ExpEngine::ExportSuspensionResolutions,
         "SuspensionResolu.qtb",
         {"CndOutTargetStdRef", "CndOutInRef", "CndOutKey", "CndOutDate", "CndOutNote", "CndOutInOut",
          "CndOutTypeRef"},
         {"1\t200\t200\t20240205\tReturned\tYes\tSR_45", "2\t202\t202\t\t\tNo\tSR_"}},
    };
    // A new engine for each step keeps caches and custom fields of one step from helping the next,
    // so each step has to work when run alone.
    for (const StepFile& c : cases) {
        ConductEngine engine(folder_.Path());
        ExpectStepWrites(engine, c);
    }

    // One engine runs both steps here, because the fields come from different ones: Level and
    // Permanent are columns of the suspensions, InOut is a column of the resolutions. The list
    // must hold all three at the end, so the second step may not clear what the first added.
    ConductEngine engine(folder_.Path());
    engine.ExportSuspensions();
    engine.ExportSuspensionResolutions();
    for (const char* name : {"Level", "Permanent", "InOut"})
        EXPECT_TRUE(engine.HasCustomField(engine.m_customFields, name)) << name;
}

// Without the flag the export cannot tell private records from others: the
// run stops, naming the column, rather than write them or nothing.
TEST_F(ExpEngineConductTest, ATableWithoutThePrivateFlagFailsTheStepNamingIt)
{
    // Only the five steps that read student records are listed; the type tables have no private
    // flag. The table name serves twice, in the ALTER statement and in the expected message.
    const struct {
        const char* table;
        void (ExpEngine::*step)();
        const char* file;
    } cases[] = {
        {"Discipline", &ExpEngine::ExportIncidents, "ConductIncident.qtb"},
        {"Discipline", &ExpEngine::ExportIncidentOffences, "StudentCndInfractions.qtb"},
        {"Discipline", &ExpEngine::ExportOutcomes, "ConductOutcome.qtb"},
        {"Suspensions", &ExpEngine::ExportSuspensions, "ConductSuspensions.qtb"},
        {"Suspensions", &ExpEngine::ExportSuspensionResolutions, "SuspensionResolu.qtb"},
    };
    for (const auto& c : cases) {
        // The full script is written again for each case. Discipline comes up three times, and
        // dropping its column a second time from the same database would be an SQL error.
        WriteSqliteSource(std::string(kConductSource) + "ALTER TABLE " + c.table + " DROP COLUMN lPrivate;");
        // Built after the source is rewritten, so that the engine meets the table without the
        // column.
        ConductEngine engine(folder_.Path());
        try {
            (engine.*c.step)();
            // Reached only if the step returns normally. The failure is not fatal, so the
            // remaining cases still run.
            ADD_FAILURE() << c.file << ": no exception";
        } catch (const XException& e) {
            // Looks for the text inside the message, so words around it may change, but the column
            // and the table must both be named.
            EXPECT_NE(std::string(e.what()).find(std::string("Field does not exist : lPrivate in table ") + c.table),
                      std::string::npos)
                << e.what();
        }
        // The step has to stop before it creates its output; an empty file left behind would fail
        // here as well.
        EXPECT_FALSE(Exists(c.file)) << c.file;
    }
}

TEST_F(ExpEngineConductTest, SqlServerAndFoxProNameTheValuesAndThePrivateFlagTheirOwnWay)
{
    // Shared by the queries that join the student table as S. The brackets matter since AND binds
    // tighter than OR. In the outcome types, the same condition without them would let in any row
    // of school 0, such as value 28, Female, whose data type is 28 and not 1045.
    const std::string school = " AND ( S.iSchoolID = 12 OR S.iSchoolID = 0)";
    // The dialects differ in more than syntax. For FoxPro the table is values with the key
    // ivalueid, the other keys lose an s (idisciplinereasonid, iSuspensionID), the flag is
    // compared with .F. and there is no NOLOCK hint. The whole statement is compared, so column
    // order and even double spaces count.
    const struct {
        int type;
        void (ExpEngine::*step)();
        std::string sql;
    } cases[] = {
        {DbMsSql, &ExpEngine::ExportOutcomeTypes,
         "SELECT v.ilookupvaluesid, v.cname, v.idatatypesid FROM LookupValues v WITH (NOLOCK)   WHERE "
         "v.idatatypesid = 1045 AND ( v.iSchoolID = 12 OR v.iSchoolID = 0)"},
        {DbFoxProOdbc, &ExpEngine::ExportOutcomeTypes,
         "SELECT v.ivalueid, v.cname, v.idatatypeid FROM values v  WHERE v.idatatypeid = 1045 AND ( v.iSchoolID = 12 "
         "OR v.iSchoolID = 0)"},
        {DbMsSql, &ExpEngine::ExportIncidentTypes,
         "SELECT T.idisciplinereasonsid, T.cname FROM DisciplineReasons T WITH (NOLOCK)   WHERE T.iSchoolID = 12 OR "
         "T.iSchoolID = 0"},
        {DbFoxProOdbc, &ExpEngine::ExportIncidentTypes,
         "SELECT T.idisciplinereasonid, T.cname FROM DisciplineReasons T  WHERE T.iSchoolID = 12 OR T.iSchoolID = 0"},
        {DbMsSql, &ExpEngine::ExportIncidentOffences,
         "SELECT D.istudentid, D.idisciplineid, O.idisciplinereasonid, S.lCurrent, S.istudentid, O.idisciplineid, "
         "D.lPrivate FROM Discipline D WITH (NOLOCK) , student S WITH (NOLOCK) , DisciplineOffence O WITH (NOLOCK)   "
         "WHERE S.lCurrent = 1 AND S.istudentid = D.istudentid AND O.idisciplineid = D.idisciplineid AND "
         "D.lPrivate = 0" + school},
        {DbFoxProOdbc, &ExpEngine::ExportSuspensions,
         "SELECT S.istudentid, D.iSuspensionID, D.dSuspendDate, D.mSuspendComment, D.iSuspendCodeID, D.iLevel, "
         "D.lPermenent, D.cHandledBy, S.lCurrent, D.istudentid, D.lPrivate FROM Suspensions D, student S  WHERE "
         "S.lCurrent = 1 AND D.lPrivate = .F. AND D.istudentid = S.istudentid" + school},
    };
    for (const auto& c : cases) {
        ConductEngine engine(folder_.Path(), c.type);
        (engine.*c.step)();
        // lastSql holds a single statement, so the query under test must be the last one the step
        // sends.
        EXPECT_EQ(engine.lastSql, c.sql) << c.type;
    }
}

TEST_F(ExpEngineConductTest, TheNineStepsRunInOrderUnlessConductIsFiltered)
{
    // The four type lists come first, then the records whose rows refer to their keys, such as
    // CI_1 or SR_45.
    void (ExpEngine::*expected[])() = {
        &ExpEngine::ExportIncidentTypes,  &ExpEngine::ExportOutcomeTypes,   &ExpEngine::ExportConductSuspensionTypes,
        &ExpEngine::ExportResolutionTypes, &ExpEngine::ExportIncidents,     &ExpEngine::ExportIncidentOffences,
        &ExpEngine::ExportOutcomes,        &ExpEngine::ExportSuspensions,   &ExpEngine::ExportSuspensionResolutions,
    };
    const auto& steps = ConductEngine::ExportSteps();
    // Moves only forward through the step table and is not reset between expected steps. Other
    // steps may stand in between, but if ExportOutcomes stood before ExportIncidents, the search
    // for it would start too late, run to the end and fail.
    size_t next = 0;
    for (auto step : expected) {
        while (next < steps.size() && steps[next].run != step)
            ++next;
        // Must be fatal, since the next lines index the table with next.
        ASSERT_LT(next, steps.size()) << "a conduct step is missing or out of order";
        EXPECT_TRUE(steps[next].skipFlag == &ConductEngine::m_filterConduct) << next;
        // A null skip line is turned into an empty string, because building a std::string from
        // null is undefined; the comparison then simply fails.
        EXPECT_EQ(std::string(steps[next].skipLine ? steps[next].skipLine : ""), "Filtering Conduct");
    }
}

}  // namespace
