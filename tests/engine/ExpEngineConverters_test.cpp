// The converters and row filters on rows served by a fake: each field of the
// row is a text the value readers hand back as they are, so what a test sees
// is what the converter itself makes of it.

#include "ExpEngine.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ODBCField.h"
#include "ODBCTable.h"
#include "TestEngine.h"
#include "QMXColumn.h"
#include "XStringPair.h"

namespace {

// Runs ExpEngine's converters and row filters on one made-up row. RowEngine opens up the engine's
// field handles and caches, and overrides the value readers so that they fetch a text by the
// field's address from a map and count the access. A test makes fields with Field, assigns them to
// the handles, fills caches with Store, sets the texts and compares what a converter returns. A
// field keeps its text until it is set again, so cases that share an engine also share whatever
// they do not overwrite. The last test reads a real SQLite row instead, through the readers of the
// data layer.
class RowEngine : public ExpEngine
{
public:
    using ExpEngine::m_administeredByField;
    using ExpEngine::m_apartmentField;
    using ExpEngine::m_attCodeField;
    using ExpEngine::m_blockNumberField;
    using ExpEngine::m_counsellorField;
    using ExpEngine::m_countryCache;
    using ExpEngine::m_dayNumberField;
    using ExpEngine::m_dispensedByField;
    using ExpEngine::m_doseField;
    using ExpEngine::m_effortLegendCache;
    using ExpEngine::m_examEffortField;
    using ExpEngine::m_exemptReasonField;
    using ExpEngine::m_finalEffortField;
    using ExpEngine::m_frequencyField;
    using ExpEngine::m_genderField;
    using ExpEngine::m_houseNumberField;
    using ExpEngine::m_includedStaffCache;
    using ExpEngine::m_includedStudentCache;
    using ExpEngine::m_includedTrackCache;
    using ExpEngine::m_inclusionTrackField;
    using ExpEngine::m_markField;
    using ExpEngine::m_medReasonField;
    using ExpEngine::m_salutationCache;
    using ExpEngine::m_staffIdField;
    using ExpEngine::m_staffInactiveField;
    using ExpEngine::m_staffNameCache;
    using ExpEngine::m_streetField;
    using ExpEngine::m_studentIdField;
    using ExpEngine::m_termEffortField;
    using ExpEngine::m_trackIdField;
    using ExpEngine::m_valueLookupCache;

    // current_ is declared before column_ and so already exists when the column is constructed
    // over it. Pointing m_currentColumn at that column is what lets SetCurrent feed the converters
    // that read the current column.
    RowEngine() : column_(&current_, XString(), nullptr, 0) { m_currentColumn = &column_; }
    // The column is a member here and is gone before the base destructor runs, so the base must
    // not be left with a pointer to it.
    ~RowEngine() override { m_currentColumn = nullptr; }

    // A field of the row, owned here; set its text with Set.
    ODBCField* Field(const char* name)
    {
        // The position is worked out before the push, so the first field gets 1 and current_ alone
        // has 0. Holding the fields by unique_ptr keeps their addresses fixed when the vector
        // grows, and both the handles and the map keys depend on that.
        fields_.push_back(std::make_unique<ODBCField>(nullptr, name, int(fields_.size()) + 1));
        return fields_.back().get();
    }
    // The text is copied into a std::string, so it must not be null; an empty text stands for an
    // empty field.
    void Set(ODBCField* field, const char* text) { values_[field] = text; }
    // The current column's text.
    void SetCurrent(const char* text) { values_[&current_] = text; }
    // Tells how often the readers were asked for a field, which lets a test show that a filter
    // decided without looking at it.
    int Reads(ODBCField* field) const
    {
        // A field that was never read has no entry and counts as 0; find is used because
        // operator[] would insert one and cannot be called on a const map.
        auto it = reads_.find(field);
        return it == reads_.end() ? 0 : it->second;
    }
    // Adds one entry under the key a look-up will build. The value look-ups use data type and id,
    // as in "28-1", while the country, salutation, legend, staff and inclusion caches use the bare
    // id or code.
    static void Store(XVector& cache, const char* key, const char* value)
    {
        cache.Add(new XStringPair(key, value));
    }

