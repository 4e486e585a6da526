#pragma once

#include "MavoExpHeaderField.h"
#include "XString.h"
#include "XVector.h"

class XFile;

// A table's header block in the master file (or in an update file): a title
// comment, the TAB-separated column names and the include directive that names
// the data file. Title, column names and file name come from the source or the
// export steps and are written through ImportSafeText.
class MavoExpHeader {
public:
    static constexpr int kFieldGrowStep = 5;

    MavoExpHeader(const XString& title, const XString& fileName, int safeInclude = 0);
    virtual ~MavoExpHeader();

    MavoExpHeader(const MavoExpHeader&) = delete;
    MavoExpHeader& operator=(const MavoExpHeader&) = delete;

    // Appends a column name, in the order added.
    void AddField(const XString& name);

    // "// " + title, CR LF, the column names joined by TAB, CR LF.
    void WriteColumns(XFile& file) const;
    // #include "fileName" CR LF
    void WriteInclude(XFile& file) const;
    // #safeinclude "fileName" CR LF
    void WriteSafeInclude(XFile& file) const;
    // "*" CR LF CR LF
    void WriteEnd(XFile& file) const;
    // Columns, the (safe) include line and the end; nothing at all when the
    // header has no column.
    void WriteBlock(XFile& file) const;

    const XString& Title() const { return title_; }
    const XString& FileName() const { return fileName_; }
    int SafeInclude() const { return safeInclude_; }
    int FieldCount() const { return fields_.Count(); }
    // No bounds check: callers stay below FieldCount().
    const MavoExpHeaderField* Field(int index) const
    {
        return static_cast<const MavoExpHeaderField*>(fields_.At(index));
    }

private:
    void WriteIncludeLine(XFile& file, const char* directive) const;

    XString title_;
    XString fileName_;
    int safeInclude_;
    XVector fields_;  // owned MavoExpHeaderField
};
