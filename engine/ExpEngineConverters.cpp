// Column converters and row filters of the export steps: each turns the
// current row into the text of one field of a data file, from the current
// column, the column handles and the look-up caches. None reads the source.
#include "ExpEngine.h"

#include <charconv>
#include <cstring>
#include <string_view>
#include <system_error>

#include "ODBCField.h"
#include "XStringPair.h"

namespace {

// Data type ids of the source's value table.
constexpr char kGenderType[] = "28";
// A type id is the front half of a cache key. LookupValue joins it to the value id with a hyphen,
// so city 12 is sought as 37-12, and region 12 as 38-12 without a clash.
constexpr char kCityType[] = "37";
constexpr char kRegionType[] = "38";
constexpr char kRelationshipType[] = "41";
constexpr char kRoomType[] = "49";
constexpr char kDiseaseType[] = "781";
constexpr char kMedicationMethodType[] = "782";
constexpr char kExemptReasonType[] = "783";
constexpr char kDepartmentType[] = "989";
constexpr char kSubjectType[] = "990";

// Day numbers of the calendar that are not school days.
constexpr char kNonInstructionalDay[] = "N";
constexpr char kHoliday[] = "H";

constexpr char kBlockWord[] = "BLOCK";
constexpr char kPeriodWord[] = "PERIOD";

// ConvCalDayRef and ConvCalAttValue share this test, so a day that gets no day reference also gets
// the attendance value 0.
bool IsNoSchoolDay(const XString& dayNumber)
{
    return dayNumber.Length() == 0 || dayNumber == kNonInstructionalDay || dayNumber == kHoliday;
}

// A composed text as one line of a data file: a line break or TAB in any of
// its parts (a memo, a look-up name, a staff name) would split the record.
XString OneLine(XString text)
{
    // Each character is replaced, not removed, so the words on both sides of a break stay apart. A
    // carriage return with a line feed becomes two blanks.
    text.ReplaceChar('\r', ' ').ReplaceChar('\n', ' ').ReplaceChar('\t', ' ');
    return text;
}

XString Trimmed(XString text)
{
    text.Trim();
    return text;
}

bool IsFalseFlag(const XString& flag)
{
    if (flag.CompareNoCase("false") == 0)
        return true;
    // Whole text a number, read the same in every locale.
    const char* text = flag;
    const char* end = text + flag.Length();
    // from_chars leaves value untouched when it fails, so the start at 1 keeps a failed parse from
    // looking like zero.
    double value = 1;
    const auto [stop, error] = std::from_chars(text, end, value);
    // The number must take up the whole text: 0 and 0.0 count as false, but 0x stops early, and
    // empty text or a leading blank fails the parse.
    return error == std::errc() && stop == end && value == 0;
}

}  // namespace

XString ExpEngine::LookupValue(const XString& dataTypeId, const XString& valueId)
{
    // Buffer() selects the const char* overload below. Passing dataTypeId itself would call this
    // function again without end.
    return LookupValue(dataTypeId.Buffer(), valueId);
}

XString ExpEngine::LookupValue(const char* dataTypeId, const XString& valueId)
{
    // The key is built beside the row's other texts, not on the heap.
    char key[64];
    const std::string_view type(dataTypeId);
    const size_t length = type.size() + 1 + static_cast<size_t>(valueId.Length());
    // No terminator is stored, because the string_view carries the length. Type 37 with value 12
    // needs 5 characters, a key of exactly 64 still fits, and a longer one is built as an XString
    // and sought in the same cache.
    if (length > sizeof key)
        return LookupInCache(XString(dataTypeId) + "-" + valueId, &m_valueLookupCache);
    std::memcpy(key, type.data(), type.size());
    key[type.size()] = '-';
    std::memcpy(key + type.size() + 1, valueId.Buffer(), static_cast<size_t>(valueId.Length()));
    const XStringPair* found = FindPair(m_valueLookupCache, std::string_view(key, length));
    // An unknown id gives empty text, not the id, so the converters that return this result leave
    // their field empty.
    return found ? found->value : XString();
}

// ---- look-ups