    // Both text readers hand back the raw text, line breaks included. A blank in place of a line
    // break in a result is therefore the converter's own work and not the reader's.
    XString GetString(DataAccessField* field) override { return Read(field); }
    XString GetSingleLineString(DataAccessField* field) override { return Read(field); }
    // Only the exact text "1" is true here; "true" and "-1" read as false, so a test that relies
    // on this reader has to write its flags as "1" and "0".
    bool GetBool(DataAccessField* field) override { return Read(field) == "1"; }

private:
    // Reads through any of the three readers end here. The count goes up before the look-up, so a
    // field without a text is counted as well, and a null handle, which has no entry, gives an
    // empty string just as an unset field does.
    XString Read(DataAccessField* field)
    {
        ++reads_[field];
        auto it = values_.find(field);
        return it == values_.end() ? XString() : XString(it->second.c_str());
    }

    ODBCField current_{nullptr, "current", 0};
    QMXColumn column_;
    std::vector<std::unique_ptr<ODBCField>> fields_;
    // The key is the field's address and not its name, so a converter has to go through the right
    // handle to find the text.
    std::map<const DataAccessField*, std::string> values_;
    std::map<const DataAccessField*, int> reads_;
};

using Converter = XString (ExpEngine::*)();

// Each converter joins its own data type and the current id into a key. For ConvCity the id "5"
// gives "37-5" and finds the entry; "05" gives "37-05" and finds nothing, because ids are compared
// as text and not as numbers. An id without an entry yields an empty text, not the id itself.
TEST(ExpEngineConvertersTest, ValueLookupsTranslateTheIdOfTheirDataTypeAndNothingElse)
{
    const struct {
        Converter converter;
        const char* dataType;
    } cases[] = {
        {&ExpEngine::ConvCity, "37"},        {&ExpEngine::ConvRegion, "38"},
        {&ExpEngine::ConvRelationship, "41"}, {&ExpEngine::ConvRoom, "49"},
        {&ExpEngine::ConvDiseaseType, "781"}, {&ExpEngine::ConvDepartment, "989"},
        {&ExpEngine::ConvSubject, "990"},
    };
    for (const auto& c : cases) {
        // A new engine for each converter keeps the entries of earlier types out of the cache.
        // With a shared one, a converter that used another case's data type could still come back
        // with "Found".
        RowEngine engine;
        RowEngine::Store(engine.m_valueLookupCache, (std::string(c.dataType) + "-5").c_str(), "Found");
        // The id 6 exists under data type 1 only, so the row with "6" shows that an id of another
        // type is not picked up.
        RowEngine::Store(engine.m_valueLookupCache, "1-6", "Other type");
        const struct {
            const char* id;
            const char* expected;
        } rows[] = {{"5", "Found"}, {"05", ""}, {"6", ""}, {"", ""}};
        for (const auto& row : rows) {
            engine.SetCurrent(row.id);
            EXPECT_EQ(std::string((engine.*c.converter)()), row.expected) << c.dataType << " id " << row.id;
        }
    }
}

// Unlike the look-ups above, this one takes its id from m_genderField and not from the current
// column.
TEST(ExpEngineConvertersTest, GenderReadsItsHandleAndAnEmptyIdLooksUpTheBareTypeKey)
{
    RowEngine engine;
    ODBCField* gender = engine.Field("iGenderID");
    engine.m_genderField = gender;
    RowEngine::Store(engine.m_valueLookupCache, "28-1", "F");
    RowEngine::Store(engine.m_valueLookupCache, "28-", "unknown");
    // A decoy: if the current column were read, the key would be "28-2", which is not in the
    // cache.
    engine.SetCurrent("2");
    engine.Set(gender, "1");
    EXPECT_EQ(std::string(engine.ConvGender()), "F");
    // An empty id is not cut short. The key becomes "28-", and since the cache holds that key its
    // value is returned.
    engine.Set(gender, "");
    EXPECT_EQ(std::string(engine.ConvGender()), "unknown");
    // A null handle (an optional column the source lacks) reads as empty.
    engine.m_genderField = nullptr;
    EXPECT_EQ(std::string(engine.ConvGender()), "unknown");
}

// Country and salutation look up the current text as it stands, so "ca" misses "CA" and "03"
// misses "3". The three effort converters share one legend cache but each reads its own handle.
TEST(ExpEngineConvertersTest, CacheLookupsMatchKeysByteForByte)
{
    RowEngine engine;
    ODBCField* term = engine.Field("imarkeffortid");
    ODBCField* exam = engine.Field("iexameffortid");
    ODBCField* final = engine.Field("ifinaleffortid");
    engine.m_termEffortField = term;
    engine.m_examEffortField = exam;
    engine.m_finalEffortField = final;
    RowEngine::Store(engine.m_countryCache, "CA", "Canada");
    RowEngine::Store(engine.m_salutationCache, "3", "Dr.");
    RowEngine::Store(engine.m_effortLegendCache, "2", "Good");

    engine.SetCurrent("CA");
    EXPECT_EQ(std::string(engine.ConvCountry()), "Canada");
    engine.SetCurrent("ca");
    EXPECT_EQ(std::string(engine.ConvCountry()), "");
    engine.SetCurrent("3");
    EXPECT_EQ(std::string(engine.ConvSalutation()), "Dr.");
    engine.SetCurrent("03");
    EXPECT_EQ(std::string(engine.ConvSalutation()), "");

    engine.Set(term, "2");
    // The exam id differs from the other two, so a converter that read the wrong handle would
    // return the wrong one of "Good" and the empty text.
    engine.Set(exam, "02");
    engine.Set(final, "2");
    EXPECT_EQ(std::string(engine.ConvEffort()), "Good");
    EXPECT_EQ(std::string(engine.ConvExamEffort()), "");
    EXPECT_EQ(std::string(engine.ConvFinalEffort()), "Good");
}

// The Const converters return a fixed text whatever the row holds; the others put a fixed prefix
// before the current text, so that 42 becomes "DIS-42" or "IMM42". The separators are part of the
// prefix and differ from one converter to the next.
TEST(ExpEngineConvertersTest, FixedAndPrefixedTexts)
{
    const struct {
        Converter converter;
        const char* expected;
    } fixed[] = {
        {&ExpEngine::ConstProtectKey, "P-1"}, {&ExpEngine::ConstProtectTitle, "Student Protect"},
        {&ExpEngine::ConstNormal, "NORMAL"},  {&ExpEngine::ConstAlert, "ALERT"},
        {&ExpEngine::ConstCondition, "Condition"}, {&ExpEngine::ConstTreat, "TREAT"},
        {&ExpEngine::ConstImmun, "IMMUN"},    {&ExpEngine::ConstContact, "Contact"},
        {&ExpEngine::ConstPhysKey, "Phys"},   {&ExpEngine::ConstPhysician, "Physician"},
    };
    const struct {
        Converter converter;
        const char* prefix;
    } prefixed[] = {
        {&ExpEngine::ConvMedName, "Med: "},          {&ExpEngine::ConvMedAdminKey, "MAD-"},
        {&ExpEngine::ConvDiseaseKey, "DIS-"},        {&ExpEngine::ConvVisitKey, "VST-"},
        {&ExpEngine::ConvImmunKey, "IMM"},           {&ExpEngine::ConvIncidentTypeKey, "CI_"},
        {&ExpEngine::ConvOutcomeTypeKey, "CO_"},     {&ExpEngine::ConvSuspensionTypeKey, "SC_"},
        {&ExpEngine::ConvResolutionTypeKey, "SR_"},  {&ExpEngine::ConvSuspensionTypeName, "SUSPENSION: "},
    };
    RowEngine engine;
    // The current column is filled so that a constant which let the row's text through would be
    // noticed.
    engine.SetCurrent("whatever");
    for (const auto& c : fixed)
        EXPECT_EQ(std::string((engine.*c.converter)()), c.expected);
    // With an empty current text the prefix is still written and stands alone, for example "VST-".
    for (const char* current : {"42", ""}) {
        engine.SetCurrent(current);
        for (const auto& c : prefixed)
            EXPECT_EQ(std::string((engine.*c.converter)()), std::string(c.prefix) + current);
    }
}

// "N", "H" and the empty text mark days without instruction: they have their own description, no
// day reference and an attendance value of "0". Any other text in the table is a numbered day, so
// "3" gives "Day 3", "T1-3" and "1". The comparison respects case, which is why "n" and "h" end up
// as ordinary days.
TEST(ExpEngineConvertersTest, DayNumbersOfTheCalendar)
{
    const struct {
        const char* day;
        const char* description;
        const char* reference;
        const char* attendance;
    } cases[] = {
        {"N", "Non-Instructional Day", "", "0"},
        {"H", "Vacation Day", "", "0"},
        {"", "Weekend", "", "0"},
        {"3", "Day 3", "T1-3", "1"},
        {"n", "Day n", "T1-n", "1"},
        {"h", "Day h", "T1-h", "1"},
    };
    RowEngine engine;
    ODBCField* day = engine.Field("cdaynumber");
    ODBCField* track = engine.Field("itrackid");
    engine.m_dayNumberField = day;
    engine.m_trackIdField = track;
    // The track stays the same for all cases; only the day changes from one to the next.
    engine.Set(track, "T1");
    for (const auto& c : cases) {
        engine.Set(day, c.day);
        EXPECT_EQ(std::string(engine.ConvDayDesc()), c.description) << c.day;
        EXPECT_EQ(std::string(engine.ConvCalDayRef()), c.reference) << c.day;
        EXPECT_EQ(std::string(engine.ConvCalAttValue()), c.attendance) << c.day;
        // The day key is built for days without instruction too: "N" gives "T1-N" and the weekend
        // gives "T1-". ConvCalDayRef is empty for those same days, so the two must not be swapped
        // for each other.
        EXPECT_EQ(std::string(engine.ConvDayKey()), std::string("T1-") + c.day) << c.day;
    }
}

// The period number is passed on only when the block consists of digits, so "3A", "-1" and the
// empty text give an empty number. The period key makes no such check and takes the block as it
// is: "3A" becomes "7-3A".
TEST(ExpEngineConvertersTest, BlockNumbersOfThePeriods)
{
    const struct {
        const char* block;
        const char* number;
    } cases[] = {{"3", "3"}, {"12", "12"}, {"3A", ""}, {"", ""}, {"-1", ""}};
    RowEngine engine;
    ODBCField* block = engine.Field("iblocknumber");
    ODBCField* track = engine.Field("itrackid");
    engine.m_blockNumberField = block;
    engine.m_trackIdField = track;
    engine.Set(track, "7");
    for (const auto& c : cases) {
        engine.Set(block, c.block);
        EXPECT_EQ(std::string(engine.ConvPeriodNumber()), c.number) << c.block;
        EXPECT_EQ(std::string(engine.ConvPeriodKey()), std::string("7-") + c.block);
    }
}

// Three converters that normalise a value, each reading its own handle and not the current column.
TEST(ExpEngineConvertersTest, MarksCounsellorsAndStaffActive)
{
    RowEngine engine;
    ODBCField* mark = engine.Field("nmark");
    ODBCField* counsellor = engine.Field("iCounsellorID");
    ODBCField* inactive = engine.Field("lInactive");
    engine.m_markField = mark;
    engine.m_counsellorField = counsellor;
    engine.m_staffInactiveField = inactive;

    // Marks come out with two decimals. 85 and 100 are taken as percentages already, while 8500
    // and 250 are divided by 100, giving 85.00 and 2.50. 72.456 is rounded to 72.46, and a text
    // that is no number counts as zero.
    const std::pair<const char*, const char*> marks[] = {
        {"85", "85.00"}, {"100", "100.00"}, {"8500", "85.00"}, {"250", "2.50"},
        {"72.456", "72.46"}, {"abc", "0.00"}, {"", "0.00"},
    };
    for (const auto& [text, expected] : marks) {
        engine.Set(mark, text);
        EXPECT_EQ(std::string(engine.ConvMarkPercent()), expected) << text;
    }
    // Only a lone "0" means that there is no counsellor; "00" is kept as an id. Blanks around the
    // id are cut off, so " 17 " refers to the same counsellor as "17".
    const std::pair<const char*, const char*> counsellors[] = {{"0", ""}, {"00", "00"}, {" 17 ", "17"}, {"", ""}};
    for (const auto& [text, expected] : counsellors) {
        engine.Set(counsellor, text);
        EXPECT_EQ(std::string(engine.ConvCounsellorRef()), expected) << text;
    }
    // The inactive flag by its truth value, as a logical or as a number.
    const std::pair<const char*, const char*> staff[] = {
        {"false", "T"}, {"False", "T"}, {"FALSE", "T"}, {"0", "T"},   {"0.00", "T"},
        {"true", "F"},  {"True", "F"},  {"1", "F"},     {"-1", "F"},  {"2", "F"},
        {"0.5", "F"},   {"", "F"},      {"0x", "F"},    {"no", "F"},  {"F", "F"},
    };
    // Only a spelling of false or a number equal to zero gives "T". The empty text, "0x", "no" and
    // even "F" give "F", so a flag that cannot be read does not make someone active. RowEngine's
    // GetBool would call both "false" and "true" false, so the converter has to judge the text
    // itself.
    for (const auto& [text, expected] : staff) {
        engine.Set(inactive, text);
        EXPECT_EQ(std::string(engine.ConvStaffActive()), expected) << text;
    }
}

// The current column decides whether there is an apartment line at all, while the apartment handle
// supplies the text in it.
TEST(ExpEngineConvertersTest, AddressLines)
{
    RowEngine engine;
    ODBCField* apartment = engine.Field("cApartment");
    ODBCField* house = engine.Field("cHouseNo");
    ODBCField* street = engine.Field("cStreet");
    engine.m_apartmentField = apartment;
    engine.m_houseNumberField = house;
    engine.m_streetField = street;

    engine.Set(apartment, "4B");
    engine.SetCurrent("4B");
    EXPECT_EQ(std::string(engine.ConvAptLine()), "Apt: 4B");
    // The handle still holds "4B", yet a current text of blanks alone suppresses the whole line,
    // label included.
    engine.SetCurrent("  ");
    EXPECT_EQ(std::string(engine.ConvAptLine()), "");

    const struct {
        const char* house;
        const char* street;
        const char* line;
    } streets[] = {{"12", "Main St", "12 Main St"}, {"", "Main St", " Main St"}, {"12", "", "12 "}, {"", "", " "}};
    // House number and street are joined with one blank and nothing is trimmed, so a missing part
    // leaves its blank behind and a row with neither gives " ".
    for (const auto& c : streets) {
        engine.Set(house, c.house);
        engine.Set(street, c.street);
        EXPECT_EQ(std::string(engine.ConvStreetLine()), c.line);
    }
}

// The method id comes from the current column and is looked up under data type 782; dose,
// frequency and reason come from their handles. A part without a text is left out together with
// its label, and the labels depend on each other: the frequency follows the dose directly when
// there is one, and gets its own "Freq : " only when there is none.
TEST(ExpEngineConvertersTest, MedicationNote)
{
    RowEngine engine;
    ODBCField* dose = engine.Field("mDose");
    ODBCField* frequency = engine.Field("mFrequency");
    ODBCField* reason = engine.Field("mReason");
    engine.m_doseField = dose;
    engine.m_frequencyField = frequency;
    engine.m_medReasonField = reason;
    // Only method 1 has a name. Method 2 in the third case is unknown, and the method part is then
    // dropped instead of showing the id.
    RowEngine::Store(engine.m_valueLookupCache, "782-1", "Oral");

    const struct {
        const char* method;
        const char* dose;
        const char* frequency;
        const char* reason;
        const char* note;
    } cases[] = {
        {"1", "5mg", "daily", "pain", "Method : Oral; Dosage : 5mg daily; pain"},
        {"1", "", "daily", "pain", "Method : Oral; Freq : daily; pain"},
        {"2", "5mg", "", "", "Dosage : 5mg "},
        {"", "", "", "", ""},
        // Memo fields become one line: the data file has one record per line.
        {"1", "5mg\r\nwith food", "twice\ta day", "pain\nand fever", "Method : Oral; Dosage : 5mg  with food twice a day; pain and fever"},
    };
    // Every case sets all four texts, because the engine is shared and a text left out would carry
    // over from the case before. In the last case CR and LF are replaced one for one, which is why
    // two blanks stand between "5mg" and "with".
    for (const auto& c : cases) {
        engine.SetCurrent(c.method);
        engine.Set(dose, c.dose);
        engine.Set(frequency, c.frequency);
        engine.Set(reason, c.reason);
        EXPECT_EQ(std::string(engine.ConvMedicationNote()), c.note);
    }
}

// The quantity part appears only when the current text is not empty, but "Dispensed By : " is
// written in every case, even with no staff id. The id is replaced by the name from the staff
// cache; 8 has no entry there and is shown as the id itself.
TEST(ExpEngineConvertersTest, MedicationAdministeredNote)
{
    RowEngine engine;
    ODBCField* dispensedBy = engine.Field("iDispensedBy");
    engine.m_dispensedByField = dispensedBy;
    RowEngine::Store(engine.m_staffNameCache, "9", "Ann Lee");

    const struct {
        const char* quantity;
        const char* staff;
        const char* note;
    } cases[] = {
        {"", "", "Dispensed By : "},
        {"2", "9", "Quantity : 2; Dispensed By : Ann Lee"},
        {"", "8", "Dispensed By : 8"},
    };
    for (const auto& c : cases) {
        engine.SetCurrent(c.quantity);
        engine.Set(dispensedBy, c.staff);
        EXPECT_EQ(std::string(engine.ConvMedAdminNote()), c.note);
    }
}

// The note is made of three independent parts joined as they are: "Exempt " when the current flag
// is true, ": " and the reason's name when there is one, and "Admin By : " with its text. A reason
// is therefore written even when the flag is "0", and a set flag without a reason gives just
// "Exempt ".
TEST(ExpEngineConvertersTest, ImmunizationNote)
{
    RowEngine engine;
    ODBCField* reason = engine.Field("iExemptReasonID");
    ODBCField* admin = engine.Field("mAdministeredBy");
    engine.m_exemptReasonField = reason;
    engine.m_administeredByField = admin;
    // Exemption reasons are looked up under data type 783, so reason 4 is found as "783-4".
    RowEngine::Store(engine.m_valueLookupCache, "783-4", "Religious");

    const struct {
        const char* exempt;
        const char* reason;
        const char* admin;
        const char* note;
    } cases[] = {
        {"1", "4", "J. Lee", "Exempt : ReligiousAdmin By : J. Lee"},
        {"0", "4", "", ": Religious"},
        {"1", "", "", "Exempt "},
        {"0", "", "Nurse\r\nOffice", "Admin By : Nurse  Office"},
        {"0", "", "", ""},
    };
    for (const auto& c : cases) {
        engine.SetCurrent(c.exempt);
        engine.Set(reason, c.reason);
        engine.Set(admin, c.admin);
        EXPECT_EQ(std::string(engine.ConvImmunNote()), c.note);
    }
}

// A composed text is one field of a line: a line break or TAB in any of its
// parts, the look-up names and staff names included, becomes a blank.
TEST(ExpEngineConvertersTest, ComposedTextsStayOnOneLine)
{
    RowEngine engine;
    ODBCField* apartment = engine.Field("cApartment");
    ODBCField* house = engine.Field("cHouseNo");
    ODBCField* street = engine.Field("cStreet");
    ODBCField* dispensedBy = engine.Field("iDispensedBy");
    ODBCField* reason = engine.Field("iExemptReasonID");
    engine.m_apartmentField = apartment;
    engine.m_houseNumberField = house;
    engine.m_streetField = street;
    engine.m_dispensedByField = dispensedBy;
    engine.m_exemptReasonField = reason;
    // The line breaks sit in the cached names and not in the row, so cleaning the row's fields
    // alone would not be enough: what a look-up returns has to be cleaned as well.
    RowEngine::Store(engine.m_valueLookupCache, "782-1", "Oral\r\nroute");
    RowEngine::Store(engine.m_valueLookupCache, "783-4", "Reli\ngious");
    RowEngine::Store(engine.m_staffNameCache, "9", "Ann\r\nLee");

    engine.Set(apartment, "4B\r\nRear");
    // The current text has no line break; it only switches the line on. The one in the result
    // comes from the apartment handle.
    engine.SetCurrent("4B");
    EXPECT_EQ(std::string(engine.ConvAptLine()), "Apt: 4B  Rear");
    engine.Set(house, "12\t3");
    engine.Set(street, "Main\nSt");
    EXPECT_EQ(std::string(engine.ConvStreetLine()), "12 3 Main St");

    // With no dose, frequency or reason set, only the method part is left, and it brings its own
    // "; " along.
    engine.SetCurrent("1");
    EXPECT_EQ(std::string(engine.ConvMedicationNote()), "Method : Oral  route; ");
    engine.SetCurrent("");
    engine.Set(dispensedBy, "9");
    EXPECT_EQ(std::string(engine.ConvMedAdminNote()), "Dispensed By : Ann  Lee");
    // No staff name matches this id, so the note falls back on the id, and that fallback must be
    // cleaned too.
    engine.Set(dispensedBy, "8\r\n9");
    EXPECT_EQ(std::string(engine.ConvMedAdminNote()), "Dispensed By : 8  9");
    engine.SetCurrent("0");
    engine.Set(reason, "4");
    EXPECT_EQ(std::string(engine.ConvImmunNote()), ": Reli gious");
}

// Removes the word "block" or "period" in any case, wherever it stands, and trims what is left. It
// works on letters and not on whole words, so "Periodic" becomes "ic", and one word is removed at
// most: "Blockperiod" leaves "period".
TEST(ExpEngineConvertersTest, StripBlockWord)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Block 3", "3"}, {"3 Block", "3"}, {"3rd period", "3rd"}, {"Period 2", "2"}, {"  block  A ", "A"},
        {"BLOCK", ""},    {"Periodic", "ic"}, {"Lunch", "Lunch"}, {"", ""}, {"Blockperiod", "period"},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(std::string(ExpEngine::StripBlockWord(name)), expected) << name;
}

