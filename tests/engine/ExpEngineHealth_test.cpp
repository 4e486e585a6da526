// The health export steps against a small SQLite source reached through the
// private ODBC data source (database type 5, SQL Server spelling): each file
// holds the rows of the school's current, included students, and the
// administered medications take the form the source's optional tables allow.

#include "ExpEngine.h"

#include <string>
#include <vector>


#include <gtest/gtest.h>

#include "TempFolder.h"
#include "TestEngine.h"
#include "XStringPair.h"

namespace {

using Strings = std::vector<std::string>;

// Students: 1 and 2 (school 0) and 6 are current and included; 3 is current
// but not included; 4 is included but not current; 5 is included but of
// another school. Every row of 3, 4 and 5 must stay out.
const char kHealthSource[] = R"sql(
CREATE TABLE Student (iStudentID INTEGER, lCurrent BIT, iSchoolID INTEGER, mMedical TEXT);
INSERT INTO Student VALUES (1, 1, 12, 'Peanut allergy' || char(13, 10) || 'EpiPen in office'), (2, 1, 0, ''),
  (3, 1, 12, 'x'), (4, 0, 12, 'x'), (5, 1, 99, 'x'), (6, 1, 12, NULL);
CREATE TABLE Medication (iMedicationID INTEGER, cName TEXT);
INSERT INTO Medication VALUES (1, 'Ventolin'), (2, 'Ritalin');
CREATE TABLE StudentMedication (iStudentMedicationID INTEGER, iMedicationRecID INTEGER, iStudentID INTEGER,
  iMedicationID INTEGER, iMedicationMethodID INTEGER, mDose TEXT, mFrequency TEXT, mReason TEXT, dStartDate DATE);
INSERT INTO StudentMedication VALUES (10, 100, 1, 1, 7, '5mg', 'daily', 'pain', '2023-09-11'),
  (11, 101, 2, 2, NULL, NULL, 'twice daily', NULL, '2023-10-02'),
  (12, 102, 3, 1, 7, '5mg', 'daily', 'pain', '2023-09-11'), (13, 103, 4, 1, 7, '5mg', 'daily', 'pain', '2023-09-11');
CREATE TABLE HealthMedicationDetail (iMedicationRecDetailID INTEGER, iMedicationRecID INTEGER, dDate DATE,
  tTime TIME, nQuantity NUMERIC(9,2), iDispensedByID INTEGER);
INSERT INTO HealthMedicationDetail VALUES (500, 100, '2023-09-12', '12:15:00', 2, 7),
  (501, 100, '2023-09-13', '08:05:00', NULL, 9999), (502, 101, '2023-10-03', '09:30:00', 1, NULL),
  (503, 102, '2023-10-03', '09:30:00', 1, 7);
CREATE TABLE HealthMedicationDose (iStudentMedicationID INTEGER, nQuantity NUMERIC(9,2), cDispensedByID TEXT);
INSERT INTO HealthMedicationDose VALUES (10, 1, '7'), (10, 2, '8'), (11, 3, '7'), (12, 1, '7'), (13, 1, '7');
CREATE TABLE HealthVisit (iHealthVisitID INTEGER, iStudentID INTEGER, dDate DATE, tTime TIME, mReason TEXT,
  mResult TEXT);
INSERT INTO HealthVisit VALUES (30, 1, '2023-10-02', '10:07:00', 'Headache', NULL),
  (31, 6, '2023-11-20', '14:45:00', 'Fell in gym' || char(13, 10) || 'Ice pack', 'Rested'),
  (32, 3, NULL, NULL, 'x', 'x');
CREATE TABLE Immunization (iImmunizationID INTEGER, cName TEXT);
INSERT INTO Immunization VALUES (1, 'MMR'), (2, 'Tetanus');
CREATE TABLE StudentImmunization (iStudentImmunizationID INTEGER, iImmunizationRecID INTEGER, iStudentID INTEGER,
  iImmunizationID INTEGER);
INSERT INTO StudentImmunization VALUES (40, 40, 1, 1), (41, 41, 3, 2);
CREATE TABLE StudentImmunizationDate (iStudentImmunizationID INTEGER, dDate DATE, lExempt BIT,
  iExemptReasonID INTEGER, mAdministeredBy TEXT);
INSERT INTO StudentImmunizationDate VALUES (40, '2019-05-01', 0, NULL, 'Public Health Nurse'),
  (40, '2020-05-01', 1, 2, NULL), (40, '2021-05-01', 0, NULL, 'J. Lee' || char(13, 10) || 'Clinic'),
  (41, '2020-05-01', 0, NULL, NULL);
CREATE TABLE HealthDocumentation (iStudentID INTEGER, iSchoolID INTEGER);
INSERT INTO HealthDocumentation VALUES (1, 12), (2, 0), (3, 12);
CREATE TABLE HealthCondition (iHealthConditionID INTEGER, iStudentID INTEGER, dDate DATE, ilv_ConditionID INTEGER);
INSERT INTO HealthCondition VALUES (60, 1, '2024-01-08', 23), (61, 2, '2023-12-01', 99), (62, 3, '2024-01-08', 23),
  (63, 6, '2024-01-08', 23);
)sql";

