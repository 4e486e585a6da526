// The health export steps: medical conditions and medications (the condition
// files) and health visits, immunizations, administered medications and
// diseases (the history files). Each writes the rows of the school's current
// students that the inclusion set holds.
#include "ExpEngine.h"

#include "ImportFileNames.h"
#include "ODBCField.h"
#include "ODBCTable.h"

namespace {

// The first column of the condition files and of the history files.
constexpr char kConditionStudentColumn[] = "MedConditStdRef";
constexpr char kHistoryStudentColumn[] = "MedHistStdRef";

}  // namespace

// Both medication files join a student's medications to the medication list
// and write the rows of current, included students; `conjunction` joins the
// student condition to whatever conditions the step added before.
void ExpEngine::WriteStudentMedicationRows(ODBCTable* student, ODBCTable* studentMedication, ODBCTable* medication,
                                           const char* conjunction)
{
    // The student condition goes first and takes the caller's conjunction, so the joins after it
    // can start with a plain AND. Both callers must have set m_studentIdField by now, since the
    // next condition uses it as an operand.
    AddCurrentStudentCondition(student, conjunction, TrueText());
    // This equality is what ties a medication row to its student. A student without medication
    // rows matches nothing and gets no line, and one with three rows can get three.
    AddCondition("AND", m_studentIdField, "=", AddField(studentMedication, "iStudentID", true), 0);
    // Both handles are fetched in statements of their own because C++ leaves the order of calls
    // inside one argument list unspecified. Written inline, the two AddField calls could add their
    // fields in either order.
    ODBCField* studentMedicationKey = AddField(studentMedication, "iMedicationID", true);
    ODBCField* medicationKey = AddField(medication, "iMedicationID", true);
    AddCondition("AND", studentMedicationKey, "=", medicationKey, 0);
    AddSchoolCondition(student);
    // Inclusion is tested by a filter handed to the writer, not by a condition in the query. The
    // conditions therefore stay the same whatever the inclusion set holds.
    WriteTable(Filter<ExpEngine>(&ExpEngine::IsStudentIncluded), XString());
    // Closes the table the caller opened with BeginTable. A caller has to add its columns, extra
    // fields and own conditions before calling this method, and leave the table alone afterwards.
    EndTable();
}

// Writes one line for each matching student, from the student table alone. Three output columns
// are fed by the same mMedical field and differ only in the getter, so the memo text itself
// reaches the file only through the note column.
void ExpEngine::ExportStudentConditions()
{
    BeginTable("Student Conditions", ImportFileNames::StuMedCond, false);
    ODBCTable* student = AddTable(TableName("student"), "STU", true, XString());
    // Only students with a medical memo are written; without the memo the
    // step's conditions have nothing to test.
    if (SkipForMissingColumn(student, "mMedical"))
        return;

    m_studentIdField = AddColumn(student, "istudentid", Getter<DataAccessBase>(&DataAccessBase::ColumnText),
                                 kConditionStudentColumn, true, 0);
    // The handle of this first mMedical column is kept because both memo conditions below test it.
    // The column is added as optional, but the check above has already ended the step if existence
    // checking found it missing.
    ODBCField* medicalField =
        AddColumn(student, "mMedical", Getter(&ExpEngine::ConstCondition), "MedConditTypeRef", false, 0);
    AddColumn(student, "mMedical", Getter(&ExpEngine::ConstAlert), "MedConditSeverity", false, 0);
    AddColumn(student, "mMedical", Getter<DataAccessBase>(&DataAccessBase::ColumnMemo), "MedConditNote", false, 0);

    AddCurrentStudentCondition(student, "", TrueText());
    // The bracket opens in this conjunction and closes in the operand of the next condition,
    // giving AND ( mMedical IS NOT NULL AND mMedical <> '' ). The two calls must stay adjacent and
    // in this order, or the brackets no longer pair up. A memo that is NULL or empty fails the
    // group, so that student gets no line.
    AddCondition("AND (", medicalField, "IS NOT", "NULL", 0);
    AddCondition("AND", medicalField, "<>", "'' )", 0);
    AddSchoolCondition(student);
    WriteTable(Filter<ExpEngine>(&ExpEngine::IsStudentIncluded), XString());
    EndTable();
}