XString ExpEngine::ConvGender()
{
    // Reads a handle, not the current column, so a step that uses this converter must set
    // m_genderField before its rows are written.
    return LookupValue(kGenderType, HandleText(m_genderField));
}

XString ExpEngine::ConvCity()
{
    return LookupValue(kCityType, ColumnText());
}

XString ExpEngine::ConvRegion()
{
    return LookupValue(kRegionType, ColumnText());
}

XString ExpEngine::ConvRelationship()
{
    return LookupValue(kRelationshipType, ColumnText());
}

XString ExpEngine::ConvRoom()
{
    return LookupValue(kRoomType, ColumnText());
}

XString ExpEngine::ConvDiseaseType()
{
    return LookupValue(kDiseaseType, ColumnText());
}

XString ExpEngine::ConvDepartment()
{
    return LookupValue(kDepartmentType, ColumnText());
}

XString ExpEngine::ConvSubject()
{
    return LookupValue(kSubjectType, ColumnText());
}

XString ExpEngine::ConvCountry()
{
    // Countries and salutations have caches of their own, keyed by the bare id without the type
    // and hyphen that LookupValue adds.
    return LookupInCache(ColumnText(), &m_countryCache);
}

XString ExpEngine::ConvSalutation()
{
    return LookupInCache(ColumnText(), &m_salutationCache);
}

XString ExpEngine::ConvEffort()
{
    // The three effort converters share one legend cache and differ only in the handle they read,
    // so one row can carry term, exam and final effort.
    return LookupInCache(HandleText(m_termEffortField), &m_effortLegendCache);
}

XString ExpEngine::ConvExamEffort()
{
    return LookupInCache(HandleText(m_examEffortField), &m_effortLegendCache);
}

XString ExpEngine::ConvFinalEffort()
{
    return LookupInCache(HandleText(m_finalEffortField), &m_effortLegendCache);
}

// ---- fixed texts

XString ExpEngine::ConstProtectKey() { return "P-1"; }
XString ExpEngine::ConstProtectTitle() { return "Student Protect"; }
XString ExpEngine::ConstNormal() { return "NORMAL"; }
XString ExpEngine::ConstAlert() { return "ALERT"; }
XString ExpEngine::ConstCondition() { return "Condition"; }
XString ExpEngine::ConstTreat() { return "TREAT"; }
XString ExpEngine::ConstImmun() { return "IMMUN"; }
XString ExpEngine::ConstContact() { return "Contact"; }
XString ExpEngine::ConstPhysKey() { return "Phys"; }
XString ExpEngine::ConstPhysician() { return "Physician"; }

// ---- prefixed keys

XString ExpEngine::ConvMedName() { return XString("Med: ") + ColumnText(); }
// The prefixes keep equal ids of different kinds apart: 7 becomes MAD-7, DIS-7, VST-7 or, without
// a hyphen, IMM7. An empty column still yields the bare prefix.
XString ExpEngine::ConvMedAdminKey() { return XString("MAD-") + ColumnText(); }
XString ExpEngine::ConvDiseaseKey() { return XString("DIS-") + ColumnText(); }
XString ExpEngine::ConvVisitKey() { return XString("VST-") + ColumnText(); }
XString ExpEngine::ConvImmunKey() { return XString("IMM") + ColumnText(); }
XString ExpEngine::ConvIncidentTypeKey() { return XString("CI_") + ColumnText(); }
XString ExpEngine::ConvOutcomeTypeKey() { return XString("CO_") + ColumnText(); }
XString ExpEngine::ConvSuspensionTypeKey() { return XString("SC_") + ColumnText(); }
XString ExpEngine::ConvResolutionTypeKey() { return XString("SR_") + ColumnText(); }
XString ExpEngine::ConvSuspensionTypeName() { return XString("SUSPENSION: ") + ColumnText(); }

// ---- composed

XString ExpEngine::ConvAptLine()
{
    // The current column is tested but the handle is written, so both must stand for the
    // apartment, as ExportContactAddresses arranges. The test keeps a blank apartment from leaving
    // a bare label.
    if (Trimmed(ColumnText()).Length() == 0)
        return XString();
    return OneLine(XString("Apt: ") + HandleText(m_apartmentField));
}