// The caches are filled by hand and not by the fillers, so a failure here points at an export step
// and not at the loading of look-ups.
class HealthEngine : public TestEngine
{
public:
    using ExpEngine::m_filterHealthCond;
    using ExpEngine::m_filterHealthHist;
    using ExpEngine::m_includedStudentCache;
    using ExpEngine::m_staffNameCache;
    using ExpEngine::m_valueLookupCache;

    // The folder given here is where the steps write their files, so it must be the fixture's
    // folder, in which the tests look for them.
    explicit HealthEngine(const std::string& folder)
    {
        School() = "12";
        SetQMXFolder(QString::fromStdString(folder));
        EXPECT_TRUE(DetectDatabaseType(OdbcTestEnvironment::kSqliteDsn, XFileSpec(), "reader", "pw"));
        // Student 3 is missing on purpose. Students 4 and 5 are present, so nothing but the
        // current flag and the school condition can keep their rows out.
        for (const char* id : {"1", "2", "4", "5", "6"})
            Store(m_includedStudentCache, id, "");
        // Keys are data type id, dash, value id. Method 7 in StudentMedication is found as 782-7,
        // exemption reason 2 as 783-2 and condition 23 as 781-23. Condition 99 is left without an
        // entry.
        Store(m_valueLookupCache, "782-7", "Oral");
        Store(m_valueLookupCache, "783-2", "Religious");
        Store(m_valueLookupCache, "781-23", "Chickenpox");
        // Staff 7 alone has a name. Dispensers 8 and 9999 show what is written when the look-up
        // finds nothing: the id itself.
        Store(m_staffNameCache, "7", "Ann Lee");
    }
    static void Store(XVector& cache, const char* key, const char* value) { cache.Add(new XStringPair(key, value)); }
};

class ExpEngineHealthTest : public EngineStepTest
{
protected:
    // The full source is written for each test. A test that needs other tables writes its own
    // variant before building an engine.
    ExpEngineHealthTest() : EngineStepTest(kHealthSource) {}
};

