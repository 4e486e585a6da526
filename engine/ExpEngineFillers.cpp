// The look-up cache fillers: each reads one small source table (or the
// student, staff and track lists of the school) once per run into a sorted
// cache, so the export steps translate codes and choose rows without a query
// per row.
#include "ExpEngine.h"

#include <cstring>

#include "DatabaseType.h"
#include "ImportSafeText.h"
#include "LogManager.h"
#include "ODBCField.h"
#include "ODBCTable.h"
#include "XStringPair.h"

namespace {

const XString kNoMethod;

// Data type of the salutations in the value table.
constexpr char kSalutationType[] = "40";
// iStatusType of a student who has withdrawn.
constexpr int kWithdrawnStatus = 3;
// iSystemType of the FoxPro status values: entry and leave.
constexpr int kEntryStatus = 1;
constexpr int kLeaveStatus = 3;
// 1 January 1900: the source's way of writing "no leave date".
constexpr int kNoLeaveDay = 109573;

// The first letter of a user-defined field's data type chooses its formatter.
constexpr char kTextTypeLetters[] = "BCFGIMNTY";
constexpr char kDateTypeLetter = 'D';
constexpr char kLogicalTypeLetter = 'L';

// Where the user-defined fields of each kind live.
constexpr char kUserStudentTable[] = "USERSTUDENT";
constexpr char kUserContactTable[] = "USERCONTACT";

// Trim() works in place, so the text is taken by value and the caller's string keeps its blanks.
XString Trimmed(XString text)
{
    text.Trim();
    return text;
}

// The search compares keys only, so a probe with an empty value finds a pair whatever value that
// pair holds.
bool HasKey(XVector* cache, const XString& key)
{
    const XStringPair probe(key, XString());
    return cache->Search(&probe, nullptr) != nullptr;
}

}  // namespace

// ---- helpers

const char* ExpEngine::SourceName(const char* sqlServerName, const char* otherName) const
{
    // Every type other than DbMsSql, an undetected one included, gets the second name. The
    // database type therefore has to be settled before a loader builds its query.
    return GetDatabaseType() == DbMsSql ? sqlServerName : otherName;
}

// The text goes into the SQL as a literal for comparing a logical column: 1 on SQL Server, .T. on
// the FoxPro forms.
const char* ExpEngine::TrueText() const
{
    return SourceName("1", ".T.");
}

// Accepts ASCII letters, digits and the underscore, with no digit in first place, because an
// accepted name is later written into SQL text unquoted. "_size2" passes; "2size", "shoe size" and
// an empty name do not.
bool ExpEngine::IsPlainIdentifier(const XString& name)
{
    if (name.Length() == 0)
        return false;
    for (int i = 0; i < name.Length(); ++i) {
        const char c = name[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !(digit && i > 0))
            return false;
    }
    return true;
}

// Finds the latest date stored under a key that may occur several times, as it can after
// LoadBuildingDates. The cache must be sorted by key. The dates are held as text in m_dateFormat
// and are parsed back before comparing, since the order of the texts need not be the order of the
// days. An unknown key gives a default XDate, which LoadStudentInclusion tests for with
// XDate::kUnset.
XDate ExpEngine::LatestCachedDate(XVector* cache, const XString& key)
{
    XDate latest;
    const XStringPair probe(key, XString());
    int index = 0;
    if (!cache->Search(&probe, &index))
        return latest;
    // Equal keys sit next to each other; the search lands on any of them.
    while (index > 0 && static_cast<XStringPair*>(cache->At(index - 1))->key == key)
        --index;
    // The walk starts at the first of the equal keys and stops at the first different one. If the
    // key fills places 4 to 6 and the search landed on 5, the loop above steps back to 4 and this
    // one reads 4, 5 and 6.
    for (; index < cache->Count(); ++index) {
        const auto* pair = static_cast<XStringPair*>(cache->At(index));
        if (!(pair->key == key))
            break;
        XDate date;
        date.Parse(m_dateFormat, pair->value);
        if (date > latest)
            latest = date;
    }
    return latest;
}

