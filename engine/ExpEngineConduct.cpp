// The conduct export steps: four lists of conduct types and five record files.
// Discipline incidents and suspensions are both written as incidents, the
// disciplinary actions and the suspensions' resolutions as outcomes; a type
// key carries the prefix of the list it comes from (CI_, SC_, CO_, SR_).
//
// Private records never leave the source: every record step keeps only the
// rows whose lPrivate is false.
#include "ExpEngine.h"

#include "DatabaseType.h"
#include "ImportFileNames.h"
#include "ODBCField.h"
#include "ODBCTable.h"

namespace {

// The record steps compare lCurrent with this on every database type.
constexpr char kPlainTrue[] = "1";

// Data types of the look-up values that are conduct types.
constexpr char kOutcomeType[] = "1045";
// The suspension types list and the resolution types list come from one look-up table and are told
// apart by these two values.
constexpr char kSuspensionCodeType[] = "10";
constexpr char kResolutionCodeType[] = "11";

// Where the importer shows the custom fields of the suspension files.
constexpr char kIncidentFieldDirective[] = "#customcndinfield";
constexpr char kOutcomeFieldDirective[] = "#customcndoutfield";

}  // namespace

// ---- helpers

void ExpEngine::AddNotPrivateCondition(ODBCTable* record)
{
    // False has two spellings, and SourceName picks the one for the source. The test is for
    // equality, so a row whose lPrivate is null is left out as well. It starts with AND and
    // therefore needs a condition before it.
    AddCondition("AND", AddField(record, "lPrivate", true), "=", SourceName("0", ".F."), 0);
}

// Shared by the incident, offence and outcome steps. The caller must first set m_studentIdField to
// the Discipline column, as the student join uses it. The detail table and the incident key go
// together: pass both, or null for both.
void ExpEngine::AddIncidentConditions(ODBCTable* discipline, ODBCTable* student, ODBCTable* detail,
                                      ODBCField* incidentKey)
{
    // The empty conjunction makes this the opening condition; those after it start with AND, so it
    // has to stay first.
    AddCurrentStudentCondition(student, "", kPlainTrue);
    ODBCField* studentId = AddField(student, "istudentid", true);
    AddCondition("AND", studentId, "=", m_studentIdField, 0);
    // An equality join, so the detail table sets the number of rows: an incident with three detail
    // rows comes out three times, and one with none does not come out at all.
    if (detail)
        AddCondition("AND", AddField(detail, "idisciplineid", true), "=", incidentKey, 0);
    AddNotPrivateCondition(discipline);
    // The school is tested on the student alone; a Discipline row counts through the student it
    // belongs to.
    AddSchoolCondition(student);
}

// The counterpart of AddIncidentConditions for suspensions. Here m_studentIdField must already be
// the student table's column, and the suspension's student is matched with it; in the incident
// steps the sides are the other way round.
void ExpEngine::AddSuspensionConditions(ODBCTable* suspensions, ODBCTable* student)
{
    AddCurrentStudentCondition(student, "", kPlainTrue);
    ODBCField* suspensionStudent = AddField(suspensions, "istudentid", true);
    AddNotPrivateCondition(suspensions);
    AddCondition("AND", suspensionStudent, "=", m_studentIdField, 0);
    AddSchoolCondition(student);
}

// Writes one list of conduct types out of the general look-up table. The callers differ in the
// data type they pick, the column names and the converters; the key converter keeps the keys of
// lists from the same table apart.
void ExpEngine::ExportConductValueTypes(const char* title, const char* fileName, const char* dataType,
                                        const char* keyColumn, ValueGetter keyConverter, const char* nameColumn,
                                        ValueGetter nameConverter)
{
    BeginTable(title, fileName, false);
    // The table, its key and its type column each have two spellings. SourceName chooses between
    // them, so the three calls must list their names in the same order.
    ODBCTable* values = AddTable(TableName(SourceName("LookupValues", "values")), "v", true, XString());
    AddColumn(values, SourceName("ilookupvaluesid", "ivalueid"), keyConverter, keyColumn, true, 0);
    AddColumn(values, "cname", nameConverter, nameColumn, false, 0);
    // Added as a field rather than a column: it selects the rows but does not appear in the file.
    ODBCField* typeField = AddField(values, SourceName("idatatypesid", "idatatypeid"), true);
    AddCondition("", typeField, "=", dataType, 0);
    AddSchoolCondition(values);
    // No row filter is passed: a type list is limited by data type and school, not by the included
    // students.
    WriteTable(nullptr, XString());
    EndTable();
}