// Writes medications into the same five-column layout style as the condition file: the
// medication's name becomes the type, and a note is built from the student's medication row. The
// method only sets up tables, columns and fields; the joins, the writing and EndTable happen in
// WriteStudentMedicationRows.
void ExpEngine::ExportStudentMedications()
{
    BeginTable("Student Medications", ImportFileNames::StudentMed, false);
    ODBCTable* student = AddTable(TableName("student"), "S", true, XString());
    // SourceName picks between two spellings by source type, the first for SQL Server and the
    // second for the other forms. The chosen table is then used under the one alias SM, so the
    // rest of the step need not know which it was.
    ODBCTable* studentMedication =
        AddTable(TableName(SourceName("Studentmedication", "HealthMedication")), "SM", true, XString());
    ODBCTable* medication = AddTable(TableName("Medication"), "M", true, XString());

    m_studentIdField = AddColumn(student, "istudentid", Getter<DataAccessBase>(&DataAccessBase::ColumnText),
                                 kConditionStudentColumn, true, 0);
    AddColumn(medication, "cName", Getter(&ExpEngine::ConvMedName), "MedConditType", false, 0);
    AddColumn(student, "iStudentId", Getter(&ExpEngine::ConstAlert), "MedConditSeverity", false, 0);
    AddColumn(studentMedication, "iMedicationMethodID", Getter(&ExpEngine::ConvMedicationNote), "MedConditNote",
              false, 0);
    // Dose, frequency and reason are added as fields, without an output heading of their own.
    // Their handles go into members, where the engine's getters can reach them while the rows are
    // written. They are optional, so a handle may be null.
    m_doseField = AddField(studentMedication, "mDose", false);
    m_frequencyField = AddField(studentMedication, "mFrequency", false);
    m_medReasonField = AddField(studentMedication, "mReason", false);

    // The conjunction is empty because this step has added no condition yet, which makes the
    // student test the first one.
    WriteStudentMedicationRows(student, studentMedication, medication, "");
}

// Writes one line per health visit of a matching student, so a student with four visits gets four
// lines and one without visits gets none.
void ExpEngine::ExportHealthVisits()
{
    BeginTable("Student Health Visits", ImportFileNames::StudentMedTreat, false);
    ODBCTable* student = AddTable(TableName("student"), "S", true, XString());
    ODBCTable* visit = AddTable(TableName(SourceName("HealthVisit", "HealthVisits")), "V", true, XString());
    const ValueGetter memo = Getter<DataAccessBase>(&DataAccessBase::ColumnMemo);

    m_studentIdField = AddColumn(student, "istudentid", Getter<DataAccessBase>(&DataAccessBase::ColumnText),
                                 kHistoryStudentColumn, true, 0);
    // The visit's id is read twice in this step with different getters, here for the key and below
    // for the category. Neither column is written with the plain text getter.
    AddColumn(visit, "iHealthVisitID", Getter(&ExpEngine::ConvVisitKey), "MedHistKey", false, 0);
    AddColumn(visit, "dDate", Getter<DataAccessBase>(&DataAccessBase::ColumnDate), "MedHistDate", false, 0);
    AddColumn(visit, "tTime", Getter<DataAccessBase>(&DataAccessBase::ColumnTime), "MedHistTime", false, 0);
    AddColumn(visit, "mReason", memo, "MedHistTypeRef", false, 0);
    AddColumn(visit, "iHealthVisitID", Getter(&ExpEngine::ConstTreat), "MedHistTypeCategory", false, 0);
    AddColumn(visit, "mResult", memo, "MedHistNote", false, 0);

    AddCurrentStudentCondition(student, "", TrueText());
    // Without this join each student would be paired with the visits of the whole table: 10
    // students and 50 visits would give 500 rows instead of at most 50.
    AddCondition("AND", m_studentIdField, "=", AddField(visit, "iStudentID", true), 0);
    AddSchoolCondition(student);
    WriteTable(Filter<ExpEngine>(&ExpEngine::IsStudentIncluded), XString());
    EndTable();
}