// Keeps one pair per id, holding the latest date seen so far, so the rows may arrive in any order.
// The date is written and read back in m_dateFormat, which must not change between the calls that
// fill one cache.
void ExpEngine::StoreLatestDate(XVector* cache, const XString& id, const XDate& date)
{
    const XStringPair probe(id, XString());
    auto* stored = static_cast<XStringPair*>(cache->Search(&probe, nullptr));
    if (!stored) {
        cache->Add(new XStringPair(id, date.Format(m_dateFormat)));
        return;
    }
    // Only the value of the stored pair is replaced. Its key stays as it was, so the cache remains
    // sorted. An equal or earlier date changes nothing.
    XDate previous;
    previous.Parse(m_dateFormat, stored->value);
    if (date > previous)
        stored->value = date.Format(m_dateFormat);
}

// ---- code tables

void ExpEngine::LoadValueLookupList()
{
    // Value numbers are cached for all data types at once, so the key joins both numbers: type 40
    // with value 3 becomes "40-3". Whoever looks up a value has to build the key in the same way.
    BeginTable("Value Lookup List", XString(), false);
    ODBCTable* table = AddTable(TableName(SourceName("Lookupvalues", "values")), "T", true, XString());
    ODBCField* typeField = AddField(table, SourceName("idatatypesid", "iDataTypeID"), true);
    ODBCField* valueField = AddField(table, SourceName("ilookupvaluesid", "iValueID"), true);
    AddField(table, "ccode", true);
    ODBCField* nameField = AddField(table, "cname", true);
    OpenTable(true);
    // The old pairs go only after the query has been opened, and the fill then starts from
    // nothing, so a repeated load does not add to the pairs of an earlier one. The loaders below
    // clear their caches at the same point.
    DeleteStringPairs(&m_valueLookupCache);
    for (bool row = GetFirstRecord(); row; row = GetNextRecord())
        m_valueLookupCache.Add(
            new XStringPair(GetString(typeField) + "-" + GetString(valueField), GetString(nameField)));
    EndTable();
}

// Reads the same table as LoadValueLookupList but restricts it to one data type. The value number
// alone is then enough as the key, with no type in front.
void ExpEngine::LoadSalutationList()
{
    BeginTable("Salutation List", XString(), false);
    ODBCTable* table = AddTable(TableName(SourceName("Lookupvalues", "values")), "T", true, XString());
    ODBCField* valueField = AddField(table, SourceName("ilookupvaluesid", "iValueID"), true);
    ODBCField* nameField = AddField(table, "cname", true);
    ODBCField* typeField = AddField(table, SourceName("idatatypesid", "iDataTypeID"), true);
    AddCondition("", typeField, "=", kSalutationType, 0);
    OpenTable(true);
    DeleteStringPairs(&m_salutationCache);
    // Both parts are trimmed, so a look-up must use the value number without padding blanks.
    for (bool row = GetFirstRecord(); row; row = GetNextRecord())
        m_salutationCache.Add(new XStringPair(Trimmed(GetString(valueField)), Trimmed(GetString(nameField))));
    EndTable();
}

void ExpEngine::LoadCountryList()
{
    BeginTable("Country List", XString(), false);
    ODBCTable* table = AddTable(TableName(SourceName("Country", "countryvalues")), "T", true, XString());
    ODBCField* idField = AddField(table, SourceName("icountryid", "iCountryValueID"), true);
    ODBCField* nameField = AddField(table, "cname", true);
    OpenTable(true);
    DeleteStringPairs(&m_countryCache);
    for (bool row = GetFirstRecord(); row; row = GetNextRecord())
        m_countryCache.Add(new XStringPair(GetString(idField), GetString(nameField)));
    EndTable();
}

