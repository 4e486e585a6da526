// The student export steps against a small SQLite source reached through the
// private ODBC data source (database type 5, SQL Server spelling): each data
// file holds the rows of the school's current, included students and no
// other, with the columns the source has.

#include "ExpEngine.h"

#include <algorithm>
#include <string>
#include <vector>

#include <QDir>
#include <QStringList>

#include <gtest/gtest.h>

#include "FileBytes.h"
#include "MavoExpHeader.h"
#include "ParamKeys.h"
#include "TempFolder.h"
#include "TestEngine.h"
#include "XStringPair.h"

namespace {

using Strings = std::vector<std::string>;

// Students: 1 and 2 (school 0) are current and included; 3 is current but not
// included; 4 is included but not current; 5 is included but of another school.
const char kStudentSource[] = R"sql(
CREATE TABLE Student (iStudentID INTEGER, cStudentNumber TEXT, cGovernmentNumber TEXT, cLastName TEXT,
  cFirstName TEXT, cLegalMiddleName TEXT, lCurrent BIT, iStatusType INTEGER, iSchoolID INTEGER, iGenderID INTEGER,
  dBirthDate DATE, iCounsellorID INTEGER, cLockerNumber TEXT, cLockerCombination TEXT, mEmail TEXT,
  cHealthCareNumber TEXT, lStudentProtect BIT, mProtectComment TEXT, iLocationID INTEGER, iTrackID INTEGER,
  iGradesID INTEGER, iHomeRoomID INTEGER);
INSERT INTO Student VALUES
  (1, 'S001', 'GOV1', 'Lee', 'Ann', 'May', 1, 1, 12, 1, '2008-01-15', 0, 'L12', '12-34-56', 'ann@example.org',
   'HC1', 1, 'Court order
no contact', 50, 10, 9, 300),
  (2, 'S002', NULL, 'Ray', 'Bob', NULL, 1, 1, 0, 2, NULL, 77, NULL, NULL, NULL, NULL, 0, NULL, 51, 11, 10, 301),
  (3, 'S003', 'GOV3', 'Not', 'Included', NULL, 1, 1, 12, 1, NULL, 0, NULL, NULL, NULL, NULL, 1, 'x', 50, 10, 9, 300),
  (4, 'S004', 'GOV4', 'Not', 'Current', NULL, 0, 1, 12, 1, NULL, 0, NULL, NULL, NULL, NULL, 1, 'x', 50, 10, 9, 300),
  (5, 'S005', 'GOV5', 'Other', 'School', NULL, 1, 1, 99, 1, NULL, 0, NULL, NULL, NULL, NULL, 1, 'x', 50, 10, 9,
   300);
CREATE TABLE GeneralNotes (iGeneralNotesID INTEGER, iClient_StudentID INTEGER, iClientType INTEGER, cSubject TEXT,
  mNotes TEXT);
INSERT INTO GeneralNotes VALUES (100, 1, 1, 'Allergy', 'Peanuts'), (101, 1, 2, 'Staff note', 'x'),
  (102, 2, 1, 'Bus', 'Late bus'), (103, 3, 1, 'n', 'x'), (104, 4, 1, 'n', 'x'), (105, 5, 1, 'n', 'x');
CREATE TABLE Lockers (iLockersID INTEGER, cLockerID TEXT);
INSERT INTO Lockers VALUES (7, 'A-7'), (8, 'B-8');
CREATE TABLE Locks (iLocksID INTEGER, iLockersID INTEGER, cCombination TEXT);
INSERT INTO Locks VALUES (1, 7, '1-2-3'), (2, 8, '4-5-6');
CREATE TABLE LockersDetails (iLockersDetailsID INTEGER, iStudentID INTEGER, iLockersID INTEGER);
INSERT INTO LockersDetails VALUES (1, 1, 7), (2, 3, 8), (3, 4, 8), (4, 5, 8);
CREATE TABLE Location (iLocationID INTEGER, cApartment TEXT, cHouseNo TEXT, cStreet TEXT, iCityID INTEGER,
  iRegionID INTEGER, cPostalCode TEXT, iCountryID INTEGER, cPhone TEXT);
INSERT INTO Location VALUES (50, '4B', '12', 'Main St', 5, 6, 'K1A 0B1', 1, '555-1234'),
  (51, NULL, NULL, 'Elm', 9, 9, NULL, 9, NULL);
CREATE TABLE Track (iTrackID INTEGER, cName TEXT, iSchoolID INTEGER);
INSERT INTO Track VALUES (10, 'Regular', 12), (11, 'Semester', 0);
CREATE TABLE Grades (iGradesID INTEGER, cName TEXT);
INSERT INTO Grades VALUES (9, 'Grade 9'), (10, 'Grade 10');
CREATE TABLE Homeroom (iHomeRoomID INTEGER, iRoomID INTEGER, iStaffID1 INTEGER, iSchoolID INTEGER);
INSERT INTO Homeroom VALUES (300, 204, 77, 12), (301, 105, 78, 0);
CREATE TABLE UserStudent (iStudentID INTEGER, cBusRoute TEXT, dEnrolled DATE, lPhotoConsent BIT, cOther TEXT);
INSERT INTO UserStudent VALUES (1, 'Route 9', '2023-09-05', 1, 'o'), (3, 'Route 1', NULL, 0, 'o'),
  (4, 'Route 2', NULL, 0, 'o');
)sql";

// An engine connected to the SQLite source, with the caches filled by hand that a run loads before
// its student steps. A single step can therefore be called on it directly, and what it writes
// depends only on the source and the entries below.
class StudentEngine : public TestEngine
{
public:
    using ExpEngine::m_countryCache;
    using ExpEngine::m_filterHealth;
    using ExpEngine::m_filterStudent;
    using ExpEngine::m_includedStudentCache;
    using ExpEngine::m_studentFieldList;
    using ExpEngine::m_studentFieldNameCache;
    using ExpEngine::m_studentFieldTypeCache;
    using ExpEngine::m_valueLookupCache;