TEST_F(ExpEngineHealthTest, EachStepWritesTheCurrentIncludedStudentsOfTheSchool)
{
    // Each case gives the step, its file, the header and the tab-separated rows. A line break in a
    // memo becomes two blanks, one for each of its two characters, so a record stays on one line.
    // Medication 11 has neither method nor dose, so its note starts with Freq and ends in a blank
    // for the missing reason. An exempt dose names the reason where the others name who gave it.
    // Student 6 has a condition but no HealthDocumentation row, and so no disease line.
    const StepFile cases[] = {
        // An empty memo (2) and a NULL one (6) are no condition.
        {&ExpEngine::ExportStudentConditions,
         "StuMedCond.qtb",
         {"MedConditStdRef", "MedConditTypeRef", "MedConditSeverity", "MedConditNote"},
         {"1\tCondition\tALERT\tPeanut allergy  EpiPen in office"}},
        {&ExpEngine::ExportStudentMedications,
         "StudentMed.qtb",
         {"MedConditStdRef", "MedConditType", "MedConditSeverity", "MedConditNote"},
         {"1\tMed: Ventolin\tALERT\tMethod : Oral; Dosage : 5mg daily; pain",
          "2\tMed: Ritalin\tALERT\tFreq : twice daily; "}},
        {&ExpEngine::ExportHealthVisits,
         "StudentMedTreat.qtb",
         {"MedHistStdRef", "MedHistKey", "MedHistDate", "MedHistTime", "MedHistTypeRef", "MedHistTypeCategory",
          "MedHistNote"},
         {"1\tVST-30\t20231002\t1007\tHeadache\tTREAT\t",
          "6\tVST-31\t20231120\t1445\tFell in gym  Ice pack\tTREAT\tRested"}},
        // One line per dose.
        {&ExpEngine::ExportImmunizations,
         "StudentMedImmun.qtb",
         {"MedHistStdRef", "MedHistKey", "MedHistDate", "MedHistTypeRef", "MedHistTypeCategory", "MedHistNote"},
         {"1\tIMM40\t20190501\tMMR\tIMMUN\tAdmin By : Public Health Nurse",
          "1\tIMM40\t20200501\tMMR\tIMMUN\tExempt : Religious",
          "1\tIMM40\t20210501\tMMR\tIMMUN\tAdmin By : J. Lee  Clinic"}},
        // A disease id the value list lacks gives an empty type, never the id.
        {&ExpEngine::ExportStudentDiseases,
         "StudentMedHist.qtb",
         {"MedHistStdRef", "MedHistKey", "MedHistDate", "MedHistTypeRef", "MedHistTypeCategory"},
         {"1\tDIS-60\t20240108\tChickenpox\tTREAT", "2\tDIS-61\t20231201\t\tTREAT"}},
    };
    for (const auto& c : cases) {
        // A new engine per step, so header, log and caches start out the same for each file.
        HealthEngine engine(folder_.Path());
        ExpectStepWrites(engine, c);
    }
}

// Where the source records each administration, a line is one of them; the
// dose table, however many rows it has, neither multiplies nor drops them.
// Without the administrations a line is a dose, and without either a
// medication.
TEST_F(ExpEngineHealthTest, MedicationsAdministeredTakeTheFormTheOptionalTablesAllow)
{
    // With administrations, date and time are separate columns; the two forms without them have a
    // single MedHistDateTime column.
    const Strings detailHeader = {"MedHistStdRef",       "MedHistTypeRef", "MedHistKey", "MedHistDate",
                                  "MedHistTime",         "MedHistTypeCategory", "MedHistNote"};
    // The key is the id of the administration, not of the medication, so two administrations of
    // medication 10 get two keys. A NULL quantity drops that part of the note, while a NULL
    // dispenser keeps its label with nothing after it.
    const Strings detailRows = {"1\tVentolin\tMAD-500\t20230912\t1215\tTREAT\tQuantity : 2; Dispensed By : Ann Lee",
                                "1\tVentolin\tMAD-501\t20230913\t0805\tTREAT\tDispensed By : 9999",
                                "2\tRitalin\tMAD-502\t20231003\t0930\tTREAT\tQuantity : 1; Dispensed By : "};
    // The change is SQL appended to the full source. The first three cases expect the same rows:
    // joining the doses would turn the two administrations of medication 10 into four lines, and
    // an inner join to an empty dose table would leave none. In the dose form the key is the
    // student medication id, so MAD-10 repeats, and the time is the start date at midnight.
    const struct {
        const char* what;
        const char* change;
        Strings header;
        Strings rows;
    } cases[] = {
        {"administrations beside several dose rows", "", detailHeader, detailRows},
        {"administrations beside an empty dose table", "DELETE FROM HealthMedicationDose;", detailHeader,
         detailRows},
        {"administrations without a dose table", "DROP TABLE HealthMedicationDose;", detailHeader, detailRows},
        {"dose rows only",
         "DROP TABLE HealthMedicationDetail;",
         {"MedHistStdRef", "MedHistTypeRef", "MedHistKey", "MedHistDateTime", "MedHistTypeCategory", "MedHistNote"},
         {"1\tVentolin\tMAD-10\t09/11/2023 12:00:00 AM\tTREAT\tQuantity : 1; Dispensed By : Ann Lee",
          "1\tVentolin\tMAD-10\t09/11/2023 12:00:00 AM\tTREAT\tQuantity : 2; Dispensed By : 8",
          "2\tRitalin\tMAD-11\t10/02/2023 12:00:00 AM\tTREAT\tQuantity : 3; Dispensed By : Ann Lee"}},
        {"neither",
         "DROP TABLE HealthMedicationDetail; DROP TABLE HealthMedicationDose;",
         {"MedHistStdRef", "MedHistTypeRef", "MedHistKey", "MedHistDateTime", "MedHistTypeCategory"},
         {"1\tVentolin\tMAD-10\t09/11/2023 12:00:00 AM\tTREAT", "2\tRitalin\tMAD-11\t10/02/2023 12:00:00 AM\tTREAT"}},
    };
    for (const auto& c : cases) {
        // The source has to be rewritten before the engine is built, because the engine connects
        // in its constructor.
        WriteSqliteSource(std::string(kHealthSource) + c.change);
        HealthEngine engine(folder_.Path());
        engine.ExportMedicationsAdministered();
        EXPECT_EQ(engine.LastHeader(), c.header) << c.what;
        // The rows are compared in file order, so the sequence of the lines is checked too.
        EXPECT_EQ(Rows("StudentMedications.qtb"), c.rows) << c.what << "\n" << engine.AllLogs();
    }
}