void ExpEngine::LoadDataTypeList()
{
    BeginTable("Data Type List", XString(), false);
    ODBCTable* table = AddTable(TableName("DataTypes"), "DataTypes", true, XString());
    ODBCField* idField = AddField(table, SourceName("idatatypesid", "iDataTypeID"), true);
    ODBCField* typeField = AddField(table, "ctype", true);
    OpenTable(true);
    DeleteStringPairs(&m_dataTypeCache);
    for (bool row = GetFirstRecord(); row; row = GetNextRecord())
        m_dataTypeCache.Add(new XStringPair(GetString(idField), GetString(typeField)));
    EndTable();
}

void ExpEngine::LoadEffortLegendList()
{
    BeginTable("Effort Legend List", XString(), false);
    ODBCTable* table = AddTable(TableName("effortlegend"), "EFF", true, XString());
    ODBCField* idField = AddField(table, "ieffortlegendid", true);
    ODBCField* nameField = AddField(table, SourceName("cname", "cefflegname"), true);
    OpenTable(true);
    DeleteStringPairs(&m_effortLegendCache);
    for (bool row = GetFirstRecord(); row; row = GetNextRecord())
        m_effortLegendCache.Add(new XStringPair(GetString(idField), Trimmed(GetString(nameField))));
    EndTable();
}

// ---- user-defined fields

void ExpEngine::LoadStudentCustomFieldList()
{
    LoadCustomFieldList("Student Custom Field List", kUserStudentTable, false, &m_studentFieldNameCache,
                        &m_studentFieldTypeCache);
}

// Differs from the student list in also selecting cAlias and in filling its own pair of caches, so
// fields of both kinds can be held side by side.
void ExpEngine::LoadContactCustomFieldList()
{
    LoadCustomFieldList("Field List", kUserContactTable, true, &m_contactFieldNameCache, &m_contactFieldTypeCache);
}

// Fills two caches in step: caption to field name, and caption to data type. Each accepted row
// adds exactly one pair to both, in the same order. CustomFieldType relies on this to match the
// two when several fields share a caption.
void ExpEngine::LoadCustomFieldList(const char* title, const char* userTable, bool selectAlias, XVector* nameCache,
                                    XVector* typeCache)
{
    BeginTable(title, XString(), false);
    ODBCTable* table = AddTable(TableName("Fields"), "FLDS", false, XString());
    if (!table) {
        // A source without user-defined fields has no "Fields" table at all;
        // its export simply has none.
        DeleteStringPairs(nameCache);
        // Both caches are emptied here too, or the fields of an earlier load would still be
        // exported from a source that has none.
        DeleteStringPairs(typeCache);
        Log(LogInformational, XString("Skipping ") + title + " because Fields does not exist.", kNoMethod);
        EndTable();
        return;
    }
    ODBCField* captionField = AddField(table, "cCaption", true);
    ODBCField* nameField = AddField(table, "cFieldName", true);
    ODBCField* typeField = AddField(table, SourceName("idatatypesid", "iDataTypeID"), true);
    if (selectAlias)
        AddField(table, "cAlias", true);
    // The column is put in upper case before the comparison, so userTable must be given in upper
    // case, as both constants are. FLDS is the alias given to AddTable above and has to stay the
    // same in both places.
    AddRawCondition("", XString("UPPER(FLDS.cAlias) = '") + userTable + "'", 0);
    OpenTable(true);
    DeleteStringPairs(nameCache);
    DeleteStringPairs(typeCache);
    for (bool row = GetFirstRecord(); row; row = GetNextRecord()) {
        // The caption becomes a custom field's title, one line of its file.
        const XString caption = Trimmed(ImportSafeText(GetString(captionField)));
        const XString name = Trimmed(GetString(nameField));
        // The name is written into the select list of the custom-field step.
        if (!IsPlainIdentifier(name)) {
            Log(LogWarning,
                XString("Skipping user-defined field \"") + caption + "\": its field name \"" + name +
                    "\" is not a plain column name.",
                kNoMethod);
            // Skipping before either Add keeps the two caches the same length. A name added
            // without its type would shift the types of later fields with the same caption.
            continue;
        }
        nameCache->Add(new XStringPair(caption, name));
        typeCache->Add(new XStringPair(caption, LookupDataType(GetString(typeField))));
    }
    EndTable();
}

