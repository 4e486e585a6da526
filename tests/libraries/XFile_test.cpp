/*
 * Checks XFile against real files: what opening does to existing and missing paths, and how reads,
 * steps back and seeks keep the position right with and without the read cache. Files are prepared
 * and inspected with WriteBytes and ReadBytes, so XFile is not judged by its own reading. Read
 * takes its count by pointer: the caller puts in the number of bytes wanted and gets back the
 * number delivered, with 0 at the end of the file.
 */
#include "XFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "FileBytes.h"
#include "TempFolder.h"
#include "XException.h"

namespace fs = std::filesystem;

namespace {

// Makes text in which a misplaced read shows up. 7 and 26 share no factor, so the letters run a,
// h, o, v, c and repeat only after 26 bytes. 1024 is not a multiple of 26, so bytes that far apart
// differ as well.
std::string Pattern(int length)
{
    std::string text;
    for (int i = 0; i < length; ++i)
        text += char('a' + i * 7 % 26);
    return text;
}

}  // namespace

TEST(XFile, WritingCreatesMissingFolders)
{
    TempFolder temp;
    const std::string path = temp / "x/y/z/f.txt";
    XFile file;
    file.Open(XFileSpec(path.c_str()), XFile::kWrite, false);
    file.Write("abc");
    file.Write(XString("def"));
    EXPECT_EQ(file.Position(), 6);
    EXPECT_EQ(file.Tell(), 6);
    file.Close();
    // A second Close must be harmless, so clean-up code can close without knowing whether it has
    // been done.
    file.Close();
    EXPECT_TRUE(fs::is_directory(temp / "x/y/z"));
    EXPECT_EQ(ReadBytes(path), "abcdef");
}

// Writing alone empties the file. Read and write together keep it and start at offset 0, so "NEW"
// covers "old". Append keeps it and writes behind the last byte.
TEST(XFile, ModesTruncateKeepOrAppend)
{
    struct Case {
        int mode;
        const char* expected;
    };
    const Case cases[] = {
        {XFile::kWrite, "NEW"},
        {XFile::kRead | XFile::kWrite, "NEW contents"},
        {XFile::kWrite | XFile::kAppend, "old contentsNEW"},
    };
    TempFolder temp;
    const std::string path = temp / "f.txt";
    for (const Case& c : cases) {
        // Each mode needs the old contents back, because the previous round changed the file.
        WriteBytes(path, "old contents");
        XFile file;
        file.Open(XFileSpec(path.c_str()), c.mode, false);
        file.Write("NEW");
        file.Close();
        EXPECT_EQ(ReadBytes(path), c.expected) << c.mode;
    }
}

// Opening a missing file for reading does not fail but leaves an empty file on disk. Code that
// must know whether a file exists has to ask before opening it.
TEST(XFile, ReadingAMissingFileCreatesItEmpty)
{
    TempFolder temp;
    const std::string path = temp / "new.txt";
    XFile file;
    file.Open(XFileSpec(path.c_str()), XFile::kRead, true);
    char buffer[8];
    unsigned count = sizeof buffer;
    file.Read(buffer, &count);
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(fs::exists(path));
}

TEST(XFile, CachedReadStopsAtTheEndOfTheFile)
{
    TempFolder temp;
    const std::string path = temp / "f.bin";
    // 1025 bytes is one more than 1024. After 1020 bytes, a request for 10 can deliver only
    // offsets 1020 to 1024, so the count comes back as 5 and the next one as 0.
    const std::string contents = Pattern(1025);
    WriteBytes(path, contents);

    XFile file;
    file.Open(XFileSpec(path.c_str()), XFile::kRead, true);
    char buffer[2048];
    unsigned count = 1020;
    file.Read(buffer, &count);
    ASSERT_EQ(count, 1020u);
    count = 10;
    file.Read(buffer, &count);
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(std::string(buffer, 5), contents.substr(1020));
    count = 10;
    file.Read(buffer, &count);
    EXPECT_EQ(count, 0u);
}

TEST(XFile, ReadsInAnyChunkSizeGiveTheFileBack)
{
    TempFolder temp;
    const std::string path = temp / "f.bin";
    const std::string contents = Pattern(5000);
    WriteBytes(path, contents);

    // Sizes just below, at and above 1024, together with very small and large ones, make requests
    // end inside, on and across 1024-byte boundaries.
    for (unsigned chunk : {1u, 7u, 1023u, 1024u, 1025u, 3000u}) {
        for (bool cached : {true, false}) {
            XFile file;
            file.Open(XFileSpec(path.c_str()), XFile::kRead, cached);
            std::string got;
            std::string buffer(chunk, '\0');
            for (;;) {
                // Read overwrites the count, so it has to be set again before each call; a short
                // last read would otherwise shrink the next request.
                unsigned count = chunk;
                file.Read(buffer.data(), &count);
                if (count == 0)
                    break;
                got.append(buffer, 0, count);
            }
            EXPECT_EQ(got, contents) << chunk << " cached " << cached;
            EXPECT_EQ(file.Position(), 5000);
        }
    }
}

