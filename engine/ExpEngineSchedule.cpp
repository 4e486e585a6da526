// The schedule, grades and staff export steps: the classes each current
// student is enrolled in, their marks and mark history, and the school's staff
// with their addresses. The student files hold only the included students, the
// staff files only the included staff.
#include "ExpEngine.h"

#include "DatabaseType.h"
#include "ImportFileNames.h"
#include "ODBCField.h"
#include "ODBCTable.h"

namespace {

// These steps compare lCurrent with this on every database type.
constexpr char kPlainTrue[] = "1";
// No class, the master class of a class that is no sub-class, no history, and
// the school whose rows every school shares.
constexpr char kZero[] = "0";

// Where the importer shows the custom fields of these files.
constexpr char kGradeFieldDirective[] = "#customgradefield";
constexpr char kComFieldDirective[] = "#customcomfield";
constexpr char kBasicFieldDirective[] = "#custombasicfield";

// The source's "no end date" beside NULL.
constexpr int kNoEndYear = 1900;

// Builds 1 January 1900 as a date value so that it can go through SQLDate like a real bound, which
// keeps one way of writing dates in the conditions.
XDate NoEndDate()
{
    XDate date;
    date.SetYMD(kNoEndYear, 1, 1);
    return date;
}

// Steps call this while building the conditions, so the date is fixed in the query before rows are
// read and one bound holds for the whole table.
XDate Today()
{
    XDate today;
    today.SetToday();
    return today;
}

}  // namespace

// ---- helpers

void ExpEngine::AddOpenEndCondition(ODBCField* outDate, const char* op, const XDate& bound)
{
    // AND (out op bound OR out = 1900-01-01 OR out IS NULL): an enrollment
    // without an end date counts as open, in either form the source writes it.
    AddCondition("AND", outDate, op, SQLDate(bound, DbUnknown), 1);
    // The marker date needs its own arm when op is ">=", because 1900 lies before the bound and
    // the first test would drop the row. With "<=" the marker already passes the first test, and
    // the arm changes nothing.
    AddCondition("OR", outDate, "=", SQLDate(NoEndDate(), DbUnknown), 1);
    // A comparison with NULL is never true in SQL, so the first two arms drop such rows whatever
    // the operator; only this arm lets them in. The 0 here, after 1 on the two arms before it,
    // goes with the end of the bracketed group.
    AddCondition("OR", outDate, "IS", "NULL ", 0);
}

// Shared by the two marks steps. It adds the opening condition with an empty conjunction, so it
// has to run before the step adds conditions of its own, and those must then start with AND. It
// also leaves the student's current flag in m_currentFlagField, as AddCurrentStudentCondition
// does.
void ExpEngine::AddMarkConditions(ODBCTable* marks, ODBCTable* student, ODBCTable* enrollment)
{
    // The handles are collected first and the conditions added afterwards, so the fields are added
    // in a fixed order. Nested in the calls below, pairs of them would run in an order C++ does
    // not specify.
    m_currentFlagField = AddField(student, "lCurrent", true);
    ODBCField* markStudent = AddField(marks, "iStudentID", true);
    ODBCField* studentId = AddField(student, "iStudentID", true);
    ODBCField* enrollmentStudent = AddField(enrollment, "iStudentID", true);
    ODBCField* markClass = AddField(marks, "iClassID", true);
    ODBCField* enrollmentClass = AddField(enrollment, "iClassID", true);
    AddCondition("", m_currentFlagField, "=", kPlainTrue, 0);
    AddCondition("AND", markStudent, "=", studentId, 0);
    AddCondition("AND", studentId, "=", enrollmentStudent, 0);
    // Matching the student alone is not enough: a student enrolled in five classes would have each
    // mark repeated five times. Comparing the class as well pairs a mark only with the enrollment
    // in its own class.
    AddCondition("AND", markClass, "=", enrollmentClass, 0);
}

// Turns a table of column descriptions into AddColumn calls, in list order. The columns are added
// as optional, so a source without one of them does not need a list of its own.
void ExpEngine::AddGradeColumns(ODBCTable* table, std::initializer_list<GradeColumn> columns)
{
    for (const GradeColumn& c : columns) {
        // A null customName selects the short form, a plain column without a directive. In the
        // grades list, ireportperiodid takes that form, while cmark carries the name LetterGrade,
        // the title Let and the format letter along with the grade directive.
        ODBCField* field = c.customName ? AddColumn(table, c.column, c.getter, c.fileColumn, false, 0, c.customName,
                                                    c.customTitle, kGradeFieldDirective, c.format)
                                        : AddColumn(table, c.column, c.getter, c.fileColumn, false, 0);
        // The handle is a pointer to a member of the engine, so a row of the list can say where
        // its field is to be stored. The nmark row, for example, fills m_markField. Rows with a
        // null handle drop the returned field.
        if (c.handle)
            this->*c.handle = field;
    }
}