// Chooses how a field is written from the first letter of its data type: the listed letters use
// the caller's text getter, D the date getter and L the yes/no getter. A null result means the
// type cannot be exported, and AddCustomFieldColumns then leaves the field out.
QMXWriter::ValueGetter ExpEngine::CustomFieldGetter(const XString& type, ValueGetter textGetter)
{
    // An empty type becomes the null character, which is tested before strchr because strchr would
    // find it as the terminator of the letter list and treat the field as text.
    const char letter = type.Length() > 0 ? type[0] : '\0';
    if (letter != '\0' && std::strchr(kTextTypeLetters, letter))
        return textGetter;
    if (letter == kDateTypeLetter)
        return Getter<DataAccessBase>(&DataAccessBase::ColumnDate);
    if (letter == kLogicalTypeLetter)
        return Getter<DataAccessBase>(&DataAccessBase::ColumnYesNo);
    return nullptr;
}

// Finds the data type belonging to the field at the given place of the name cache. The caption
// alone is not enough, because two fields may share one, so the field's rank within its caption is
// carried over to the type cache. With captions A, B, B, index 2 has rank 1; B starts at place 1
// of the type cache, so the type is read from place 2.
XString ExpEngine::CustomFieldType(const XVector& nameCache, const XVector& typeCache, int index)
{
    const XString& caption = static_cast<const XStringPair*>(nameCache.At(index))->key;
    // The field's place among the fields of its caption.
    int rank = 0;
    while (rank < index && static_cast<const XStringPair*>(nameCache.At(index - rank - 1))->key == caption)
        ++rank;
    const XStringPair probe(caption, XString());
    int first = 0;
    if (!typeCache.Search(&probe, &first))
        return XString();
    // The search may land on any of the equal captions, and the rank counts from the first of
    // them.
    while (first > 0 && static_cast<const XStringPair*>(typeCache.At(first - 1))->key == caption)
        --first;
    // The sum can run past the end or into the next caption if the type cache holds fewer pairs
    // for this one. Both cases give an empty type, for which there is no getter, so the field is
    // dropped instead of taking another field's type.
    const int at = first + rank;
    if (at >= typeCache.Count())
        return XString();
    const auto* pair = static_cast<const XStringPair*>(typeCache.At(at));
    return pair->key == caption ? pair->value : XString();
}

// Adds one column per exportable field, in the order of the name cache, which is sorted by
// caption. The file column and the custom name are built from the field name, and only the title
// comes from the caption. With the column prefix "P_", a field cShoe captioned "Shoe size" gets
// the file column "P_cShoe".
void ExpEngine::AddCustomFieldColumns(MavoExpCustomFieldList* list, ODBCTable* table, const XVector* nameCache,
                                      const XVector* typeCache, ValueGetter textGetter,
                                      const CustomFieldColumns& columns)
{
    // The field names were checked to be plain column names when the cache
    // was filled.
    for (int i = 0; i < nameCache->Count(); ++i) {
        const auto* pair = static_cast<const XStringPair*>(nameCache->At(i));
        const XString& caption = pair->key;
        const XString& fieldName = pair->value;
        // The type is looked up by place, not by caption, so that fields with the same caption
        // each get their own type.
        const ValueGetter getter = CustomFieldGetter(CustomFieldType(*nameCache, *typeCache, i), textGetter);
        if (!getter)
            continue;
        const XString fileColumn = XString(columns.columnPrefix) + fieldName;
        const XString customName = XString(columns.namePrefix) + fieldName;
        const XString customTitle = XString(columns.titlePrefix) + caption;
        AddListColumn(list, table, fieldName, getter, fileColumn, false, 0, customName, customTitle,
                      columns.directive, "");
    }
}

