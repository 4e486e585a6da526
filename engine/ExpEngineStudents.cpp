// The student export steps: demographics, grade level, tracks, and the six
// further student files (protected note, general notes, lockers, addresses,
// homeroom, user-defined fields). Each writes the school's current students
// that the inclusion set holds.
#include "ExpEngine.h"

#include "ImportFileNames.h"
#include "LogManager.h"
#include "ODBCField.h"
#include "ODBCTable.h"

namespace {

const XString kNoMethod;

// The client type of a student in the general notes.
constexpr char kStudentClientType[] = "1";
// The homeroom and custom-field steps compare lCurrent with this on every
// database type.
constexpr char kPlainTrue[] = "1";

// Custom fields of the student files.
constexpr char kComFieldDirective[] = "#customcomfield";
constexpr char kSchoolFieldDirective[] = "#customschoolfield";
constexpr char kBasicFieldDirective[] = "#custombasicfield";

}  // namespace

// ---- helpers

void ExpEngine::AddCurrentStudentCondition(ODBCTable* student, const XString& conjunction, const char* trueText)
{
    // The flag is stored in a member as a side effect and replaced by each step. Callers pass an
    // empty conjunction when this is their first condition and AND when a join came before it. The
    // text for true comes from the caller because some steps use TrueText() and others a fixed 1.
    m_currentFlagField = AddField(student, "lCurrent", true);
    AddCondition(conjunction, m_currentFlagField, "=", trueText, 0);
}

// Tells whether a column may be used. A null table has no columns, so the answer is false.
bool ExpEngine::ColumnExists(ODBCTable* table, const char* column)
{
    if (!table)
        return false;
    // The database is asked only when the existence check is switched on in the access flags. With
    // the flag off the method answers true without looking, so true does not prove that the column
    // is there.
    return !(m_accessFlags & AccessCheckExistence) || DoFieldExists(table->GivenName(), column);
}

// Ends a step early when a column it cannot do without is missing, and tells the caller so. It
// belongs after BeginTable and AddTable, since it needs the open table's title and a table to ask.
bool ExpEngine::SkipForMissingColumn(ODBCTable* table, const char* column)
{
    // A null table is not treated as a missing column: the method returns false and the step goes
    // on. The test also keeps GivenName() below from being called on null.
    if (!table || ColumnExists(table, column))
        return false;
    // Checked before any column is added, so the master file gets no header
    // for a data file that is never written.
    Log(LogWarning,
        XString("Skipping ") + GetTableTitle() + " because column " + column + " does not exist in table " +
            table->GivenName() + ".",
        kNoMethod);
    // The table is already closed when true is returned, so the caller must return at once and not
    // reach its own EndTable.
    EndTable();
    return true;
}

// ---- the steps

