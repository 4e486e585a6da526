/*
 * Checks XFileSpec both as a value that takes paths apart and as a handle that creates and deletes
 * real entries. The first half works on strings alone: splitting, parents, renaming, extensions
 * and time-stamped names, the last under a fixed clock. The second half works in a TempFolder and
 * looks at the disk through std::filesystem, so results are judged independently of XFileSpec.
 * Throughout, a trailing '/' makes a folder spec, and a folder spec has a null name.
 */
#include "XFileSpec.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "FileBytes.h"
#include "TempFolder.h"
#include "XClock.h"
#include "XException.h"
#include "XProgress.h"

namespace fs = std::filesystem;

namespace {

// Maps a null name to a visible marker, so that a folder spec (null) can be told from a file spec
// whose name is empty ("").
std::string NameOf(const XFileSpec& spec)
{
    return spec.Name() ? spec.Name() : "<none>";
}

}  // namespace

// What is refused is a path that starts with a "." or ".." component. A bare "b.txt" is accepted,
// and so is a name such as ".hidden" that merely begins with a dot.
TEST(XFileSpec, SetPathSplitsNameAndRefusesRelativePaths)
{
    struct Case {
        const char* path;
        const char* name;  // "<none>" for a folder spec
    };
    const Case cases[] = {
        {"/a/b.txt", "b.txt"},
        {"/a/", "<none>"},
        {"/", "<none>"},
        {"b.txt", "b.txt"},
        {"", "<none>"},
        // '\' is an ordinary byte of a Linux file name.
        {"/a\\b.txt", "a\\b.txt"},
        {"/a/.hidden", ".hidden"},
    };
    for (const Case& c : cases) {
        XFileSpec spec(c.path);
        EXPECT_STREQ(spec.Path(), c.path);
        EXPECT_EQ(NameOf(spec), c.name) << c.path;
        EXPECT_EQ(spec.IsFolder(), std::string(c.name) == "<none>") << c.path;
    }
    // The cast picks the const char* constructor, since a bare nullptr could fit other overloads.
    // A null path behaves like an empty one.
    XFileSpec nullPath(static_cast<const char*>(nullptr));
    EXPECT_STREQ(nullPath.Path(), "");

    for (const char* relative : {"./a", "../a/b.txt", "."}) {
        try {
            XFileSpec spec(relative);
            FAIL() << relative;
        } catch (const XException& e) {
            EXPECT_EQ(std::string(e.what()), std::string("No support for relative paths: ") + relative);
            EXPECT_EQ(e.Code(), 0);
        }
    }
}

TEST(XFileSpec, TypeAndCreatorTravelWithCopies)
{
    const XTypeCode text = XMakeTypeCode("TEXT");
    const XTypeCode ttxt = XMakeTypeCode("ttxt");
    XFileSpec spec("/a/b.qtb", text, ttxt);
    XFileSpec copy;
    copy = spec;
    EXPECT_EQ(copy.Type(), text);
    EXPECT_EQ(copy.Creator(), ttxt);
    EXPECT_STREQ(copy.Name(), "b.qtb");
    EXPECT_EQ(XFileSpec().Type(), XMakeTypeCode("????"));
    // The parent is a different entry, so it does not inherit the file's codes but falls back to
    // the unknown code.
    EXPECT_EQ(spec.GetParent().Type(), XFileSpec::kUnknownCode);
}

// A parent is always a folder spec here, even when nothing is left of the path: "/" and "b.txt"
// both give "", for which IsFolder() still holds. Code that climbs by repeated GetParent calls
// therefore ends at an empty path, not at an error.
TEST(XFileSpec, GetParent)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/a/b.txt", "/a/"},
        {"/a/", "/"},
        {"/a/b/c/", "/a/b/"},
        {"/", ""},
        {"b.txt", ""},
        {"", ""},
    };
    for (const auto& [path, parent] : cases) {
        const XFileSpec result = XFileSpec(path).GetParent();
        EXPECT_STREQ(result.Path(), parent) << path;
        EXPECT_TRUE(result.IsFolder()) << path;
    }
}