XString ExpEngine::ConvStreetLine()
{
    // The blank stays when either part is empty: the importer splits on it.
    return OneLine(Trimmed(HandleText(m_houseNumberField)) + " " + Trimmed(HandleText(m_streetField)));
}

XString ExpEngine::ConvCounsellorRef()
{
    // Trimming comes first so that a padded 0 is also recognised. An id of 0 means no counsellor
    // and is written as empty text instead of a reference.
    const XString id = Trimmed(HandleText(m_counsellorField));
    return id == "0" ? XString() : id;
}

XString ExpEngine::ConvStaffActive()
{
    // Active means the inactive flag is false, in whichever form the driver
    // gives it: a logical ("False") or a number (0). Anything else, an empty
    // flag included, is not known to be false.
    return IsFalseFlag(HandleText(m_staffInactiveField)) ? "T" : "F";
}

XString ExpEngine::ConvMarkPercent()
{
    // Marks above 100 are stored in hundredths.
    double mark = HandleText(m_markField).ToDouble();
    // The limit is strict: 100 stays 100, while 8550 becomes 85.5.
    if (mark > 100)
        mark /= 100;
    return XString(mark, 2);
}

XString ExpEngine::ConvDayDesc()
{
    // After trimming, a day number made of blanks falls through to Weekend. A day number of 3
    // gives "Day 3".
    const XString day = Trimmed(HandleText(m_dayNumberField));
    if (day == kNonInstructionalDay)
        return "Non-Instructional Day";
    if (day == kHoliday)
        return "Vacation Day";
    if (day.Length() == 0)
        return "Weekend";
    return XString("Day ") + day;
}

// Day 3 on track 5 gives 5-3, the same form that ConvDayKey builds, so the reference and the key
// can meet. The two formats must be changed together.
XString ExpEngine::ConvCalDayRef()
{
    const XString day = HandleText(m_dayNumberField);
    if (IsNoSchoolDay(day))
        return XString();
    return HandleText(m_trackIdField) + "-" + day;
}

XString ExpEngine::ConvCalAttValue()
{
    return IsNoSchoolDay(HandleText(m_dayNumberField)) ? "0" : "1";
}

XString ExpEngine::ConvDayKey()
{
    return HandleText(m_trackIdField) + "-" + HandleText(m_dayNumberField);
}

XString ExpEngine::ConvPeriodKey()
{
    XString key = HandleText(m_trackIdField);
    key += "-";
    key += HandleText(m_blockNumberField);
    return key;
}

// Block 3 gives 3 and block A gives empty text. ConvPeriodKey still includes the A, so such a
// period keeps its key.
XString ExpEngine::ConvPeriodNumber()
{
    const XString block = HandleText(m_blockNumberField);
    return block.IsAllDigits() ? block : XString();
}

// Oral, 5 ml, daily and Asthma give "Method : Oral; Dosage : 5 ml daily; Asthma". Without a dose
// the frequency needs its own label: "Method : Oral; Freq : daily; Asthma".
XString ExpEngine::ConvMedicationNote()
{
    XString note;
    const XString method = LookupValue(kMedicationMethodType, ColumnText());
    if (method.Length() > 0)
        note += XString("Method : ") + method + "; ";
    // This handle and the two after it may be null, so each is tested before it is read; a null
    // one counts as an empty part.
    const XString dose = m_doseField ? GetSingleLineString(m_doseField) : XString();
    if (dose.Length() > 0)
        note += XString("Dosage : ") + dose + " ";
    const XString frequency = m_frequencyField ? GetSingleLineString(m_frequencyField) : XString();
    if (frequency.Length() > 0) {
        if (dose.Length() == 0)
            note += "Freq : ";
        note += frequency + "; ";
    }
    const XString reason = m_medReasonField ? GetSingleLineString(m_medReasonField) : XString();
    if (reason.Length() > 0)
        note += reason;
    return OneLine(note);
}