// The memo column is optional: without it the step logs the reason and returns normally.
TEST_F(ExpEngineHealthTest, WithoutTheMedicalMemoTheConditionsAreSkippedByName)
{
    WriteSqliteSource(std::string(kHealthSource) + "ALTER TABLE Student DROP COLUMN mMedical;");
    HealthEngine engine(folder_.Path());
    engine.ExportStudentConditions();
    EXPECT_TRUE(
        engine.HasLog("4|Skipping Student Conditions because column mMedical does not exist in table student.|"))
        << engine.AllLogs();
    // The step must give up before it opens its output: neither an empty file nor a header may
    // remain.
    EXPECT_FALSE(Exists("StuMedCond.qtb"));
    EXPECT_TRUE(engine.LastHeader().empty());

    // The next step is not disturbed by the one that gave up.
    engine.ExportStudentMedications();
    // The same engine is used again. Two rows, for students 1 and 2, show that the skipped step
    // left it able to query and write.
    EXPECT_EQ(Rows("StudentMed.qtb").size(), 2u);
}

TEST_F(ExpEngineHealthTest, TheHealthStepsRunInOrderUnlessTheirFilterIsSet)
{
    // No step runs here; the table of steps is checked. Conditions and medications share one
    // filter, while the four history steps share the other.
    const struct {
        void (ExpEngine::*step)();
        bool HealthEngine::*flag;
        const char* skipLine;
    } expected[] = {
        {&ExpEngine::ExportStudentConditions, &HealthEngine::m_filterHealthCond, "Filtering Health Conditions"},
        {&ExpEngine::ExportStudentMedications, &HealthEngine::m_filterHealthCond, "Filtering Health Conditions"},
        {&ExpEngine::ExportHealthVisits, &HealthEngine::m_filterHealthHist, "Filtering Health History"},
        {&ExpEngine::ExportImmunizations, &HealthEngine::m_filterHealthHist, "Filtering Health History"},
        {&ExpEngine::ExportMedicationsAdministered, &HealthEngine::m_filterHealthHist, "Filtering Health History"},
        {&ExpEngine::ExportStudentDiseases, &HealthEngine::m_filterHealthHist, "Filtering Health History"},
    };
    const auto& steps = HealthEngine::ExportSteps();
    // The position is never reset, so each search goes on from the last match. Other steps may
    // stand between the health steps, but one that comes too early is not found and the search
    // runs off the end.
    size_t next = 0;
    for (const auto& row : expected) {
        while (next < steps.size() && steps[next].run != row.step)
            ++next;
        // Fatal, because the next two checks index steps with this position.
        ASSERT_LT(next, steps.size()) << "a health step is missing or out of order";
        EXPECT_TRUE(steps[next].skipFlag == row.flag) << next;
        // Compares the characters; comparing the pointers would depend on where the literals are
        // stored.
        EXPECT_STREQ(steps[next].skipLine, row.skipLine);
    }
}

}  // namespace
