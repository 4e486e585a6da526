// The schedule, grades and staff steps against small SQLite sources reached
// through the private ODBC data source (database type 5, SQL Server
// spelling), with "today" fixed at 2024-03-15 and the school's dates at
// 2023-09-05 to 2024-06-27: which enrollments, marks and staff they write, and
// the conditions they send in each dialect.

#include "ExpEngine.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DatabaseType.h"
#include "TestEngine.h"

namespace {

using Strings = std::vector<std::string>;

// Gives the tests a one-expression XDate, so that dates can stand inside the case tables below as
// well as in the engine's constructor.
XDate Ymd(int year, int month, int day)
{
    XDate date;
    date.SetYMD(year, month, day);
    return date;
}

// Opens the members that the steps read and presets them as a run would, so that one step can be
// called alone on a fresh engine. With the default type the engine works on the fixture's source;
// a test that passes a type, or sets one later, compares the SQL text instead of rows.
class ScheduleEngine : public SqlCaptureEngine
{
public:
    using ExpEngine::m_effortLegendCache;
    using ExpEngine::m_filterGrades;
    using ExpEngine::m_inactiveCutoffDate;
    using ExpEngine::m_includedStaffCache;
    using ExpEngine::m_includedStudentCache;
    using ExpEngine::m_salutationCache;
    using ExpEngine::m_schoolEndDate;
    using ExpEngine::m_schoolStartDate;
    using ExpEngine::m_valueLookupCache;
    using QMXWriter::m_customFields;

    // The school's dates and today's cutoff, as the run sets them.
    explicit ScheduleEngine(const std::string& folder, int type = DbUnknown) : SqlCaptureEngine(folder, type)
    {
        // The steps use these three dates differently. The schedule compares an enrollment's start
        // with the first day and its end with the cutoff; the grades compare the start with the
        // first day and the end with the last day, and fall back to the cutoff only when no last
        // day is known.
        m_schoolStartDate = Ymd(2023, 9, 5);
        m_schoolEndDate = Ymd(2024, 6, 27);
        m_inactiveCutoffDate = Ymd(2024, 3, 15);
        // Students 3 and 4 are included on purpose: they can then be left out only by the
        // conditions on the current flag and the school. Student 5 is the opposite case, current
        // and of school 12, and is left out only because it is missing here.
        for (const char* id : {"1", "2", "3", "4"})
            Store(m_includedStudentCache, id, "");
        // The key is the effort id as text. Id 9, which one of the marks uses, has no entry, so
        // its effort column must come out empty.
        Store(m_effortLegendCache, "1", "Excellent");
        Store(m_effortLegendCache, "2", "Good");
        Store(m_effortLegendCache, "3", "Fair");
    }
};

// Students: 1 (school 12) and 2 (school 0) current and included, 3 not
// current, 4 of another school, 5 not included. Class 102 is a sub-class.
const char kStudents[] = R"sql(
CREATE TABLE Student (iStudentID INTEGER, lCurrent BIT, iSchoolID INTEGER);
INSERT INTO Student VALUES (1, 1, 12), (2, 1, 0), (3, 0, 12), (4, 1, 99), (5, 1, 12);
CREATE TABLE Class (iClassID INTEGER, imaster_classid INTEGER);
INSERT INTO Class VALUES (100, 0), (101, 0), (102, 100), (103, 0), (104, 0), (105, 0), (106, 0), (107, 0);
)sql";

// Each row differs from the plain enrollment 1 in one respect, so a wrong row in the output points
// to one condition. The end dates sit on both sides of the cutoff 2024-03-15: enrollment 2 ended
// on the 14th and enrollment 5 ends on the 15th itself. Enrollments 10 to 13 repeat class 100 for
// the other students, so only the student decides about them.
const char kEnrollments[] = R"sql(
CREATE TABLE Enrollment (iEnrollmentID INTEGER, iStudentID INTEGER, iClassID INTEGER, dInDate DATE, dOutDate DATE,
  lCurrent BIT);
INSERT INTO Enrollment VALUES
  (1, 1, 100, '2023-09-05', NULL, 1),
  (2, 1, 101, '2023-09-05', '2024-03-14', 1),
  (3, 1, 103, '2023-08-28', NULL, 1),
  (4, 1, 104, '2023-09-05', '1900-01-01', 1),
  (5, 1, 105, '2023-09-05', '2024-03-15', 1),
  (6, 1, 106, '2023-09-05', NULL, 0),
  (7, 1, 102, '2023-09-05', NULL, 1),
  (8, 1, 0, '2023-09-05', NULL, 1),
  (9, 1, 107, '2023-09-05', '2024-06-27', 1),
  (10, 2, 100, '2023-09-05', NULL, 1),
  (11, 3, 100, '2023-09-05', NULL, 1),
  (12, 4, 100, '2023-09-05', NULL, 1),
  (13, 5, 100, '2023-09-05', NULL, 1);
)sql";

