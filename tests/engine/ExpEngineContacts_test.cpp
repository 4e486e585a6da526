// The contact export steps against a small SQLite source reached through the
// private ODBC data source (database type 5, SQL Server spelling): a contact
// is written once per included student it is related to, with the columns
// the source has, and the user-defined contact fields become columns by
// their type.

#include "ExpEngine.h"

#include <algorithm>
#include <string>
#include <vector>

#include <QStringList>

#include <gtest/gtest.h>

#include "MavoExpCustomFieldList.h"
#include "TempFolder.h"
#include "TestEngine.h"
#include "XStringPair.h"

namespace {

using Strings = std::vector<std::string>;

// Students: 1 and 2 (school 0) are current and included; 3 is current but
// not included; 4 is included but not current; 5 is included but of another
// school. Contact 10 is related to 1, 2 and 3, contact 11 to 1 only.
const char kContactSource[] = R"sql(
CREATE TABLE Student (iStudentID INTEGER, lCurrent BIT, iSchoolID INTEGER);
INSERT INTO Student VALUES (1, 1, 12), (2, 1, 0), (3, 1, 12), (4, 0, 12), (5, 1, 99);
CREATE TABLE Contact (iContactID INTEGER, cLastName TEXT, cFirstName TEXT, iTitleID INTEGER, cBusPhone TEXT,
  mCellPhone TEXT, mEmail TEXT, iLocationID INTEGER);
INSERT INTO Contact VALUES (10, 'Lee', 'Ann', 2, '(604) 555-1234 ext 12', '555 12', 'ann@example.org', 50),
  (11, 'Ray', 'Bob', 9, NULL, '6045551111', NULL, 51), (12, 'Other', 'Kid', 2, NULL, NULL, NULL, 50);
CREATE TABLE ContactRelation (iStudentID INTEGER, iContactID INTEGER, iRelationID INTEGER, iLV_RelationID INTEGER,
  iContactPriority INTEGER, lLivesWithStudent BIT);
INSERT INTO ContactRelation VALUES (1, 10, 3, NULL, 1, 1), (2, 10, NULL, 4, 2, 0), (3, 10, 3, NULL, 1, 1),
  (1, 11, 5, 6, 2, NULL), (4, 12, 3, NULL, 1, 1), (5, 12, 3, NULL, 1, 1);
CREATE TABLE Location (iLocationID INTEGER, cApartment TEXT, cHouseNo TEXT, cStreet TEXT, iCityID INTEGER,
  iRegionID INTEGER, cPostalCode TEXT, iCountryID INTEGER, cPhone TEXT);
INSERT INTO Location VALUES (50, '4B', '12', 'Main St', 5, 6, 'K1A 0B1', 1, '6045551234'),
  (51, NULL, NULL, 'Elm', 9, 9, NULL, 9, NULL);
CREATE TABLE UserContact (iContactID INTEGER, cEmployer TEXT, dLastContacted DATE, lCustody BIT, cNote TEXT,
  iChildren INTEGER, nIncome NUMERIC(9,2), mNotes TEXT, cOther TEXT);
INSERT INTO UserContact VALUES
  (10, 'Acme', '2024-02-01', 1, 'Sole custody', 2, 1000.5, 'Call' || char(13, 10) || 'late', 'o'),
  (11, NULL, NULL, 0, NULL, NULL, NULL, NULL, NULL), (12, 'x', NULL, 0, NULL, NULL, NULL, NULL, NULL);
CREATE TABLE HealthDocumentation (iStudentID INTEGER, iSchoolID INTEGER, cPhysician TEXT, cPhysicianAddress TEXT,
  cPhysicianPhone TEXT);
INSERT INTO HealthDocumentation VALUES
  (1, 12, 'Dr. Chen', '1 Clinic Rd' || char(13, 10) || 'Town', '6045550000'),
  (2, 0, 'Dr. Shared', '2 Shared Rd', '6045550001'), (2, 12, '', '', ''),
  (3, 12, 'Dr. Not', 'x', 'x'), (4, 12, 'Dr. Not', 'x', 'x'), (5, 99, 'Dr. Not', 'x', 'x');
)sql";