// Joins four tables in a chain: student to record, record to dose, and record to immunization. The
// dose is the finest level, so a student with two records of three doses each gets six lines,
// while a record without doses gets none.
void ExpEngine::ExportImmunizations()
{
    BeginTable("Student Immunizations", ImportFileNames::StudentMedImmun, false);
    ODBCTable* student = AddTable(TableName("student"), "S", true, XString());
    ODBCTable* record =
        AddTable(TableName(SourceName("StudentImmunization", "HealthImmunization")), "SI", true, XString());
    ODBCTable* dose =
        AddTable(TableName(SourceName("StudentImmunizationDate", "HealthImmunizationDetail")), "SID", true, XString());
    ODBCTable* immunization = AddTable(TableName("Immunization"), "I", true, XString());
    // The record's key has a different name on SQL Server than in the other forms. The one chosen
    // name serves the key column and both sides of the dose join, so these cannot drift apart.
    const char* recordKey = SourceName("istudentimmunizationid", "iImmunizationRecID");

    m_studentIdField = AddColumn(student, "istudentid", Getter<DataAccessBase>(&DataAccessBase::ColumnText),
                                 kHistoryStudentColumn, true, 0);
    AddColumn(record, recordKey, Getter(&ExpEngine::ConvImmunKey), "MedHistKey", false, 0);
    AddColumn(dose, "dDate", Getter<DataAccessBase>(&DataAccessBase::ColumnDate), "MedHistDate", false, 0);
    AddColumn(immunization, "cName", Getter<DataAccessBase>(&DataAccessBase::ColumnMemo), "MedHistTypeRef", false,
              0);
    AddColumn(record, "iImmunizationRecID", Getter(&ExpEngine::ConstImmun), "MedHistTypeCategory", false, 0);
    AddColumn(dose, "lExempt", Getter(&ExpEngine::ConvImmunNote), "MedHistNote", false, 0);
    // The exemption reason and the administering person have no output column here. They are
    // fetched beside lExempt and kept in members so that getters can read them for the same row.
    m_exemptReasonField = AddField(dose, "iExemptReasonID", false);
    m_administeredByField = AddField(dose, "mAdministeredBy", false);

    AddCurrentStudentCondition(student, "", TrueText());
    AddCondition("AND", m_studentIdField, "=", AddField(record, "iStudentID", true), 0);
    ODBCField* doseRecord = AddField(dose, recordKey, true);
    ODBCField* recordKeyField = AddField(record, recordKey, true);
    // Links each dose to its own record. Without it the doses of other students' records would be
    // paired with this one.
    AddCondition("AND", doseRecord, "=", recordKeyField, 0);
    ODBCField* recordImmunization = AddField(record, "iImmunizationID", true);
    ODBCField* immunizationKey = AddField(immunization, "iImmunizationID", true);
    AddCondition("AND", recordImmunization, "=", immunizationKey, 0);
    AddSchoolCondition(student);
    WriteTable(Filter<ExpEngine>(&ExpEngine::IsStudentIncluded), XString());
    EndTable();
}