// Starts each test with the students, classes and enrollments above. A test that needs other
// tables writes a complete source again with WriteSqliteSource, which is why kStudents is joined
// in front of the marks there.
class ExpEngineScheduleTest : public EngineStepTest
{
protected:
    // kStudents is made a std::string first because two character arrays cannot be joined with +.
    ExpEngineScheduleTest() : EngineStepTest(std::string(kStudents) + kEnrollments) {}
};

// ---- student schedule

TEST_F(ExpEngineScheduleTest, TheScheduleNarrowsToOpenEnrollmentsOfTheYearOnlyWithTheClassFilter)
{
    // Left out always: the dropped enrollment (106), the sub-class (102), the
    // enrollment without a class, and the students the run does not write.
    const Strings always = {"1\t100\t20230905\t", "1\t104\t20230905\t19000101", "1\t105\t20230905\t20240315",
                            "1\t107\t20230905\t20240627", "2\t100\t20230905\t"};
    // Kept without the filter: the enrollment that ended yesterday and the
    // one that began before the school's first day.
    const Strings unfiltered = {"1\t100\t20230905\t",         "1\t101\t20230905\t20240314",
                                "1\t103\t20230828\t",         "1\t104\t20230905\t19000101",
                                "1\t105\t20230905\t20240315", "1\t107\t20230905\t20240627",
                                "2\t100\t20230905\t"};
    // Both settings read the same source and write the same file name, each with its own engine,
    // so no row or header is carried from one pass to the next.
    for (const bool filter : {false, true}) {
        // Built inside the loop so that the class filter is the only difference between the two
        // passes.
        ScheduleEngine engine(folder_.Path());
        engine.m_filterClasses = filter;
        engine.ExportStudentSchedule();
        // The filter narrows the rows and not the columns, so one header is expected for both
        // settings.
        EXPECT_EQ(engine.LastHeader(), Strings({"StdKey", "StdSecRef", "StdSecStartDate", "StdSecEndDate"}));
        // A missing end date is written as an empty field, but the source's 1900-01-01 goes out as
        // 19000101: the condition treats it as "no end", the output does not blank it.
        EXPECT_EQ(Rows("StudentSched.qtb"), filter ? always : unfiltered) << engine.AllLogs();
    }
}

TEST_F(ExpEngineScheduleTest, TheScheduleConditionsInEachDialect)
{
    // The first four columns are the ones written. The rest are columns used by the conditions,
    // which the engine adds to the selection, so a new condition on another column changes this
    // text too.
    const std::string select = "SELECT STU.iStudentID, Enroll.iClassId, Enroll.dInDate, Enroll.dOutDate, "
                               "STU.lCurrent, Enroll.iStudentID, Enroll.lCurrent FROM Enrollment Enroll";
    // The text is compared character by character, spaces included. This part ends in two spaces
    // and the next begins with one, so three stand before WHERE; the plain form below gives two.
    const std::string hinted = " WITH (NOLOCK) , student STU WITH (NOLOCK) , Class SEC WITH (NOLOCK)  ";
    const std::string plain = ", student STU, Class SEC ";
    // Nothing here speaks of included students. That choice is not part of the SQL, so student 5's
    // rows come back from the source and have to be dropped by the step itself.
    const std::string enrolled = " WHERE STU.lCurrent = 1 AND Enroll.iStudentID = STU.iStudentID AND "
                                 "Enroll.iClassId <> 0 AND Enroll.lCurrent = 1";
    // The end date passes in one of three ways. 2024-03-15 passes the first comparison and
    // 2024-03-14 fails all three; 1900-01-01 is earlier than the cutoff and passes only by the
    // equality; NULL needs its own test because a comparison with NULL is never true. The brackets
    // keep the three together after the AND.
    const std::string dates = " AND Enroll.dInDate >= {d '2023-09-05'} AND (Enroll.dOutDate >= {d '2024-03-15'} "
                              "OR Enroll.dOutDate = {d '1900-01-01'} OR Enroll.dOutDate IS NULL )";
    // The join to Class exists for its second half: class 102 has master class 100 and is dropped,
    // while a class with master 0 stays. Enrollment 8 with class 0 would find no row to join
    // either.
    const std::string section = " AND SEC.iClassId = Enroll.iClassId AND SEC.imaster_classid = 0";
    // School 0 counts beside the school's own id, which is how student 2 gets in and student 4 of
    // school 99 does not. Without the brackets the OR would bind more loosely than the ANDs before
    // it and let in every row with school 0.
    const std::string school = " AND ( STU.iSchoolID = 12 OR STU.iSchoolID = 0)";
    // The type chooses the spelling and sqlServer says whether the source behind it answers as SQL
    // Server. They are separate because type DbMsSql may be served by another engine, and the
    // table hints depend on both.
    const struct {
        const char* form;
        int type;
        bool sqlServer;
        bool filter;
        std::string sql;
    } cases[] = {
        {"SQL Server", DbMsSql, true, false, select + hinted + enrolled + section + school},
        {"SQL Server, class filter", DbMsSql, true, true, select + hinted + enrolled + dates + section + school},
        // The same data source served by another engine: no table hints.
        {"ODBC, class filter", DbMsSql, false, true, select + plain + enrolled + dates + section + school},
        // The class filter counts on SQL Server only; FoxPro spells the master
        // class its own way.
        {"FoxPro, class filter", DbFoxProOdbc, true, true,
         select + plain + enrolled + " AND SEC.iClassId = Enroll.iClassId AND SEC.iMasterClassID = 0" + school},
    };
    // Compares the whole statement for each form, so a change in the order of the conditions fails
    // as well as a missing one.
    for (const auto& c : cases) {
        ScheduleEngine engine(folder_.Path());
        // The engine is built with its default type and switched here, before the step runs,
        // because the step puts its SQL together from the type in force at that moment.
        engine.SetDatabaseType(c.type);
        engine.asSqlServer = c.sqlServer;
        // With sqlOnly set the statement in lastSql is what counts; no rows are compared in this
        // test.
        engine.sqlOnly = true;
        engine.m_filterClasses = c.filter;
        engine.ExportStudentSchedule();
        EXPECT_EQ(engine.lastSql, c.sql) << c.form << "\n" << engine.AllLogs();
    }
}