// SetName replaces what follows the last '/', so "/a/b.txt" becomes "/a/c.log". A path without any
// '/' is taken whole as the folder: "abc" becomes "abc/x", and "" becomes "/x". AppendFolder drops
// a file name first, and MakeFolder adds a '/' only where there is none.
TEST(XFileSpec, SetNameAppendFolderAndMakeFolder)
{
    struct Case {
        const char* path;
        const char* op;  // "name", "null", "folder", "make"
        const char* arg;
        const char* expectedPath;
        const char* expectedName;
    };
    const Case cases[] = {
        {"/a/b.txt", "name", "c.log", "/a/c.log", "c.log"},
        {"/a/", "name", "c.log", "/a/c.log", "c.log"},
        {"abc", "name", "x", "abc/x", "x"},
        {"", "name", "x", "/x", "x"},
        {"/a/b.txt", "null", nullptr, "/a/", "<none>"},
        // An empty name keeps a file spec whose name is empty: the folder path
        // with the separator, which the free-table detection relies on.
        {"/a/b.dbc", "name", "", "/a/", ""},
        {"/a/", "folder", "sub", "/a/sub/", "<none>"},
        {"/a/b.txt", "folder", "sub", "/a/sub/", "<none>"},
        {"/a", "make", nullptr, "/a/", "<none>"},
        {"/a/", "make", nullptr, "/a/", "<none>"},
        {"", "make", nullptr, "/", "<none>"},
    };
    for (const Case& c : cases) {
        XFileSpec spec(c.path);
        const std::string op = c.op;
        // "name" and "null" share the call: c.arg is nullptr for "null", which turns the spec into
        // its folder, while "" keeps a file spec.
        if (op == "name" || op == "null")
            spec.SetName(c.arg);
        else if (op == "folder")
            spec.AppendFolder(c.arg);
        else
            spec.MakeFolder();
        EXPECT_STREQ(spec.Path(), c.expectedPath) << c.path << " " << op;
        EXPECT_EQ(NameOf(spec), c.expectedName) << c.path << " " << op;
    }
    XFileSpec spec("/a/b.txt");
    spec.SetName(XString("c.qtb"));
    EXPECT_STREQ(spec.Path(), "/a/c.qtb");
}

// The path is changed in place, even when the result is false. "/a/b/" loses its last '/' and is
// then cut back to the one before, giving "/a/" and true. "a/" has no earlier separator, so it
// ends as "a" and false. A caller climbing a tree can stop at the first false.
TEST(XFileSpec, StripLastComponent)
{
    struct Case {
        const char* in;
        bool result;
        const char* out;
    };
    const Case cases[] = {
        {"/a/b/", true, "/a/"},
        {"/a/", true, "/"},
        {"/", false, ""},
        {"a/", false, "a"},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        XString path(c.in);
        EXPECT_EQ(XFileSpec::StripLastComponent(path), c.result) << c.in;
        EXPECT_STREQ(path, c.out) << c.in;
    }
}

// Null means there is no extension and "" means the name ends in a dot, so callers must test for
// null before using the text. Only dots in the last component count: "/a.d/b" has no extension.
TEST(XFileSpec, GetExtension)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/a/b.txt", "txt"},
        {"/a/b.tar.gz", "gz"},
        {"/a/b", nullptr},
        {"/a.d/b", nullptr},
        {"/a/", nullptr},
        {"/a/b.", ""},
    };
    for (const auto& [path, extension] : cases) {
        const XFileSpec spec(path);
        const char* got = spec.GetExtension();
        if (extension)
            EXPECT_STREQ(got, extension) << path;
        else
            EXPECT_EQ(got, nullptr) << path;
    }
}

// Holds the clock at 14:03:09.250 on 2024-01-05 so that stamped names can be compared literally.
// The fixed time is set through static XClock calls and would outlast the test, which is why
// TearDown goes back to the system clock.
class XFileSpecDatedName : public ::testing::Test {
protected:
    void SetUp() override
    {
        XDate date;
        date.SetYMD(2024, 1, 5);
        // The time is given in milliseconds since midnight. The 250 ms do not show in the stamp,
        // which ends at whole seconds: 140309.
        XClock::SetFixed(XDateTime(date, XTime(14 * XTime::kMsPerHour + 3 * XTime::kMsPerMinute + 9 * 1000 + 250)));
    }
    void TearDown() override { XClock::UseSystem(); }
};

TEST_F(XFileSpecDatedName, StampsTheNameWithTheLocalTime)
{
    // The stamp goes before the last extension, except that ".log.noindex" stays together behind
    // it. An old stamp is recognised by its year and month: "_202401" and "_20240104101010" both
    // match January 2024 and are replaced, while "_202312" stays and the new stamp is added after
    // it. A folder spec has no name, so the stamp stands alone.
    const std::pair<const char*, const char*> cases[] = {
        {"/logs/app.log", "app_20240105140309.log"},
        // Already stamped with this month: one stamp only.
        {"/logs/app_202401.log", "app_20240105140309.log"},
        {"/logs/app_20240104101010.log", "app_20240105140309.log"},
        // Stamped with another month: kept.
        {"/logs/app_202312.log", "app_202312_20240105140309.log"},
        {"/logs/app", "app_20240105140309"},
        {"/logs/a.b.log", "a.b_20240105140309.log"},
        {"/logs/app.log.noindex", "app_20240105140309.log.noindex"},
        {"/logs/", "_20240105140309"},
    };
    for (const auto& [path, dated] : cases)
        EXPECT_STREQ(XFileSpec(path).DatedName(), dated) << path;
}

