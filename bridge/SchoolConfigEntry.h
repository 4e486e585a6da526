#pragma once

#include "SchoolConfigKey.h"
#include "XString.h"

class XVector;

// One entry of the run-state file: an element with one attribute and its value.
// Entries live on the heap; the task's entry list owns them.
class SchoolConfigEntry
{
public:
    SchoolConfigEntry(const XString& name, const XString& valueName, const XString& value);

    XString Name() const { return name_; }
    XString ValueName() const { return valueName_; }
    XString Value() const { return value_; }

private:
    XString name_;
    XString valueName_;
    XString value_;
};

// Byte order of the element names: the order of the list and of the file.
int CompareSchoolConfigEntries(const SchoolConfigEntry* a, const SchoolConfigEntry* b);

// Replaces (and deletes) an entry of the same element name, or adds entry at
// its sorted place; the list takes ownership of entry.
void SetSchoolConfigEntry(XVector* list, SchoolConfigEntry* entry);

// Deletes every entry and empties the list; a null list is ignored.
void DeleteSchoolConfigEntries(XVector* list);

// A new entry of the key with the value text.
SchoolConfigEntry* MakeSchoolConfigEntry(const SchoolConfigKey& key, const XString& value);