void ExpEngine::ExportStudents()
{
    // Reads the student table alone, one line per matching student. Two filter switches decide how
    // many columns the file has, but neither changes which students are written.
    BeginTable("Student Demographics", ImportFileNames::Students, false);
    ODBCTable* student = AddTable(TableName("student"), "STU", true, XString());
    const ValueGetter text = Getter<DataAccessBase>(&DataAccessBase::ColumnText);

    m_studentIdField = AddColumn(student, "istudentid", text, "StdKey", true, 0);
    AddColumn(student, "cstudentnumber", text, "StdNum", false, 0);
    AddColumn(student, "cgovernmentnumber", text, "StdStateId", false, 0);
    AddColumn(student, "cLastName", text, "StdLastName", false, 0);
    AddColumn(student, "cFirstName", text, "StdFirstName", false, 0);
    AddColumn(student, "cLegalMiddleName", text, "StdMiddleName", false, 0);
    // The condition below admits only students whose lCurrent is true, so this column holds the
    // same value on each line of the file.
    AddColumn(student, "lCurrent", Getter<DataAccessBase>(&DataAccessBase::ColumnYesNo), "StdActive", false, 0);
    // With the student filter on, gender, birth date, counsellor, locker and email are never added
    // to the table, so neither their headings nor their values are written. The identifying
    // columns above stay in both cases.
    if (!m_filterStudent) {
        m_genderField = AddColumn(student, "iGenderID", Getter(&ExpEngine::ConvGender), "StdSex", false, 0);
        AddColumn(student, "dBirthDate", Getter<DataAccessBase>(&DataAccessBase::ColumnDate), "StdBirthDate", false,
                  0);
        m_counsellorField =
            AddColumn(student, "iCounsellorID", Getter(&ExpEngine::ConvCounsellorRef), "StdCounselorRef", false, 0);
        AddColumn(student, "cLockerNumber", text, "StdLockerNum", false, 0);
        AddColumn(student, "cLockerCombination", text, "StdCombo", false, 0);
        AddColumn(student, "mEmail", Getter<DataAccessBase>(&DataAccessBase::ColumnMemo), "StdEmail", false, 0,
                  "Email", "Email", kComFieldDirective, "email");
    }
    // The health number hangs on the health filter, separately from the student filter. It can
    // therefore be present while the personal columns are left out, and the other way round.
    if (!m_filterHealth)
        AddColumn(student, "cHealthCareNumber", text, "StdHealthCareNumber", false, 0, "HealthCareNumber",
                  "Health Care #", kSchoolFieldDirective, "noformat");

    AddCurrentStudentCondition(student, "", TrueText());
    AddSchoolCondition(student);
    WriteTable(Filter<ExpEngine>(&ExpEngine::IsStudentIncluded), XString());
    EndTable();
}

void ExpEngine::ExportStudentProtected()
{
    BeginTable("Student Protected", ImportFileNames::StudentLegal, false);
    ODBCTable* student = AddTable(TableName("student"), "STU", true, XString());
    // The step writes only the protected students, so without the flag there
    // is nothing it could write.
    if (SkipForMissingColumn(student, "lstudentprotect"))
        return;

    m_studentIdField =
        AddColumn(student, "istudentid", Getter<DataAccessBase>(&DataAccessBase::ColumnText), "NoteStdRef", true, 0);
    // One flag column feeds three output columns through three getters. The handle of the first is
    // kept for the condition below, which limits the file to students who have the flag set.
    ODBCField* protectField =
        AddColumn(student, "lstudentprotect", Getter(&ExpEngine::ConstProtectKey), "NoteKey", false, 0);
    AddColumn(student, "lstudentprotect", Getter(&ExpEngine::ConstAlert), "NoteSeverity", false, 0);
    AddColumn(student, "lstudentprotect", Getter(&ExpEngine::ConstProtectTitle), "NoteNoteTitle", false, 0);
    AddColumn(student, "mprotectcomment", Getter<DataAccessBase>(&DataAccessBase::ColumnMemo), "NoteContent", false,
              0);

    // Both flags, lCurrent and lstudentprotect, are compared with the same text for true, so it is
    // fetched once and used twice.
    const char* trueText = TrueText();
    AddCurrentStudentCondition(student, "", trueText);
    // This is the condition the early check protects: without the column there would be no field
    // to compare.
    AddCondition("AND", protectField, "=", trueText, 0);
    AddSchoolCondition(student);
    WriteTable(Filter<ExpEngine>(&ExpEngine::IsStudentIncluded), XString());
    EndTable();
}