// ---- the type lists

void ExpEngine::ExportIncidentTypes()
{
    // Incident types have a source table of their own, so this step does not go through
    // ExportConductValueTypes.
    BeginTable("Conduct Incident Types", ImportFileNames::ConductInType, false);
    ODBCTable* reasons = AddTable(TableName("DisciplineReasons"), "T", true, XString());
    // ExportIncidentOffences uses the same converter for CndInTypeRef. A change to the key form
    // has to reach both, or the offences lose their types.
    AddColumn(reasons, SourceName("idisciplinereasonsid", "idisciplinereasonid"),
              Getter(&ExpEngine::ConvIncidentTypeKey), "CndInTypeKey", true, 0);
    AddColumn(reasons, "cname", Getter<DataAccessBase>(&DataAccessBase::ColumnText), "CndInTypeName", false, 0);
    // The unparenthesised form is right here because the query has no other condition.
    AddSoleSchoolCondition(reasons);
    WriteTable(nullptr, XString());
    EndTable();
}

// The keys made here are the ones CndOutTypeRef points to in ExportOutcomes, through the same
// converter.
void ExpEngine::ExportOutcomeTypes()
{
    ExportConductValueTypes("Conduct Outcome Types", ImportFileNames::ConductOutType, kOutcomeType, "CndOutTypeKey",
                            Getter(&ExpEngine::ConvOutcomeTypeKey), "CndOutTypeName",
                            Getter<DataAccessBase>(&DataAccessBase::ColumnText));
}

// Has the same column names as the incident types but a data file of its own. ExportSuspensions
// refers to these keys through ConvSuspensionTypeKey.
void ExpEngine::ExportConductSuspensionTypes()
{
    // Suspension codes join the incident types, named so they stand out there.
    ExportConductValueTypes("Conduct Suspension Types", ImportFileNames::ConductInType2, kSuspensionCodeType,
                            "CndInTypeKey", Getter(&ExpEngine::ConvSuspensionTypeKey), "CndInTypeName",
                            Getter(&ExpEngine::ConvSuspensionTypeName));
}

// Joins the outcome types in the same manner: the outcome types' columns, a separate file, and a
// key converter shared with ExportSuspensionResolutions.
void ExpEngine::ExportResolutionTypes()
{
    ExportConductValueTypes("Conduct Suspension Resolution Types", ImportFileNames::ConductOutType2,
                            kResolutionCodeType, "CndOutTypeKey", Getter(&ExpEngine::ConvResolutionTypeKey),
                            "CndOutTypeName", Getter<DataAccessBase>(&DataAccessBase::ColumnText));
}

// ---- incidents and their offences and actions

void ExpEngine::ExportIncidents()
{
    // One line for each incident, with no type on it: the types are in the offences file, as an
    // incident may have several.
    BeginTable("Conduct Incidents (Non-Private Only)", ImportFileNames::ConductIncident, false);
    ODBCTable* discipline = AddTable(TableName("Discipline"), "D", true, XString());
    ODBCTable* student = AddTable(TableName("student"), "S", true, XString());
    const ValueGetter text = Getter<DataAccessBase>(&DataAccessBase::ColumnText);

    // Set before AddIncidentConditions, which joins on it, and read again for each row by
    // IsStudentIncluded.
    m_studentIdField = AddColumn(discipline, "istudentid", text, "CndInPerpStdRef", true, 0);
    AddColumn(discipline, "idisciplineid", text, "CndInKey", true, 0);
    AddColumn(discipline, "ddisciplinedate", Getter<DataAccessBase>(&DataAccessBase::ColumnDate), "CndInDate", false,
              0);
    AddColumn(discipline, "mdisciplinecomment", Getter<DataAccessBase>(&DataAccessBase::ColumnMemo), "CndInNote",
              false, 0);
    AddColumn(discipline, "ihandleid", text, "CndInReferrerStaffRef", false, 0);

    // Without a detail table the join is left out, so incidents that have no offence or action are
    // kept.
    AddIncidentConditions(discipline, student, nullptr, nullptr);
    // The conditions limit the rows to current students of the school; the filter then drops those
    // who are not in the inclusion cache.
    WriteTable(Filter<ExpEngine>(&ExpEngine::IsStudentIncluded), XString());
    EndTable();
}