// ---- student grades

// Student 1's marks in classes whose enrollments lie inside and outside the
// school's dates; 3 is not current, 4 of another school.
const char kMarks[] = R"sql(
CREATE TABLE Marks (iMarksID INTEGER, iStudentID INTEGER, iClassID INTEGER, iReportPeriodID INTEGER, cMark TEXT,
  nMark NUMERIC(6,2), iMarkEffortID INTEGER, cExamMark TEXT, nExamMark NUMERIC(6,2), iExamEffortID INTEGER,
  cFinalMark TEXT, nFinalMark NUMERIC(6,2), iFinalEffortID INTEGER, iMarksHistoryID INTEGER);
INSERT INTO Marks VALUES
  (1, 1, 100, 7, 'A', 8500, 1, 'B', 88.5, 2, 'A-', 91, 3, 11),
  (2, 1, 101, 7, 'B', 75, 2, NULL, NULL, NULL, 'B', 76, NULL, 12),
  (3, 1, 103, 7, 'C', 65, 3, NULL, NULL, NULL, 'C', 66, NULL, 13),
  (4, 1, 104, 7, 'D', 55, 9, NULL, NULL, NULL, 'D', 56, NULL, 0),
  (5, 1, 107, 7, 'E', 45, NULL, NULL, NULL, NULL, 'E', 46, NULL, 0),
  (6, 3, 100, 7, 'A', 90, 1, NULL, NULL, NULL, 'A', 90, NULL, 16),
  (7, 4, 100, 7, 'A', 90, 1, NULL, NULL, NULL, 'A', 90, NULL, 17);
CREATE TABLE MarksHistory (iMarksHistoryID INTEGER, cTerm TEXT, cAlphaMark TEXT, nFinalMark NUMERIC(6,2),
  nExamMark NUMERIC(6,2), nAbsences NUMERIC(5,1), nLates NUMERIC(5,1));
INSERT INTO MarksHistory VALUES (11, 'T1', 'A', 91.5, 88, 2.5, 1), (12, 'T1', 'B', 76, 70, 1, 0), (13, 'T1', 'C', 66, 60, 0, 0),
  (0, 'T0', 'Z', 0, 0, 0, 0), (16, 'T1', 'A', 90, 90, 0, 0), (17, 'T1', 'A', 90, 90, 0, 0);
)sql";

// Class 100 open, 101 ended within the year but dropped, 103 began before
// the school's first day, 104 has the source's "no end", 107 ends after the
// school's last day.
const char kMarkEnrollments[] = R"sql(
CREATE TABLE Enrollment (iStudentID INTEGER, iClassID INTEGER, dInDate DATE, dOutDate DATE, lCurrent BIT);
INSERT INTO Enrollment VALUES
  (1, 100, '2023-09-05', NULL, 1),
  (1, 101, '2023-09-05', '2023-10-31', 0),
  (1, 103, '2023-08-28', NULL, 1),
  (1, 104, '2023-09-05', '1900-01-01', 1),
  (1, 107, '2023-09-05', '2024-07-15', 1),
  (3, 100, '2023-09-05', NULL, 1),
  (4, 100, '2023-09-05', NULL, 1);
)sql";