// Quantity 2 given by staff id 41 with no name on record gives "Quantity : 2; Dispensed By : 41".
// The id stands in for a name that the look-up does not find.
XString ExpEngine::ConvMedAdminNote()
{
    XString note;
    const XString quantity = ColumnText();
    if (quantity.Length() > 0)
        note += XString("Quantity : ") + quantity + "; ";
    const XString staffId = HandleText(m_dispensedByField);
    const XString name = LookupStaffName(staffId);
    note += XString("Dispensed By : ") + (name.Length() > 0 ? name : staffId);
    return OneLine(note);
}

XString ExpEngine::ConvImmunNote()
{
    XString note;
    // ColumnYesNo reads the current column, so this converter belongs on the exemption flag. The
    // reason is tested apart from the flag; a set flag with the reason Medical gives "Exempt :
    // Medical".
    if (ColumnYesNo() == "Yes")
        note += "Exempt ";
    const XString reason = LookupValue(kExemptReasonType, HandleText(m_exemptReasonField));
    if (reason.Length() > 0)
        note += XString(": ") + reason;
    const XString admin = m_administeredByField ? GetSingleLineString(m_administeredByField) : XString();
    if (admin.Length() > 0)
        note += XString("Admin By : ") + admin;
    return OneLine(note);
}

// ---- key sets of the schedule steps

bool ExpEngine::HasDayKey()
{
    // Has to match AddDayKey exactly, in handles, order and separator. Any difference would make
    // the search miss without an error and drop the row.
    const XString key = HandleText(m_inclusionTrackField) + "-" + HandleText(m_dayNumberField);
    return m_dayKeySet.Search(&key, nullptr) != nullptr;
}

void ExpEngine::AddDayKey()
{
    // The key must outlive the current row, hence a heap string here and not a local like the one
    // in HasDayKey.
    m_dayKeySet.Add(new XString(HandleText(m_inclusionTrackField) + "-" + HandleText(m_dayNumberField)));
}

// Periods need a set of their own: day 2 and block 2 on track 5 both make the key 5-2, and a
// shared set would take one for the other.
bool ExpEngine::HasPeriodKey()
{
    const XString key = HandleText(m_inclusionTrackField) + "-" + HandleText(m_blockNumberField);
    return m_periodKeySet.Search(&key, nullptr) != nullptr;
}

void ExpEngine::AddPeriodKey()
{
    m_periodKeySet.Add(new XString(HandleText(m_inclusionTrackField) + "-" + HandleText(m_blockNumberField)));
}

// ---- row filters

bool ExpEngine::HasAttCode()
{
    return HandleText(m_attCodeField).Length() > 0;
}

// A null handle is refused before IsBlankText sees it, so a step without an attendance code column
// gets no rows through this filter.
bool ExpEngine::IsAttRowIncluded()
{
    // The student look-up only for rows that carry a code.
    if (!m_attCodeField || IsBlankText(m_attCodeField))
        return false;
    return IsStudentIncluded();
}

// ---- period names

XString ExpEngine::StripBlockWord(const XString& name)
{
    XString text = Trimmed(name);
    // Matching uses the uppercase copy but the cuts are made in text, so what is left of the name
    // keeps its letter case.
    XString upper = text;
    upper.MakeUpper();
    const int length = text.Length();
    const struct {
        const char* word;
        bool atStart;
    } rules[] = {{kBlockWord, true}, {kBlockWord, false}, {kPeriodWord, true}, {kPeriodWord, false}};
    // The first rule that fits ends the loop, so only one word is removed and BLOCK goes before
    // PERIOD: "Block 3" gives "3", and "Block Period" gives "Period".
    for (const auto& rule : rules) {
        const int wordLength = XString(rule.word).Length();
        if (rule.atStart && upper.ComparePrefix(rule.word) == 0) {
            text = text.Mid(wordLength);
            break;
        }
        if (!rule.atStart && upper.CompareSuffix(rule.word) == 0) {
            // "3 Period" has 8 characters and the word 6, so 2 are kept, and the trim at the end
            // drops the blank.
            text = text.Left(length - wordLength);
            break;
        }
    }
    return Trimmed(text);
}