// ---- the steps

void ExpEngine::ExportStudentSchedule()
{
    // Each line is one enrollment of a current student in a class. The class table adds no output
    // column; it is joined only to test whether the class is a master class.
    BeginTable("Student Schedule", ImportFileNames::StudentSched, false);
    ODBCTable* enrollment = AddTable(TableName("Enrollment"), "Enroll", true, XString());
    ODBCTable* student = AddTable(TableName("student"), "STU", true, XString());
    ODBCTable* section = AddTable(TableName("Class"), "SEC", true, XString());
    const ValueGetter text = Getter<DataAccessBase>(&DataAccessBase::ColumnText);
    const ValueGetter date = Getter<DataAccessBase>(&DataAccessBase::ColumnDate);

    m_studentIdField = AddColumn(student, "iStudentID", text, "StdKey", true, 0);
    ODBCField* classField = AddColumn(enrollment, "iClassId", text, "StdSecRef", true, 0);
    ODBCField* inDate = AddColumn(enrollment, "dInDate", date, "StdSecStartDate", false, 0);
    ODBCField* outDate = AddColumn(enrollment, "dOutDate", date, "StdSecEndDate", false, 0);

    AddCurrentStudentCondition(student, "", kPlainTrue);
    ODBCField* enrollmentStudent = AddField(enrollment, "iStudentID", true);
    // Optional: a source without this flag gives null, and the condition on it is then left out.
    // No other test takes its place here, unlike in ExportStudentGrades.
    ODBCField* enrollmentCurrent = AddField(enrollment, "lCurrent", false);
    AddCondition("AND", enrollmentStudent, "=", m_studentIdField, 0);
    // Zero stands for no class, so such an enrollment is dropped before the join to the class
    // table.
    AddCondition("AND", classField, "<>", kZero, 0);
    if (enrollmentCurrent)
        AddCondition("AND", enrollmentCurrent, "=", kPlainTrue, 0);
    // The class filter narrows the schedule to this year's open enrollments,
    // on SQL Server only.
    if (m_filterClasses && GetDatabaseType() == DbMsSql) {
        // Keeps enrollments that began on or after the first school day. One with a NULL start
        // date fails the comparison and is dropped, since there is no separate arm for it as there
        // is for end dates.
        if (inDate)
            AddCondition("AND", inDate, ">=", SQLDate(m_schoolStartDate, DbUnknown), 0);
        // Keeps enrollments that end today or later, or have no end date. One that ended yesterday
        // is left out of the schedule.
        if (outDate)
            AddOpenEndCondition(outDate, ">=", Today());
    }
    AddCondition("AND", OperandField(section, "iClassId"), "=", classField, 0);
    // A class whose master id is 0 is not a sub-class. Enrollments in a class with any other
    // master id are left out, so sub-classes do not show up in the schedule.
    AddCondition("AND", OperandField(section, SourceName("imaster_classid", "iMasterClassID")), "=", kZero, 0);
    AddSchoolCondition(student);
    WriteTable(Filter<ExpEngine>(&ExpEngine::IsStudentIncluded), XString());
    EndTable();
}