// Runs the contact steps over a real connection to the SQLite source, with lookup caches filled by
// hand instead of by the engine's own loaders. The using lines open the protected caches, filter
// flag and custom-field list to the tests.
class ContactEngine : public TestEngine
{
public:
    using ExpEngine::CustomFieldGetter;
    using ExpEngine::m_contactFieldList;
    using ExpEngine::m_contactFieldNameCache;
    using ExpEngine::m_contactFieldTypeCache;
    using ExpEngine::m_countryCache;
    using ExpEngine::m_filterContact;
    using ExpEngine::m_includedStudentCache;
    using ExpEngine::m_salutationCache;
    using ExpEngine::m_valueLookupCache;
    using ExpEngine::ValueGetter;

    // Connects at once, so a test that changes the source has to write it before it builds the
    // engine.
    explicit ContactEngine(const std::string& folder)
    {
        // The steps keep records of this school and, for students, of school 0 too; student 5 of
        // school 99 falls out by it.
        School() = "12";
        SetQMXFolder(QString::fromStdString(folder));
        // EXPECT rather than ASSERT, because a fatal assertion returns from the function and
        // cannot be used in a constructor. If the connection fails, the test is marked as failed
        // and goes on.
        EXPECT_TRUE(DetectDatabaseType(OdbcTestEnvironment::kSqliteDsn, XFileSpec(), "reader", "pw"));
        // Student 3 is the one left out. Students 4 and 5 are in, so that only the lCurrent
        // condition and the school condition can remove them.
        for (const char* id : {"1", "2", "4", "5"})
            Store(m_includedStudentCache, id, "");
        // A key is the number of a value list, a dash and the value's id: relation 3 is looked up
        // as 41-3, city 5 as 37-5 and region 6 as 38-6. Relation 6 and the ids 9 used by contact
        // 11 and location 51 are not stored, which is how the tests reach the case of an id
        // without a name.
        Store(m_valueLookupCache, "41-3", "Mother");
        Store(m_valueLookupCache, "41-4", "Aunt");
        Store(m_valueLookupCache, "41-5", "Father");
        Store(m_valueLookupCache, "37-5", "Springfield");
        Store(m_valueLookupCache, "38-6", "Ontario");
        Store(m_countryCache, "1", "Canada");
        Store(m_salutationCache, "2", "Mrs.");
    }
    // Adds without looking for an equal key. The custom-field test depends on this, as it stores
    // two pairs under the caption Custody.
    static void Store(XVector& cache, const char* key, const char* value) { cache.Add(new XStringPair(key, value)); }

    // The column names of the contact custom-field list's header.
    Strings ListHeader() const
    {
        // Copies the names into plain strings so that a failed comparison prints them. The result
        // is empty as long as no step has added a column to the list.
        Strings names;
        const MavoExpHeader& header = m_contactFieldList.Header();
        for (int i = 0; i < header.FieldCount(); ++i)
            names.push_back(std::string(header.Field(i)->Name()));
        return names;
    }
};

// Hands the contact tables to the base fixture; the tests that drop a column or a table, or add
// the field list, write a changed copy of the same script.
class ExpEngineContactsTest : public EngineStepTest
{
protected:
    ExpEngineContactsTest() : EngineStepTest(kContactSource) {}
};