// Writes one line per general note, so a student with several notes appears several times and one
// without notes not at all.
void ExpEngine::ExportStudentNotes()
{
    BeginTable("Student General Notes", ImportFileNames::StudentNotes, false);
    ODBCTable* student = AddTable(TableName("student"), "S", true, XString());
    ODBCTable* notes = AddTable(TableName("generalnotes"), "N", true, XString());
    const ValueGetter text = Getter<DataAccessBase>(&DataAccessBase::ColumnText);

    m_studentIdField = AddColumn(student, "istudentid", text, "NoteStdRef", true, 0);
    AddColumn(notes, "igeneralnotesid", text, "NoteKey", false, 0);
    AddColumn(notes, "igeneralnotesid", Getter(&ExpEngine::ConstNormal), "NoteSeverity", false, 0);
    AddColumn(notes, "cSubject", text, "NoteNoteTitle", false, 0);
    AddColumn(notes, "mNotes", Getter<DataAccessBase>(&DataAccessBase::ColumnMemo), "NoteContent", false, 0);

    // The client id and client type columns are named differently by source type. Both are
    // required, because the conditions below use them without a null test.
    ODBCField* clientField = AddField(notes, SourceName("iclient_studentid", "iclientid"), true);
    ODBCField* clientTypeField = AddField(notes, SourceName("iclienttype", "iClientTypeId"), true);
    AddCurrentStudentCondition(student, "", TrueText());
    AddCondition("AND", m_studentIdField, "=", clientField, 0);
    // The notes table holds a client type beside the client id, so an id alone does not identify a
    // student. Without this test a note for client 12 of another type would be written as a note
    // on student 12.
    AddCondition("AND", clientTypeField, "=", kStudentClientType, 0);
    AddSchoolCondition(student);
    WriteTable(Filter<ExpEngine>(&ExpEngine::IsStudentIncluded), XString());
    EndTable();
}

// Takes locker number and combination from the locker tables, under the same two headings that
// ExportStudents fills from the student's own columns. Student and locker meet in the details
// table, which supplies no output column.
void ExpEngine::ExportStudentLockers()
{
    BeginTable("Student Lockers", ImportFileNames::StudentLockers, false);
    ODBCTable* student = AddTable(TableName("student"), "stu", true, XString());
    ODBCTable* lock = AddTable(TableName("locks"), "lock", true, XString());
    ODBCTable* locker = AddTable(TableName("lockers"), "locker", true, XString());
    ODBCTable* details = AddTable(TableName("lockersdetails"), "details", true, XString());
    const ValueGetter text = Getter<DataAccessBase>(&DataAccessBase::ColumnText);

    m_studentIdField = AddColumn(student, "istudentid", text, "StdKey", true, 0);
    AddColumn(locker, "clockerid", text, "StdLockerNum", false, 0);
    AddColumn(lock, "cCombination", text, "StdCombo", false, 0);

    // One name is chosen for the locker key and used on three tables: details, lockers and locks.
    // Each of them must therefore carry the key under the same spelling.
    const char* lockerId = SourceName("ilockersid", "ilockerid");
    ODBCField* detailsStudentField = AddField(details, "istudentid", true);
    ODBCField* detailsLockerField = AddField(details, lockerId, true);
    ODBCField* lockerField = AddField(locker, lockerId, true);
    ODBCField* lockField = AddField(lock, lockerId, true);
    AddCurrentStudentCondition(student, "", TrueText());
    // Goes from the student to the locker assignments. A student with two assignments gets two
    // lines, and one without an assignment gets none.
    AddCondition("AND", m_studentIdField, "=", detailsStudentField, 0);
    AddCondition("AND", detailsLockerField, "=", lockerField, 0);
    // The lock is matched through the locker id in the details row, not through the student. A
    // locker without a lock row drops out here, number included, because each of the joins must
    // find a match.
    AddCondition("AND", detailsLockerField, "=", lockField, 0);
    AddSchoolCondition(student);
    WriteTable(Filter<ExpEngine>(&ExpEngine::IsStudentIncluded), XString());
    EndTable();
}

