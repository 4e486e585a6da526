/*
 * Checks an XML writer and reader that work line by line, with CR LF written after each tag.
 * WriteEntries drives the writer from Create to End, and ReadEntries drives the reader from
 * OpenRoot through ReadTag, ReadAttribute and NextLine. Some tests pass data through both; others
 * put fixed bytes on disk or compare the raw bytes, so that an error shared by writer and reader
 * still shows. The later tests cover escaping, cut and malformed input, and the rule that a file
 * is replaced only once its root is ended.
 */
#include "XXmlFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "FileBytes.h"
#include "TempFolder.h"
#include "XException.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// One attribute together with the name of its element, so an element with two attributes reads
// back as two entries. The defaulted comparison lets whole vectors be compared in one check.
struct Entry {
    std::string element;
    std::string attribute;
    std::string value;
    bool operator==(const Entry&) const = default;
};

// GoogleTest uses this to print entries when a check fails. The brackets make empty values and
// blanks at either end visible.
std::ostream& operator<<(std::ostream& out, const Entry& e)
{
    return out << e.element << " " << e.attribute << "=[" << e.value << "]";
}

const char kRoot[] = "SchoolConfig";

// A run-state file as the end of a run writes it: every key, in the byte
// order of the element names, some values empty.
const std::vector<Entry> kRunState = {
    {"GlobalFolder", "GlobalFolderValue", "/srv/vesk/Global/"},
    {"LastBridgeLogLevel", "LastBridgeLogLevelValue", "7"},
    {"LastBridgeVersion", "LastBridgeVersionValue", "1.0.0"},
    {"LastDSN", "LastDSNValue", "VeskSchool"},
    {"LastDistrict", "LastDistrictValue", ""},
    {"LastMasterFile", "LastMasterFileValue", "/srv/vesk/import/Vesk.QMX"},
    {"LastMasterFolder", "LastMasterFolderValue", ""},
    {"LastSchoolNumber", "LastSchoolNumberValue", "12"},
    {"LastSchoolYear", "LastSchoolYearValue", ""},
    {"LastSecurityFile", "LastSecurityFileValue", ""},
    {"Mavo", "MavoValue", ""},
    {"OverlapInDays", "OverlapValue", "14"},
    {"UpdateDate", "UpdateDateValue", "05-Jan-2024"},
    {"UpdateDateTime", "UpdateDateTimeValue", "05-Jan-2024 14:03:09"},
};

// The exact file for kRunState, so the two must be changed together. An attribute name can't be
// derived from its element: OverlapInDays goes with OverlapValue.
const char kRunStateBytes[] =
    "<SchoolConfig>\r\n"
    "<GlobalFolder GlobalFolderValue=\"/srv/vesk/Global/\"/>\r\n"
    "<LastBridgeLogLevel LastBridgeLogLevelValue=\"7\"/>\r\n"
    "<LastBridgeVersion LastBridgeVersionValue=\"1.0.0\"/>\r\n"
    "<LastDSN LastDSNValue=\"VeskSchool\"/>\r\n"
    "<LastDistrict LastDistrictValue=\"\"/>\r\n"
    "<LastMasterFile LastMasterFileValue=\"/srv/vesk/import/Vesk.QMX\"/>\r\n"
    "<LastMasterFolder LastMasterFolderValue=\"\"/>\r\n"
    "<LastSchoolNumber LastSchoolNumberValue=\"12\"/>\r\n"
    "<LastSchoolYear LastSchoolYearValue=\"\"/>\r\n"
    "<LastSecurityFile LastSecurityFileValue=\"\"/>\r\n"
    "<Mavo MavoValue=\"\"/>\r\n"
    "<OverlapInDays OverlapValue=\"14\"/>\r\n"
    "<UpdateDate UpdateDateValue=\"05-Jan-2024\"/>\r\n"
    "<UpdateDateTime UpdateDateTimeValue=\"05-Jan-2024 14:03:09\"/>\r\n"
    "</SchoolConfig>\r\n";

// Writes one empty element per entry, so two entries with the same element name become two
// elements, not one with two attributes. The call to End is what puts the file in place; without
// it the target keeps its earlier contents.
void WriteEntries(const std::string& path, const std::vector<Entry>& entries, bool declaration = false)
{
    XXmlFile xml;
    xml.Create(XFileSpec(path.c_str()), kRoot, declaration);
    for (const Entry& e : entries) {
        xml.BeginTag(e.element.c_str());
        xml.WriteAttribute(e.attribute.c_str(), e.value.c_str());
        xml.EndStartTag(true);
    }
    xml.End(kRoot);
}

