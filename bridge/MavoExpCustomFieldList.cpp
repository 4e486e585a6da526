#include "MavoExpCustomFieldList.h"

#include <cstring>

#include "DeleteAllObjects.h"
#include "ImportSafeText.h"
#include "XFile.h"

namespace {

constexpr char kLineEnd[] = "\r\n";
constexpr int kRuleLength = 96;
constexpr char kTitlePrefix[] = "// ";
constexpr char kInclude[] = "#include ";
constexpr char kQuote[] = "\"";
// A configuration file with this extension is itself read by the importer as
// part of an import, so it gets the commented example instead of the list.
constexpr char kExampleExtension[] = "qmx";
constexpr char kExampleTitle[] = "Health #";

constexpr char kCommonInstructions[] =
    "//\r\n"
    "// Instructions:\r\n"
    "//\r\n"
    "// To include a user-defined field in the export:\r\n";

// The fourth line ends in "r" and a bare LF, and "#customgradefield" has a blank
// before its TABs: users' copies of these files carry exactly these bytes.
constexpr char kListInstructions[] =
    "// Listed below are the list of custom fields exported by this bridge.  \r\n"
    "// You can control many aspects of the custom field:\r\n"
    "//\t1. If the field you want is listed as #customhiddenfield change it to another field type\r\n"
    "//\t   if you want it to be displayed.  Or you can change where it appears by changing the type of "
    "custom field as below:r\n"
    "//\t\t#custombasicfield\t\tTo have it appear on the ID tab\r\n"
    "//\t\t#customschoolfield\t\tTo have it appear on the School tab\r\n"
    "//\t\t#customcomfield\t\tTo have it appear on the Contact tab\r\n"
    "//\t\t#custommedfield\t\tTo have it appear in the Medical Section\r\n"
    "//\t\t#customgradefield \t\tTo have it appear as a Grade column\r\n"
    "//\t\t#customcndoutfield\t\tTo have it appear in the Conduct Outcomes Section\r\n"
    "//\t\t#customcndinfield\t\tTo have it appear in the Conduct Incident Section\r\n"
    "//\t\t#customhiddenfield\t\tTo have it not appear in Quorvandel\r\n"
    "//\t2. Change the second quoted field on the line to the title you wish the field to appear as.\r\n"
    "//\r\n"
    "\r\n";

constexpr char kExampleInstructionsHead[] =
    "//\t1. Find the line representing the field you wish to define from the list below.  \r\n"
    "//       Consult your user guide for information on available fields.\r\n"
    "//\t2. Remove the \"//\" from the start of the line you wish to include.  This lets Tavriel\r\n"
    "//\t\t\"see\" the field during import.\r\n"
    "//\t3. Change the second quoted field on the line to the title you wish the field to appear\r\n"
    "//       beside in Quorvandel.  For example, to include ";
constexpr char kExampleInstructionsTail[] =
    "//\r\n"
    "//  IMPORTANT: The titles you choose for custom fields must be unique or else the data will not\r\n"
    "//             import correctly.\r\n"
    "//\r\n"
    "\r\n";

XString Quoted(const XString& text)
{
    return XString(kQuote) + text + kQuote;
}

}  // namespace

MavoExpCustomFieldList::MavoExpCustomFieldList(const XString& configFileName, const XString& title,
                                               const XString& dataFileName, bool fieldFlag)
    : XVector(kGrowStep),
      names_(kGrowStep, XCompareStrings),
      header_(title, dataFileName, 0),
      configFileName_(configFileName),
      fieldFlag_(fieldFlag)
{
}

MavoExpCustomFieldList::~MavoExpCustomFieldList()
{
    Clear();
}

void MavoExpCustomFieldList::Clear()
{
    DeleteAllObjects<MavoExpCustomField>(this);
    DeleteAllObjects<XString>(&names_);
}

void MavoExpCustomFieldList::AddHeaderField(const XString& columnName)
{
    header_.AddField(columnName);
}