// Contact 12 is related only to students 4 and 5, neither of them exported, so it must appear in
// none of the files.
TEST_F(ExpEngineContactsTest, EachStepWritesAContactOncePerIncludedStudent)
{
    // The lines are expected by student and then by contact, not in the order the relations were
    // inserted. For student 2, iRelationID is null and iLV_RelationID is 4, so the first
    // relationship is empty and the second Aunt. For contact 11 it is the other way round, and its
    // null lLivesWithStudent is written as No. Its address has no house number, yet the space that
    // joins number and street stays, giving " Elm". Student 2 has two health records; the one of
    // school 12 has no physician and still wins over the filled one of school 0.
    const StepFile cases[] = {
        // Both relationship columns are written; an id the value list lacks
        // gives an empty relationship. A phone that is no phone number stays
        // as it is.
        {&ExpEngine::ExportStudentContacts,
         "StudentCon.qtb",
         {"ConStdRef", "ConKey", "ConLastName", "ConFirstName", "ConSalutation", "ConRelationship", "ConRelationship",
          "ConBusPhone", "ConCellPhone", "ConCallOrder", "ConLivesWith", "ConType", "ConEmail"},
         {"1\t10\tLee\tAnn\tMrs.\tMother\t\t604 555-1234 x12\t555 12\t1\tYes\tContact\tann@example.org",
          "1\t11\tRay\tBob\t\tFather\t\t\t604 555-1111\t2\tNo\tContact\t",
          "2\t10\tLee\tAnn\tMrs.\t\tAunt\t604 555-1234 x12\t555 12\t2\tNo\tContact\tann@example.org"}},
        {&ExpEngine::ExportContactAddresses,
         "ConPhysAddr.qtb",
         {"ConStdRef", "ConKey", "ConAddress1", "ConAddress2", "ConCity", "ConState", "ConCountry", "ConZip",
          "ConPhone"},
         {"1\t10\tApt: 4B\t12 Main St\tSpringfield\tOntario\tCanada\tK1A 0B1\t604 555-1234",
          "1\t11\t\t Elm\t\t\t\t\t",
          "2\t10\tApt: 4B\t12 Main St\tSpringfield\tOntario\tCanada\tK1A 0B1\t604 555-1234"}},
        // The record of school 0 is no physician of this school's; a record
        // without a physician still is a line.
        {&ExpEngine::ExportStudentPhysician,
         "StudentDoctor.qtb",
         {"ConStdRef", "ConKey", "ConFullName", "ConAddress1", "ConPhone", "ConRelationship", "ConDontContact"},
         {"1\tPhys\tDr. Chen\t1 Clinic Rd  Town\t604 555-0000\tPhysician\tYes", "2\tPhys\t\t\t\tPhysician\tYes"}},
    };
    for (const auto& c : cases) {
        // A new engine for each case, so that no step can lean on the header or the custom fields
        // of the one before.
        ContactEngine engine(folder_.Path());
        ExpectStepWrites(engine, c);
    }
}

TEST_F(ExpEngineContactsTest, ASourceWithOneRelationshipColumnWritesOneFromIt)
{
    // The rows hold student, contact and relationship. Without iLV_RelationID, student 2 loses
    // Aunt, because the null iRelationID has nothing to replace it. Without iRelationID, Mother
    // and Father go: the second column is null for contact 10 and holds the unknown id 6 for
    // contact 11.
    const struct {
        const char* drop;
        Strings rows;
    } cases[] = {
        {"iLV_RelationID", {"1\t10\tMother", "1\t11\tFather", "2\t10\t"}},
        {"iRelationID", {"1\t10\t", "1\t11\t", "2\t10\tAunt"}},
    };
    for (const auto& c : cases) {
        // The drop is added to the full script, so each case lacks just its own column. The engine
        // is built afterwards because its constructor connects.
        WriteSqliteSource(std::string(kContactSource) + "ALTER TABLE ContactRelation DROP COLUMN " + c.drop + ";");
        ContactEngine engine(folder_.Path());
        engine.ExportStudentContacts();
        const Strings header = engine.LastHeader();
        // With both source columns the header has this name twice, so the count, and not mere
        // presence, shows that one was dropped.
        EXPECT_EQ(std::count(header.begin(), header.end(), "ConRelationship"), 1) << c.drop;
        Strings keyAndRelation;
        for (const std::string& row : Rows("StudentCon.qtb")) {
            // QString::split keeps empty parts by default, which the fixed index 5 needs. Contact
            // 11 has no salutation; if its empty field were skipped, Father would move to index 4
            // and the phone number would be read as the relationship.
            const QStringList fields = QString::fromStdString(row).split('\t');
            keyAndRelation.push_back((fields[0] + '\t' + fields[1] + '\t' + fields[5]).toStdString());
        }
        EXPECT_EQ(keyAndRelation, c.rows) << c.drop;
    }
}