// Writes the address lines from the location table, reached through the student's location id. A
// student whose id matches no location has no line, rather than an empty address.
void ExpEngine::ExportStudentAddresses()
{
    BeginTable("Student Addresses", ImportFileNames::StudentPhysAddr, false);
    ODBCTable* student = AddTable(TableName("student"), "STU", true, XString());
    ODBCTable* location = AddTable(TableName("Location"), "LOC", true, XString());
    const ValueGetter text = Getter<DataAccessBase>(&DataAccessBase::ColumnText);

    m_studentIdField = AddColumn(student, "istudentid", text, "StdKey", true, 0);
    // Handles for apartment, house number and street are kept in members, so that a getter working
    // on one of these columns can also read the others from the same row.
    m_apartmentField = AddColumn(location, "cApartment", Getter(&ExpEngine::ConvAptLine), "StdAddress1", false, 0);
    m_houseNumberField = AddColumn(location, "cHouseNo", Getter(&ExpEngine::ConvStreetLine), "StdAddress2", false, 0);
    // The street is fetched with AddField and so gets no heading of its own. The second address
    // line hangs on the house number column, and the street is at hand through the member.
    m_streetField = AddField(location, "cStreet", false);
    AddColumn(location, "iCityID", Getter(&ExpEngine::ConvCity), "StdCity", false, 0);
    AddColumn(location, "iRegionID", Getter(&ExpEngine::ConvRegion), "StdState", false, 0);
    AddColumn(location, "cPostalCode", text, "StdZip", false, 0);
    AddColumn(location, "iCountryID", Getter(&ExpEngine::ConvCountry), "StdCountry", false, 0);
    AddColumn(location, "cPhone", text, "StdPhone", false, 0, "Phone", "Phone", kComFieldDirective, "phone");

    // The key name depends on the source type but is the same on both tables, so one variable
    // serves both sides of the join.
    const char* locationId = SourceName("ilocationid", "ilocid");
    ODBCField* studentLocationField = AddField(student, locationId, true);
    ODBCField* locationField = AddField(location, locationId, true);
    AddCondition("", studentLocationField, "=", locationField, 0);
    // The join above was the first condition, so this one has to start with AND.
    AddCurrentStudentCondition(student, "AND", TrueText());
    AddSchoolCondition(student);
    WriteTable(Filter<ExpEngine>(&ExpEngine::IsStudentIncluded), XString());
    EndTable();
}

// Writes each student's track name and track id. Only the Track table is probed for the column;
// the student's own iTrackID is added further down as a required field.
void ExpEngine::ExportStudentTracks()
{
    BeginTable("Student Tracks", ImportFileNames::StudentTrack, false);
    ODBCTable* student = AddTable(TableName("student"), "STU", true, XString());
    ODBCTable* track = AddTable(TableName("Track"), "TRK", true, XString());
    // The track's id is both a written column and the join; without it the
    // join has no field.
    if (SkipForMissingColumn(track, "iTrackID"))
        return;
    const ValueGetter text = Getter<DataAccessBase>(&DataAccessBase::ColumnText);

    m_studentIdField = AddColumn(student, "istudentid", text, "StdKey", true, 0);
    AddColumn(track, "cName", text, "StdTrack", false, 0);
    // Serves as an output column and as the right side of the join, so the handle is kept although
    // the value is also written.
    ODBCField* trackIdField = AddColumn(track, "iTrackID", text, "StdCalRef", false, 0);

    ODBCField* studentTrackField = AddField(student, "iTrackID", true);
    // The join is added first, with an empty conjunction, and the student condition follows with
    // AND. Swapping the two calls means swapping their conjunctions as well.
    AddCondition("", studentTrackField, "=", trackIdField, 0);
    AddCurrentStudentCondition(student, "AND", TrueText());
    AddSchoolCondition(student);
    WriteTable(Filter<ExpEngine>(&ExpEngine::IsStudentIncluded), XString());
    EndTable();
}

// Writes the grade's name from the Grades table rather than the id stored on the student. The file
// name comes from a constant outside ImportFileNames, unlike in the other student steps.
void ExpEngine::ExportStudentGradeLevel()
{
    BeginTable("Student Grade Level", kStudentGradeLevelFile, false);
    ODBCTable* student = AddTable(TableName("student"), "STU", true, XString());
    ODBCTable* grades = AddTable(TableName("Grades"), "GRA", true, XString());
    const ValueGetter text = Getter<DataAccessBase>(&DataAccessBase::ColumnText);

    m_studentIdField = AddColumn(student, "istudentid", text, "StdKey", true, 0);
    AddColumn(grades, "cName", text, "StdGradeLevel", false, 0);

    // Picks the grade key for the source type. The student and Grades tables share the spelling,
    // so a single choice covers both fields of the join.
    const char* gradeId = SourceName("igradesid", "igradeid");
    ODBCField* studentGradeField = AddField(student, gradeId, true);
    ODBCField* gradeField = AddField(grades, gradeId, true);
    AddCondition("", studentGradeField, "=", gradeField, 0);
    AddCurrentStudentCondition(student, "AND", TrueText());
    AddSchoolCondition(student);
    WriteTable(Filter<ExpEngine>(&ExpEngine::IsStudentIncluded), XString());
    EndTable();
}