// Checks which of two rules chooses the enrollments. Which one applies depends on whether the
// Enrollment table has the column lCurrent, so the same marks give different classes from nearly
// the same source.
TEST_F(ExpEngineScheduleTest, GradesKeepCurrentEnrollmentsOrThoseWithinTheSchoolDates)
{
    // Traced for class 107, which ends on 2024-07-15: the flag is 1, so the first case keeps it;
    // that day is after 2024-06-27, so the second drops it; with no last day it is compared with
    // today, 2024-03-15, and kept again. Class 101 goes the other way: its flag is 0, but its end
    // on 2023-10-31 lies within the school's dates and before today.
    const struct {
        const char* what;
        bool enrollmentCurrent;
        XDate schoolEnd;
        Strings classes;
    } cases[] = {
        // The enrollment's own flag decides; its dates are not looked at.
        {"current flag", true, Ymd(2024, 6, 27), {"100", "103", "104", "107"}},
        // Without the flag: begun on or after the school's first day, ended by
        // its last day or not at all.
        {"school dates", false, Ymd(2024, 6, 27), {"100", "101", "104"}},
        // No last day known: those not ended before today.
        {"no school end", false, XDate(0), {"100", "104", "107"}},
    };
    // The source is written anew for each case, before the engine is built, because the cases need
    // different Enrollment tables.
    for (const auto& c : cases) {
        std::string source = std::string(kStudents) + kMarks + kMarkEnrollments;
        // Dropping the column is the whole switch between the two rules. The rows and dates stay
        // as they are, so any change in the classes comes from the rule alone.
        if (!c.enrollmentCurrent)
            source += "ALTER TABLE Enrollment DROP COLUMN lCurrent;";
        WriteSqliteSource(source);
        ScheduleEngine engine(folder_.Path());
        // Replaces the last day that the constructor set. XDate(0) stands for a date that is not
        // known.
        engine.m_schoolEndDate = c.schoolEnd;
        engine.ExportStudentGrades();
        Strings classes;
        for (const std::string& row : Rows("StudentGrades.qtb")) {
            // rfind with position 0 can match only at the start of the row, so this asks whether
            // the row begins with student 1. A mark of student 3 or 4 that slipped through fails
            // here with its row in the message.
            EXPECT_EQ(row.rfind("1\t", 0), 0u) << c.what << ": " << row;
            // Cuts out the second field. In a row that begins with 1, a tab and 100, the class
            // starts at position 2 and the next tab is at 5, so three characters are taken.
            classes.push_back(row.substr(2, row.find('\t', 2) - 2));
        }
        EXPECT_EQ(classes, c.classes) << c.what << "\n" << engine.AllLogs();
    }
}

// The row test above shows what the date rule keeps; this one fixes how the dates are spelled,
// which a SQLite source alone cannot show for FoxPro.
TEST_F(ExpEngineScheduleTest, GradesSendTheSchoolDatesInTheDialectOfTheSource)
{
    // Without lCurrent the step has to fall back to the dates, and only then do they appear in the
    // statement at all.
    WriteSqliteSource(std::string(kStudents) + kMarks + kMarkEnrollments +
                      "ALTER TABLE Enrollment DROP COLUMN lCurrent;");
    // Twelve columns to write come first, in the order of the header, then the columns of the
    // conditions. GRDS.iClassID and GRDS.iStudentID appear a second time because they are also
    // used in the joins.
    const std::string select =
        "SELECT GRDS.istudentid, GRDS.iclassid, GRDS.ireportperiodid, GRDS.cmark, GRDS.nmark, GRDS.imarkeffortid, "
        "GRDS.cexammark, GRDS.nexammark, GRDS.iexameffortid, GRDS.cfinalmark, GRDS.nfinalmark, GRDS.ifinaleffortid, "
        "STU.lCurrent, GRDS.iStudentID, STU.iStudentID, ENR.iStudentID, GRDS.iClassID, ENR.iClassID, ENR.dInDate, "
        "ENR.dOutDate FROM Marks GRDS";
    // Marks meet their enrollment by student and class together. Joined by the student alone, a
    // mark in class 101 would also pass through the open enrollment in class 100.
    const std::string joins = " WHERE STU.lCurrent = 1 AND GRDS.iStudentID = STU.iStudentID AND "
                              "STU.iStudentID = ENR.iStudentID AND GRDS.iClassID = ENR.iClassID";
    const std::string school = " AND ( STU.iSchoolID = 12 OR STU.iSchoolID = 0)";
    // The conditions are the same for both types. The table hints and the form of the date differ:
    // {d '2023-09-05'} for SQL Server and {^2023/09/05} for FoxPro.
    const struct {
        int type;
        std::string sql;
    } cases[] = {
        {DbMsSql, select + " WITH (NOLOCK) , Student STU WITH (NOLOCK) , Enrollment ENR WITH (NOLOCK)  " + joins +
                      " AND ENR.dInDate >= {d '2023-09-05'} AND (ENR.dOutDate <= {d '2024-06-27'} OR "
                      "ENR.dOutDate = {d '1900-01-01'} OR ENR.dOutDate IS NULL )" +
                      school},
        {DbFoxProOdbc, select + ", Student STU, Enrollment ENR " + joins +
                           " AND ENR.dInDate >= {^2023/09/05} AND (ENR.dOutDate <= {^2024/06/27} OR "
                           "ENR.dOutDate = {^1900/01/01} OR ENR.dOutDate IS NULL )" +
                           school},
    };
    for (const auto& c : cases) {
        // The FoxPro form asks the source with its own trial queries.
        ScheduleEngine engine(folder_.Path());
        engine.SetDatabaseType(c.type);
        // The source is still there for the engine's questions about tables and columns; only the
        // final statement is compared.
        engine.sqlOnly = true;
        engine.ExportStudentGrades();
        EXPECT_EQ(engine.lastSql, c.sql) << c.type << "\n" << engine.AllLogs();
    }
}