TEST(XFile, UngetByteStepsBackInAndOutOfTheCache)
{
    TempFolder temp;
    const std::string path = temp / "f.bin";
    const std::string contents = Pattern(3000);
    WriteBytes(path, contents);
    for (bool cached : {true, false}) {
        XFile file;
        file.Open(XFileSpec(path.c_str()), XFile::kRead, cached);
        char buffer[1500];
        // The skips add up, as each step back is undone by reading one byte: the position is 1,
        // then 1024, then 2224. UngetByte is thus tried near the start, right at 1024 and after a
        // read longer than that.
        for (unsigned skip : {1u, 1023u, 1200u}) {
            unsigned count = skip;
            file.Read(buffer, &count);
            const std::int64_t at = file.Position();
            file.UngetByte();
            char again = 0;
            count = 1;
            file.Read(&again, &count);
            EXPECT_EQ(again, contents[at - 1]) << skip << " cached " << cached;
        }
    }
}

TEST(XFile, SeekTellAndSize)
{
    TempFolder temp;
    const std::string path = temp / "f.bin";
    WriteBytes(path, "0123456789");
    XFile file;
    file.Open(XFileSpec(path.c_str()), XFile::kRead, true);
    EXPECT_EQ(file.GetSize(), 10);
    // Seek returns the new absolute position, so -2 from the end of 10 bytes gives 8. With caching
    // on, bytes read ahead must not be served after a seek.
    EXPECT_EQ(file.Seek(4, XFile::kSeekStart), 4);
    char c = 0;
    unsigned count = 1;
    file.Read(&c, &count);
    EXPECT_EQ(c, '4');
    EXPECT_EQ(file.Seek(-2, XFile::kSeekEnd), 8);
    file.Read(&c, &count);
    EXPECT_EQ(c, '8');
    file.SeekToEnd();
    EXPECT_EQ(file.Tell(), 10);
}

TEST(XFile, OpenFailuresCarryErrnoAndItsText)
{
    TempFolder temp;
    XFile file;
    try {
        // The trailing '/' makes this a folder spec. It is refused as such, hence code 0 and not
        // an errno value.
        file.Open(XFileSpec((temp / "folder/").c_str()), XFile::kWrite, false);
        FAIL();
    } catch (const XException& e) {
        EXPECT_EQ(std::string(e.what()), "Can't open non-file: " + (temp / "folder/"));
        EXPECT_EQ(e.Code(), 0);
    }

    fs::create_directories(temp / "adir");
    // Without the '/', this is a file spec that happens to name a folder, so the refusal comes
    // from the system as EISDIR. The object must stay closed afterwards.
    const std::string onFolder = temp / "adir";
    try {
        file.Open(XFileSpec(onFolder.c_str()), XFile::kWrite, false);
        FAIL();
    } catch (const XException& e) {
        EXPECT_EQ(e.Code(), EISDIR);
        EXPECT_EQ(std::string(e.what()),
                  "Could not open file ( " + std::to_string(EISDIR) + " ): " + onFolder + ": Is a directory");
        EXPECT_EQ(file.LastError(), EISDIR);
        EXPECT_FALSE(file.IsOpen());
    }
}

// A path is the system's bytes from end to end: UTF-8 names of any script,
// and bytes that are not UTF-8 at all, reach the file system unchanged.
TEST(XFile, NamesReachTheSystemAsTheyAre)
{
    TempFolder temp;
    for (const char* name : {"Szko\xC5\x82" "a Podstawowa/a.txt", "\xE5\xAD\xA6\xE6\xA0\xA1/b.txt", "bad\xFF/c.txt"}) {
        const std::string path = temp / name;
        XFile file;
        file.Open(XFileSpec(path.c_str()), XFile::kWrite, false);
        file.Write("x");
        file.Close();
        EXPECT_EQ(ReadBytes(path), "x") << name;
    }
    // One folder per name: a converted spelling created beside the real one would raise the number
    // above 3.
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.Folder()), fs::directory_iterator()), 3);
}