// ---- entry and leave dates

void ExpEngine::LoadBuildingDates()
{
    // Fills the entry and leave dates from status rows that cover today. Despite their names,
    // m_studentStatusCache receives the entry dates and m_studentStatusDateCache the leave dates.
    // LoadStudentStatus fills the same two caches from a different table layout. A student with
    // several open rows gets several pairs here, which is why readers need LatestCachedDate.
    BeginTable("Building Enter/Leave Dates", XString(), false);
    ODBCTable* student = AddTable(TableName("Student"), "STU", true, XString());
    ODBCTable* status = AddTable(TableName("StudentStatus"), "STAT", true, XString());
    ODBCField* idField = AddField(status, "iStudentID", true);
    ODBCField* inField = AddField(status, "dInDate", false);
    ODBCField* outField = AddField(status, "dOutDate", false);
    // Both columns are requested as optional and may come back null. Without either of them the
    // date conditions cannot be built, so the table is ended without a query.
    if (!inField || !outField) {
        EndTable();
        return;
    }

    XDate today;
    today.SetToday();
    const XString todayLiteral = SQLDate(today, DbUnknown);
    AddCondition("AND", OperandField(student, "iStudentID"), "=", idField, 0);
    AddCondition("AND", OperandField(student, "lCurrent"), "=", "1", 0);
    // A row covers today if it began today or earlier and has not ended before today. On 10 March,
    // an out date of 10 March or none at all keeps the row, and one of 9 March drops it.
    AddCondition("AND", inField, "<=", todayLiteral, 0);
    // The bracket opens in this connector and closes in the text of the next condition, so the two
    // belong together. Without it the OR would let in rows that fail the earlier conditions.
    AddCondition("AND (", outField, "IS", "NULL", 0);
    AddCondition("OR", outField, ">=", todayLiteral + ")", 0);
    // Students filed under school 0 are read along with those of the requested school.
    AddCondition("AND", OperandField(student, "iSchoolID"), "=", m_schoolNumber, 1);
    AddCondition("OR", OperandField(student, "iSchoolID"), "=", "0", 0);

    OpenTable(true);
    DeleteStringPairs(&m_studentStatusCache);
    DeleteStringPairs(&m_studentStatusDateCache);
    XStringPairBatch leaves, entries;
    for (bool row = GetFirstRecord(); row; row = GetNextRecord()) {
        const XString id = GetString(idField);
        const XString entry = GetDate(inField).Format(m_dateFormat);
        const XDate leaveDate = GetDate(outField);
        // With no leave date the student still gets a pair, but with an empty value, so finding
        // the key in the leave cache does not mean that he has left.
        const XString leave = leaveDate.day == kNoLeaveDay ? XString() : leaveDate.Format(m_dateFormat);
        leaves.Add(id, leave);
        entries.Add(id, entry);
    }
    // The pairs are gathered during the loop and reach the caches only here, so neither cache may
    // be consulted while the rows are being read.
    leaves.AddTo(m_studentStatusDateCache);
    entries.AddTo(m_studentStatusCache);
    EndTable();
}