// Follows the values of a mark from the source to the file: percentages are put in shape, effort
// ids become legend texts, and the columns are declared as custom fields.
TEST_F(ExpEngineScheduleTest, GradeColumnsTranslateMarksAndEffortsAndDeclareGradeFields)
{
    // Keeps lCurrent, so the four classes with a current enrollment are written: 100, 103, 104 and
    // 107.
    WriteSqliteSource(std::string(kStudents) + kMarks + kMarkEnrollments);
    ScheduleEngine engine(folder_.Path());
    engine.ExportStudentGrades();
    // Three references come first, then three groups of letter, percent and effort for the mark,
    // the exam and the final mark. Only the first percentage is reshaped: 65 becomes 65.00, while
    // the exam's 88.5 and the final 91 are written as the source holds them.
    EXPECT_EQ(engine.LastHeader(),
              Strings({"GrdStdRef", "GrdSecRef", "GrdBinRef", "GrdLetterGrade", "GrdPercent", "GrdEffort",
                       "GrdExamMark", "GrdExamPercent", "GrdExamEffort", "GrdFinalMark", "GrdFinalPercent",
                       "GrdFinalEffort"}));
    // 8500 is a percentage kept in hundredths; effort 9 is in no legend.
    EXPECT_EQ(Rows("StudentGrades.qtb"),
              Strings({"1\t100\t7\tA\t85.00\tExcellent\tB\t88.5\tGood\tA-\t91\tFair",
                       "1\t103\t7\tC\t65.00\tFair\t\t\t\tC\t66\t", "1\t104\t7\tD\t55.00\t\t\t\t\tD\t56\t",
                       "1\t107\t7\tE\t45.00\t\t\t\t\tE\t46\t"}));
    // These names are not simply the column names without their prefix: GrdEffort is declared as
    // Eff and GrdExamEffort as Exam Eff, with a space. They have to be checked as they are spelled
    // here.
    for (const char* name :
         {"LetterGrade", "Percent", "Eff", "ExamMark", "ExamPercent", "Exam Eff", "FinalMark", "FinalPercent",
          "FinalEffort"})
        EXPECT_TRUE(engine.HasCustomField(engine.m_customFields, name)) << name;
    // Nine is the twelve columns less the three references, which are not declared. The count
    // catches a field added beyond the names above.
    EXPECT_EQ(engine.m_customFields.Count(), 9);
}

// The history is reached through the mark: the mark gives student, class and history id, and the
// history row gives the term and the figures.
TEST_F(ExpEngineScheduleTest, GradesHistoryHoldsTheHistoryOfMarksThatHaveOne)
{
    WriteSqliteSource(std::string(kStudents) + kMarks + kMarkEnrollments);
    ScheduleEngine engine(folder_.Path());
    engine.ExportGradesHistory();
    // GrdBinRef holds the term of the history, such as T1, and not the report period 7 that the
    // grades step writes under the same name. The final percentage is likewise the history's own:
    // 91.5 for class 100, where the mark itself has 91.
    EXPECT_EQ(engine.LastHeader(), Strings({"GrdStdRef", "GrdSecRef", "GrdBinRef", "GrdLetterGrade",
                                            "GrdFinalPercent", "GrdExamPercent", "GrdUnExcAbs", "GrdTardies"}));
    // Marks with history 0 have none (though a history row 0 exists); the
    // dropped enrollment's history and those of students 3 and 4 are not written.
    EXPECT_EQ(Rows("StuGradesHist.qtb"), Strings({"1\t100\tT1\tA\t91.5\t88\t2.5\t1", "1\t103\tT1\tC\t66\t60\t0\t0"}))
        << engine.AllLogs();
}