// Writes the link between an incident and its reasons. An incident 7 with reasons 2 and 5 gives
// two lines that repeat the student and CndInKey 7 and differ in CndInTypeRef.
void ExpEngine::ExportIncidentOffences()
{
    BeginTable("Conduct Incidents Offenses (Non-Private Only)", ImportFileNames::StudentCndInfractions, false);
    ODBCTable* discipline = AddTable(TableName("Discipline"), "D", true, XString());
    ODBCTable* student = AddTable(TableName("student"), "S", true, XString());
    ODBCTable* offence = AddTable(TableName("DisciplineOffence"), "O", true, XString());
    const ValueGetter text = Getter<DataAccessBase>(&DataAccessBase::ColumnText);

    m_studentIdField = AddColumn(discipline, "istudentid", text, "CndInPerpStdRef", true, 0);
    // The same source column as CndInKey in ExportIncidents, so the lines of both files meet on
    // it; it is also the incident's side of the offence join.
    ODBCField* incidentKey = AddColumn(discipline, "idisciplineid", text, "CndInKey", true, 0);
    AddColumn(offence, "idisciplinereasonid", Getter(&ExpEngine::ConvIncidentTypeKey), "CndInTypeRef", false, 0);

    AddIncidentConditions(discipline, student, offence, incidentKey);
    WriteTable(Filter<ExpEngine>(&ExpEngine::IsStudentIncluded), XString());
    EndTable();
}

// One line for each action. Two actions of one incident share its date and note and differ in
// CndOutKey and in the type.
void ExpEngine::ExportOutcomes()
{
    BeginTable("Conduct Outcomes (Non_Private Only)", ImportFileNames::ConductOutcome, false);
    ODBCTable* discipline = AddTable(TableName("Discipline"), "D", true, XString());
    ODBCTable* student = AddTable(TableName("student"), "S", true, XString());
    ODBCTable* action = AddTable(TableName("disciplineaction"), "A", true, XString());
    const ValueGetter text = Getter<DataAccessBase>(&DataAccessBase::ColumnText);

    // The date, note, referee and demerits are the incident's; the key and
    // the type the action's.
    m_studentIdField = AddColumn(discipline, "istudentid", text, "CndOutTargetStdRef", true, 0);
    // Points back to CndInKey of the incident, which ExportIncidents reads from the same column.
    ODBCField* incidentKey = AddColumn(discipline, "idisciplineid", text, "CndOutInRef", true, 0);
    AddColumn(action, "idisciplineactionid", text, "CndOutKey", true, 0);
    AddColumn(discipline, "dactiondate", Getter<DataAccessBase>(&DataAccessBase::ColumnDate), "CndOutDate", false, 0);
    AddColumn(discipline, "mactioncomment", Getter<DataAccessBase>(&DataAccessBase::ColumnMemo), "CndOutNote", false,
              0);
    AddColumn(discipline, "ihandleid", text, "CndOutRefereeStaffRef", false, 0);
    AddColumn(action, "iactionid", Getter(&ExpEngine::ConvOutcomeTypeKey), "CndOutTypeRef", false, 0);
    AddColumn(discipline, "idemeritssubtracted", text, "CndOutDemerits", false, 0);

    AddIncidentConditions(discipline, student, action, incidentKey);
    WriteTable(Filter<ExpEngine>(&ExpEngine::IsStudentIncluded), XString());
    EndTable();
}

// ---- suspensions and their resolutions