// Has three shapes, chosen by which tables the source holds: the detail table if it exists, else
// the dose table, else the student medications alone. Only the chosen table is joined, and the
// output headings follow the choice: separate date and time with the detail table, one combined
// date-time heading without it.
void ExpEngine::ExportMedicationsAdministered()
{
    BeginTable("Student Medications Administered", ImportFileNames::StudentMedications, false);
    ODBCTable* student = AddTable(TableName("student"), "STU", true, XString());
    ODBCTable* studentMedication =
        AddTable(TableName(SourceName("Studentmedication", "HealthMedication")), "SM", true, XString());
    ODBCTable* medication = AddTable(TableName("Medication"), "M", true, XString());
    // Where the source records each administration, a line is one of those;
    // otherwise one per dose row, or one per medication. The dose table joins
    // only when it is read: unjoined, it would repeat every administration
    // once per dose row of the whole table, and an empty one would drop them all.
    ODBCTable* detail = AddTable(TableName("HealthMedicationDetail"), "MD", false, XString());
    // The dose table is not even looked up when the detail table was found. Both lookups are
    // optional and give null for a missing table, which is what the branches below test.
    ODBCTable* dose = detail ? nullptr : AddTable(TableName("HealthMedicationDose"), "DOSE", false, XString());
    const ValueGetter text = Getter<DataAccessBase>(&DataAccessBase::ColumnText);
    const ValueGetter key = Getter(&ExpEngine::ConvMedAdminKey);
    const ValueGetter note = Getter(&ExpEngine::ConvMedAdminNote);
    const ValueGetter treat = Getter(&ExpEngine::ConstTreat);

    m_studentIdField = AddColumn(student, "istudentid", text, kHistoryStudentColumn, true, 0);
    AddColumn(medication, "cName", text, "MedHistTypeRef", true, 0);
    if (detail) {
        AddColumn(detail, "iMedicationRecDetailID", key, "MedHistKey", true, 0);
        AddColumn(detail, "dDate", Getter<DataAccessBase>(&DataAccessBase::ColumnDate), "MedHistDate", true, 0);
        AddColumn(detail, "tTime", Getter<DataAccessBase>(&DataAccessBase::ColumnTime), "MedHistTime", true, 0);
        AddColumn(detail, "iMedicationRecDetailID", treat, "MedHistTypeCategory", true, 0);
        AddColumn(detail, "nQuantity", note, "MedHistNote", true, 0);
        m_dispensedByField = AddField(detail, "iDispensedByID", false);
        ODBCField* medicationRecord = AddField(studentMedication, "iMedicationRecID", true);
        ODBCField* detailRecord = AddField(detail, "iMedicationRecID", true);
        // The conjunction is empty because this is the first condition of the step; the student
        // condition added later follows it with AND. Both sides use iMedicationRecID, so a
        // medication without detail rows gets no line.
        AddCondition("", medicationRecord, "=", detailRecord, 0);
    } else {
        AddColumn(studentMedication, "istudentmedicationid", key, "MedHistKey", true, 0);
        AddColumn(studentMedication, "dStartDate", Getter<DataAccessBase>(&DataAccessBase::ColumnDateTime),
                  "MedHistDateTime", true, 0);
        AddColumn(studentMedication, "istudentid", treat, "MedHistTypeCategory", true, 0);
        // Quantity and dispenser come from the dose table, so without it the file has no
        // MedHistNote column. With it, the line count follows the dose rows: a medication with
        // three doses gives three lines.
        if (dose) {
            AddColumn(dose, "nQuantity", note, "MedHistNote", true, 0);
            m_dispensedByField = AddField(dose, "cDispensedByID", false);
            ODBCField* medicationKey = AddField(studentMedication, "iStudentMedicationID", true);
            ODBCField* doseMedication = AddField(dose, "iStudentMedicationID", true);
            AddCondition("", medicationKey, "=", doseMedication, 0);
        }
    }

    WriteStudentMedicationRows(student, studentMedication, medication, "AND");
}

// Writes one line per joined detail row, reached from the student through the record table. Table
// names, key names and the link column all depend on the source type, so each is picked through
// SourceName.
void ExpEngine::ExportStudentDiseases()
{
    BeginTable("Student Diseases", ImportFileNames::StudentMedHist, false);
    ODBCTable* student = AddTable(TableName("student"), "S", true, XString());
    ODBCTable* record = AddTable(TableName(SourceName("HealthDocumentation", "HealthRecord")), "M", true, XString());
    ODBCTable* detail = AddTable(TableName(SourceName("HealthCondition", "HealthRecordDetail")), "D", true, XString());
    // SQL Server keys the detail rows by the student, the other forms by the record.
    const char* link = SourceName("istudentid", "iHealthRecordID");

    m_studentIdField = AddColumn(student, "istudentid", Getter<DataAccessBase>(&DataAccessBase::ColumnText),
                                 kHistoryStudentColumn, true, 0);
    AddColumn(detail, SourceName("iHealthConditionID", "iHealthRecDetailID"), Getter(&ExpEngine::ConvDiseaseKey),
              "MedHistKey", true, 0);
    AddColumn(detail, "dDate", Getter<DataAccessBase>(&DataAccessBase::ColumnDate), "MedHistDate", true, 0);
    AddColumn(detail, SourceName("ilv_conditionid", "iDiseaseID"), Getter(&ExpEngine::ConvDiseaseType),
              "MedHistTypeRef", true, 0);
    // The link column does double duty: it feeds the category column and is the detail side of the
    // join below, which is why its handle is kept.
    ODBCField* detailLinkField =
        AddColumn(detail, link, Getter(&ExpEngine::ConstTreat), "MedHistTypeCategory", true, 0);

    AddCurrentStudentCondition(student, "", TrueText());
    AddCondition("AND", m_studentIdField, "=", AddField(record, "iStudentID", true), 0);
    // The same link name is used on both tables, so the record and the detail are compared on
    // istudentid for SQL Server and on iHealthRecordID for the other forms.
    AddCondition("AND", AddField(record, link, true), "=", detailLinkField, 0);
    AddSchoolCondition(student);
    WriteTable(Filter<ExpEngine>(&ExpEngine::IsStudentIncluded), XString());
    EndTable();
}