// ---- staff

// Staff 1 and 2 (school 0) are active and inactive, 5 has no flag at all;
// 3 has no name, 4 is of another school.
std::string StaffSource(const char* flagType, const char* isFalse, const char* isTrue)
{
    // The three arguments are put into the SQL as they stand, so a text form has to bring its own
    // quotes, as in 'False'. The leading std::string makes each + after it a string join. Staff
    // 5's address holds a carriage return and a line feed, made with SQLite's char(13, 10), for
    // the address test.
    return std::string("CREATE TABLE Staff (iStaffID INTEGER, cStaffCode TEXT, iTitleID INTEGER, cLastName TEXT, "
                       "cFirstName TEXT, lInactive ") +
           flagType +
           ", mEmail TEXT, iDepartmentID INTEGER, iSubjectID INTEGER, iRoomID INTEGER, mAddress TEXT, "
           "iSchoolID INTEGER);\nINSERT INTO Staff VALUES\n"
           "  (1, 'T1', 10, 'Lee', 'Ann', " + isFalse + ", 'ann@school.example', 31, 34, 19, '12 Main St', 12),\n"
           "  (2, 'T2', 11, 'Ray', 'Bob', " + isTrue + ", NULL, 32, 35, 20, NULL, 0),\n"
           "  (3, 'T3', 10, '', '', " + isFalse + ", NULL, NULL, NULL, NULL, NULL, 12),\n"
           "  (4, 'T4', 10, 'Oak', 'Cy', " + isFalse + ", NULL, NULL, NULL, NULL, NULL, 99),\n"
           "  (5, 'T5', 12, 'Fox', 'Di', NULL, NULL, NULL, NULL, NULL, 'Flat 2' || char(13, 10) || 'Elm Rd', 12);\n";
}

// StaffActive is the reverse of lInactive, so the same three rows are expected however the source
// stores the flag.
TEST_F(ExpEngineScheduleTest, StaffActiveFollowsTheTruthOfTheInactiveFlagInEveryForm)
{
    // The column type and the two literals go together: a text column holds the words, the others
    // hold 0 and 1.
    const struct {
        const char* form;
        const char* type;
        const char* isFalse;
        const char* isTrue;
    } forms[] = {
        {"BIT 0/1", "BIT", "0", "1"},
        {"number 0/1", "INTEGER", "0", "1"},
        {"text", "TEXT", "'False'", "'True'"},
    };
    for (const auto& f : forms) {
        WriteSqliteSource(StaffSource(f.type, f.isFalse, f.isTrue));
        ScheduleEngine engine(folder_.Path());
        // Titles 10 and 11 get a salutation and title 12 does not, so staff 5 shows that an
        // unknown title leaves the field empty.
        engine.Store(engine.m_salutationCache, "10", "Mr.");
        engine.Store(engine.m_salutationCache, "11", "Ms.");
        // Keeps the output to the six basic columns, so that the rows compared below differ only
        // in what the flag can change.
        engine.m_filterStaff = true;
        // Has to come before the export: the constructor fills only the student list, and this
        // call fills the staff list from the source. The other staff tests store the ids by hand
        // instead.
        engine.LoadStaffInclusion();
        engine.ExportStaff();
        // Inactive staff are exported too (the cutoff is set in every run),
        // marked so; the nameless one and the other school's are not.
        EXPECT_EQ(Rows("Staff.qtb"),
                  Strings({"1\tT1\tMr.\tLee\tAnn\tT", "2\tT2\tMs.\tRay\tBob\tF", "5\tT5\t\tFox\tDi\tF"}))
            << f.form << "\n" << engine.AllLogs();
    }
}

