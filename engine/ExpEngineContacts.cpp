// The contact export steps: a student's contacts with their relationship,
// their addresses, their user-defined fields, and the physician of the
// student's health record written as one more contact. A contact is written
// once for each included student it is related to.
#include "ExpEngine.h"

#include "ImportFileNames.h"
#include "LogManager.h"
#include "ODBCField.h"
#include "ODBCTable.h"

namespace {

const XString kNoMethod;

// Three of the contact steps compare lCurrent with this on every database type.
constexpr char kPlainTrue[] = "1";

// Travels in the extra AddColumn arguments next to a field name, a label and a format. The phone
// columns pair it with kPhoneFormat, the email column with its own format text.
constexpr char kComFieldDirective[] = "#customcomfield";
constexpr char kPhoneFormat[] = "phone";

}  // namespace

// Joins contact to relation and relation to student, so a contact related to two included students
// gives two rows with the same ConKey and different ConStdRef values. Columns are declared first
// and conditions next; WriteTable comes last because it works from both.
void ExpEngine::ExportStudentContacts()
{
    BeginTable("Student Contacts", ImportFileNames::StudentCon, false);
    ODBCTable* contact = AddTable(TableName("Contact"), "CON", true, XString());
    ODBCTable* student = AddTable(TableName("student"), "STU", true, XString());
    ODBCTable* relation = AddTable(TableName("ContactRelation"), "CONREL", true, XString());
    const ValueGetter text = Getter<DataAccessBase>(&DataAccessBase::ColumnText);
    const ValueGetter phone = Getter<DataAccessBase>(&DataAccessBase::ColumnPhone);
    const ValueGetter relationship = Getter(&ExpEngine::ConvRelationship);

    // This handle and contactKeyField are kept because the join conditions below reuse them
    // instead of adding the same fields again.
    m_studentIdField = AddColumn(relation, "iStudentID", text, "ConStdRef", true, 0);
    ODBCField* contactKeyField = AddColumn(contact, "icontactid", text, "ConKey", true, 0);
    AddColumn(contact, "cLastName", text, "ConLastName", false, 0);
    AddColumn(contact, "cFirstName", text, "ConFirstName", false, 0);
    AddColumn(contact, "iTitleID", Getter(&ExpEngine::ConvSalutation), "ConSalutation", false, 0);
    // A source has one of the two relationship columns; one with both writes both.
    AddColumn(relation, "iRelationId", relationship, "ConRelationship", false, 0);
    AddColumn(relation, "iLV_RelationID", relationship, "ConRelationship", false, 0);
    AddColumn(contact, "cBusPhone", phone, "ConBusPhone", false, 0, "BusPhone", "Business Phone", kComFieldDirective,
              kPhoneFormat);
    AddColumn(contact, "mCellPhone", phone, "ConCellPhone", false, 0, "CellPhone", "Cell Phone", kComFieldDirective,
              kPhoneFormat);
    AddColumn(relation, "iContactPriority", text, "ConCallOrder", false, 0);
    AddColumn(relation, "lLivesWithStudent", Getter<DataAccessBase>(&DataAccessBase::ColumnYesNo), "ConLivesWith",
              false, 0);
    // ConstContact ignores the column's value and writes the text Contact for each row. The id
    // column is there to give the converter a place in the row; the id itself is written as ConKey
    // above.
    AddColumn(relation, "icontactid", Getter(&ExpEngine::ConstContact), "ConType", false, 0);
    // With m_filterContact set, the column is never declared, so ConEmail is absent from the
    // table's columns rather than written empty. Code that relies on the column list must allow
    // for both layouts.
    if (!m_filterContact)
        AddColumn(contact, "mEmail", Getter<DataAccessBase>(&DataAccessBase::ColumnMemo), "ConEmail", false, 0,
                  "Email", "Email", kComFieldDirective, "email");

    // The empty conjunction opens the list of conditions, and the joins after it continue with
    // AND. A condition placed ahead of this one would have to take over the empty conjunction.
    AddCurrentStudentCondition(student, "", kPlainTrue);
    AddCondition("AND", contactKeyField, "=", AddField(relation, "iContactID", true), 0);
    AddCondition("AND", m_studentIdField, "=", AddField(student, "iStudentID", true), 0);
    AddSchoolCondition(student);
    WriteTable(Filter<ExpEngine>(&ExpEngine::IsStudentIncluded), XString());
    EndTable();
}