// Reads a file the way the run-state readers do. Every attribute read is one
// entry; opened tells whether the root was found.
std::vector<Entry> ReadEntries(const std::string& path, bool* opened = nullptr, const char* root = kRoot)
{
    std::vector<Entry> entries;
    XXmlFile xml;
    const bool found = xml.OpenRoot(XFileSpec(path.c_str()), root);
    if (opened)
        *opened = found;
    if (!found)
        return entries;
    XString tag, name, value;
    // Limits the loop to 100000 tags, so a reader that stops advancing on bad input gives a failed
    // test instead of a hang.
    int guard = 0;
    while (xml.ReadTag(tag)) {
        // Runs until the tag has no more attributes. A tag without attributes adds no entry, so it
        // leaves no trace in the result.
        while (xml.ReadAttribute(name, value))
            entries.push_back({tag.Buffer(), name.Buffer(), value.Buffer()});
        // Leaves the line of the current tag before the next ReadTag, whether or not its
        // attributes could be read. This is how reading recovers after a damaged element.
        xml.NextLine();
        if (++guard > 100000) {
            ADD_FAILURE() << "reading does not end";
            break;
        }
    }
    xml.Close();
    return entries;
}

}  // namespace

TEST(XXmlFile, WritesOneEmptyElementAsThreeLines)
{
    TempFolder temp;
    const std::string path = temp / "SchoolConfig.xml";
    WriteEntries(path, {{"UpdateDate", "UpdateDateValue", "05-Jan-2024"}});
    EXPECT_EQ(ReadBytes(path),
              "<SchoolConfig>\r\n"
              "<UpdateDate UpdateDateValue=\"05-Jan-2024\"/>\r\n"
              "</SchoolConfig>\r\n");
}

TEST(XXmlFile, WritesTheRunStateFileByteForByte)
{
    TempFolder temp;
    const std::string path = temp / "SchoolConfig.xml";
    WriteEntries(path, kRunState);
    EXPECT_EQ(ReadBytes(path), kRunStateBytes);
    // The target must be the one entry in the folder; a working file left behind by the writer
    // would make the count 2.
    EXPECT_EQ(fs::directory_iterator(temp.Path())->path().filename(), "SchoolConfig.xml");
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.Path()), fs::directory_iterator()), 1);
}

TEST(XXmlFile, ReadsBackEveryValue)
{
    TempFolder temp;
    const std::string path = temp / "SchoolConfig.xml";
    // The input is the fixed text and not the output of WriteEntries, so the reader is tested
    // apart from the writer.
    WriteBytes(path, kRunStateBytes);
    bool opened = false;
    EXPECT_EQ(ReadEntries(path, &opened), kRunState);
    EXPECT_TRUE(opened);
}

TEST(XXmlFile, ReadsTagByTagAndEndsAtTheRootEndTag)
{
    TempFolder temp;
    const std::string path = temp / "SchoolConfig.xml";
    WriteEntries(path, {{"UpdateDate", "UpdateDateValue", "05-Jan-2024"}});

    XXmlFile xml;
    ASSERT_TRUE(xml.OpenRoot(XFileSpec(path.c_str()), kRoot));
    XString tag, name, value;
    ASSERT_TRUE(xml.ReadTag(tag));
    EXPECT_EQ(tag, "UpdateDate");
    ASSERT_TRUE(xml.ReadAttribute(name, value));
    EXPECT_EQ(name, "UpdateDateValue");
    EXPECT_EQ(value, "05-Jan-2024");
    // The element has one attribute, so the second call returns false, which is what ends the
    // inner loop in ReadEntries.
    EXPECT_FALSE(xml.ReadAttribute(name, value));
    xml.NextLine();
    // The root end tag ends reading, and asking again must still give false instead of running on
    // past the end.
    EXPECT_FALSE(xml.ReadTag(tag));
    EXPECT_FALSE(xml.ReadTag(tag));
}

TEST(XXmlFile, OpenRootChecksTheRootOrTakesAnyWhenEmpty)
{
    TempFolder temp;
    const std::string path = temp / "SchoolConfig.xml";
    WriteBytes(path, kRunStateBytes);
    XXmlFile xml;
    // A failed OpenRoot must leave the object usable, since the next line opens the same file with
    // it.
    EXPECT_FALSE(xml.OpenRoot(XFileSpec(path.c_str()), "Other"));
    EXPECT_TRUE(xml.OpenRoot(XFileSpec(path.c_str()), ""));
    XString tag;
    ASSERT_TRUE(xml.ReadTag(tag));
    // With an empty root name OpenRoot accepts the file without consuming the root, so the first
    // tag read is SchoolConfig itself. With a root name given, the first tag is the one after the
    // root.
    EXPECT_EQ(tag, kRoot);
}