// One staff member is enough here, since the filter acts on columns and the declared fields and
// not on which staff are written.
TEST_F(ExpEngineScheduleTest, TheStaffFilterLeavesOutTheFourExtraColumnsAndTheirCustomFields)
{
    WriteSqliteSource(StaffSource("BIT", "0", "1"));
    // These columns stand in both headers; the four extra ones are added behind them, so their
    // order is part of what is checked.
    const Strings six = {"StaffKey", "StaffNum", "StaffSalutation", "StaffLastName", "StaffFirstName", "StaffActive"};
    for (const bool filter : {false, true}) {
        ScheduleEngine engine(folder_.Path());
        engine.Store(engine.m_includedStaffCache, "1", "");
        // The key is a table number, a dash and the id from the staff row: department 31, subject
        // 34 and room 19 of staff 1. The ids of staff 2 have no entry.
        engine.Store(engine.m_valueLookupCache, "989-31", "Mathematics");
        engine.Store(engine.m_valueLookupCache, "990-34", "Math");
        engine.Store(engine.m_valueLookupCache, "49-19", "Room 101");
        engine.m_filterStaff = filter;
        engine.ExportStaff();
        Strings header = six;
        // Built from the shared six, so the unfiltered header must begin with exactly the columns
        // of the filtered one.
        if (!filter)
            header.insert(header.end(), {"StaffEmail", "StaffDepartment", "StaffSubject", "StaffiRoom"});
        EXPECT_EQ(engine.LastHeader(), header);
        // The empty third field is the salutation: title 10 has no entry in this engine's cache.
        EXPECT_EQ(Rows("Staff.qtb"), Strings({filter ? "1\tT1\t\tLee\tAnn\tT"
                                                     : "1\tT1\t\tLee\tAnn\tT\tann@school.example\tMathematics\t"
                                                       "Math\tRoom 101"}));
        // A field left out of the header must not be declared either, or the configuration would
        // name a column the data file does not have.
        for (const char* name : {"Email", "Subject", "iRoom"})
            EXPECT_EQ(engine.HasCustomField(engine.m_customFields, name), !filter) << name;
    }
}