// Goes from student to relation to contact to location through equality conditions. A contact
// whose location id matches no location row gives no line, while two contacts that share a
// location get a line each with the same address.
void ExpEngine::ExportContactAddresses()
{
    BeginTable("Student Contacts Addresses", ImportFileNames::ConPhysAddr, false);
    ODBCTable* contact = AddTable(TableName("Contact"), "CON", true, XString());
    ODBCTable* location = AddTable(TableName("Location"), "LOC", true, XString());
    ODBCTable* student = AddTable(TableName("student"), "STU", true, XString());
    ODBCTable* relation = AddTable(TableName("ContactRelation"), "CONREL", true, XString());
    const ValueGetter text = Getter<DataAccessBase>(&DataAccessBase::ColumnText);

    m_studentIdField = AddColumn(relation, "iStudentID", text, "ConStdRef", true, 0);
    // The key comes from the relation here, not from the contact table as in
    // ExportStudentContacts. The condition below that equates the two iContactID fields makes the
    // values the same, so lines of both files can be matched on ConStdRef and ConKey.
    ODBCField* contactKeyField = AddColumn(relation, "iContactID", text, "ConKey", true, 0);
    // ConvAptLine reads the apartment through this handle, so it has to be set before WriteTable.
    // Apartment 4B comes out as "Apt: 4B".
    m_apartmentField = AddColumn(location, "cApartment", Getter(&ExpEngine::ConvAptLine), "ConAddress1", false, 0);
    m_houseNumberField = AddColumn(location, "cHouseNo", Getter(&ExpEngine::ConvStreetLine), "ConAddress2", false, 0);
    // The street gets no output column of its own. ConvStreetLine fetches it through this handle
    // and puts it after the house number, so 12 and Main St share ConAddress2 as "12 Main St".
    m_streetField = AddField(location, "cStreet", false);
    AddColumn(location, "iCityId", Getter(&ExpEngine::ConvCity), "ConCity", false, 0);
    AddColumn(location, "iRegionId", Getter(&ExpEngine::ConvRegion), "ConState", false, 0);
    AddColumn(location, "iCountryId", Getter(&ExpEngine::ConvCountry), "ConCountry", false, 0);
    AddColumn(location, "cPostalCode", text, "ConZip", false, 0);
    AddColumn(location, "cPhone", Getter<DataAccessBase>(&DataAccessBase::ColumnPhone), "ConPhone", false, 0, "Phone",
              "Phone", kComFieldDirective, kPhoneFormat);

    // The column has one of two names, depending on the source. Choosing it once and using it for
    // both tables keeps the two sides of the location join in step.
    const char* locationId = SourceName("ilocationid", "iLocID");
    ODBCField* contactLocationField = AddField(contact, locationId, true);
    ODBCField* locationField = AddField(location, locationId, true);
    AddCurrentStudentCondition(student, "", kPlainTrue);
    AddCondition("AND", contactLocationField, "=", locationField, 0);
    AddCondition("AND", AddField(contact, "iContactID", true), "=", contactKeyField, 0);
    AddCondition("AND", m_studentIdField, "=", AddField(student, "iStudentID", true), 0);
    AddSchoolCondition(student);
    WriteTable(Filter<ExpEngine>(&ExpEngine::IsStudentIncluded), XString());
    EndTable();
}