MavoExpCustomField* MavoExpCustomFieldList::AddField(const XString& name, const XString& title,
                                                     const XString& directive, const XString& format, int flag)
{
    if (names_.Search(&name, nullptr))
        return nullptr;
    names_.Add(new XString(name));
    auto* field = new MavoExpCustomField(name, title, directive, format, flag);
    Append(field);
    return field;
}

MavoExpCustomField* MavoExpCustomFieldList::AddFieldWithHeader(const XString& columnName, const XString& name,
                                                               const XString& title, const XString& directive,
                                                               const XString& format, int flag)
{
    AddHeaderField(columnName);
    return AddField(name, title, directive, format, flag);
}

void MavoExpCustomFieldList::WriteFields(XFile& file) const
{
    for (int i = 0; i < Count(); ++i)
        Field(i)->Write(file, false);
}

void MavoExpCustomFieldList::WriteInclude(XFile& file) const
{
    if (Count() == 0)
        return;
    XString text(kTitlePrefix);
    text += ImportSafeText(Title());
    text += kLineEnd;
    text += kInclude;
    text += Quoted(ImportSafeText(configFileName_));
    text += kLineEnd;
    text += kLineEnd;
    file.Write(text);
}

const MavoExpCustomField* MavoExpCustomFieldList::ExampleField() const
{
    for (int i = Count() - 1; i >= 0; --i)
        if (Field(i)->Directive().Length() > 0)
            return Field(i);
    return nullptr;
}

void MavoExpCustomFieldList::WriteDirectiveFields(XFile& file) const
{
    for (int i = 0; i < Count(); ++i) {
        const MavoExpCustomField* field = Field(i);
        if (field->Directive().Length() > 0)
            field->Write(file, field->Flag() != 0);
    }
}

void MavoExpCustomFieldList::WriteListInstructions(XFile& file) const
{
    file.Write(kListInstructions);
    WriteDirectiveFields(file);
    header_.WriteBlock(file);
}

void MavoExpCustomFieldList::WriteExampleInstructions(XFile& file, const MavoExpCustomField& example) const
{
    // The example's values keep their quotation marks (they sit in a comment),
    // but a line break in them would still end the comment.
    const XString directive = ImportSafeText(example.Directive());
    const XString name = ImportSafeText(example.Name());
    const XString title = ImportSafeText(example.Title());

    XString text(kExampleInstructionsHead);
    text += title;
    text += " as Health #, change the";
    text += kLineEnd;
    text += "//       first field from: ";
    text += kLineEnd;
    text += "//";
    text += kLineEnd;
    text += XString("//           //") + directive + " " + Quoted(name) + " " + Quoted(title) + kLineEnd;
    text += "//";
    text += kLineEnd;
    text += "//       to";
    text += kLineEnd;
    text += "//";
    text += kLineEnd;
    text += XString("//           ") + directive + " " + Quoted(name) + " " + Quoted(kExampleTitle) + kLineEnd;
    text += kExampleInstructionsTail;
    file.Write(text);

    WriteDirectiveFields(file);
    file.Write(kLineEnd);
    header_.WriteBlock(file);
}

void MavoExpCustomFieldList::WriteConfigFile(const XFileSpec& path) const
{
    if (XFileSpec::Exists(path.Path()))
        return;

    const char* extension = path.GetExtension();
    const bool exampleVariant = extension && std::strcmp(extension, kExampleExtension) == 0;
    const MavoExpCustomField* example = exampleVariant ? ExampleField() : nullptr;
    if (exampleVariant && !example)
        return;

    // Once it exists the file is never written again, so one cut short would
    // stay so for good: it only takes its name once it is whole.
    XWriteReplacing(path, [&](XFile& file) {
        XString head;
        for (int i = 0; i < kRuleLength; ++i)
            head += "/";
        head += kLineEnd;
        head += kTitlePrefix;
        head += ImportSafeText(Title());
        head += kLineEnd;
        head += kCommonInstructions;
        file.Write(head);
        if (example)
            WriteExampleInstructions(file, *example);
        else
            WriteListInstructions(file);
    });
}