// This step runs with the filter on or off and has to consult the flag itself.
TEST_F(ExpEngineContactsTest, TheContactFilterLeavesOutTheEmailAndItsCustomField)
{
    for (const bool filter : {false, true}) {
        ContactEngine engine(folder_.Path());
        engine.m_filterContact = filter;
        engine.ExportStudentContacts();
        const Strings header = engine.LastHeader();
        // The email is the last column, so leaving it out takes the header from 13 names to 12 and
        // shifts no other field. The custom field must go with it, or a field would be declared
        // that has no column, while those of the two phones stay in both cases.
        EXPECT_EQ(header.back() == "ConEmail", !filter);
        EXPECT_EQ(header.size(), filter ? 12u : 13u);
        EXPECT_EQ(ContactEngine::HasCustomField(engine.m_customFields, "Email"), !filter);
        EXPECT_TRUE(ContactEngine::HasCustomField(engine.m_customFields, "BusPhone"));
        EXPECT_TRUE(ContactEngine::HasCustomField(engine.m_customFields, "CellPhone"));
    }
}

// The contact fields are written as text where the student fields are
// written as memos; dates and logicals alike; any other first letter, lower
// case included, or an empty type gives no column.
TEST_F(ExpEngineContactsTest, TheFirstLetterOfAFieldsTypeChoosesItsFormatter)
{
    // The getters are built once and compared with what CustomFieldGetter returns, so no data is
    // read in this test.
    const ContactEngine::ValueGetter text = ContactEngine::Getter<DataAccessBase>(&DataAccessBase::ColumnText);
    const ContactEngine::ValueGetter memo = ContactEngine::Getter<DataAccessBase>(&DataAccessBase::ColumnMemo);
    const ContactEngine::ValueGetter date = ContactEngine::Getter<DataAccessBase>(&DataAccessBase::ColumnDate);
    const ContactEngine::ValueGetter yesNo = ContactEngine::Getter<DataAccessBase>(&DataAccessBase::ColumnYesNo);
    // For these letters the function hands back its second argument. Trying both text and memo
    // proves that, where text alone could not tell it from a fixed answer. Lengths, as in C(30) or
    // N(9,2), have no influence.
    for (const char* type : {"B", "C(30)", "F", "G", "I", "M", "N(9,2)", "T", "Y"}) {
        EXPECT_TRUE(ContactEngine::CustomFieldGetter(type, text) == text) << type;
        EXPECT_TRUE(ContactEngine::CustomFieldGetter(type, memo) == memo) << type;
    }
    // D and L have formatters of their own, and the one passed in is not used.
    EXPECT_TRUE(ContactEngine::CustomFieldGetter("D", text) == date);
    EXPECT_TRUE(ContactEngine::CustomFieldGetter("L", text) == yesNo);
    // The type is taken as it stands: " C" starts with a space and is not trimmed, and "character"
    // starts with a small letter. The null result is what makes the custom step drop such a field.
    for (const char* type : {"", "X", "c", "d", "character", " C"})
        EXPECT_TRUE(ContactEngine::CustomFieldGetter(type, text) == nullptr) << type;
}