void ExpEngine::ExportStudentGrades()
{
    // The marks table drives the step: student and enrollment are joined only to limit which marks
    // are written, and supply no output column.
    BeginTable("Student Grades", ImportFileNames::StudentGrades, false);
    ODBCTable* marks = AddTable(TableName("Marks"), "GRDS", true, XString());
    ODBCTable* student = AddTable(TableName("Student"), "STU", true, XString());
    ODBCTable* enrollment = AddTable(TableName("Enrollment"), "ENR", true, XString());
    const ValueGetter text = Getter<DataAccessBase>(&DataAccessBase::ColumnText);

    // The student id is read from the marks table, not the student table. AddMarkConditions makes
    // the two equal, so the inclusion filter sees the same id either way.
    m_studentIdField = AddColumn(marks, "istudentid", text, "GrdStdRef", true, 0);
    AddColumn(marks, "iclassid", text, "GrdSecRef", true, 0);
    AddGradeColumns(marks, {
        {"ireportperiodid", "GrdBinRef", text, nullptr, nullptr, nullptr, nullptr},
        {"cmark", "GrdLetterGrade", text, "LetterGrade", "Let", "letter", nullptr},
        {"nmark", "GrdPercent", Getter(&ExpEngine::ConvMarkPercent), "Percent", "%", "numeric",
         &ExpEngine::m_markField},
        {"imarkeffortid", "GrdEffort", Getter(&ExpEngine::ConvEffort), "Eff", "Effort", "letter",
         &ExpEngine::m_termEffortField},
        {"cexammark", "GrdExamMark", text, "ExamMark", "Exam", "letter", nullptr},
        {"nexammark", "GrdExamPercent", text, "ExamPercent", "Exam%", "numeric", nullptr},
        {"iexameffortid", "GrdExamEffort", Getter(&ExpEngine::ConvExamEffort), "Exam Eff", "Exam Effort", "letter",
         &ExpEngine::m_examEffortField},
        {"cfinalmark", "GrdFinalMark", text, "FinalMark", "Fin", "letter", nullptr},
        {"nfinalmark", "GrdFinalPercent", text, "FinalPercent", "Fin%", "numeric", nullptr},
        {"ifinaleffortid", "GrdFinalEffort", Getter(&ExpEngine::ConvFinalEffort), "FinalEffort", "Fin Eff",
         "letter", &ExpEngine::m_finalEffortField},
    });

    AddMarkConditions(marks, student, enrollment);
    ODBCField* enrollmentCurrent = AddField(enrollment, "lCurrent", false);
    ODBCField* inDate = AddField(enrollment, "dInDate", false);
    ODBCField* outDate = AddField(enrollment, "dOutDate", false);
    // A source that keeps no current flag on its enrollments has the marks of
    // the enrollments that lie within the school's dates.
    if (enrollmentCurrent) {
        AddCondition("AND", enrollmentCurrent, "=", kPlainTrue, 0);
    } else {
        // Only reached when the enrollments have no current flag. Each date is tested for null
        // separately, because a source may hold one of the columns without the other.
        if (inDate)
            AddCondition("AND", inDate, ">=", SQLDate(m_schoolStartDate, DbUnknown), 0);
        if (outDate) {
            // A day of 0 means that no end date is set. With an end date, an enrollment passes if
            // it ended on or before that day or is open; without one, it passes only if it has not
            // ended before today.
            if (m_schoolEndDate.day != 0)
                AddOpenEndCondition(outDate, "<=", m_schoolEndDate);
            else
                AddOpenEndCondition(outDate, ">=", Today());
        }
    }
    AddSchoolCondition(student);
    WriteTable(Filter<ExpEngine>(&ExpEngine::IsStudentIncluded), XString());
    EndTable();
}

// Keys come from the marks table and values from the history table, so the output keeps the
// student and class references of the grades file. The history table is reached only through the
// mark's iMarksHistoryID.
void ExpEngine::ExportGradesHistory()
{
    BeginTable("Student Grades History", ImportFileNames::StuGradesHist, false);
    ODBCTable* marks = AddTable(TableName("Marks"), "GRDS", true, XString());
    ODBCTable* history = AddTable(TableName("MarksHistory"), "HIST", true, XString());
    ODBCTable* student = AddTable(TableName("Student"), "STU", true, XString());
    ODBCTable* enrollment = AddTable(TableName("Enrollment"), "ENR", true, XString());
    const ValueGetter text = Getter<DataAccessBase>(&DataAccessBase::ColumnText);

    m_studentIdField = AddColumn(marks, "istudentid", text, "GrdStdRef", true, 0);
    AddColumn(marks, "iclassid", text, "GrdSecRef", true, 0);
    AddGradeColumns(history, {
        {"cterm", "GrdBinRef", text, nullptr, nullptr, nullptr, nullptr},
        {"calphamark", "GrdLetterGrade", text, "LetterGrade", "Let", "letter", nullptr},
        {"nfinalmark", "GrdFinalPercent", text, "FinalPercent", "Fin%", "numeric", nullptr},
        {"nexammark", "GrdExamPercent", text, "ExamPercent", "Exam%", "numeric", nullptr},
        {"nabsences", "GrdUnExcAbs", text, nullptr, nullptr, nullptr, nullptr},
        {"nlates", "GrdTardies", text, nullptr, nullptr, nullptr, nullptr},
    });

    AddMarkConditions(marks, student, enrollment);
    ODBCField* historyId = AddField(marks, "iMarksHistoryID", true);
    // When the flag is missing, enrollments are not narrowed further; the date fallback of
    // ExportStudentGrades does not apply to this step.
    ODBCField* enrollmentCurrent = AddField(enrollment, "lCurrent", false);
    if (enrollmentCurrent)
        AddCondition("AND", enrollmentCurrent, "=", kPlainTrue, 0);
    // Zero marks a row without history. The test keeps such marks from being paired with a history
    // row, should one carry the id 0.
    AddCondition("AND", historyId, "<>", kZero, 0);
    AddCondition("AND", historyId, "=", OperandField(history, "iMarksHistoryID"), 0);
    AddSchoolCondition(student);
    WriteTable(Filter<ExpEngine>(&ExpEngine::IsStudentIncluded), XString());
    EndTable();
}