    // Sets the school before anything else, since each student step puts it into its conditions.
    explicit StudentEngine(const std::string& folder)
    {
        School() = "12";
        SetQMXFolder(QString::fromStdString(folder));
        // A constructor cannot use the ASSERT forms, which return from the function, so a failed
        // connection is recorded here and the test goes on to fail at its own checks as well.
        EXPECT_TRUE(DetectDatabaseType(OdbcTestEnvironment::kSqliteDsn, XFileSpec(), "reader", "pw"));
        // Student 3 is missing although current and of the school, so only this list keeps it out.
        // Students 4 and 5 are listed, so that the current flag and the school condition have to
        // keep them out.
        for (const char* id : {"1", "2", "4", "5"})
            Store(m_includedStudentCache, id, "");
        // Keys are a table number, a dash and the id in the row: gender 1 of student 1 is looked
        // up as 28-1. Location 51 uses the ids 9, which have no entry, to show that an unknown id
        // gives an empty field.
        Store(m_valueLookupCache, "28-1", "Female");
        Store(m_valueLookupCache, "28-2", "Male");
        Store(m_valueLookupCache, "37-5", "Springfield");
        Store(m_valueLookupCache, "38-6", "Ontario");
        // Countries have a cache of their own, keyed by the id alone with no table number in
        // front.
        Store(m_countryCache, "1", "Canada");
    }
    // Hands a newly allocated pair to the cache and does not delete it. Static, so a test can fill
    // any cache of an engine by naming it.
    static void Store(XVector& cache, const char* key, const char* value) { cache.Add(new XStringPair(key, value)); }
};

// The engine with no source that records the SQL text of each step.
class StudentSqlEngine : public SqlCaptureEngine
{
public:
    using ExpEngine::m_studentFieldNameCache;
    using ExpEngine::m_studentFieldTypeCache;