// Create works by the kind of spec: a folder spec makes the whole chain of folders, a file spec
// makes the missing parents and then an empty file. Failure is an exception that carries the errno
// value as its code.
TEST(XFileSpec, ExistsCreateAndErrors)
{
    TempFolder temp;
    EXPECT_FALSE(XFileSpec::Exists(nullptr));
    EXPECT_FALSE(XFileSpec::Exists(""));
    EXPECT_TRUE(XFileSpec::Exists(temp.Folder().c_str()));
    EXPECT_FALSE(XFileSpec::Exists((temp / "missing").c_str()));

    // A dangling link is an entry that can still be deleted.
    ASSERT_EQ(symlink((temp / "nowhere").c_str(), (temp / "dangling").c_str()), 0);
    EXPECT_TRUE(XFileSpec::Exists((temp / "dangling").c_str()));

    XFileSpec folder((temp / "x/y/z/").c_str());
    folder.Create();
    EXPECT_TRUE(fs::is_directory(temp / "x/y/z"));

    XFileSpec file((temp / "p/q/new.txt").c_str());
    file.Create();
    EXPECT_TRUE(fs::is_regular_file(temp / "p/q/new.txt"));
    EXPECT_EQ(fs::file_size(temp / "p/q/new.txt"), 0u);

    // Create on an existing file must not truncate it: the 8 bytes of "contents" are still there
    // afterwards.
    WriteBytes(temp / "kept.txt", "contents");
    XFileSpec((temp / "kept.txt").c_str()).Create();
    EXPECT_EQ(fs::file_size(temp / "kept.txt"), 8u);

    // A file where a folder should be: the system's reason reaches the message.
    const std::string blocked = temp / "kept.txt/inner.txt";
    try {
        XFileSpec(blocked.c_str()).Create();
        FAIL();
    } catch (const XException& e) {
        EXPECT_EQ(e.Code(), ENOTDIR);
        EXPECT_EQ(std::string(e.what()), "Error creating spec: " + blocked + ": Not a directory");
    }
}

// Delete on a folder spec takes the whole tree, empty sub-folders included. A path that does not
// exist is no error, so callers need not test for it first.
TEST(XFileSpec, DeleteRemovesTreesAndIgnoresMissingPaths)
{
    TempFolder temp;
    WriteBytes(temp / "tree/a.txt", "a");
    WriteBytes(temp / "tree/sub/b.txt", "b");
    WriteBytes(temp / "tree/sub/deeper/c.txt", "c");
    fs::create_directories(temp / "tree/empty");

    XFileSpec((temp / "tree/").c_str()).Delete();
    EXPECT_FALSE(fs::exists(temp / "tree"));

    XFileSpec((temp / "missing/").c_str()).Delete();
    XFileSpec((temp / "missing.txt").c_str()).Delete();

    WriteBytes(temp / "single.txt", "x");
    XFileSpec((temp / "single.txt").c_str()).Delete();
    EXPECT_FALSE(fs::exists(temp / "single.txt"));
}

// A link inside the import folder must not let the clean-up empty a folder
// elsewhere: the link goes, what it points to stays.
TEST(XFileSpec, DeleteNeverFollowsSymbolicLinks)
{
    TempFolder temp;
    WriteBytes(temp / "elsewhere/precious.txt", "keep me");
    WriteBytes(temp / "elsewhere/sub/also.txt", "keep me too");
    WriteBytes(temp / "target.txt", "keep");
    WriteBytes(temp / "import/data.qtb", "x");
    fs::create_directories(temp / "import/PAT");
    ASSERT_EQ(symlink((temp / "elsewhere").c_str(), (temp / "import/linkdir").c_str()), 0);
    // A second link one level down checks the recursion as well as the top level of the folder
    // being deleted.
    ASSERT_EQ(symlink((temp / "elsewhere").c_str(), (temp / "import/PAT/nested").c_str()), 0);
    ASSERT_EQ(symlink((temp / "target.txt").c_str(), (temp / "import/link.txt").c_str()), 0);
    ASSERT_EQ(symlink((temp / "elsewhere").c_str(), (temp / "import/DAT").c_str()), 0);

    // A link named like a sub-folder, deleted through its folder spec.
    XFileSpec((temp / "import/DAT/").c_str()).Delete();
    EXPECT_FALSE(fs::is_symlink(temp / "import/DAT"));

    XFileSpec((temp / "import/").c_str()).Delete();
    // symlink_status looks at the entry itself. A plain exists() follows links and would also
    // report false for a link left dangling.
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp / "import")));
    EXPECT_TRUE(fs::exists(temp / "elsewhere/precious.txt"));
    EXPECT_TRUE(fs::exists(temp / "elsewhere/sub/also.txt"));
    EXPECT_TRUE(fs::exists(temp / "target.txt"));
}

