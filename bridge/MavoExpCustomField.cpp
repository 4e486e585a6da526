/*
 * Turns one custom-field definition into a single importer line, built whole in memory and handed
 * to the file in one call. Name, title and format share one cleaning path, which WrittenName uses
 * too, so a lookup by that name compares the same text that Write puts out.
 */
#include "MavoExpCustomField.h"

#include "ImportSafeText.h"
#include "XFile.h"

namespace {

constexpr char kComment[] = "//";
constexpr char kQuote[] = "\"";
constexpr char kLineEnd[] = "\r\n";

// The importer reads each value up to the next quotation mark and has no escape
// for one inside it.
XString UnquotedValue(const XString& value)
{
    XString text(ImportSafeText(value));
    text.RemoveChars(kQuote);
    return text;
}

XString QuotedValue(const XString& value)
{
    return XString(kQuote) + UnquotedValue(value) + kQuote;
}

}  // namespace

MavoExpCustomField::MavoExpCustomField(const XString& name, const XString& title, const XString& directive,
                                       const XString& format, int flag)
    : name_(name), title_(title), directive_(directive), format_(format), flag_(flag)
{
}

XString MavoExpCustomField::WrittenName() const
{
    return UnquotedValue(name_);
}

void MavoExpCustomField::Write(XFile& file, bool commented) const
{
    // The directive gets the same cleaning but no quotation marks around it. An empty one leaves
    // the line starting with the blank before the name.
    XString directive(ImportSafeText(directive_));
    directive.RemoveChars(kQuote);

    XString text;
    if (commented)
        text += kComment;
    text += directive;
    text += " ";
    text += QuotedValue(name_);
    text += " ";
    text += QuotedValue(title_);
    text += " ";
    text += QuotedValue(format_);
    text += kLineEnd;
    file.Write(text);
}