    // The type is given and not detected, so the FoxPro forms can be asked for without a FoxPro
    // source.
    StudentSqlEngine(const std::string& folder, int type) : SqlCaptureEngine(folder, type) {}
};

// The first field of every line.
Strings KeysOf(const std::string& path)
{
    // Works on the sorted rows, so the order in which the source returns them does not matter. A
    // row without a tab is taken whole, because find then returns npos and substr runs to the end.
    Strings keys;
    for (const std::string& row : SortedRows(path))
        keys.push_back(row.substr(0, row.find('\t')));
    return keys;
}

// Gives every test the full student source. The tests about missing tables or columns replace it
// with a smaller one before they build their engine.
class ExpEngineStudentsTest : public EngineStepTest
{
protected:
    // The source is written for each test anew, so a test may replace it without touching the
    // others.
    ExpEngineStudentsTest() : EngineStepTest(kStudentSource) {}
};

// Runs each student step but the custom one against the same five students. Only 1 and 2 may ever
// appear, and each step shows in addition how it turns its own tables into columns.
TEST_F(ExpEngineStudentsTest, EachStepWritesTheCurrentIncludedStudentsOfTheSchool)
{
    // Each entry names the step, its file, the header and all rows. Some values are made by the
    // step: the protect note gets the key P-1 from student 1, and the line break in its text
    // becomes a space. The locker combination 1-2-3 is found through LockersDetails, Lockers and
    // Locks, and is not the 12-34-56 in the student's own row. An address without a house number
    // keeps the space in front of the street, as in " Elm".
    const StepFile cases[] = {
        {&ExpEngine::ExportStudents,
         "Students.qtb",
         {"StdKey", "StdNum", "StdStateId", "StdLastName", "StdFirstName", "StdMiddleName", "StdActive", "StdSex",
          "StdBirthDate", "StdCounselorRef", "StdLockerNum", "StdCombo", "StdEmail", "StdHealthCareNumber"},
         // Counsellor 0 is no counsellor.
         {"1\tS001\tGOV1\tLee\tAnn\tMay\tYes\tFemale\t20080115\t\tL12\t12-34-56\tann@example.org\tHC1",
          "2\tS002\t\tRay\tBob\t\tYes\tMale\t\t77\t\t\t\t"}},
        {&ExpEngine::ExportStudentProtected,
         "StudentLegal.qtb",
         {"NoteStdRef", "NoteKey", "NoteSeverity", "NoteNoteTitle", "NoteContent"},
         {"1\tP-1\tALERT\tStudent Protect\tCourt order no contact"}},
        {&ExpEngine::ExportStudentNotes,
         "StudentNotes.qtb",
         {"NoteStdRef", "NoteKey", "NoteSeverity", "NoteNoteTitle", "NoteContent"},
         // Note 101 is about a staff member.
         {"1\t100\tNORMAL\tAllergy\tPeanuts", "2\t102\tNORMAL\tBus\tLate bus"}},
        {&ExpEngine::ExportStudentLockers, "StudentLockers.qtb", {"StdKey", "StdLockerNum", "StdCombo"},
         {"1\tA-7\t1-2-3"}},
        {&ExpEngine::ExportStudentAddresses,
         "StudentPhysAddr.qtb",
         {"StdKey", "StdAddress1", "StdAddress2", "StdCity", "StdState", "StdZip", "StdCountry", "StdPhone"},
         {"1\tApt: 4B\t12 Main St\tSpringfield\tOntario\tK1A 0B1\tCanada\t555-1234", "2\t\t Elm\t\t\t\t\t"}},
        {&ExpEngine::ExportStudentTracks, "StudentTrack.qtb", {"StdKey", "StdTrack", "StdCalRef"},
         {"1\tRegular\t10", "2\tSemester\t11"}},
        {&ExpEngine::ExportStudentGradeLevel, "StudentGradeLevel.qtb", {"StdKey", "StdGradeLevel"},
         {"1\tGrade 9", "2\tGrade 10"}},
        {&ExpEngine::ExportStudentHomeroom, "StudentHomeRoom.qtb", {"StdKey", "StdHRRoomNum", "StdHRTchRef"},
         {"1\t204\t77", "2\t105\t78"}},
    };
    // A new engine for each step, so the header and the custom fields that one step leaves behind
    // cannot help the next one pass.
    for (const StepFile& c : cases) {
        StudentEngine engine(folder_.Path());
        ExpectStepWrites(engine, c);
    }
}

// The two filters act independently. The student filter takes six of the fourteen columns, from
// StdSex to StdEmail, and the health filter takes the health care number, which leaves eight,
// thirteen or seven.
TEST_F(ExpEngineStudentsTest, DemographicsFiltersDropColumnsAndTheirCustomFields)
{
    // The first case has no header and no row because the test above already compares the
    // unfiltered file; it is here for the two custom fields.
    const struct {
        bool filterStudent;
        bool filterHealth;
        Strings header;
        const char* firstRow;
        bool email;
        bool healthCard;
    } cases[] = {
        {false, false, {}, nullptr, true, true},
        {true, false,
         {"StdKey", "StdNum", "StdStateId", "StdLastName", "StdFirstName", "StdMiddleName", "StdActive",
          "StdHealthCareNumber"},
         "1\tS001\tGOV1\tLee\tAnn\tMay\tYes\tHC1", false, true},
        {false, true,
         {"StdKey", "StdNum", "StdStateId", "StdLastName", "StdFirstName", "StdMiddleName", "StdActive", "StdSex",
          "StdBirthDate", "StdCounselorRef", "StdLockerNum", "StdCombo", "StdEmail"},
         "1\tS001\tGOV1\tLee\tAnn\tMay\tYes\tFemale\t20080115\t\tL12\t12-34-56\tann@example.org", true, false},
        {true, true,
         {"StdKey", "StdNum", "StdStateId", "StdLastName", "StdFirstName", "StdMiddleName", "StdActive"},
         "1\tS001\tGOV1\tLee\tAnn\tMay\tYes", false, false},
    };
    // Sets both filters on every pass, the false ones too, so the result does not depend on what
    // the engine starts with.
    for (const auto& c : cases) {
        StudentEngine engine(folder_.Path());
        engine.m_filterStudent = c.filterStudent;
        engine.m_filterHealth = c.filterHealth;
        engine.ExportStudents();
        // The check is needed because a null pointer cannot be compared with the text of a row.
        if (c.firstRow) {
            EXPECT_EQ(engine.LastHeader(), c.header);
            // Student 1 alone is enough: the filter removes whole columns, and this row has a
            // value in nearly all of them, so a column dropped from the header but left in the
            // data would show.
            EXPECT_EQ(Rows("Students.qtb").front(), c.firstRow);
        }
        // The declared fields must follow the columns. Each filter governs one of these two, so a
        // filter that removed the wrong group is seen here.
        EXPECT_EQ(engine.HasCustomField(engine.m_customFields, "Email"), c.email);
        EXPECT_EQ(engine.HasCustomField(engine.m_customFields, "HealthCareNumber"), c.healthCard);
    }
}

// Shows the two answers to a missing column: an optional one is left out and the file is still
// written, while one that the step cannot do without skips the whole step with a line in the log.
TEST_F(ExpEngineStudentsTest, AMissingOptionalColumnDropsItsColumnOrSkipsTheStepByName)
{
    // Student has the track id but Track does not, so the track step fails on the joined table's
    // side. The protect flag is missing from Student itself.
    WriteSqliteSource(R"sql(
CREATE TABLE Student (iStudentID INTEGER, cLastName TEXT, lCurrent BIT, iSchoolID INTEGER, iTrackID INTEGER);
INSERT INTO Student VALUES (1, 'Lee', 1, 12, 10), (3, 'Not included', 1, 12, 10);
CREATE TABLE Track (cName TEXT, iSchoolID INTEGER);
)sql");
    // One engine is used for all three steps, since the later checks depend on what the first step
    // leaves behind.
    StudentEngine engine(folder_.Path());
    engine.ExportStudents();
    // The three columns found in the source keep their usual order, and none of the others
    // appears, not even as an empty field.
    EXPECT_EQ(engine.LastHeader(), Strings({"StdKey", "StdLastName", "StdActive"}));
    EXPECT_EQ(Rows("Students.qtb"), Strings({"1\tLee\tYes"}));

    // Only protected students are written, so without the flag nothing is.
    engine.ExportStudentProtected();
    // The whole log line is compared, so it has to name the step, the column and the table as they
    // are written here.
    EXPECT_TRUE(engine.HasLog(
        "4|Skipping Student Protected because column lstudentprotect does not exist in table student.|"))
        << engine.AllLogs();
    EXPECT_FALSE(Exists("StudentLegal.qtb"));
    // The export before left a header of three columns. A skipped step must not leave that in
    // place, where it would pass for the header of its own file.
    EXPECT_TRUE(engine.LastHeader().empty());

    engine.ExportStudentTracks();
    // The column is named with the table Track, which tells the reader of the log where to look,
    // since Student does have one of that name.
    EXPECT_TRUE(engine.HasLog("4|Skipping Student Tracks because column iTrackID does not exist in table Track.|"));
    EXPECT_FALSE(Exists("StudentTrack.qtb"));
    EXPECT_TRUE(engine.LastHeader().empty());
}

// The custom columns are chosen by the fields that the school has defined: a caption leads to a
// column name and to a type, and the first letter of the type decides whether and how the column
// is written.
TEST_F(ExpEngineStudentsTest, CustomFieldsGetAColumnByTheFirstLetterOfTheirType)
{
    StudentEngine engine(folder_.Path());
    // Three fields can be written and three cannot. C(20) counts by its C and the length is
    // ignored; a lower-case c and an empty type match nothing; cGone has a good type but no column
    // in UserStudent.
    const struct {
        const char* caption;
        const char* field;
        const char* type;
    } fields[] = {
        {"Bus Route", "cBusRoute", "C(20)"}, {"Enrolled", "dEnrolled", "D"}, {"Photo", "lPhotoConsent", "L"},
        {"Lower", "cOther", "c"},            {"Unknown", "cOther", ""},      {"Gone", "cGone", "C"},
    };
    // Name and type lie in two caches that are joined by the caption, so both must be stored under
    // the same one.
    for (const auto& f : fields) {
        StudentEngine::Store(engine.m_studentFieldNameCache, f.caption, f.field);
        StudentEngine::Store(engine.m_studentFieldTypeCache, f.caption, f.type);
    }
    // Student 2 has no row in UserStudent and so gets no line. Students 3 and 4 have one and are
    // left out as not included and not current.
    engine.ExportStudentCustom();
    // A lower-case or unknown type gets no column, a column UserStudent lacks
    // is dropped; the rest follow the captions' order.
    EXPECT_EQ(Rows("StudentCustom.qtb"), Strings({"1\tRoute 9\t20230905\tYes"})) << engine.AllLogs();
    // The header is read from the custom field list, because this step keeps its columns there and
    // not with the writer's other fields.
    const MavoExpHeader& header = engine.m_studentFieldList.Header();
    Strings columns;
    for (int i = 0; i < header.FieldCount(); ++i)
        columns.push_back(std::string(header.Field(i)->Name()));
    // A column is StdStud followed by the name in the source, so cBusRoute becomes
    // StdStudcBusRoute. The key stands first.
    EXPECT_EQ(columns, Strings({"StdKey", "StdStudcBusRoute", "StdStuddEnrolled", "StdStudlPhotoConsent"}));
    // Stops the test if the number is wrong, since the lines below take the first field. The key
    // column is in the header but is not counted as a custom field.
    ASSERT_EQ(engine.m_studentFieldList.Count(), 3);
    const MavoExpCustomField* first = engine.m_studentFieldList.Field(0);
    // The field's name is its column without the leading Std, and the title uses the caption, here
    // Bus Route, in place of the source's column name.
    EXPECT_EQ(std::string(first->Name()), "StudcBusRoute");
    EXPECT_EQ(std::string(first->Title()), "Stud Bus Route");
    EXPECT_EQ(std::string(first->Directive()), "#custombasicfield");
    EXPECT_EQ(std::string(first->Format()), "");
    // Nothing of the custom step reaches the writer's own list.
    EXPECT_FALSE(engine.HasCustomField(engine.m_customFields, "StudcBusRoute"));
}

// Field names are data of the source, yet they become part of a statement. This follows them from
// the Fields table through both loads to the query, where a name that is not a plain column name
// must be left out.
TEST_F(ExpEngineStudentsTest, ANameFromTheFieldsTableNeverReachesTheQueryUnlessPlain)
{
    // The second name holds spaces, a FROM and a comment mark. Put into the column list as it
    // stands, it would end the list early and turn the rest of the statement into a comment.
    WriteSqliteSource(std::string(kStudentSource) + R"sql(
CREATE TABLE DataTypes (idatatypesid INTEGER, ctype TEXT);
INSERT INTO DataTypes VALUES (1, 'C(20)');
CREATE TABLE Fields (cAlias TEXT, cFieldName TEXT, cCaption TEXT, idatatypesid INTEGER);
INSERT INTO Fields VALUES ('USERSTUDENT', 'cBusRoute', 'Bus Route', 1),
  ('USERSTUDENT', 'cOther FROM UserStudent --', 'Attack', 1);
)sql");
    StudentEngine engine(folder_.Path());
    // The types are loaded first because a row of Fields holds only the id of its type; C(20) is
    // found under id 1 in DataTypes.
    engine.LoadDataTypeList();
    engine.LoadStudentCustomFieldList();
    engine.ExportStudentCustom();
    // The plain field is still written, so one unusable name costs its own column and not the
    // whole step.
    EXPECT_EQ(Rows("StudentCustom.qtb"), Strings({"1\tRoute 9"})) << engine.AllLogs();
    // Two columns are the key and cBusRoute; the refused name must not leave an empty column in
    // the header.
    EXPECT_EQ(engine.m_studentFieldList.Header().FieldCount(), 2);
    // The log quotes the name as it stands in the source, so that the entry in Fields can be
    // found.
    EXPECT_TRUE(engine.AnyLogContains("\"cOther FROM UserStudent --\" is not a plain column name"));
}

// The table holds the school's own fields and may be absent. The step then says so in the log and
// writes nothing.
TEST_F(ExpEngineStudentsTest, WithoutUserStudentTheCustomStepIsSkipped)
{
    WriteSqliteSource(R"sql(
CREATE TABLE Student (iStudentID INTEGER, lCurrent BIT, iSchoolID INTEGER);
INSERT INTO Student VALUES (1, 1, 12);
)sql");
    StudentEngine engine(folder_.Path());
    // Stored so that there is a field to write: the step must be skipped because of the missing
    // table and not because its list is empty.
    StudentEngine::Store(engine.m_studentFieldNameCache, "Bus Route", "cBusRoute");
    engine.ExportStudentCustom();
    EXPECT_TRUE(engine.HasLog("7|Skipping Student Custom because UserStudent does not exist.|"));
    EXPECT_FALSE(Exists("StudentCustom.qtb"));
    // Not even the key column may be set, so no configuration can be written for a file that does
    // not exist.
    EXPECT_EQ(engine.m_studentFieldList.Header().FieldCount(), 0);
}

// What each step asks a FoxPro source, in either FoxPro form: the names the
// FoxPro tables use, the current flag as the logical .T. except where the
// step compares it with 1 on every type, and the joins in their order (the
// fields of the joins are selected before the current flag's).
TEST_F(ExpEngineStudentsTest, TheFoxProFormOfEachStep)
{
    // Shared by the steps that call the student table STU. The notes and the lockers use other
    // short names and spell the condition out in their own text.
    const std::string school = " AND ( STU.iSchoolID = 12 OR STU.iSchoolID = 0)";
    // Each statement selects a column for what the file needs, even where the value is made by the
    // step: the protect flag is selected three times, for the key, the severity and the title of
    // the note, and the note id twice. Removing such a repeat would move the columns behind it.
    const struct {
        void (ExpEngine::*step)();
        std::string sql;
    } cases[] = {
        {&ExpEngine::ExportStudents,
         "SELECT STU.istudentid, STU.cstudentnumber, STU.cgovernmentnumber, STU.cLastName, STU.cFirstName, "
         "STU.cLegalMiddleName, STU.lCurrent, STU.iGenderID, STU.dBirthDate, STU.iCounsellorID, STU.cLockerNumber, "
         "STU.cLockerCombination, STU.mEmail, STU.cHealthCareNumber, STU.lCurrent FROM student STU  WHERE "
         "STU.lCurrent = .T." + school},
        {&ExpEngine::ExportStudentProtected,
         "SELECT STU.istudentid, STU.lstudentprotect, STU.lstudentprotect, STU.lstudentprotect, STU.mprotectcomment, "
         "STU.lCurrent FROM student STU  WHERE STU.lCurrent = .T. AND STU.lstudentprotect = .T." + school},
        {&ExpEngine::ExportStudentNotes,
         "SELECT S.istudentid, N.igeneralnotesid, N.igeneralnotesid, N.cSubject, N.mNotes, N.iclientid, "
         "N.iClientTypeId, S.lCurrent FROM student S, generalnotes N  WHERE S.lCurrent = .T. AND S.istudentid = N.iclientid AND "
         "N.iClientTypeId = 1 AND ( S.iSchoolID = 12 OR S.iSchoolID = 0)"},
        {&ExpEngine::ExportStudentLockers,
         "SELECT stu.istudentid, locker.clockerid, lock.cCombination, details.istudentid, details.ilockerid, "
         "locker.ilockerid, lock.ilockerid, stu.lCurrent FROM student stu, locks lock, "
         "lockers locker, lockersdetails details  WHERE stu.lCurrent = .T. AND stu.istudentid = details.istudentid "
         "AND details.ilockerid = locker.ilockerid AND details.ilockerid = lock.ilockerid AND ( stu.iSchoolID = 12 "
         "OR stu.iSchoolID = 0)"},
        {&ExpEngine::ExportStudentAddresses,
         "SELECT STU.istudentid, LOC.cApartment, LOC.cHouseNo, LOC.cStreet, LOC.iCityID, LOC.iRegionID, "
         "LOC.cPostalCode, LOC.iCountryID, LOC.cPhone, STU.ilocid, LOC.ilocid, STU.lCurrent FROM student STU, "
         "Location LOC  WHERE STU.ilocid = LOC.ilocid AND STU.lCurrent = .T." + school},
        {&ExpEngine::ExportStudentTracks,
         "SELECT STU.istudentid, TRK.cName, TRK.iTrackID, STU.iTrackID, STU.lCurrent FROM student STU, Track TRK  "
         "WHERE STU.iTrackID = TRK.iTrackID AND STU.lCurrent = .T." + school},
        {&ExpEngine::ExportStudentGradeLevel,
         "SELECT STU.istudentid, GRA.cName, STU.igradeid, GRA.igradeid, STU.lCurrent FROM student STU, Grades GRA  "
         "WHERE STU.igradeid = GRA.igradeid AND STU.lCurrent = .T." + school},
        {&ExpEngine::ExportStudentHomeroom,
         "SELECT STU.iStudentID, HR.iRoomID, HR.istaffid1, STU.iHomeRoomID, HR.iHomeRoomID, STU.lCurrent FROM "
         "Student STU, Homeroom HR  WHERE STU.lCurrent = 1 AND STU.iHomeRoomID = HR.iHomeRoomID" + school},
        {&ExpEngine::ExportStudentCustom,
         "SELECT STU.istudentid, STU.iStudentID, USESTU.iStudentID, STU.lCurrent, USESTU.cBusRoute, "
         "USESTU.dEnrolled FROM student STU, UserStudent USESTU  WHERE STU.lCurrent = 1 AND STU.iStudentID = "
         "USESTU.iStudentID" + school},
    };
    // The two FoxPro types reach the tables in different ways but must send the same text, so one
    // table of cases serves both.
    for (const int type : {DbFoxProOdbc, DbFoxProDbf}) {
        for (const auto& c : cases) {
            // A new engine for each pair of type and step, so lastSql cannot still hold the
            // statement of the step before.
            StudentSqlEngine engine(folder_.Path(), type);
            // Captions in order; a type no formatter reads adds no column.
            StudentSqlEngine::Store(engine.m_studentFieldNameCache, "Bus Route", "cBusRoute");
            // A second field shows that the columns follow one another in the order in which the
            // captions were stored.
            StudentSqlEngine::Store(engine.m_studentFieldNameCache, "Enrolled", "dEnrolled");
            StudentSqlEngine::Store(engine.m_studentFieldNameCache, "Other", "xOther");
            StudentSqlEngine::Store(engine.m_studentFieldTypeCache, "Bus Route", "C(20)");
            StudentSqlEngine::Store(engine.m_studentFieldTypeCache, "Enrolled", "D");
            // Type X has no form of output, so xOther must be missing from the custom step's
            // statement above.
            StudentSqlEngine::Store(engine.m_studentFieldTypeCache, "Other", "X");
            (engine.*c.step)();
            // The type is printed first, since the same expected text is used for both and would
            // not tell which of them failed.
            EXPECT_EQ(engine.lastSql, c.sql) << type << "\n" << engine.AllLogs();
        }
    }
}

// Checks the place of the student steps in the table of steps and which of them the student filter
// switches off. Nothing is exported here.
TEST_F(ExpEngineStudentsTest, TheStudentStepsRunInOrderAndSixOfThemUnlessFiltered)
{
    // The first three are needed by every run; the other six carry the filter. The rows stand in
    // the order of the run, so moving a step means moving its row.
    const struct {
        void (ExpEngine::*step)();
        bool filtered;
    } expected[] = {
        {&ExpEngine::ExportStudents, false},         {&ExpEngine::ExportStudentGradeLevel, false},
        {&ExpEngine::ExportStudentTracks, false},    {&ExpEngine::ExportStudentProtected, true},
        {&ExpEngine::ExportStudentNotes, true},      {&ExpEngine::ExportStudentLockers, true},
        {&ExpEngine::ExportStudentAddresses, true},  {&ExpEngine::ExportStudentHomeroom, true},
        {&ExpEngine::ExportStudentCustom, true},
    };
    const auto& steps = StudentEngine::ExportSteps();
    // Carried over from row to row, so the search only moves forward. Steps of other groups may
    // lie between two student steps.
    size_t next = 0;
    for (const auto& row : expected) {
        // The size is checked before the entry is read, so the loop ends at the end of the table
        // when a step is not found.
        while (next < steps.size() && steps[next].run != row.step)
            ++next;
        // Has to stop the test, because next would then point behind the last entry.
        ASSERT_LT(next, steps.size()) << "a student step is missing or out of order";
        // Compares two truth values: a filtered step must carry exactly this flag, and the others
        // must not carry it.
        EXPECT_EQ(steps[next].skipFlag == &StudentEngine::m_filterStudent, row.filtered) << next;
        EXPECT_TRUE(steps[next].secondSkipFlag == nullptr);
        // These steps are left out without a line of their own in the log, unlike the grade and
        // staff steps, which name one.
        EXPECT_TRUE(steps[next].skipLine == nullptr);
    }
}

// ---- a whole run

// The calendar, the code tables and the staff the run reads besides the
// students; the other steps' tables come empty from TestEngine.h.
const char kRunSource[] = R"sql(
CREATE TABLE Calendar (iTrackID INTEGER, iSchoolID INTEGER, dDate DATE);
INSERT INTO Calendar VALUES (10, 12, '2023-09-05'), (10, 12, '2024-06-27');
CREATE TABLE LookupValues (idatatypesid INTEGER, ilookupvaluesid INTEGER, cCode TEXT, cName TEXT, iSchoolID INTEGER);
INSERT INTO LookupValues VALUES (28, 1, 'F', 'Female', 0), (28, 2, 'M', 'Male', 0), (40, 1, 'MR', 'Mr.', 0);
CREATE TABLE Country (iCountryID INTEGER, cName TEXT);
CREATE TABLE DataTypes (idatatypesid INTEGER, cType TEXT);
INSERT INTO DataTypes VALUES (1, 'C(20)');
CREATE TABLE EffortLegend (iEffortLegendID INTEGER, cName TEXT);
CREATE TABLE Fields (cAlias TEXT, cFieldName TEXT, cCaption TEXT, idatatypesid INTEGER);
INSERT INTO Fields VALUES ('USERSTUDENT', 'cBusRoute', 'Bus Route', 1);
CREATE TABLE StudentStatus (iStudentID INTEGER, dInDate DATE, dOutDate DATE);
INSERT INTO StudentStatus VALUES (1, '2023-09-01', NULL);
CREATE TABLE Staff (iStaffID INTEGER, cFirstName TEXT, cLastName TEXT, lInactive BIT, iSchoolID INTEGER);
ALTER TABLE Track ADD COLUMN dStartDate DATE;
ALTER TABLE Track ADD COLUMN dEndDate DATE;
UPDATE Track SET dStartDate = '2023-09-01', dEndDate = '2024-06-30';
)sql";