// AddDayKey and AddPeriodKey record the track and day, or track and block, of the row as it
// stands; HasDayKey and HasPeriodKey ask whether the present row's pair was recorded. The track is
// read from m_inclusionTrackField here, not from m_trackIdField.
TEST(ExpEngineConvertersTest, DayAndPeriodKeySets)
{
    RowEngine engine;
    ODBCField* track = engine.Field("itrackid");
    ODBCField* day = engine.Field("idaynumber");
    ODBCField* block = engine.Field("iblockid");
    engine.m_inclusionTrackField = track;
    engine.m_dayNumberField = day;
    engine.m_blockNumberField = block;

    engine.Set(track, "1");
    engine.Set(day, "3");
    engine.Set(block, "2");
    // The row is already filled in, so the answer is false because nothing has been recorded yet.
    EXPECT_FALSE(engine.HasDayKey());
    engine.AddDayKey();
    engine.AddDayKey();  // duplicates are kept, and harmless
    engine.AddPeriodKey();
    EXPECT_TRUE(engine.HasDayKey());
    EXPECT_TRUE(engine.HasPeriodKey());

    // "03" does not match the recorded day "3": the keys are compared as text.
    engine.Set(day, "03");
    // Day 3 of this track was recorded but block 3 was not, so a false answer also shows that days
    // and periods are kept in separate sets.
    engine.Set(block, "3");
    EXPECT_FALSE(engine.HasDayKey());
    EXPECT_FALSE(engine.HasPeriodKey());
    // The day is back to the recorded "3" and only the track differs, so the track has to be part
    // of the key.
    engine.Set(track, "2");
    engine.Set(day, "3");
    EXPECT_FALSE(engine.HasDayKey());

    engine.ClearCaches();
    // This restores the very row that was recorded at the start; the answer can now be false only
    // because ClearCaches emptied the set.
    engine.Set(track, "1");
    EXPECT_FALSE(engine.HasDayKey());
}