TEST(XXmlFile, DeclarationAndNamespacesAreWrittenAndSkipped)
{
    TempFolder temp;
    const std::string path = temp / "Config.xml";
    {
        XXmlFile xml;
        xml.Create(XFileSpec(path.c_str()), "Config", true, "urn:vesk", "urn:vesk Config.xsd");
        xml.BeginTag("Item");
        xml.WriteAttribute("Name", "a b");
        xml.WriteAttribute("Other", "c");
        xml.EndStartTag(true);
        xml.BeginTag("Group");
        // Passing false leaves the element open, so it needs its own EndTag; passing true closes
        // it at once with "/>".
        xml.EndStartTag(false);
        xml.EndTag("Group");
        xml.End("Config");
    }
    const std::string expected =
        "<?xml version=\"1.0\"?>\r\n\r\n"
        "<Config xmlns=\"urn:vesk\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
        " xsi:schemaLocation=\"urn:vesk Config.xsd\">\r\n"
        "<Item Name=\"a b\" Other=\"c\"/>\r\n"
        "<Group>\r\n"
        "</Group>\r\n"
        "</Config>\r\n";
    EXPECT_EQ(ReadBytes(path), expected);
    // The 21 characters of the declaration plus two CR LF pairs, the second of which makes the
    // blank line, give 25.
    EXPECT_EQ(std::string(XXmlFile::kDeclaration).size(), 25u);

    bool opened = false;
    const std::vector<Entry> entries = ReadEntries(path, &opened, "Config");
    EXPECT_TRUE(opened);
    // Group has no attributes and so gives no entry, and its end tag doesn't stop reading as the
    // root's does.
    EXPECT_EQ(entries, (std::vector<Entry>{{"Item", "Name", "a b"}, {"Item", "Other", "c"}}));
}

// The Windows original wrote values unescaped, so a '"' cut the value and a
// bare '&' made the file unreadable for XML readers.
TEST(XXmlFile, ValuesWithMarkupCharactersAreEscapedAndReadBack)
{
    TempFolder temp;
    const std::string path = temp / "SchoolConfig.xml";
    // Each value holds characters that would break the markup or get lost if written raw. Values
    // stand in double quotes, so a single quote and '>' may stay as they are, while tab, CR and LF
    // become numeric references.
    const std::vector<Entry> entries = {
        {"GlobalFolder", "GlobalFolderValue", "/srv/Smith & Co/Global/"},
        {"LastDSN", "LastDSNValue", "a<b>c \"q\" 'x'"},
        {"LastMasterFile", "LastMasterFileValue", "tab\there\r\nline"},
        {"Mavo", "MavoValue", "&amp; &#38; & ; &"},
        {"LastSchoolNumber", "LastSchoolNumberValue", "Caf\xE9 \xFF\x80"},
        // The reader drops control bytes; written raw, they were lost (found by fuzzing).
        {"LastSecurityFile", "LastSecurityFileValue", "bell\x07 esc\x1B \x01"},
    };
    WriteEntries(path, entries);
    const std::string bytes = ReadBytes(path);
    EXPECT_NE(bytes.find("<GlobalFolder GlobalFolderValue=\"/srv/Smith &amp; Co/Global/\"/>\r\n"),
              std::string::npos);
    EXPECT_NE(bytes.find("LastDSNValue=\"a&lt;b>c &quot;q&quot; 'x'\""), std::string::npos);
    EXPECT_NE(bytes.find("LastMasterFileValue=\"tab&#9;here&#13;&#10;line\""), std::string::npos);
    // An '&' is escaped even where it already begins a reference. Otherwise the text "&amp;" would
    // come back as "&"; written as "&amp;amp;" and decoded once, it comes back unchanged.
    EXPECT_NE(bytes.find("MavoValue=\"&amp;amp; &amp;#38; &amp; ; &amp;\""), std::string::npos);
    // Bytes from 0x80 up are written as they are, without a reference.
    EXPECT_NE(bytes.find("LastSchoolNumberValue=\"Caf\xE9 \xFF\x80\""), std::string::npos);
    EXPECT_NE(bytes.find("LastSecurityFileValue=\"bell&#7; esc&#27; &#1;\""), std::string::npos);
    EXPECT_EQ(ReadEntries(path), entries);
}

