/*
 * Builds the entries of the run-state list and replaces or frees them, keeping one entry per
 * element name.
 */
#include "SchoolConfigEntry.h"

#include "XVector.h"

SchoolConfigEntry::SchoolConfigEntry(const XString& name, const XString& valueName,
                                     const XString& value)
    : name_(name)
    , valueName_(valueName)
    , value_(value)
{
}

int CompareSchoolConfigEntries(const SchoolConfigEntry* a, const SchoolConfigEntry* b)
{
    // Name() returns a copy, so each name needs a variable whose address can be passed on.
    const XString nameA = a->Name();
    const XString nameB = b->Name();
    return XCompareStrings(&nameA, &nameB);
}

void SetSchoolConfigEntry(XVector* list, SchoolConfigEntry* entry)
{
    int index = 0;
    auto* replaced = static_cast<SchoolConfigEntry*>(list->Search(entry, &index));
    // An entry already in the list stays as it is; going on would delete it and add its dangling
    // pointer again.
    if (replaced == entry)
        return;
    if (replaced) {
        list->RemoveAt(index);
        // The list owns its entries; the Windows original dropped the pointer
        // and leaked one entry per replaced key and run.
        delete replaced;
    }
    list->Add(entry);
}

void DeleteSchoolConfigEntries(XVector* list)
{
    if (list)
        list->DeleteAll<SchoolConfigEntry>();
}

SchoolConfigEntry* MakeSchoolConfigEntry(const SchoolConfigKey& key, const XString& value)
{
    return new SchoolConfigEntry(key.element, key.valueName, value);
}