// The student, staff and track filters look the row's id up in their inclusion cache by its exact
// text, so "0100" is not student 100 and "07" is not staff 7. An attendance row has to pass two
// tests: it needs a code, and its student must be included.
TEST(ExpEngineConvertersTest, RowFilters)
{
    RowEngine engine;
    ODBCField* student = engine.Field("istudentid");
    ODBCField* staff = engine.Field("iStaffID");
    ODBCField* track = engine.Field("itrackid");
    ODBCField* code = engine.Field("ccode");
    engine.m_studentIdField = student;
    engine.m_staffIdField = staff;
    engine.m_inclusionTrackField = track;
    engine.m_attCodeField = code;
    // Only the key matters to the filters, so the value can stay empty.
    RowEngine::Store(engine.m_includedStudentCache, "100", "");
    RowEngine::Store(engine.m_includedStaffCache, "7", "");
    RowEngine::Store(engine.m_includedTrackCache, "3", "");

    const struct {
        const char* id;
        bool included;
    } students[] = {{"100", true}, {"0100", false}, {"101", false}, {"", false}};
    for (const auto& c : students) {
        engine.Set(student, c.id);
        EXPECT_EQ(engine.IsStudentIncluded(), c.included) << c.id;
    }
    engine.Set(staff, "7");
    EXPECT_TRUE(engine.IsStaffIncluded());
    engine.Set(staff, "07");
    EXPECT_FALSE(engine.IsStaffIncluded());
    engine.Set(track, "3");
    EXPECT_TRUE(engine.IsTrackIncluded());
    engine.Set(track, "4");
    EXPECT_FALSE(engine.IsTrackIncluded());

    engine.Set(student, "100");
    engine.Set(code, "A");
    EXPECT_TRUE(engine.HasAttCode());
    EXPECT_TRUE(engine.IsAttRowIncluded());
    // The code "A" is still set, so it is the student alone who gets the row refused.
    engine.Set(student, "101");
    EXPECT_FALSE(engine.IsAttRowIncluded());

    // A row without a code is refused without a look at the student.
    engine.Set(code, "");
    // The count is taken before the refused rows and compared after them, so one read of the
    // student in any of the calls between would show.
    const int reads = engine.Reads(student);
    EXPECT_FALSE(engine.HasAttCode());
    EXPECT_FALSE(engine.IsAttRowIncluded());
    // A code of blanks alone counts as no code.
    engine.Set(code, "  ");
    EXPECT_FALSE(engine.IsAttRowIncluded());
    EXPECT_EQ(engine.Reads(student), reads);
}