void ExpEngine::LoadStudentStatus()
{
    // The counterpart of LoadBuildingDates for the FoxPro layout, where each status change is a
    // row with one effective date and the system type tells whether it is an entry or a leave. It
    // fills the same two caches, but through StoreLatestDate, so each holds at most one pair per
    // student.
    BeginTable("Student Status", XString(), false);
    ODBCTable* student = AddTable(TableName("Student"), "STU", true, XString());
    ODBCTable* status = AddTable(TableName("StudentStatus"), "STAT", true, XString());
    ODBCTable* values = AddTable(TableName("StudentStatusValues"), "VAL", true, XString());
    ODBCField* idField = AddField(status, "iStudentID", true);
    ODBCField* dateField = AddField(status, "dDateEffective", true);
    ODBCField* typeField = AddField(values, "iSystemType", true);
    ODBCField* currentField = AddField(student, "lCurrent", true);
    ODBCField* studentIdField = AddField(student, "iStudentID", true);
    ODBCField* statusStudentField = AddField(status, "iStudentID", true);
    ODBCField* statusValueField = AddField(status, "iStudentStatusValueID", true);
    ODBCField* valueIdField = AddField(values, "iStudentStatusValueID", true);

    AddCondition("", currentField, "=", ".T.", 0);
    AddCondition("AND", studentIdField, "=", statusStudentField, 0);
    AddCondition("AND", statusValueField, "=", valueIdField, 0);
    AddSchoolCondition(student);

    OpenTable(true);
    DeleteStringPairs(&m_studentStatusCache);
    DeleteStringPairs(&m_studentStatusDateCache);
    for (bool row = GetFirstRecord(); row; row = GetNextRecord()) {
        const XString id = GetString(idField);
        const XDate date = GetDate(dateField);
        // Rows of any other system type feed neither cache. A student with entries on 1 September
        // 2008 and 1 September 2009 keeps the later one, whichever row comes first.
        const int type = GetInt(typeField);
        if (type == kEntryStatus)
            StoreLatestDate(&m_studentStatusCache, id, date);
        else if (type == kLeaveStatus)
            StoreLatestDate(&m_studentStatusDateCache, id, date);
    }
    EndTable();
}

// ---- inclusion sets

void ExpEngine::LogKeylessRows(int count)
{
    // The message takes its title from the current table, so the loaders call this before
    // EndTable.
    if (count > 0)
        Log(LogWarning, GetTableTitle() + ": " + XString(count) + " rows without a key are left out of the export.",
            kNoMethod);
}

void ExpEngine::LoadStudentInclusion()
{
    // Decides which students are exported: current ones of the school with a first or last name
    // and a key, less those whose withdrawal counts. The leave dates must already be in
    // m_studentStatusDateCache when this runs, because a withdrawn student without one is left
    // out.
    BeginTable("Student Inclusion", XString(), false);
    ODBCTable* student = AddTable(TableName("Student"), "STU", true, XString());
    ODBCField* idField = AddField(student, "iStudentID", true);
    ODBCField* firstField = AddField(student, "cFirstName", true);
    ODBCField* lastField = AddField(student, "cLastName", true);
    ODBCField* statusField = AddField(student, "iStatusType", true);
    ODBCField* currentField = AddField(student, "lCurrent", true);
    AddCondition("", currentField, "=", TrueText(), 0);
    AddSchoolCondition(student);

    OpenTable(true);
    DeleteStringPairs(&m_includedStudentCache);
    // With no cutoff date set, every withdrawn student is left out, whatever his leave date.
    const bool cutoffSet = m_inactiveCutoffDate.day != XDate::kUnset;
    int keyless = 0;
    XStringPairBatch included;
    for (bool row = GetFirstRecord(); row; row = GetNextRecord()) {
        // This test comes before the key test, so a row with neither name nor key is passed over
        // silently and is not in the count of keyless rows.
        if (GetString(firstField).Length() == 0 && GetString(lastField).Length() == 0)
            continue;
        const XString id = GetString(idField);
        // Every row of a file with no key would name this one.
        if (id.Length() == 0) {
            ++keyless;
            continue;
        }
        if (GetInt(statusField) == kWithdrawnStatus) {
            // A withdrawn student stays in the export until the cutoff has
            // passed his leave date. Of several leave dates the latest counts:
            // which of equal keys a binary search finds is chance.
            if (!cutoffSet)
                continue;
            // The leave date must be strictly later than the cutoff: with a cutoff of 30 June, a
            // leave date of 30 June leaves the student out and 1 July keeps him.
            const XDate leave = LatestCachedDate(&m_studentStatusDateCache, id);
            if (leave.day == XDate::kUnset || !(leave > m_inactiveCutoffDate))
                continue;
        }
        included.Add(id, XString());
    }
    included.AddTo(m_includedStudentCache);
    LogKeylessRows(keyless);
    EndTable();
}

