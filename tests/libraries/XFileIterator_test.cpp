/*
 * Checks the walk over one folder with First and Next, and the mask matching that filters it. Walk
 * gathers the entries found in a TempFolder into a set, which the tests compare with the expected
 * names. A folder entry differs from a file entry by its trailing '/', so "sub/" and "sub" are
 * different results. MatchMask is also checked alone, on plain strings.
 */
#include "XFileIterator.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "FileBytes.h"
#include "TempFolder.h"

namespace fs = std::filesystem;

namespace {

void Touch(const std::string& path)
{
    WriteBytes(path, "x");
}

// The entries relative to the folder; folder specs keep their trailing '/'.
std::set<std::string> Walk(const std::string& folder, const char* mask, int flags)
{
    // A set, because the order in which a directory lists its entries is not defined.
    std::set<std::string> names;
    XFileIterator it(XFileSpec(folder.c_str()), XString(mask), flags);
    XFileSpec entry;
    for (bool more = it.First(entry); more; more = it.Next(entry)) {
        EXPECT_EQ(entry.IsFolder(), std::string(entry.Path()).back() == '/');
        // Cutting folder.size() characters leaves the bare name when the folder ends in '/'. Given
        // ".../sub" without it, the separator stays and the result is "/inner.txt".
        names.insert(std::string(entry.Path()).substr(folder.size()));
    }
    return names;
}

}  // namespace

// The leading-dot rule concerns folders: the file .hidden is returned, while .git is not, even
// with the flag. The walk does not descend, so sub/inner.txt stays out.
TEST(XFileIterator, SubFoldersOnlyWithTheFlagAndNeverDotFolders)
{
    TempFolder temp;
    Touch(temp / "a.txt");
    Touch(temp / ".hidden");
    fs::create_directories(temp / ".git");
    fs::create_directories(temp / "sub");
    Touch(temp / "sub/inner.txt");

    EXPECT_EQ(Walk(temp.Folder(), "", XFileIterator::kIncludeFolders),
              (std::set<std::string>{"a.txt", ".hidden", "sub/"}));
    EXPECT_EQ(Walk(temp.Folder(), nullptr, 0), (std::set<std::string>{"a.txt", ".hidden"}));
    // A folder given as a file spec is walked as that folder.
    EXPECT_EQ(Walk(temp / "sub", "*.*", 0), (std::set<std::string>{"/inner.txt"}));
}

TEST(XFileIterator, LinksComeOutAsFilesWhateverTheyPointTo)
{
    TempFolder temp;
    fs::create_directories(temp / "elsewhere");
    fs::create_directories(temp / "walked");
    ASSERT_EQ(symlink((temp / "elsewhere").c_str(), (temp / "walked/linkdir").c_str()), 0);
    // The link leads to a folder but is expected without a '/', so code that descends into folder
    // entries does not leave the tree through it.
    EXPECT_EQ(Walk(temp / "walked/", "*.*", XFileIterator::kIncludeFolders),
              (std::set<std::string>{"linkdir"}));
}

TEST(XFileIterator, MasksIgnoreCase)
{
    TempFolder temp;
    for (const char* name : {"Update 20240105101010.QMV", "b.qmv", "keep.txt", "README", "AATP1", "xAATP"})
        Touch(temp / name);
    fs::create_directories(temp / "AATPfolder");
    fs::create_directories(temp / "data.qmv");

    EXPECT_EQ(Walk(temp.Folder(), "*.qmv", 0), (std::set<std::string>{"Update 20240105101010.QMV", "b.qmv"}));
    // With the flag set, the mask filters folders too. xAATP fails because a mask is matched from
    // the first character of the name.
    EXPECT_EQ(Walk(temp.Folder(), "aatp*", XFileIterator::kIncludeFolders),
              (std::set<std::string>{"AATP1", "AATPfolder/"}));
    EXPECT_EQ(Walk(temp.Folder(), "*.*", 0).count("README"), 1u);
}

TEST(XFileIterator, MatchMask)
{
    struct Case {
        const char* name;
        const char* mask;
        bool match;
    };
    // A mask must cover the whole name: "a*c" rejects "abcx". '*' may stand for nothing, as in
    // "a*b*c" against "abc", while '?' takes exactly one character.
    const Case cases[] = {
        {"Update 1.QMV", "*.qmv", true},
        {"update.qmv", "*.QMV", true},
        {"README", "*.*", true},
        {"a.txt", "*.*", true},
        {"anything", "", true},
        {"anything", nullptr, true},
        {"AATP1", "aatp*", true},
        {"xAATP", "AATP*", false},
        {"a.txt", "?.txt", true},
        {"ab.txt", "?.txt", false},
        {"a.b.c", "*.c", true},
        {"abc", "a*b*c", true},
        {"abcx", "a*c", false},
        {"qmv", "*.qmv", false},
        {"SchoolConfig.xml", "SchoolConfig.xml", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(XFileIterator::MatchMask(c.name, c.mask), c.match) << c.name << " / " << (c.mask ? c.mask : "null");
}

// Names come back byte for byte, whatever the ANSI code page can hold, so
// every entry found can be opened or deleted.
TEST(XFileIterator, NamesComeBackAsTheSystemHoldsThem)
{
    TempFolder temp;
    // The literal is split after \x82 because a hex escape runs on over hex digits and would
    // swallow the following 'a'.
    const std::set<std::string> names = {"Caf\xC3\xA9.txt", "Szko\xC5\x82" "a.txt", "\xE5\xAD\xA6.txt",
                                         "bad\xFF.txt"};
    for (const std::string& name : names)
        Touch(temp / name);
    EXPECT_EQ(Walk(temp.Folder(), "*.TXT", 0), names);
}

TEST(XFileIterator, MissingFolderYieldsNothing)
{
    TempFolder temp;
    EXPECT_TRUE(Walk(temp / "missing/", "*.*", XFileIterator::kIncludeFolders).empty());
}
