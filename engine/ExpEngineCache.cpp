// The look-up caches: clearing, look-ups, the inclusion row filters, and the
// condition helpers every step that reads a school's rows shares.
#include "ExpEngine.h"

#include <string_view>

#include "DeleteAllObjects.h"
#include "ODBCField.h"
#include "TextHelpers.h"
#include "XStringPair.h"

// A cache that holds XStringPair objects belongs in this list; the day and period key sets hold
// plain XString objects and are emptied separately, since each object must be deleted as its own
// type.
void ExpEngine::ClearCaches()
{
    XVector* caches[] = {
        &m_valueLookupCache,      &m_countryCache,          &m_studentFieldNameCache, &m_studentFieldTypeCache,
        &m_dataTypeCache,         &m_effortLegendCache,     &m_contactFieldNameCache, &m_contactFieldTypeCache,
        &m_salutationCache,       &m_studentStatusCache,    &m_studentStatusDateCache, &m_includedStudentCache,
        &m_includedStaffCache,    &m_includedTrackCache,    &m_staffNameCache,
    };
    for (XVector* cache : caches)
        DeleteStringPairs(cache);
    DeleteAllObjects<XString>(&m_dayKeySet);
    DeleteAllObjects<XString>(&m_periodKeySet);
}

XString ExpEngine::TableName(const char* name)
{
    return XString(name);
}

namespace {

// CompareKeys of a key given as bytes and a pair's key.
int CompareKey(std::string_view key, const XString& other)
{
    const char* b = other.Buffer();
    // A key reads as '\0' past its end, so the loop stops at the first difference or at a shared
    // end and does not run past the other text's terminator. For "12" against "123", index 2
    // compares '\0' with '3' and gives a negative result.
    for (size_t i = 0;; ++i) {
        const char a = i < key.size() ? key[i] : '\0';
        // Bytes compare as signed values, so one from 0x80 up sorts before the ASCII characters:
        // 0xE9 counts as -23, below 'a' at 97. The lists must be sorted in this same order.
        if (a != b[i])
            return static_cast<signed char>(a) - static_cast<signed char>(b[i]);
        if (!a)
            return 0;
    }
}

}  // namespace

// Works only on a list sorted by key. The pair returned still belongs to the cache and is gone
// once ClearCaches runs.
const XStringPair* ExpEngine::FindPair(const XVector& cache, std::string_view key)
{
    // XVector::Search's own probes, so that of equal keys the same pair is found.
    int low = 0;
    // An empty cache gives -1, so the loop is skipped and the result is null.
    int high = cache.Count() - 1;
    while (low <= high) {
        // With five pairs and the key at index 3, the first probe is 2, low becomes 3, and the
        // second probe, (3 + 4) / 2, finds it.
        const int mid = (low + high) / 2;
        const auto* pair = static_cast<const XStringPair*>(cache.At(mid));
        const int result = CompareKey(key, pair->key);
        if (result == 0)
            return pair;
        if (result < 0)
            high = mid - 1;
        else
            low = mid + 1;
    }
    return nullptr;
}

// A key that is not found and a key stored with an empty value both give an empty text; use
// FindPair where the difference matters.
XString ExpEngine::LookupInCache(XString key, XVector* cache)
{
    const XStringPair* found = FindPair(*cache, std::string_view(key.Buffer(), static_cast<size_t>(key.Length())));
    return found ? found->value : XString();
}

XString ExpEngine::LookupDataType(const XString& id)
{
    return LookupInCache(id, &m_dataTypeCache);
}

XString ExpEngine::LookupStaffName(const XString& staffId)
{
    return LookupInCache(staffId, &m_staffNameCache);
}

XString& ExpEngine::JoinText(XString& out, const XString& first, const XString& second, const XString& separator)
{
    return JoinNonEmpty(out, first, second, separator);
}

// A null field gives an empty text, so a step can pass on a field that was not set up.
XString ExpEngine::HandleText(ODBCField* field)
{
    return field ? GetString(field) : XString();
}

// Tries the number set first, which saves building a text for each row. If the set does not serve,
// or the field does not read as a whole number, the text of the key is searched for in the sorted
// cache.
bool ExpEngine::IsKeyInCache(ODBCField* field, XVector* cache, WholeNumberKeys& numbers)
{
    long long number = 0;
    if (numbers.Serves() && GetWholeNumber(field, number))
        return numbers.Contains(number);
    const XString key = HandleText(field);
    return FindPair(*cache, std::string_view(key.Buffer(), static_cast<size_t>(key.Length()))) != nullptr;
}

// A row filter: the step must have pointed m_studentIdField at a field of its current query before
// rows are read.
bool ExpEngine::IsStudentIncluded()
{
    return IsKeyInCache(m_studentIdField, &m_includedStudentCache, m_includedStudentNumbers);
}

// For a key that is already text, so it goes straight to the cache. The key must not be null,
// since its length is measured here.
bool ExpEngine::IsStagedStudentIncluded(const char* studentKey)
{
    return FindPair(m_includedStudentCache, studentKey) != nullptr;
}

bool ExpEngine::IsStaffIncluded()
{
    return IsKeyInCache(m_staffIdField, &m_includedStaffCache, m_includedStaffNumbers);
}

// Tests m_inclusionTrackField, not m_trackIdField; a step that needs both has to set both.
bool ExpEngine::IsTrackIncluded()
{
    return IsKeyInCache(m_inclusionTrackField, &m_includedTrackCache, m_includedTrackNumbers);
}

// ---- conditions

void ExpEngine::ClearQuery()
{
    ODBCExpEngineBase::ClearQuery();
    // Deleted after the base has cleared its query, so that clearing can still reach them.
    // Pointers from OperandField end here.
    DeleteAllObjects<ODBCField>(&m_operandFields);
}

// The field serves a condition only and is not added through AddField. The engine owns it through
// m_operandFields until the query is cleared.
ODBCField* ExpEngine::OperandField(ODBCTable* table, const XString& column)
{
    auto* field = new ODBCField(table, column, 0);
    m_operandFields.Append(field);
    return field;
}

void ExpEngine::AddSchoolCondition(ODBCTable* table)
{
    // The parenthesis the first conjunction opens closes inside the second
    // value: "AND ( t.iSchoolID = n OR t.iSchoolID = 0)".
    AddCondition("AND (", OperandField(table, "iSchoolID"), "=", m_schoolNumber, 0);
    AddCondition("OR", OperandField(table, "iSchoolID"), "=", "0)", 0);
}

// Has no parentheses, so it must be the sole condition of its query. Were "AND x" to follow "s = 4
// OR s = 0", it would bind to the second half alone, and rows of school 4 would pass without x.
void ExpEngine::AddSoleSchoolCondition(ODBCTable* table)
{
    AddCondition("", OperandField(table, "iSchoolID"), "=", m_schoolNumber, 0);
    AddCondition("OR", OperandField(table, "iSchoolID"), "=", "0", 0);
}