TEST_F(ExpEngineScheduleTest, StaffAddressesComeFromTheLocationOrFromTheMemo)
{
    // Without ilocid the memo is the address, on one line.
    WriteSqliteSource(StaffSource("BIT", "0", "1"));
    {
        // The inner block ends this engine before the source is replaced, so it does not outlive
        // the tables it reads.
        ScheduleEngine engine(folder_.Path());
        for (const char* id : {"1", "2", "5"})
            engine.Store(engine.m_includedStaffCache, id, "");
        engine.ExportStaffAddresses();
        EXPECT_EQ(engine.LastHeader(), Strings({"StaffKey", "StaffAddress1"}));
        // The carriage return and the line feed each become one space, which is why two stand
        // between Flat 2 and Elm Rd. A staff member without an address still gets a row, with the
        // field empty.
        EXPECT_EQ(Rows("StaffPhysAddr.qtb"), Strings({"1\t12 Main St", "2\t", "5\tFlat 2  Elm Rd"}))
            << engine.AllLogs();
    }

    // The second source has ilocid in Staff and a Location table, which switches the step from the
    // memo to the separate address columns. Staff 6 points to location 99, which has no row.
    WriteSqliteSource(std::string(R"sql(
CREATE TABLE Staff (iStaffID INTEGER, cFirstName TEXT, cLastName TEXT, ilocid INTEGER, iSchoolID INTEGER);
INSERT INTO Staff VALUES (1, 'Ann', 'Lee', 50, 12), (2, 'Bob', 'Ray', 51, 0), (4, 'Cy', 'Oak', 50, 99),
  (6, 'Ed', 'Ng', 99, 12);
CREATE TABLE Location (ilocid INTEGER, cApartment TEXT, cHouseNo TEXT, cStreet TEXT, iCityID INTEGER,
  iRegionID INTEGER, cPostalCode TEXT, iCountryID INTEGER, cPhone TEXT);
INSERT INTO Location VALUES (50, '4B', '12', 'Main St', 5, 6, 'K1A 0B1', 1, '555-1234'),
  (51, NULL, NULL, 'Elm', NULL, NULL, NULL, NULL, NULL);
)sql"));
    ScheduleEngine engine(folder_.Path());
    // Staff 4 and 6 are included, so their absence from the file comes from the school condition
    // and the join and not from this list.
    for (const char* id : {"1", "2", "4", "6"})
        engine.Store(engine.m_includedStaffCache, id, "");
    // Only the city and the region get a text. Country 1 has no entry, so the country field of
    // staff 1 is empty although the location has an id.
    engine.Store(engine.m_valueLookupCache, "37-5", "Springfield");
    engine.Store(engine.m_valueLookupCache, "38-6", "Ontario");
    engine.ExportStaffAddresses();
    // Country stands before the postal code here, while the student address file has them the
    // other way round.
    EXPECT_EQ(engine.LastHeader(), Strings({"StaffKey", "StaffAddress1", "StaffAddress2", "StaffCity", "StaffState",
                                            "StaffCountry", "StaffZip", "StaffPhone"}));
    // 4 is of another school; 6 lives at no known location.
    EXPECT_EQ(Rows("StaffPhysAddr.qtb"),
              Strings({"1\tApt: 4B\t12 Main St\tSpringfield\tOntario\t\tK1A 0B1\t555-1234", "2\t\t Elm\t\t\t\t\t"}))
        << engine.AllLogs();
    // The phone is declared as a custom field in the location form, where the column exists.
    EXPECT_TRUE(engine.HasCustomField(engine.m_customFields, "Phone"));
}

// Compares how the school condition is joined on. In the staff export it is the whole WHERE and
// has no brackets; after the location join it follows an AND, and there the brackets keep the OR
// from letting in pairs of staff and locations that do not belong together.
TEST_F(ExpEngineScheduleTest, TheStaffConditionsStandAloneOrFollowTheLocationJoin)
{
    // The step is held as a pointer to a member function, so one loop can call different steps on
    // its own engine.
    const struct {
        void (ExpEngine::*step)();
        const char* sql;
    } cases[] = {
        {&ExpEngine::ExportStaff,
         "SELECT Staff.iStaffID, Staff.cStaffCode, Staff.iTitleID, Staff.cLastName, Staff.cFirstName, "
         "Staff.lInactive, Staff.mEmail, Staff.iDepartmentID, Staff.iSubjectID, Staff.iRoomID FROM Staff WITH "
         "(NOLOCK)   WHERE Staff.iSchoolID = 12 OR Staff.iSchoolID = 0"},
        // Every column counts as existing here, so the location form is taken.
        {&ExpEngine::ExportStaffAddresses,
         "SELECT Staff.iStaffID, Staff.ilocid, LOC.cApartment, LOC.cHouseNo, LOC.cStreet, LOC.iCityID, "
         "LOC.iRegionID, LOC.iCountryID, LOC.cPostalCode, LOC.cPhone, LOC.ilocid FROM Staff WITH (NOLOCK) , "
         "Location LOC WITH (NOLOCK)   WHERE Staff.ilocid = LOC.ilocid AND ( Staff.iSchoolID = 12 OR "
         "Staff.iSchoolID = 0)"},
    };
    for (const auto& c : cases) {
        // Giving the type to the constructor skips the source altogether, so the fixture's tables,
        // which have no Staff, do not matter here.
        ScheduleEngine engine(folder_.Path(), DbMsSql);
        (engine.*c.step)();
        EXPECT_EQ(engine.lastSql, c.sql);
    }
}

// Looks at the table of steps itself and runs nothing: the order, and the flag that lets a step be
// skipped.
TEST_F(ExpEngineScheduleTest, TheStepsRunInOrderUnderTheirFilters)
{
    // A null flag means that the step has none and is always run. The flag is a pointer to a data
    // member, so it can be compared without an engine.
    const struct {
        void (ExpEngine::*step)();
        bool ExpEngine::*flag;
        const char* skipLine;
    } expected[] = {
        {&ExpEngine::ExportStudentGradeLevel, nullptr, nullptr},
        {&ExpEngine::ExportStudentSchedule, nullptr, nullptr},
        {&ExpEngine::ExportStudentTracks, nullptr, nullptr},
        {&ExpEngine::ExportStudentGrades, &ScheduleEngine::m_filterGrades, "Filtering Grades"},
        {&ExpEngine::ExportGradesHistory, &ScheduleEngine::m_filterGrades, "Filtering Grades"},
        {&ExpEngine::ExportStaff, nullptr, nullptr},
        {&ExpEngine::ExportStaffAddresses, &ScheduleEngine::m_filterStaff, "Filtering Extra Staff Info"},
    };
    const auto& steps = ScheduleEngine::ExportSteps();
    // Never set back between the rows. Each search goes on from the last step found, so other
    // steps may stand in between, but a step that comes too early is not found and the index runs
    // to the end.
    size_t next = 0;
    for (const auto& row : expected) {
        while (next < steps.size() && steps[next].run != row.step)
            ++next;
        // Must stop the test: after a failed search next equals the size, and the lines below
        // would read past the end of the table.
        ASSERT_LT(next, steps.size()) << "a step is missing or out of order";
        EXPECT_TRUE(steps[next].skipFlag == row.flag) << next;
        EXPECT_TRUE(steps[next].secondSkipFlag == nullptr) << next;
        // A null line is compared as an empty text, because a std::string cannot be built from a
        // null pointer.
        EXPECT_EQ(std::string(steps[next].skipLine ? steps[next].skipLine : ""),
                  std::string(row.skipLine ? row.skipLine : ""));
    }
}

}  // namespace