TEST(XXmlFile, UnescapeDecodesOnlyWhatMapsToOneByte)
{
    struct Case {
        const char* text;
        const char* value;
    };
    // Text that isn't a reference the reader accepts stays as it stands, so nothing is dropped.
    // Decimal 233 and hex E9 in either case give the byte 0xE9, but 0, 128 and 256 are left alone.
    // The long form of 65 stays too, although its number would fit in a byte.
    const Case cases[] = {
        {"Smith & Co", "Smith & Co"},  // a bare '&' from an older file stays
        {"&lt;&gt;&amp;&quot;&apos;", "<>&\"'"},
        {"&#233;&#xE9;&#xe9;", "\xE9\xE9\xE9"},
        {"&#128;&#0;&#256;&#x;&#;&bogus;", "&#128;&#0;&#256;&#x;&#;&bogus;"},
        {"&#0000000065;&", "&#0000000065;&"},  // too long to be a reference
        {"&amp", "&amp"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(XXmlFile::UnescapeValue(c.text), c.value) << c.text;
    // Plain text must pass through unchanged, which keeps ordinary values in the file readable.
    EXPECT_EQ(XXmlFile::EscapeValue("05-Jan-2024 14:03:09"), "05-Jan-2024 14:03:09");
}

// Outside files may be cut anywhere: every prefix must read without a fault,
// and what it gives must be the original entries up to the cut, never a
// shortened value.
TEST(XXmlFile, FileCutAtEveryLengthReadsOnlyWholeEntries)
{
    struct Case {
        const char* label;
        std::vector<Entry> entries;
        bool declaration;
    };
    // The second set puts cuts inside references such as "&quot;" and inside the declaration,
    // which the run-state data doesn't contain.
    const Case cases[] = {
        {"run state", kRunState, false},
        {"escaped values", {{"A", "AValue", "x & \"y\" <z>"}, {"B", "BValue", "a\r\nb &#9; c"}}, true},
    };
    TempFolder temp;
    const std::string whole = temp / "whole.xml";
    const std::string cut = temp / "cut.xml";
    for (const Case& c : cases) {
        WriteEntries(whole, c.entries, c.declaration);
        const std::string bytes = ReadBytes(whole);
        // Runs from the empty file up to and including the whole one, hence <= and not <.
        for (std::size_t length = 0; length <= bytes.size(); ++length) {
            WriteBytes(cut, bytes.substr(0, length));
            const std::vector<Entry> read = ReadEntries(cut);
            // Must come before the loop and must stop the test, because the loop indexes the
            // expected entries by the number of entries read.
            ASSERT_LE(read.size(), c.entries.size()) << c.label << " cut at " << length;
            for (std::size_t i = 0; i < read.size(); ++i)
                ASSERT_EQ(read[i], c.entries[i]) << c.label << " cut at " << length;
        }
        // The checks above would also pass for a reader that returns nothing, so the whole file
        // must give all entries.
        EXPECT_EQ(ReadEntries(whole), c.entries) << c.label;
    }
}

TEST(XXmlFile, MalformedFilesEndReadingWithoutFault)
{
    // The contents are a std::string so that a zero byte can be part of them; the case that has
    // one uses the s suffix to keep the text after it.
    struct Case {
        const char* label;
        std::string contents;
        bool opened;
        std::vector<Entry> entries;
    };
    const std::string longValue(100000, 'v');
    // The opened flag depends on finding the root, not on what follows it. Text where a tag should
    // start ends reading, so the A after "junk" is lost, but a damaged element costs only itself:
    // after the unclosed quote in A, B is still read. A missing root end tag is accepted, and CR,
    // LF and CR LF all end a line.
    const Case cases[] = {
        {"empty", "", false, {}},
        {"no markup", "hello\r\nworld\r\n", false, {}},
        {"other root", "<Other>\r\n<A a=\"1\"/>\r\n", false, {}},
        {"only a less-than", "<", false, {}},
        {"less-than runs", "<<<<<<", false, {}},
        {"only an end tag", "</SchoolConfig>\r\n", false, {}},
        {"quotes", std::string(5000, '"'), false, {}},
        {"text stops reading", "<SchoolConfig>\r\njunk\r\n<A a=\"1\"/>\r\n</SchoolConfig>\r\n", true, {}},
        {"unclosed quote skips only its element",
         "<SchoolConfig>\r\n<A a=\"1/>\r\n<B b=\"2\"/>\r\n</SchoolConfig>\r\n", true, {{"B", "b", "2"}}},
        {"missing equals sign", "<SchoolConfig>\r\n<A a \"1\"/>\r\n<B b=\"2\"/>\r\n", true, {{"B", "b", "2"}}},
        {"unquoted values", "<SchoolConfig>\r\n<A a=1 b=2/>\r\n<B c=3>\r\n</SchoolConfig>\r\n", true,
         {{"A", "a", "1"}, {"A", "b", "2"}, {"B", "c", "3"}}},
        {"start tag without attributes", "<SchoolConfig>\r\n<A>\r\n<B b=\"2\"/>\r\n</SchoolConfig>\r\n", true,
         {{"B", "b", "2"}}},
        {"control bytes and zeros are dropped",
         "<SchoolConfig>\r\n<A a=\"x\x01y\0z\"/>\r\n</SchoolConfig>\r\n"s, true,
         {{"A", "a", "xyz"}}},
        {"CR line ends", "<SchoolConfig>\r<A a=\"1\"/>\r<B b=\"2\"/>\r</SchoolConfig>\r", true,
         {{"A", "a", "1"}, {"B", "b", "2"}}},
        {"LF line ends and blank lines", "<SchoolConfig>\n\n\n<A a=\"1\"/>\n\n<B b=\"2\"/>\n", true,
         {{"A", "a", "1"}, {"B", "b", "2"}}},
        {"leading blanks and comments skipped by line",
         "<?xml version=\"1.0\"?>\r\n<SchoolConfig>\r\n   <A a=\"1\"/>\r\n<?pi?>\r\n</A>\r\n<B b=\"2\"/>\r\n", true,
         {{"A", "a", "1"}, {"B", "b", "2"}}},
        {"very long value", "<SchoolConfig>\r\n<A a=\"" + longValue + "\"/>\r\n</SchoolConfig>\r\n", true,
         {{"A", "a", longValue}}},
    };
    TempFolder temp;
    const std::string path = temp / "SchoolConfig.xml";
    for (const Case& c : cases) {
        WriteBytes(path, c.contents);
        bool opened = false;
        EXPECT_EQ(ReadEntries(path, &opened), c.entries) << c.label;
        EXPECT_EQ(opened, c.opened) << c.label;
    }
}

// The previous run-state file stays whole until the new one is complete.
TEST(XXmlFile, ReplacesTheFileOnlyWhenTheRootIsEnded)
{
    TempFolder temp;
    const std::string path = temp / "SchoolConfig.xml";
    WriteBytes(path, kRunStateBytes);
    // Counts what is in the folder, so a working file that the writer fails to remove is noticed.
    const auto entriesOnDisk = [&] {
        return std::distance(fs::directory_iterator(temp.Path()), fs::directory_iterator());
    };
    {
        // End is not called here, so the destructor must discard the unfinished output and leave
        // the earlier file as it was.
        XXmlFile xml;
        xml.Create(XFileSpec(path.c_str()), kRoot, false);
        xml.BeginTag("UpdateDate");
        xml.WriteAttribute("UpdateDateValue", "06-Jan-2024");
        xml.EndStartTag(true);
        // Checked while the writer is still active: new output must not reach the target before
        // End.
        EXPECT_EQ(ReadBytes(path), kRunStateBytes);
    }
    EXPECT_EQ(ReadBytes(path), kRunStateBytes);
    EXPECT_EQ(entriesOnDisk(), 1);
    {
        XXmlFile xml;
        xml.Create(XFileSpec(path.c_str()), kRoot, false);
        // An explicit Close without End discards the output too; closing doesn't count as
        // completing.
        xml.Close();
    }
    EXPECT_EQ(ReadBytes(path), kRunStateBytes);
    EXPECT_EQ(entriesOnDisk(), 1);

    WriteEntries(path, {{"UpdateDate", "UpdateDateValue", "06-Jan-2024"}});
    EXPECT_EQ(ReadEntries(path), (std::vector<Entry>{{"UpdateDate", "UpdateDateValue", "06-Jan-2024"}}));
    EXPECT_EQ(entriesOnDisk(), 1);
}

TEST(XXmlFile, CreatingAFolderSpecThrows)
{
    TempFolder temp;
    XXmlFile xml;
    // The trailing slash makes the spec name a folder without a file name, and Create must refuse
    // that with an exception.
    const std::string folder = temp.Path() + "/";
    EXPECT_THROW(xml.Create(XFileSpec(folder.c_str()), kRoot, false), XException);
}
