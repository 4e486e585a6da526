#pragma once

#include "XString.h"

class XFile;

// One custom-field definition: the importer directive (such as
// "#customcomfield", or empty), the field's name, its title and its format.
// A non-zero flag writes the line commented out in a configuration file.
class MavoExpCustomField {
public:
    MavoExpCustomField(const XString& name, const XString& title, const XString& directive,
                       const XString& format, int flag);
    virtual ~MavoExpCustomField() = default;

    // [//]directive "name" "title" "format" CR LF. Quotation marks inside the
    // values are removed (the importer has no escape for them), TAB, CR and LF
    // become blanks.
    void Write(XFile& file, bool commented) const;
    // The name as Write puts it between its quotation marks.
    XString WrittenName() const;

    const XString& Name() const { return name_; }
    const XString& Title() const { return title_; }
    const XString& Directive() const { return directive_; }
    const XString& Format() const { return format_; }
    int Flag() const { return flag_; }

private:
    XString name_;
    XString title_;
    XString directive_;
    XString format_;
    int flag_;
};