void ExpEngine::ExportStaff()
{
    BeginTable("Staff Demographics", ImportFileNames::Staff, false);
    ODBCTable* staff = AddTable(TableName("Staff"), "Staff", true, XString());
    const ValueGetter text = Getter<DataAccessBase>(&DataAccessBase::ColumnText);

    // Kept in the member as well as written, because the staff steps filter their rows by staff
    // and not by student.
    m_staffIdField = AddColumn(staff, "iStaffID", text, "StaffKey", true, 0);
    AddColumn(staff, "cStaffCode", text, "StaffNum", false, 0);
    AddColumn(staff, "iTitleID", Getter(&ExpEngine::ConvSalutation), "StaffSalutation", false, 0);
    AddColumn(staff, "cLastName", text, "StaffLastName", false, 0);
    AddColumn(staff, "cFirstName", text, "StaffFirstName", false, 0);
    // The source flag says inactive while the output heading says active, so the plain yes/no
    // getter that ExportStudents uses for lCurrent would give the opposite sense here.
    m_staffInactiveField = AddColumn(staff, "lInactive", Getter(&ExpEngine::ConvStaffActive), "StaffActive", false, 0);
    // With the staff filter on, the file keeps only the key, number, salutation, names and active
    // flag. The columns are not added at all, so their headings are missing too, instead of
    // standing empty.
    if (!m_filterStaff) {
        AddColumn(staff, "mEmail", Getter<DataAccessBase>(&DataAccessBase::ColumnMemo), "StaffEmail", false, 0,
                  "Email", "Email", kComFieldDirective, "email");
        AddColumn(staff, "iDepartmentID", Getter(&ExpEngine::ConvDepartment), "StaffDepartment", false, 0);
        AddColumn(staff, "iSubjectID", Getter(&ExpEngine::ConvSubject), "StaffSubject", false, 0, "Subject",
                  "Subject", kBasicFieldDirective, "noformat");
        AddColumn(staff, "iRoomID", Getter(&ExpEngine::ConvRoom), "StaffiRoom", false, 0, "iRoom", "Room",
                  kBasicFieldDirective, "noformat");
    }

    // This step has no other condition, so the school test stands alone. The steps that already
    // have conditions call AddSchoolCondition instead.
    AddSoleSchoolCondition(staff);
    WriteTable(Filter<ExpEngine>(&ExpEngine::IsStaffIncluded), XString());
    EndTable();
}

void ExpEngine::ExportStaffAddresses()
{
    BeginTable("Staff Addresses", ImportFileNames::StaffPhysAddr, false);
    ODBCTable* staff = AddTable(TableName("Staff"), "Staff", true, XString());
    const ValueGetter text = Getter<DataAccessBase>(&DataAccessBase::ColumnText);

    m_staffIdField = AddColumn(staff, "iStaffID", text, "StaffKey", true, 0);
    // Probes which form the source uses: a link to the location table, or an address held on the
    // staff row. The null test on this field decides the columns, the join and the kind of school
    // condition.
    ODBCField* staffLocation = AddField(staff, "ilocid", false);
    if (staffLocation) {
        ODBCTable* location = AddTable(TableName("Location"), "LOC", true, XString());
        m_apartmentField =
            AddColumn(location, "cApartment", Getter(&ExpEngine::ConvAptLine), "StaffAddress1", false, 0);
        m_houseNumberField =
            AddColumn(location, "cHouseNo", Getter(&ExpEngine::ConvStreetLine), "StaffAddress2", false, 0);
        m_streetField = AddColumn(location, "cStreet", nullptr, false, 0);
        AddColumn(location, "iCityID", Getter(&ExpEngine::ConvCity), "StaffCity", false, 0);
        AddColumn(location, "iRegionID", Getter(&ExpEngine::ConvRegion), "StaffState", false, 0);
        AddColumn(location, "iCountryID", Getter(&ExpEngine::ConvCountry), "StaffCountry", false, 0);
        AddColumn(location, "cPostalCode", text, "StaffZip", false, 0);
        AddColumn(location, "cPhone", text, "StaffPhone", false, 0, "Phone", "Phone", kComFieldDirective, "phone");
        ODBCField* locationId = AddField(location, "ilocid", true);
        // The first condition of this branch, hence the empty conjunction and the ordinary school
        // condition after it. Staff whose location id matches no row get no line.
        AddCondition("", staffLocation, "=", locationId, 0);
        AddSchoolCondition(staff);
    } else {
        // Without a location link the whole address is one memo, written to the first address
        // column. City, state, postal code and phone have no columns in this form.
        AddColumn(staff, "maddress", Getter<DataAccessBase>(&DataAccessBase::ColumnMemo), "StaffAddress1", false, 0);
        // No join was needed in this branch, so the school test is again the only condition.
        AddSoleSchoolCondition(staff);
    }
    WriteTable(Filter<ExpEngine>(&ExpEngine::IsStaffIncluded), XString());
    EndTable();
}