// Writes the room and the first staff id of the homeroom as they are stored, as ids and not as
// names. Students whose homeroom id matches no row are left out by the join.
void ExpEngine::ExportStudentHomeroom()
{
    BeginTable("Student Homeroom", ImportFileNames::StudentHomeRoom, false);
    ODBCTable* student = AddTable(TableName("Student"), "STU", true, XString());
    ODBCTable* homeroom = AddTable(TableName("Homeroom"), "HR", true, XString());
    const ValueGetter text = Getter<DataAccessBase>(&DataAccessBase::ColumnText);

    m_studentIdField = AddColumn(student, "iStudentID", text, "StdKey", true, 0);
    AddColumn(homeroom, "iRoomID", text, "StdHRRoomNum", false, 0);
    AddColumn(homeroom, "istaffid1", text, "StdHRTchRef", false, 0);

    ODBCField* studentHomeroomField = AddField(student, "iHomeRoomID", true);
    ODBCField* homeroomField = AddField(homeroom, "iHomeRoomID", true);
    // Passes the fixed 1 instead of TrueText(), so the comparison reads the same on each type of
    // source.
    AddCurrentStudentCondition(student, "", kPlainTrue);
    AddCondition("AND", studentHomeroomField, "=", homeroomField, 0);
    AddSchoolCondition(student);
    WriteTable(Filter<ExpEngine>(&ExpEngine::IsStudentIncluded), XString());
    EndTable();
}

// Writes user-defined fields, whose columns are not known here and are added from the UserStudent
// table by AddCustomFieldColumns. The step uses a field list and two caches held in the engine,
// where the other student steps only add named columns.
void ExpEngine::ExportStudentCustom()
{
    BeginTable("Student Custom", ImportFileNames::StudentCustom, false);
    ODBCTable* student = AddTable(TableName("student"), "STU", true, XString());
    // The table is looked up as optional because a source may have no user-defined fields. A
    // missing one gives null and ends the step with an informational entry, not the warning that a
    // missing column gets.
    ODBCTable* userStudent = AddTable(TableName("UserStudent"), "USESTU", false, XString());
    if (!userStudent) {
        Log(LogInformational, "Skipping Student Custom because UserStudent does not exist.", kNoMethod);
        // BeginTable has already run, so the table must be closed on this way out too.
        EndTable();
        return;
    }

    // The student id goes into the same list that later receives the custom columns. Adding it
    // first puts the key ahead of them in that list.
    m_studentIdField = AddListColumn(&m_studentFieldList, student, "istudentid",
                                     Getter<DataAccessBase>(&DataAccessBase::ColumnText), "StdKey", true, 0);
    ODBCField* studentField = AddField(student, "iStudentID", true);
    ODBCField* userField = AddField(userStudent, "iStudentID", true);
    m_currentFlagField = AddField(student, "lCurrent", true);
    AddCondition("", m_currentFlagField, "=", kPlainTrue, 0);
    // Students without a row in UserStudent are dropped by this join, so the file has no lines
    // that hold a key and nothing else from that table.
    AddCondition("AND", studentField, "=", userField, 0);
    AddSchoolCondition(student);

    const CustomFieldColumns columns = {"StdStud", "Stud", "Stud ", kBasicFieldDirective};
    // The list and both caches are passed by address, so the call can change the engine's own
    // copies. It must come before WriteTable, which needs the complete set of columns.
    AddCustomFieldColumns(&m_studentFieldList, userStudent, &m_studentFieldNameCache, &m_studentFieldTypeCache,
                          Getter<DataAccessBase>(&DataAccessBase::ColumnMemo), columns);

    WriteTable(Filter<ExpEngine>(&ExpEngine::IsStudentIncluded), XString());
    EndTable();
}