TEST(XFileSpec, DeleteFilesMatchesMaskWithoutRegardToCase)
{
    TempFolder temp;
    const std::vector<std::string> files = {"Update 20240105101010.QMV", "b.qmv", "keep.txt", "README"};
    for (const std::string& name : files)
        WriteBytes(temp / name, "x");
    // The folder's name fits the mask too, so it shows that DeleteFiles passes over folders
    // whatever their names.
    fs::create_directories(temp / "folder.qmv");

    XFileSpec folder(temp.Folder().c_str());
    folder.DeleteFiles(nullptr, "*.qmv");
    EXPECT_FALSE(fs::exists(temp / files[0]));
    EXPECT_FALSE(fs::exists(temp / files[1]));
    EXPECT_TRUE(fs::exists(temp / "keep.txt"));
    EXPECT_TRUE(fs::exists(temp / "README"));
    EXPECT_TRUE(fs::is_directory(temp / "folder.qmv"));

    // No mask is "*.*", which takes names without a dot too, but no folders.
    folder.DeleteFiles();
    EXPECT_FALSE(fs::exists(temp / "keep.txt"));
    EXPECT_FALSE(fs::exists(temp / "README"));
    EXPECT_TRUE(fs::is_directory(temp / "folder.qmv"));
}

// DeleteContents removes files and sub-folders but keeps the folder itself. Because .hidden is
// passed over as a whole, c.txt inside it survives as well.
TEST(XFileSpec, DeleteContentsEmptiesTheFolderButForDotFolders)
{
    TempFolder temp;
    WriteBytes(temp / "f/a.txt", "a");
    WriteBytes(temp / "f/sub/b.txt", "b");
    WriteBytes(temp / "f/.hidden/c.txt", "c");
    // A name that is not valid UTF-8 has no place in the ANSI code page, yet
    // the clean-up removes it.
    WriteBytes(temp / "f/bad\xFFname.txt", "d");
    WriteBytes(temp / "f/.dotfile", "e");
    XFileSpec((temp / "f/").c_str()).DeleteContents();
    EXPECT_TRUE(fs::is_directory(temp / "f"));
    // Sub-folders named with a leading '.' are passed over, as the folder walk
    // passes over them; files so named are not.
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(temp / "f"))
        left.push_back(fs::relative(entry.path(), temp / "f").string());
    // Directory order is undefined, so the names are sorted before the comparison.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".hidden", ".hidden/c.txt"}));
}

// Progress counts deleted files: three files give 3, and the folder that held them adds nothing.
// Cancelling is seen after a file has been deleted and counted, so a cancel set beforehand still
// costs one file, and nothing is put back.
TEST(XFileSpec, DeleteCountsFilesAndStopsOnCancel)
{
    TempFolder temp;
    for (const char* name : {"a", "b", "c"})
        WriteBytes(temp / (std::string("f/") + name), "x");

    XProgress counting;
    XFileSpec((temp / "f/").c_str()).Delete(&counting);
    EXPECT_EQ(counting.Count(), 3);

    for (const char* name : {"a", "b", "c"})
        WriteBytes(temp / (std::string("g/") + name), "x");
    XProgress parent;
    XProgress child(&parent, "Deletion cancelled.");
    int reported = 0;
    bool told = false;
    child.SetListener([&](int count) { reported = count; }, [&] { told = true; });
    // The parent is cancelled, not the child handed to Delete. The child has to notice this
    // through its parent, and the exception carries the child's own message.
    parent.Cancel();
    try {
        XFileSpec((temp / "g/").c_str()).Delete(&child);
        FAIL();
    } catch (const XException& e) {
        EXPECT_STREQ(e.what(), "Deletion cancelled.");
    }
    EXPECT_EQ(reported, 1);
    EXPECT_TRUE(told);
    // Which file went first depends on directory order, so the test counts the two that are left
    // instead of naming them.
    EXPECT_EQ(std::distance(fs::directory_iterator(temp / "g"), fs::directory_iterator()), 2);
}