void ExpEngine::ExportContactCustom()
{
    BeginTable("Contacts Custom", ImportFileNames::ContactCustom, false);
    ODBCTable* contact = AddTable(TableName("Contact"), "CON", true, XString());
    ODBCTable* student = AddTable(TableName("student"), "STU", true, XString());
    ODBCTable* relation = AddTable(TableName("ContactRelation"), "CONREL", true, XString());
    ODBCTable* userContact = AddTable(TableName("UserContact"), "USECON", false, XString());
    // UserContact is the one table of this step added with false and the one tested for null,
    // since a source may lack it. The test must stay ahead of the first AddField on that table.
    if (!userContact) {
        // The words are the ones the host's support staff know from the
        // student side.
        Log(LogInformational, "Skipping Student Custom because UserContact does not exist.", kNoMethod);
        // BeginTable has already run, so the step is closed on this early way out as well, and
        // nothing is written.
        EndTable();
        return;
    }

    const ValueGetter text = Getter<DataAccessBase>(&DataAccessBase::ColumnText);
    // Both ids go into m_contactFieldList before AddCustomFieldColumns adds the user-defined
    // columns to the same list. They tie the custom values to a student and a contact.
    m_studentIdField = AddListColumn(&m_contactFieldList, student, "istudentid", text, "ConStdRef", false, 0);
    AddListColumn(&m_contactFieldList, contact, "icontactid", text, "ConKey", false, 0);

    m_currentFlagField = AddField(student, "lCurrent", true);
    ODBCField* contactField = AddField(contact, "iContactID", true);
    ODBCField* relationContactField = AddField(relation, "iContactID", true);
    ODBCField* relationStudentField = AddField(relation, "iStudentID", true);
    ODBCField* studentField = AddField(student, "iStudentID", true);
    ODBCField* userContactField = AddField(userContact, "iContactID", true);
    AddCondition("", m_currentFlagField, "=", kPlainTrue, 0);
    AddCondition("AND", contactField, "=", relationContactField, 0);
    AddCondition("AND", relationStudentField, "=", studentField, 0);
    // A contact without a UserContact row gives no line. One related to several included students
    // repeats its custom values for each of them.
    AddCondition("AND", contactField, "=", userContactField, 0);
    AddSchoolCondition(student);

    const CustomFieldColumns columns = {"ConContact", "Contact", "Contact ", kComFieldDirective};
    AddCustomFieldColumns(&m_contactFieldList, userContact, &m_contactFieldNameCache, &m_contactFieldTypeCache, text,
                          columns);

    WriteTable(Filter<ExpEngine>(&ExpEngine::IsStudentIncluded), XString());
    EndTable();
}

// Builds a contact out of the health record: name, address and phone are stored values, while key,
// relationship and the do-not-contact flag are fixed texts. Each line carries the same key, Phys,
// so a physician can be told from another only by ConKey together with ConStdRef.
void ExpEngine::ExportStudentPhysician()
{
    BeginTable("Student Physician", ImportFileNames::StudentDoctor, false);
    ODBCTable* student = AddTable(TableName("student"), "S", true, XString());
    ODBCTable* record = AddTable(TableName(SourceName("HealthDocumentation", "HealthRecord")), "M", true, XString());

    m_studentIdField =
        AddColumn(student, "istudentid", Getter<DataAccessBase>(&DataAccessBase::ColumnText), "ConStdRef", true, 0);
    // cPhysician is declared four times in this step with different getters. Only the ColumnText
    // one writes the stored name; the others use the column as a carrier for a fixed text.
    AddColumn(record, "cPhysician", Getter(&ExpEngine::ConstPhysKey), "ConKey", true, 0);
    AddColumn(record, "cPhysician", Getter<DataAccessBase>(&DataAccessBase::ColumnText), "ConFullName", true, 0);
    AddColumn(record, SourceName("cPhysicianAddress", "mPhysicianAddress"),
              Getter<DataAccessBase>(&DataAccessBase::ColumnMemo), "ConAddress1", true, 0);
    AddColumn(record, "cPhysicianPhone", Getter<DataAccessBase>(&DataAccessBase::ColumnPhone), "ConPhone", true, 0,
              "Phone", "Phone", kComFieldDirective, kPhoneFormat);
    AddColumn(record, "cPhysician", Getter(&ExpEngine::ConstPhysician), "ConRelationship", true, 0);
    AddColumn(record, "cPhysician", Getter<DataAccessBase>(&DataAccessBase::ConstantYes), "ConDontContact", true, 0);

    // TrueText() supplies the comparison text here, where the other contact steps use kPlainTrue.
    // Keep that difference if these calls are ever merged into one helper.
    AddCurrentStudentCondition(student, "", TrueText());
    AddCondition("AND", m_studentIdField, "=", AddField(record, "iStudentID", true), 0);
    // The record's own school only: a physician on a record shared by every
    // school is not this school's to export.
    AddCondition("AND", OperandField(record, "iSchoolID"), "=", m_schoolNumber, 0);
    AddSchoolCondition(student);
    WriteTable(Filter<ExpEngine>(&ExpEngine::IsStudentIncluded), XString());
    EndTable();
}