TEST_F(ExpEngineContactsTest, CustomFieldsBecomeColumnsOfTheContactList)
{
    ContactEngine engine(folder_.Path());
    // Name and type reach the step through two caches that share the caption as key. Custody
    // stands for lCustody of type L and for cNote of type C(30). A search by caption alone would
    // find the first type for both, and the note "Sole custody" would be treated as a logical.
    const struct {
        const char* caption;
        const char* field;
        const char* type;
    } fields[] = {
        {"Children", "iChildren", "I"}, {"Custody", "lCustody", "L"}, {"Custody", "cNote", "C(30)"},
        {"Employer", "cEmployer", "C"}, {"Gone", "cGone", "C"},       {"Income", "nIncome", "N(9,2)"},
        {"Last", "dLastContacted", "D"}, {"Notes", "mNotes", "M"},    {"Odd", "cOther", "X"},
    };
    // Both caches are filled in the same order, so entries at the same position belong to the same
    // field.
    for (const auto& f : fields) {
        ContactEngine::Store(engine.m_contactFieldNameCache, f.caption, f.field);
        ContactEngine::Store(engine.m_contactFieldTypeCache, f.caption, f.type);
    }
    engine.ExportContactCustom();

    // A column UserContact lacks is dropped, a type without a formatter gets
    // none; the two fields captioned Custody keep their own types.
    EXPECT_EQ(engine.ListHeader(),
              Strings({"ConStdRef", "ConKey", "ConContactiChildren", "ConContactlCustody", "ConContactcNote",
                       "ConContactcEmployer", "ConContactnIncome", "ConContactdLastContacted", "ConContactmNotes"}));
    // The values show each formatter at work: 1 becomes Yes, the date loses its dashes, 1000.5
    // stays as it is and the line break in the notes becomes two spaces. Contact 11 has nulls
    // throughout except for its logical 0, and still gets a line with No in it.
    EXPECT_EQ(Rows("ContactCustom.qtb"),
              Strings({"1\t10\t2\tYes\tSole custody\tAcme\t1000.5\t20240201\tCall  late", "1\t11\t\tNo\t\t\t\t\t",
                       "2\t10\t2\tYes\tSole custody\tAcme\t1000.5\t20240201\tCall  late"}))
        << engine.AllLogs();
    // Nine fields go in; cGone is not a column of UserContact and cOther has the type X, which
    // leaves seven. The student and contact keys are in the header but not in this count. The
    // check is fatal because fields 1 and 2 are read next.
    ASSERT_EQ(engine.m_contactFieldList.Count(), 7);
    // The index starts at zero, so this is lCustody. The name is Contact and the column name, the
    // title is Contact and the caption. The header puts Con in front of the name, giving
    // ConContactlCustody.
    const MavoExpCustomField* second = engine.m_contactFieldList.Field(1);
    EXPECT_EQ(std::string(second->Name()), "ContactlCustody");
    EXPECT_EQ(std::string(second->Title()), "Contact Custody");
    EXPECT_EQ(std::string(second->Directive()), "#customcomfield");
    EXPECT_EQ(std::string(second->Format()), "");
    EXPECT_EQ(std::string(engine.m_contactFieldList.Field(2)->Name()), "ContactcNote");
    // Nothing of the custom step reaches the writer's own list.
    EXPECT_EQ(engine.m_customFields.Count(), 0);
}