// Goes through Execute and not through single steps, so it covers what the tests above set by
// hand: the connection, the loading of the lists, the order of the steps and the master file that
// names their data files.
TEST_F(ExpEngineStudentsTest, ARunWritesTheStudentFilesAndTheFilterLeavesOutTheOptionalSix)
{
    // The order matters: kRunSource adds columns to Track and updates it, so the script that
    // creates Track has to run before it.
    WriteSqliteSource(std::string(kStudentSource) + kRunSource + kStructureAndScheduleTables + kContactAndHealthTables);
    // These three must exist with the filter and without it; the six below must exist only without
    // it.
    const char* always[] = {"Students.qtb", "StudentGradeLevel.qtb", "StudentTrack.qtb"};
    const char* optional[] = {"StudentLegal.qtb",    "StudentNotes.qtb",    "StudentLockers.qtb",
                              "StudentPhysAddr.qtb", "StudentHomeRoom.qtb", "StudentCustom.qtb"};
    for (const bool filter : {false, true}) {
        // Each pass gets its own folder. In a shared one the optional files of the first pass
        // would still be there when the second checks that they are missing.
        TempFolder folder("vesk-students-run");
        // The constructor's list of included students is 1, 2, 4 and 5. The run must replace it
        // with its own, which the last checks show.
        StudentEngine engine(folder.Path());
        // The run takes its settings from this map, so the school, the folder and the connection
        // are given here again although the constructor has set them already.
        AppTaskBase::ParamMap params;
        params.insert(Key::Path, QString::fromStdString(folder.Path()));
        params.insert(Key::School, QStringLiteral("12"));
        params.insert(Key::Dsn, QString::fromLatin1(OdbcTestEnvironment::kSqliteDsn));
        params.insert(Key::User, QStringLiteral("reader"));
        params.insert(Key::Pwd, QStringLiteral("pw"));
        // This name becomes the name of the master file, which is read below as Vesk.QMX.
        params.insert(QStringLiteral("appShortName_"), QStringLiteral("Vesk"));
        // The key is left out of the map when there is no filter, so the first pass also shows
        // that a missing key means that nothing is filtered.
        if (filter)
            params.insert(Key::Filterstudent, QStringLiteral("true"));
        // Stops the test on failure: without a finished run the files below would all be missing,
        // and the log says more than a list of those.
        ASSERT_TRUE(engine.Execute(params, BridgeTaskBase::kRunModeTables)) << engine.AllLogs();

        const QDir dir(QString::fromStdString(folder.Path()));
        // Read once the run is over, since the lines that include the data files are only complete
        // then.
        const std::string master = ReadBytes(folder / "Vesk.QMX");
        for (const char* file : always) {
            // Being on disk is not enough: a data file counts only if the master file includes it,
            // so the two are checked together.
            EXPECT_TRUE(dir.exists(file)) << file;
            EXPECT_NE(master.find(std::string("#include \"") + file + "\""), std::string::npos) << file;
        }
        for (const char* file : optional) {
            // Checked in both directions: missing with the filter and present without it, so a
            // step that is always skipped fails too.
            EXPECT_EQ(dir.exists(file), !filter) << file;
            // The custom fields' data file is named by their configuration file.
            const std::string include = std::string("#include \"") +
                                        (std::string(file) == "StudentCustom.qtb" ? "StudentCustomConfig.txt" : file) +
                                        "\"";
            // A filtered step must leave no include line behind, or the master file would point to
            // a file that was never written.
            EXPECT_EQ(master.find(include) != std::string::npos, !filter) << include;
        }
        // The run's own inclusion: 3 is current, named and of the school;
        // 4 is not current and 5 of another school.
        EXPECT_EQ(KeysOf(folder / "Students.qtb"), Strings({"1", "2", "3"}));
        // The track file must hold the same students as the student file, so that each of its rows
        // refers to a student that was written.
        EXPECT_EQ(KeysOf(folder / "StudentTrack.qtb"), Strings({"1", "2", "3"}));
    }
}

}  // namespace