// The same notes with the value readers of the real data layer: memo text
// with line breaks and TABs from a SQLite source still makes one line.
class SourceRowEngine : public TestEngine
{
public:
    using ExpEngine::m_administeredByField;
    using ExpEngine::m_doseField;
    using ExpEngine::m_frequencyField;
    using ExpEngine::m_medReasonField;
};

TEST(ExpEngineConvertersTest, NotesFromARealSourceStayOnOneLine)
{
    OdbcTestEnvironment::Instance();
    // SQLite text literals have no escapes for control characters, so char(13,10), char(10) and
    // char(9) put the line breaks and the TAB into the stored text.
    WriteSqliteSource("CREATE TABLE Med (mDose TEXT, mFrequency TEXT, mReason TEXT, mAdministeredBy TEXT);"
                      "INSERT INTO Med VALUES ('5mg' || char(13,10) || 'with food', 'twice' || char(9) || 'daily',"
                      " 'pain' || char(10) || 'and fever', 'Nurse' || char(13,10) || 'Office');");
    SourceRowEngine engine;
    ASSERT_TRUE(engine.DetectDatabaseType(OdbcTestEnvironment::kSqliteDsn, XFileSpec(), "", ""));
    // The query is built from scratch: AddTable gives the table that AddField needs, and the
    // fields it returns become the engine's handles, so the converters read from the record
    // fetched below.
    engine.ClearQuery();
    ODBCTable* table = engine.AddTable("Med", "MED", true, XString());
    engine.m_doseField = engine.AddField(table, "mDose", true);
    engine.m_frequencyField = engine.AddField(table, "mFrequency", true);
    engine.m_medReasonField = engine.AddField(table, "mReason", true);
    engine.m_administeredByField = engine.AddField(table, "mAdministeredBy", true);
    ASSERT_TRUE(engine.ExecuteQuery());
    ASSERT_TRUE(engine.GetFirstRecord());
    // Both notes are composed while the first record is current, which is why the query is closed
    // only at the end.
    for (const XString& note : {engine.ConvMedicationNote(), engine.ConvImmunNote()}) {
        const std::string text(note);
        EXPECT_EQ(text.find_first_of("\r\n\t"), std::string::npos) << text;
    }
    // An empty note would pass the check for line breaks as well, so this makes sure that the memo
    // text really arrived.
    EXPECT_NE(std::string(engine.ConvMedicationNote()).find("with food"), std::string::npos);
    engine.CloseQuery();
}

}  // namespace