void ExpEngine::ExportSuspensions()
{
    // Suspensions take the incident columns, so a suspension reads like an incident to the
    // importer. The date, comment and level are read from Suspensions, the student from the
    // student table.
    BeginTable("Conduct Suspensions (Non-Private Only)", ImportFileNames::ConductSuspensions, false);
    ODBCTable* suspensions = AddTable(TableName("Suspensions"), "D", true, XString());
    ODBCTable* student = AddTable(TableName("student"), "S", true, XString());
    const ValueGetter text = Getter<DataAccessBase>(&DataAccessBase::ColumnText);
    const ValueGetter yesNo = Getter<DataAccessBase>(&DataAccessBase::ColumnYesNo);

    // Taken from the student table, as AddSuspensionConditions expects; the join there makes it
    // equal to the suspension's own istudentid.
    m_studentIdField = AddColumn(student, "istudentid", text, "CndInPerpStdRef", true, 0);
    AddColumn(suspensions, SourceName("iSuspensionsID", "iSuspensionID"), text, "CndInKey", true, 0);
    AddColumn(suspensions, "dSuspendDate", Getter<DataAccessBase>(&DataAccessBase::ColumnDate), "CndInDate", false, 0);
    AddColumn(suspensions, "mSuspendComment", Getter<DataAccessBase>(&DataAccessBase::ColumnMemo), "CndInNote", false,
              0);
    // A suspension has a single code, so its type goes on the line itself and no offences file is
    // needed. The converter is the one that writes the keys of the suspension types.
    AddColumn(suspensions, "iSuspendCodeID", Getter(&ExpEngine::ConvSuspensionTypeKey), "CndInTypeRef", false, 0);
    // The extra arguments describe a custom field to the importer; the directive for incidents
    // belongs with the CndIn columns, the one for outcomes with the CndOut columns.
    AddColumn(suspensions, "iLevel", text, "CndInLevel", false, 0, "Level", "Level", kIncidentFieldDirective,
              "noformat");
    AddColumn(suspensions, "lPermenent", yesNo, "CndInPermanent", false, 0, "Permanent", "Permanent",
              kIncidentFieldDirective, "noformat");
    // Goes to the name column, not to the CndInReferrerStaffRef that the incidents fill from
    // ihandleid.
    AddColumn(suspensions, "cHandledBy", text, "CndInReferrerName", false, 0);

    AddSuspensionConditions(suspensions, student);
    WriteTable(Filter<ExpEngine>(&ExpEngine::IsStudentIncluded), XString());
    EndTable();
}

// Reads the suspensions under the same conditions and filter as ExportSuspensions, so an outcome
// written here refers to a suspension that step selects too. No condition tests the resolution, so
// a suspension without one still gets a line.
void ExpEngine::ExportSuspensionResolutions()
{
    BeginTable("Conduct Suspensions Resolutions (Non-Private Only)", ImportFileNames::SuspensionResolu, false);
    ODBCTable* suspensions = AddTable(TableName("Suspensions"), "D", true, XString());
    ODBCTable* student = AddTable(TableName("student"), "S", true, XString());
    const ValueGetter text = Getter<DataAccessBase>(&DataAccessBase::ColumnText);
    const char* key = SourceName("iSuspensionsID", "iSuspensionID");

    // The resolution is the outcome of its own suspension: one key for both.
    m_studentIdField = AddColumn(student, "istudentid", text, "CndOutTargetStdRef", true, 0);
    // The source column is added twice, once as the reference and once as the key: suspension 31
    // is written with CndOutInRef 31 and CndOutKey 31.
    AddColumn(suspensions, key, text, "CndOutInRef", true, 0);
    AddColumn(suspensions, key, text, "CndOutKey", true, 0);
    AddColumn(suspensions, "dResolutionDate", Getter<DataAccessBase>(&DataAccessBase::ColumnDate), "CndOutDate",
              false, 0);
    AddColumn(suspensions, "mResolutionComment", Getter<DataAccessBase>(&DataAccessBase::ColumnMemo), "CndOutNote",
              false, 0);
    AddColumn(suspensions, "lInOut", Getter<DataAccessBase>(&DataAccessBase::ColumnYesNo), "CndOutInOut", false, 0,
              "InOut", "In School Sus", kOutcomeFieldDirective, "noformat");
    // Matches CndOutTypeKey of ExportResolutionTypes, not of ExportOutcomeTypes; the two lists
    // have different key converters.
    AddColumn(suspensions, "iResolutionCodeID", Getter(&ExpEngine::ConvResolutionTypeKey), "CndOutTypeRef", false,
              0);

    // Comes after m_studentIdField is set, since the join between suspension and student is built
    // on that field.
    AddSuspensionConditions(suspensions, student);
    WriteTable(Filter<ExpEngine>(&ExpEngine::IsStudentIncluded), XString());
    EndTable();
}
