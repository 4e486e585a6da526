#pragma once

#include <map>
#include <string>

#include "MavoExpCustomField.h"
#include "MavoExpHeader.h"
#include "XFileSpec.h"
#include "XString.h"
#include "XVector.h"

class XFile;

// A list of custom-field definitions (the elements, owned, in the order added)
// with the header block of its data file and the name of its configuration
// file. The configuration file is written anew by every run that writes the
// list's data file, so that its header block names that file's columns; the
// directive lines the school turned on in it are kept, each for its field.
class MavoExpCustomFieldList : public XVector {
public:
    static constexpr int kGrowStep = 20;

    MavoExpCustomFieldList(const XString& configFileName, const XString& title,
                           const XString& dataFileName, bool fieldFlag);
    ~MavoExpCustomFieldList() override;

    // Adds a column name to the list's header.
    void AddHeaderField(const XString& columnName);
    // A new field, or null when a field of that name (byte comparison) exists;
    // then nothing changes.
    MavoExpCustomField* AddField(const XString& name, const XString& title, const XString& directive,
                                 const XString& format, int flag);
    // AddHeaderField(columnName), then AddField; the column is added even when
    // the field is a duplicate.
    MavoExpCustomField* AddFieldWithHeader(const XString& columnName, const XString& name,
                                           const XString& title, const XString& directive,
                                           const XString& format, int flag);

    // Every field's line, not commented.
    void WriteFields(XFile& file) const;
    // The list's title and the include line of its configuration file, for the
    // master file; nothing when the list has no field.
    void WriteInclude(XFile& file) const;
    // Writes the configuration file: a ".qmx" path gets the example variant
    // (nothing when no field has a directive), any other the list variant. A
    // file that exists is written anew with the school's lines (see
    // SchoolLines) in place of their fields' own, unless the header has no
    // column: then the run wrote no data file of the list and knows nothing
    // of its fields, and the file stays as it is. File errors are thrown by
    // the file layer.
    void WriteConfigFile(const XFileSpec& path) const;

    // The school's lines of a configuration file, by the field name they
    // carry: the directive lines it turned on (a directive word, not
    // commented out, then the quoted name), as they stand, without their line
    // end; the first for a name. Lines the school left commented out are the
    // file's own and not among them.
    using SchoolLines = std::map<std::string, std::string>;
    static SchoolLines ReadSchoolLines(const XFileSpec& path);

    // Deletes every field and every name; the header keeps its columns.
    void Clear();

    // No bounds check: callers stay below Count().
    MavoExpCustomField* Field(int index) const { return static_cast<MavoExpCustomField*>(At(index)); }
    const XString& Title() const { return header_.Title(); }
    const XString& DataFileName() const { return header_.FileName(); }
    const XString& ConfigFileName() const { return configFileName_; }
    const MavoExpHeader& Header() const { return header_; }
    // The flag the data-access layer gives to the fields it adds to this list.
    bool FieldFlag() const { return fieldFlag_; }

private:
    const MavoExpCustomField* ExampleField() const;
    void WriteListInstructions(XFile& file, const SchoolLines& school) const;
    void WriteExampleInstructions(XFile& file, const MavoExpCustomField& example, const SchoolLines& school) const;
    void WriteDirectiveFields(XFile& file, const SchoolLines& school) const;

    XVector names_;  // owned XString copies of the field names, sorted
    MavoExpHeader header_;
    XString configFileName_;
    bool fieldFlag_;
};
