#include "MavoExpCustomFieldList.h"

#include <cstring>
#include <string>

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

// The words a field line starts with (the instructions of the list variant
// name them all).
constexpr const char* kDirectives[] = {
    "#custombasicfield", "#customschoolfield", "#customcomfield",    "#custommedfield",
    "#customgradefield", "#customcndoutfield", "#customcndinfield", "#customhiddenfield",
};

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The field name of a directive line that is not commented out: blanks, a
// directive word, blanks, then the name in quotation marks. Any other line
// (a comment, the header block, the instructions) gives false.
bool ActiveFieldName(const std::string& line, std::string& name)
{
    std::size_t at = 0;
    while (at < line.size() && IsBlank(line[at]))
        ++at;
    for (const char* directive : kDirectives) {
        const std::size_t length = std::strlen(directive);
        if (line.compare(at, length, directive) != 0)
            continue;
        std::size_t pos = at + length;
        if (pos >= line.size() || !IsBlank(line[pos]))
            return false;
        while (pos < line.size() && IsBlank(line[pos]))
            ++pos;
        if (pos >= line.size() || line[pos] != '"')
            return false;
        const std::size_t end = line.find('"', pos + 1);
        if (end == std::string::npos)
            return false;
        name = line.substr(pos + 1, end - pos - 1);
        return true;
    }
    return false;
}

std::string ReadWholeFile(const XFileSpec& path)
{
    XFile file;
    file.Open(path, XFile::kRead, false);
    std::string text;
    char block[4096];
    for (;;) {
        unsigned count = sizeof block;
        file.ReadBytes(block, &count);
        if (count == 0)
            break;
        text.append(block, count);
    }
    file.Close();
    return text;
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

MavoExpCustomFieldList::SchoolLines MavoExpCustomFieldList::ReadSchoolLines(const XFileSpec& path)
{
    const std::string text = ReadWholeFile(path);
    SchoolLines lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::string name;
        if (ActiveFieldName(line, name))
            lines.emplace(name, line);
        start = end + 1;
    }
    return lines;
}

void MavoExpCustomFieldList::WriteDirectiveFields(XFile& file, const SchoolLines& school) const
{
    for (int i = 0; i < Count(); ++i) {
        const MavoExpCustomField* field = Field(i);
        if (field->Directive().Length() == 0)
            continue;
        const XString name = field->WrittenName();
        const auto own = school.find(std::string(name.Buffer(), static_cast<std::size_t>(name.Length())));
        if (own == school.end()) {
            field->Write(file, field->Flag() != 0);
            continue;
        }
        // The school's line as it wrote it: its directive, title and format.
        file.WriteBytes(own->second.data(), static_cast<int>(own->second.size()));
        file.Write(kLineEnd);
    }
}

void MavoExpCustomFieldList::WriteListInstructions(XFile& file, const SchoolLines& school) const
{
    file.Write(kListInstructions);
    WriteDirectiveFields(file, school);
    header_.WriteBlock(file);
}

void MavoExpCustomFieldList::WriteExampleInstructions(XFile& file, const MavoExpCustomField& example,
                                                      const SchoolLines& school) const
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

    WriteDirectiveFields(file, school);
    file.Write(kLineEnd);
    header_.WriteBlock(file);
}

void MavoExpCustomFieldList::WriteConfigFile(const XFileSpec& path) const
{
    const bool exists = XFileSpec::Exists(path.Path());
    // No column: the list's step did not run (filtered out, or its table is
    // missing), so the file, and what the school turned on in it, waits for
    // a run that knows the fields.
    if (exists && header_.FieldCount() == 0)
        return;

    const char* extension = path.GetExtension();
    const bool exampleVariant = extension && std::strcmp(extension, kExampleExtension) == 0;
    const MavoExpCustomField* example = exampleVariant ? ExampleField() : nullptr;
    if (exampleVariant && !example)
        return;

    // The header block must name the columns of the data file this run wrote,
    // so the file is written anew; the school's choices are its directive
    // lines, which go with their fields: a field gone or renamed takes its
    // line with it, a new one is listed as a first run lists it.
    const SchoolLines school = exists ? ReadSchoolLines(path) : SchoolLines();
    // The school's edits live in this file: one cut short by a full disk
    // must never stand under its name.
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
            WriteExampleInstructions(file, *example, school);
        else
            WriteListInstructions(file, school);
    });
}