// From the Fields table through the filler: a field name that is no plain
// column name never reaches the query, a caption is one line, and fields that
// share a caption keep their own types whatever order the source gives them.
TEST_F(ExpEngineContactsTest, TheFieldListFeedsTheCustomStep)
{
    // The alias appears in two spellings, and both must be taken as UserContact, while the
    // USERSTUDENT row must be left out. The two Custody fields stand in the reverse order of the
    // test above, so a type chosen by position in one fixed order would show up here.
    WriteSqliteSource(std::string(kContactSource) + R"sql(
CREATE TABLE DataTypes (idatatypesid INTEGER, ctype TEXT);
INSERT INTO DataTypes VALUES (1, 'C(20)'), (2, 'L'), (3, 'D');
CREATE TABLE Fields (cAlias TEXT, cFieldName TEXT, cCaption TEXT, idatatypesid INTEGER);
INSERT INTO Fields VALUES ('USERCONTACT', 'cNote', 'Custody', 1), ('USERCONTACT', 'lCustody', 'Custody', 2),
  ('UserContact', 'dLastContacted', 'Last' || char(13, 10) || 'Contacted', 3),
  ('USERCONTACT', 'cOther FROM UserContact --', 'Attack', 1), ('USERSTUDENT', 'cEmployer', 'Student side', 1);
)sql");
    ContactEngine engine(folder_.Path());
    // The order of these calls counts: a row of Fields carries only a type id, the type list turns
    // 1 into C(20), and the custom step needs names and types already in the caches.
    engine.LoadDataTypeList();
    engine.LoadContactCustomFieldList();
    engine.ExportContactCustom();
    EXPECT_EQ(engine.ListHeader(), Strings({"ConStdRef", "ConKey", "ConContactcNote", "ConContactlCustody",
                                            "ConContactdLastContacted"}));
    // The note is text and the flag Yes or No, each by its own type, although the text field now
    // comes first.
    EXPECT_EQ(Rows("ContactCustom.qtb"),
              Strings({"1\t10\tSole custody\tYes\t20240201", "1\t11\t\tNo\t", "2\t10\tSole custody\tYes\t20240201"}))
        << engine.AllLogs();
    EXPECT_EQ(std::string(engine.m_contactFieldList.Field(2)->Title()), "Contact Last  Contacted");
    // The name holds spaces and an SQL comment mark; placed in the query it would end the column
    // list early and cut off what follows. It is left out with a log message, and the other fields
    // are still exported.
    EXPECT_TRUE(engine.AnyLogContains("\"cOther FROM UserContact --\" is not a plain column name"));
}

TEST_F(ExpEngineContactsTest, WithoutUserContactTheCustomStepIsSkipped)
{
    WriteSqliteSource(std::string(kContactSource) + "DROP TABLE UserContact;");
    ContactEngine engine(folder_.Path());
    // A valid field is stored so that the absent table is the only reason left to skip; with empty
    // caches the step might write nothing for another cause.
    ContactEngine::Store(engine.m_contactFieldNameCache, "Employer", "cEmployer");
    ContactEngine::Store(engine.m_contactFieldTypeCache, "Employer", "C");
    engine.ExportContactCustom();
    EXPECT_TRUE(engine.HasLog("7|Skipping Student Custom because UserContact does not exist.|")) << engine.AllLogs();
    EXPECT_FALSE(Exists("ContactCustom.qtb"));
    // The step must return before it adds even the two key columns to the list.
    EXPECT_TRUE(engine.ListHeader().empty());
}

// The filter does not remove the first step, which reduces its own columns instead; the other
// three are skipped as a whole.
TEST_F(ExpEngineContactsTest, TheContactStepsRunInOrderAndThreeOfThemUnlessFiltered)
{
    const struct {
        void (ExpEngine::*step)();
        bool filtered;
    } expected[] = {
        {&ExpEngine::ExportStudentContacts, false},
        {&ExpEngine::ExportContactAddresses, true},
        {&ExpEngine::ExportContactCustom, true},
        {&ExpEngine::ExportStudentPhysician, true},
    };
    const auto& steps = ContactEngine::ExportSteps();
    // Only moves forward, so a step that stands too early in the table is not found again and the
    // assertion below fires. Steps of other kinds may lie between the expected ones.
    size_t next = 0;
    for (const auto& row : expected) {
        while (next < steps.size() && steps[next].run != row.step)
            ++next;
        ASSERT_LT(next, steps.size()) << "a contact step is missing or out of order";
        // Compares in both directions: a filtered step must carry this flag, and
        // ExportStudentContacts must not, or the filter would drop all contacts and not just their
        // emails.
        EXPECT_EQ(steps[next].skipFlag == &ContactEngine::m_filterContact, row.filtered) << next;
        // The skip line is checked only where this filter applies. EXPECT_STREQ accepts a null
        // pointer and reports it as a difference, so no guard is needed.
        if (row.filtered) {
            EXPECT_STREQ(steps[next].skipLine, "Filtering Extra Student Contact Info.");
        }
    }
}

}  // namespace
