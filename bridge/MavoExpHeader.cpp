/*
 * Builds a table's header block as text: title comment, column names, the directive naming the
 * data file, and an end mark. Columns are gathered first through AddField; WriteBlock then puts
 * the parts out in that fixed order, while the single parts can also be written alone around rows
 * that go into the same file.
 */
#include "MavoExpHeader.h"

#include "DeleteAllObjects.h"
#include "ImportSafeText.h"
#include "XFile.h"

namespace {

constexpr char kLineEnd[] = "\r\n";
constexpr char kTitlePrefix[] = "// ";
constexpr char kColumnSeparator[] = "\t";
constexpr char kInclude[] = "#include ";
constexpr char kSafeInclude[] = "#safeinclude ";
constexpr char kBlockEnd[] = "*\r\n\r\n";

}  // namespace

MavoExpHeader::MavoExpHeader(const XString& title, const XString& fileName, int safeInclude)
    : title_(title), fileName_(fileName), safeInclude_(safeInclude), fields_(kFieldGrowStep)
{
}

MavoExpHeader::~MavoExpHeader()
{
    DeleteAllObjects<MavoExpHeaderField>(&fields_);
}

void MavoExpHeader::AddField(const XString& name)
{
    fields_.Append(new MavoExpHeaderField(name));
}

void MavoExpHeader::WriteColumns(XFile& file) const
{
    XString text(kTitlePrefix);
    text += ImportSafeText(title_);
    text += kLineEnd;
    for (int i = 0; i < fields_.Count(); ++i) {
        // The separator goes before each column but the first, so two names A and B give A, TAB, B
        // with no empty column at the end.
        if (i > 0)
            text += kColumnSeparator;
        text += ImportSafeText(Field(i)->Name());
    }
    text += kLineEnd;
    file.Write(text);
}

void MavoExpHeader::WriteIncludeLine(XFile& file, const char* directive) const
{
    XString text(directive);
    text += "\"";
    text += ImportSafeText(fileName_);
    text += "\"";
    text += kLineEnd;
    file.Write(text);
}

void MavoExpHeader::WriteInclude(XFile& file) const
{
    WriteIncludeLine(file, kInclude);
}

void MavoExpHeader::WriteSafeInclude(XFile& file) const
{
    WriteIncludeLine(file, kSafeInclude);
}

void MavoExpHeader::WriteEnd(XFile& file) const
{
    file.Write(kBlockEnd);
}

void MavoExpHeader::WriteBlock(XFile& file) const
{
    // Leaves before the title is written, so a header without columns adds no stray comment or
    // include line.
    if (fields_.Count() == 0)
        return;
    WriteColumns(file);
    if (safeInclude_)
        WriteSafeInclude(file);
    else
        WriteInclude(file);
    WriteEnd(file);
}
