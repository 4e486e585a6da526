// The look-up caches: clearing, look-ups, the inclusion row filters, and the
// condition helpers every step that reads a school's rows shares.
#include "ExpEngine.h"

#include "DeleteAllObjects.h"
#include "ODBCField.h"
#include "TextHelpers.h"
#include "XStringPair.h"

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

XString ExpEngine::LookupInCache(XString key, XVector* cache)
{
    const XStringPair probe(key, XString());
    const auto* found = static_cast<const XStringPair*>(cache->Search(&probe, nullptr));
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

XString ExpEngine::HandleText(ODBCField* field)
{
    return field ? GetString(field) : XString();
}

bool ExpEngine::IsKeyInCache(ODBCField* field, XVector* cache)
{
    const XStringPair probe(HandleText(field), XString());
    return cache->Search(&probe, nullptr) != nullptr;
}

bool ExpEngine::IsStudentIncluded()
{
    return IsKeyInCache(m_studentIdField, &m_includedStudentCache);
}

bool ExpEngine::IsStaffIncluded()
{
    return IsKeyInCache(m_staffIdField, &m_includedStaffCache);
}

bool ExpEngine::IsTrackIncluded()
{
    return IsKeyInCache(m_inclusionTrackField, &m_includedTrackCache);
}

// ---- conditions

void ExpEngine::ClearQuery()
{
    ODBCExpEngineBase::ClearQuery();
    DeleteAllObjects<ODBCField>(&m_operandFields);
}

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

void ExpEngine::AddSoleSchoolCondition(ODBCTable* table)
{
    AddCondition("", OperandField(table, "iSchoolID"), "=", m_schoolNumber, 0);
    AddCondition("OR", OperandField(table, "iSchoolID"), "=", "0", 0);
}
