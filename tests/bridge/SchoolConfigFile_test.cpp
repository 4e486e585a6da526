/*
 * Checks reading SchoolConfig.xml value by value, loading it whole into a sorted entry list, and
 * writing it from such a list. The fixture gives the tests a temporary folder; they put a file
 * there by hand or with WriteSchoolConfig, then read it through the functions under test. Absent
 * or unusable content must come back as unset dates, empty text or an empty list, not as an error.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <string>

#include "FileBytes.h"
#include "SchoolConfigEntry.h"
#include "SchoolConfigFile.h"
#include "SchoolConfigKey.h"
#include "TestDates.h"
#include "XVector.h"

namespace {

// Holds one folder and one entry list for each test. TearDown empties the list, and runs even when
// an ASSERT has ended the test early.
class SchoolConfigFileTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    void TearDown() override { DeleteSchoolConfigEntries(&entries_); }

    XFileSpec Folder() const
    {
        XFileSpec folder;
        // QTemporaryDir gives its path without a trailing separator, hence the MakeFolder call
        // after it.
        folder.SetPath(dir_.path().toUtf8().constData());
        folder.MakeFolder();
        return folder;
    }
    std::string FilePath() const { return (dir_.path() + "/SchoolConfig.xml").toStdString(); }
    // A file of the given element lines between the root's tags, CR LF ends.
    void WriteFile(const std::string& body) const
    {
        WriteBytes(FilePath(), "<SchoolConfig>\r\n" + body + "</SchoolConfig>\r\n");
    }
    XString ValueOf(const char* element) const
    {
        for (int i = 0; i < entries_.Count(); ++i) {
            const auto* entry = static_cast<const SchoolConfigEntry*>(entries_.At(i));
            if (entry->Name() == element)
                return entry->Value();
        }
        return "<none>";
    }

    QTemporaryDir dir_;
    XVector entries_{5, &CompareSchoolConfigEntries};
};

TEST_F(SchoolConfigFileTest, MissingFileOrRootGivesDefaults)
{
    // The three states are no file, an empty file, and a well-formed date under a root other than
    // SchoolConfig. The cast gives all items of the braced list one type, without which the loop
    // would not compile.
    for (const char* content : {static_cast<const char*>(nullptr), "", "<Other>\r\n<UpdateDate UpdateDateValue=\"09-Mar-2024\"/>\r\n</Other>\r\n"}) {
        // On the first pass there is nothing to remove; std::filesystem::remove then returns false
        // and does not throw.
        std::filesystem::remove(FilePath());
        if (content)
            WriteBytes(FilePath(), content);
        EXPECT_EQ(ReadSchoolConfigUpdateDate(Folder()).day, XDate::kUnset);
        EXPECT_TRUE(ReadSchoolConfigUpdateDateTime(Folder()).IsUnset());
        EXPECT_STREQ(ReadSchoolConfigOverlap(Folder()), "");
        EXPECT_EQ(ReadSchoolConfigGlobalFolder(Folder()).PathLength(), 0);
        LoadSchoolConfig(Folder(), entries_);
        EXPECT_EQ(entries_.Count(), 0);
    }
    // No folder at all.
    EXPECT_EQ(ReadSchoolConfigUpdateDate(XFileSpec()).day, XDate::kUnset);
}

TEST_F(SchoolConfigFileTest, ReadersTakeTheLastMatchingElementAndSkipWrongAttributes)
{
    // The second UpdateDate wins over the first, while the third has the wrong attribute name and
    // must not count, so the result is 9 March. In the same way Overlap="99" is passed over and
    // OverlapValue="14" is taken.
    WriteFile("<UpdateDate UpdateDateValue=\"01-Jan-2024\"/>\r\n"
              "<UpdateDate UpdateDateValue=\"09-Mar-2024\"/>\r\n"
              "<UpdateDate OtherValue=\"10-Mar-2024\"/>\r\n"
              "<UpdateDateTime UpdateDateTimeValue=\"09-Mar-2024 14:30:05\"/>\r\n"
              "<OverlapInDays Overlap=\"99\"/>\r\n"
              "<OverlapInDays OverlapValue=\"14\"/>\r\n"
              "<GlobalFolder GlobalFolderValue=\"/srv/global/\"/>\r\n"
              "<Unknown UnknownValue=\"x\"/>\r\n");
    EXPECT_EQ(ReadSchoolConfigUpdateDate(Folder()), Ymd(2024, 3, 9));
    const XDateTime dateTime = ReadSchoolConfigUpdateDateTime(Folder());
    EXPECT_EQ(dateTime.date, Ymd(2024, 3, 9));
    // Milliseconds since midnight: 14:30 is 870 minutes, with the 5 seconds 52205 seconds, so
    // 52205000.
    EXPECT_EQ(dateTime.time.ms, ((14 * 60 + 30) * 60 + 5) * 1000);
    EXPECT_STREQ(ReadSchoolConfigOverlap(Folder()), "14");
    const XFileSpec global = ReadSchoolConfigGlobalFolder(Folder());
    EXPECT_STREQ(global.Path(), "/srv/global/");
    EXPECT_TRUE(global.IsFolder());

    LoadSchoolConfig(Folder(), entries_);
    // Eight elements give four entries: those of the same name fall together, and Unknown is not
    // among the known keys.
    EXPECT_EQ(entries_.Count(), 4);
    EXPECT_STREQ(ValueOf("UpdateDate"), "09-Mar-2024");
    EXPECT_STREQ(ValueOf("OverlapInDays"), "14");
    EXPECT_STREQ(ValueOf("Unknown"), "<none>");
}

TEST_F(SchoolConfigFileTest, UnparseableDateIsUnset)
{
    WriteFile("<UpdateDate UpdateDateValue=\"not a date\"/>\r\n"
              "<UpdateDateTime UpdateDateTimeValue=\"never\"/>\r\n");
    // Text that is no date reads just like a missing element.
    EXPECT_EQ(ReadSchoolConfigUpdateDate(Folder()).day, XDate::kUnset);
    EXPECT_TRUE(ReadSchoolConfigUpdateDateTime(Folder()).IsUnset());
}

TEST_F(SchoolConfigFileTest, LoadReplacesPreviousEntries)
{
    // The file does not mention Mavo, so this entry would survive if loading merged into the list
    // instead of replacing it.
    SetSchoolConfigEntry(&entries_, MakeSchoolConfigEntry(SchoolConfigKeys::Mavo, "stale"));
    WriteFile("<LastSchoolNumber LastSchoolNumberValue=\"12\"/>\r\n");
    LoadSchoolConfig(Folder(), entries_);
    EXPECT_EQ(entries_.Count(), 1);
    EXPECT_STREQ(ValueOf("LastSchoolNumber"), "12");
}

// The run-state file of a complete run, byte for byte: CR LF, no byte-order
// mark, no declaration, Windows-1252 bytes, entries in the byte order of their
// element names whatever order they were set in.
TEST_F(SchoolConfigFileTest, WritesTheGoldenFileAndReadsItBack)
{
    namespace K = SchoolConfigKeys;
    // Every key is given, some with an empty value, as empty entries must be written and read back
    // too. The slash after \xE9 also ends the hex escape, which would otherwise take in any hex
    // digits that follow.
    const struct {
        const SchoolConfigKey& key;
        const char* value;
    } values[] = {
        {K::Mavo, ""},
        {K::LastBridgeVersion, "3.2.1"},
        {K::LastSchoolNumber, "12"},
        {K::LastDistrict, ""},
        {K::LastSchoolYear, ""},
        {K::LastDSN, "VeskDSN"},
        {K::LastMasterFile, "/data/vesk/Caf\xE9/master.dbc"},
        {K::LastMasterFolder, ""},
        {K::LastSecurityFile, ""},
        {K::GlobalFolder, "/srv/global/"},
        {K::UpdateDate, "09-Mar-2024"},
        {K::UpdateDateTime, "09-Mar-2024 14:30:05"},
        {K::OverlapInDays, "14"},
        {K::LastBridgeLogLevel, "7"},
    };
    for (const auto& v : values)
        SetSchoolConfigEntry(&entries_, MakeSchoolConfigEntry(v.key, v.value));
    ASSERT_EQ(entries_.Count(), SchoolConfigKeys::kCount);

    WriteSchoolConfig(Folder(), entries_);
    // The golden file is found from this source file's own path, so the source tree must still be
    // in place when the test runs.
    const std::string golden =
        ReadBytes((std::filesystem::path(__FILE__).parent_path() / "golden" / "SchoolConfigFile" /
                   "SchoolConfig.xml")
                      .string());
    // Keeps an empty golden from matching an empty written file.
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(ReadBytes(FilePath()), golden);
    EXPECT_FALSE(std::filesystem::exists(FilePath() + ".tmp"));

    XVector loaded(5, &CompareSchoolConfigEntries);
    LoadSchoolConfig(Folder(), loaded);
    ASSERT_EQ(loaded.Count(), SchoolConfigKeys::kCount);
    // Both lists are sorted by the same compare function, so entries at the same index belong
    // together.
    for (int i = 0; i < loaded.Count(); ++i) {
        const auto* a = static_cast<const SchoolConfigEntry*>(entries_.At(i));
        const auto* b = static_cast<const SchoolConfigEntry*>(loaded.At(i));
        EXPECT_STREQ(a->Name(), b->Name());
        EXPECT_STREQ(a->ValueName(), b->ValueName());
        EXPECT_STREQ(a->Value(), b->Value());
    }
    // TearDown knows only entries_, so this second list has to be emptied here.
    DeleteSchoolConfigEntries(&loaded);
    EXPECT_EQ(ReadSchoolConfigUpdateDate(Folder()), Ymd(2024, 3, 9));
}

TEST_F(SchoolConfigFileTest, ValuesWithMarkupCharactersRoundTrip)
{
    // Holds the characters that would break a quoted attribute value or the markup around it if
    // written as they are.
    const char* folder = "/data/Smith & Co/<\"x\">/";
    SetSchoolConfigEntry(&entries_, MakeSchoolConfigEntry(SchoolConfigKeys::GlobalFolder, folder));
    WriteSchoolConfig(Folder(), entries_);
    EXPECT_STREQ(ReadSchoolConfigGlobalFolder(Folder()).Path(), folder);
    // Loads into the list that was just written; as loading replaces its entries, the value
    // checked next comes from the file.
    LoadSchoolConfig(Folder(), entries_);
    EXPECT_STREQ(ValueOf("GlobalFolder"), folder);
}

TEST_F(SchoolConfigFileTest, RelativeGlobalFolderReadsAsEmpty)
{
    // Element and attribute name are both right here; the relative path alone makes the result
    // empty.
    WriteFile("<GlobalFolder GlobalFolderValue=\"./relative/\"/>\r\n");
    EXPECT_EQ(ReadSchoolConfigGlobalFolder(Folder()).PathLength(), 0);
}

} // namespace