void ExpEngine::LoadStaffInclusion()
{
    // Fills two caches from one pass. The inclusion cache decides who is exported, while the name
    // cache also covers inactive and nameless staff, so an id found in the name cache is no sign
    // that the person is included.
    BeginTable("Staff Inclusion", XString(), false);
    ODBCTable* staff = AddTable(TableName("Staff"), "Staff", true, XString());
    ODBCField* idField = AddField(staff, "iStaffID", true);
    ODBCField* firstField = AddField(staff, "cFirstName", true);
    ODBCField* lastField = AddField(staff, "cLastName", true);
    ODBCField* inactiveField = AddField(staff, "lInactive", true);
    AddSoleSchoolCondition(staff);

    OpenTable(true);
    DeleteStringPairs(&m_includedStaffCache);
    DeleteStringPairs(&m_staffNameCache);
    const bool cutoffSet = m_inactiveCutoffDate.day != XDate::kUnset;
    int keyless = 0;
    XStringPairBatch included, names;
    for (bool row = GetFirstRecord(); row; row = GetNextRecord()) {
        const XString id = GetString(idField);
        if (id.Length() == 0) {
            ++keyless;
            continue;
        }
        const XString first = GetString(firstField);
        const XString last = GetString(lastField);
        if (first.Length() > 0 || last.Length() > 0) {
            // The flag is compared as text, ignoring case. Any text other than "True", an empty
            // one included, counts as active.
            const bool inactive = GetString(inactiveField).CompareNoCase("True") == 0;
            // Here it matters only that a cutoff is set, not which date it is: any cutoff brings
            // in all inactive staff with a name.
            if (!inactive || cutoffSet)
                included.Add(id, XString());
        }
        // The blank is added even when one part is missing, so a first name "Ann" alone gives "Ann
        // " and a nameless row a single blank.
        names.Add(id, first + " " + last);
    }
    included.AddTo(m_includedStaffCache);
    names.AddTo(m_staffNameCache);
    LogKeylessRows(keyless);
    EndTable();
}

// Collects the tracks used by at least one included student. The join returns a row per student,
// not per track, so the students are checked in the loop and repeated tracks are dropped there.
void ExpEngine::LoadIncludedTracks()
{
    BeginTable("Included Student Calendar LUT", XString(), false);
    ODBCTable* student = AddTable(TableName("student"), "STU", true, XString());
    ODBCTable* track = AddTable(TableName("Track"), "TRK", true, XString());
    // The field goes into a member and not a local because the loop calls IsStudentIncluded()
    // without saying which student the row belongs to.
    m_studentIdField = AddColumn(student, "istudentid", nullptr, true, 0);
    ODBCField* trackIdField = AddColumn(track, "iTrackID", nullptr, true, 0);
    ODBCField* studentTrackField = AddField(student, "iTrackID", true);
    ODBCField* currentField = AddField(student, "lCurrent", true);
    AddCondition("", studentTrackField, "=", trackIdField, 0);
    AddCondition("AND", currentField, "=", TrueText(), 0);
    AddSchoolCondition(student);
    AddSchoolCondition(track);

    OpenTable(true);
    DeleteStringPairs(&m_includedTrackCache);
    for (bool row = GetFirstRecord(); row; row = GetNextRecord()) {
        if (!IsStudentIncluded())
            continue;
        const XString trackId = GetString(trackIdField);
        // Many students share a track: thirty of them on track 7 leave a single pair. The test
        // needs each new track in the cache at once, so pairs are added directly and not through a
        // batch as in the other inclusion loaders.
        if (!HasKey(&m_includedTrackCache, trackId))
            m_includedTrackCache.Add(new XStringPair(trackId, XString()));
    }
    EndTable();
}
