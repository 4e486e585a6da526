#include "SchoolConfigFile.h"

#include <functional>

#include "SchoolConfigEntry.h"
#include "SchoolConfigKey.h"
#include "XCodePage.h"
#include "XException.h"
#include "XVector.h"
#include "XXmlFile.h"

namespace {

// The file's spec in folder; false when there is no folder to look in.
bool FileInFolder(XFileSpec folder, XFileSpec& file)
{
    if (folder.PathLength() == 0)
        return false;
    if (!folder.IsFolder())
        folder.MakeFolder();
    folder.SetName(SchoolConfigFile::kFileName);
    file = folder;
    return true;
}

// Calls visit(element, first attribute name, its value) for every element after
// the root. False when the file or its root is missing or cannot be read.
bool ReadElements(const XFileSpec& folder,
                  const std::function<void(const XString&, const XString&, const XString&)>& visit)
{
    XFileSpec file;
    if (!FileInFolder(folder, file) || !XFileSpec::Exists(file.Path()))
        return false;
    try {
        XXmlFile xml;
        if (!xml.OpenRoot(file, SchoolConfigFile::kRoot))
            return false;
        XString element;
        while (xml.ReadTag(element)) {
            XString attribute;
            XString value;
            if (xml.ReadAttribute(attribute, value))
                visit(element, attribute, value);
            xml.NextLine();
        }
        return true;
    } catch (const XException&) {
        return false;
    }
}

// The value of key's element, or false when the file holds none.
bool ReadValue(const XFileSpec& folder, const SchoolConfigKey& key, XString& value)
{
    bool found = false;
    XString last;
    const bool read = ReadElements(folder, [&](const XString& element, const XString& attribute,
                                               const XString& text) {
        if (element == key.element && attribute == key.valueName) {
            last = text;
            found = true;
        }
    });
    if (read && found)
        value = last;
    return read && found;
}

} // namespace

XDate ReadSchoolConfigUpdateDate(XFileSpec folder)
{
    XDate date;
    XString text;
    if (ReadValue(folder, SchoolConfigKeys::UpdateDate, text))
        date.Parse(SchoolConfigFile::kDatePattern, text);
    return date;
}

XDateTime ReadSchoolConfigUpdateDateTime(XFileSpec folder)
{
    XDateTime dateTime;
    XString text;
    if (ReadValue(folder, SchoolConfigKeys::UpdateDateTime, text))
        dateTime.Parse(SchoolConfigFile::kDateTimePattern, text);
    return dateTime;
}

XString ReadSchoolConfigOverlap(XFileSpec folder)
{
    XString text;
    ReadValue(folder, SchoolConfigKeys::OverlapInDays, text);
    return text;
}

XFileSpec ReadSchoolConfigGlobalFolder(XFileSpec folder)
{
    XString text;
    XFileSpec globalFolder;
    if (ReadValue(folder, SchoolConfigKeys::GlobalFolder, text)) {
        // Paths are saved as the system's bytes. A value that is not UTF-8 was
        // written as the program's text, Windows-1252, by a Windows build or
        // by hand; it names the folder those letters spell.
        if (!XCodePage::IsValidUtf8(text, text.Length())) {
            const std::string bytes = XCodePage::ToUtf8(text, text.Length(), XCodePage::kAnsi);
            text.Assign(bytes.data(), int(bytes.size()));
        }
        try {
            globalFolder.SetPath(text);
        } catch (const XException&) {
            // A relative path in a hand-edited file names no folder we can use.
            globalFolder = XFileSpec();
        }
    }
    return globalFolder;
}

void LoadSchoolConfig(XFileSpec folder, XVector& entries)
{
    DeleteSchoolConfigEntries(&entries);
    ReadElements(folder, [&](const XString& element, const XString& attribute, const XString& value) {
        for (const SchoolConfigKey& key : SchoolConfigKeys::kAll) {
            if (element == key.element && attribute == key.valueName) {
                SetSchoolConfigEntry(&entries, MakeSchoolConfigEntry(key, value));
                return;
            }
        }
    });
}

void WriteSchoolConfig(XFileSpec folder, const XVector& entries, const std::function<void()>& beforeReplacing)
{
    XFileSpec file;
    if (!FileInFolder(folder, file))
        XThrowError(0, "No folder for %s", SchoolConfigFile::kFileName);
    XXmlFile xml;
    xml.Create(file, SchoolConfigFile::kRoot, false);
    for (int i = 0; i < entries.Count(); ++i) {
        const auto* entry = static_cast<const SchoolConfigEntry*>(entries.At(i));
        xml.BeginTag(entry->Name());
        xml.WriteAttribute(entry->ValueName(), entry->Value());
        xml.EndStartTag(true);
    }
    xml.End(SchoolConfigFile::kRoot, beforeReplacing);
}
