/*
 * Checks the delimited-text reader and writer on small files in a temporary folder. Reading pulls
 * one token at a time and stops at line ends, which the caller skips separately; a helper loops
 * over both steps to turn a whole file into a list. Opening for reading also detects the line
 * ending when one was requested, and that choice decides whether later tokens are converted
 * between Windows-1252 and Mac Roman. The last test runs the same loop over a file cut at every
 * length.
 */
#include "XTextFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "FileBytes.h"
#include "TempFolder.h"

namespace fs = std::filesystem;

namespace {

// Every token of the file, a line end given as "|".
std::vector<std::string> Tokens(XTextFile& file, const char* delimiters)
{
    std::vector<std::string> tokens;
    // The bound turns a reader that no longer moves forward into a failed test instead of an
    // endless loop.
    for (int guard = 0; guard < 100000; ++guard) {
        XString token;
        char found = 0;
        if (file.ReadToken(delimiters, token, &found)) {
            tokens.emplace_back(token);
            continue;
        }
        // ReadToken gives false at a line end as well as at the end of the file. PeekIs tells them
        // apart, since it fails when no byte is left.
        bool equal = false;
        if (!file.PeekIs('\n', &equal))
            return tokens;
        // A run of line ends is skipped in one call and gives one mark, so "b\n\nc" becomes b, |,
        // c.
        if (file.SkipLineEnds() > 0)
            tokens.emplace_back("|");
        else
            ADD_FAILURE() << "ReadToken stopped short of a line end";
    }
    ADD_FAILURE() << "no end of file";
    return tokens;
}

using Lines = std::vector<std::vector<std::string>>;

}  // namespace

TEST(XTextFile, WritesFieldsWithCrLfByteForByte)
{
    const struct {
        Lines lines;
        std::string bytes;
    } cases[] = {
        {{{"a", "b", "c"}}, "a\tb\tc\r\n"},
        {{{"a", "", "c"}}, "a\t\tc\r\n"},
        {{{""}, {"x"}}, "\r\nx\r\n"},
        {{{"Jos\xE9", "\xFF", "\x80 5"}, {"2"}}, "Jos\xE9\t\xFF\t\x80 5\r\n2\r\n"},
    };
    TempFolder temp;
    const std::string path = temp / "Students.qtb";
    for (const auto& c : cases) {
        XTextFile file('\t');
        // Every case opens the same path for writing. The comparison below therefore also requires
        // that the previous, sometimes longer, content is gone.
        file.Open(XFileSpec(path.c_str(), XMakeTypeCode("TEXT"), XMakeTypeCode("ttxt")), XFile::kWrite, false);
        for (const auto& line : c.lines) {
            // The separator goes between fields, not after the last one. An empty middle field
            // therefore shows as two tabs in a row, and a single empty field as a bare line end.
            for (const std::string& field : line)
                file.WriteToken(XString(field.c_str()));
            file.WriteLineEnd();
        }
        // Closed before the bytes are read back, so the comparison sees the finished file.
        file.Close();
        EXPECT_EQ(ReadBytes(path), c.bytes);
    }
}

TEST(XTextFile, ReadsQuotedAttributeValues)
{
    TempFolder temp;
    const std::string path = temp / "state.xml";
    WriteBytes(path, "name=\"a b\" />\r\n");
    XTextFile file(' ', "\"", "\"", "");
    file.Open(XFileSpec(path.c_str()));
    XString token;
    char found = 0;
    ASSERT_TRUE(file.ReadToken("=", token, &found));
    EXPECT_STREQ(token, "name");
    EXPECT_EQ(found, '=');
    // The space inside the quotes does not end the value although it is among the delimiters. The
    // quotes are dropped, and the delimiter reported is the space after the closing one.
    ASSERT_TRUE(file.ReadToken(" />", token, &found));
    EXPECT_STREQ(token, "a b");
    EXPECT_EQ(found, ' ');
}

TEST(XTextFile, StartOnlyQuotesAndUnclosedQuotes)
{
    // The quote is in the start-only set too, so it opens a quoted token just at the token's first
    // byte: O'Neil keeps its apostrophe, while 'x y' loses both. Two separators in a row enclose
    // an empty token.
    struct Case {
        const char* text;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        {"O'Neil x\r\n", {"O'Neil", "x", "|"}},
        {"'x y' z\r\n", {"x y", "z", "|"}},
        // A quote opened and never closed runs to the line end.
        {"'abc def\r\nnext", {"abc def", "|", "next"}},
        {"a  b\n\nc", {"a", "", "b", "|", "c"}},
    };
    TempFolder temp;
    const std::string path = temp / "t.txt";
    for (const Case& c : cases) {
        WriteBytes(path, c.text);
        XTextFile file(' ', "'", "'", "'");
        file.Open(XFileSpec(path.c_str()));
        EXPECT_EQ(Tokens(file, " "), c.tokens) << c.text;
    }
}

// 0xFF is 'ÿ' in Windows-1252: a letter of real names, not the end of a line.
TEST(XTextFile, ReadsYWithDiaeresisAsALetter)
{
    TempFolder temp;
    const std::string path = temp / "names.qtb";
    // As a signed byte 0xFF equals -1, the usual value of EOF, so it is tried inside a token, at a
    // token's end and at the start of a line. The literals are split where a following letter
    // would be read as another hex digit.
    WriteBytes(path, "Ma\xFF" "a\tL\xFF\r\n\xFF" "abc\r\nnext\r\n");
    XTextFile file('\t');
    file.Open(XFileSpec(path.c_str()));
    XString token;
    char found = 0;
    ASSERT_TRUE(file.ReadToken("\t", token, &found));
    EXPECT_STREQ(token, "Ma\xFF" "a");
    ASSERT_TRUE(file.ReadToken("\t", token, &found));
    EXPECT_STREQ(token, "L\xFF");
    // CR and LF together count as one line end.
    EXPECT_EQ(file.SkipLineEnds(), 1);
    // The result is the 4 bytes of the line without its line end, but the line end is consumed
    // too: the next token comes from the following line.
    EXPECT_EQ(file.SkipLine(), 4);
    ASSERT_TRUE(file.ReadToken("\t", token, &found));
    EXPECT_STREQ(token, "next");
    EXPECT_EQ(file.LineCount(), 2);
}

TEST(XTextFile, DetectsLineEndingsAndConvertsCodePages)
{
    // A request for a line ending switches detection on. The code page is set when a CR file meets
    // a CRLF request or the reverse, and is 0 in the other cases. In the first row the Mac Roman
    // bytes 0x8E and 0x80 become 0xE9 and 0xC4, the same letters in Windows-1252.
    struct Case {
        const char* text;
        int requested;
        int detected;
        int source;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        // Classic Mac file: CR only, Mac Roman; read as Windows-1252.
        {"Caf\x8E\t\x80\rx\r", XLineEndingCRLF, XLineEndingCR, XCodePage::kMacRoman,
         {"Caf\xE9", "\xC4", "|", "x", "|"}},
        // Windows file read for a Mac reader.
        {"Caf\xE9\r\n", XLineEndingCR, XLineEndingCRLF, XCodePage::kAnsi, {"Caf\x8E", "|"}},
        {"Caf\xE9\r\n", XLineEndingCRLF, XLineEndingCRLF, 0, {"Caf\xE9", "|"}},
        {"a\nb", XLineEndingCRLF, XLineEndingLF, 0, {"a", "|", "b"}},
        {"ab", XLineEndingCRLF, XLineEndingNone, 0, {"ab"}},
        // The byte-order mark means LF and stays part of the first token.
        {"\xEF\xBB\xBF" "abc\r\ndef", XLineEndingCRLF, XLineEndingLF, 0, {"\xEF\xBB\xBF" "abc", "|", "def"}},
        // Nothing asked for: nothing detected, nothing converted.
        {"Caf\x8E\r", XLineEndingNone, XLineEndingNone, 0, {"Caf\x8E", "|"}},
    };
    TempFolder temp;
    const std::string path = temp / "t.txt";
    for (const Case& c : cases) {
        WriteBytes(path, c.text);
        XTextFile file('\t', "", "", "", c.requested);
        file.Open(XFileSpec(path.c_str()));
        // The detected ending and code page are known as soon as Open returns, before any token is
        // read.
        EXPECT_EQ(file.DetectedLineEnding(), c.detected) << c.text;
        EXPECT_EQ(file.SourceCodePage(), c.source) << c.text;
        EXPECT_EQ(Tokens(file, "\t"), c.tokens) << c.text;
    }
}

TEST(XTextFile, TheFirstDelimiterBecomesTheSeparatorWhenNoneWasGiven)
{
    TempFolder temp;
    const std::string path = temp / "t.txt";
    WriteBytes(path, "a;b");
    XTextFile file(0);
    file.Open(XFileSpec(path.c_str()));
    XString token;
    // The separator starts as 0 and is settled by this first read. In "a;b" the semicolon is both
    // the first delimiter offered and the one met. A null last argument is accepted when the
    // caller does not need the delimiter.
    ASSERT_TRUE(file.ReadToken(";,", token, nullptr));
    EXPECT_EQ(file.Separator(), ';');
}

TEST(XTextFile, LineCountsAndPeeking)
{
    TempFolder temp;
    const std::string path = temp / "t.txt";
    WriteBytes(path, "\r\n\r\n\n\r   x");
    XTextFile file('\t');
    // The count is 1 before a file is opened and 0 just after, so it must not be used as a line
    // number until Open has run.
    EXPECT_EQ(file.LineCount(), 1);
    file.Open(XFileSpec(path.c_str()));
    EXPECT_EQ(file.LineCount(), 0);
    // The bytes split into CR LF, CR LF, LF and CR, which makes 4. An LF followed by a CR is not a
    // pair.
    EXPECT_EQ(file.SkipLineEnds(), 4);
    EXPECT_EQ(file.LineCount(), 4);
    EXPECT_EQ(file.SkipSpaces(), 3);
    bool equal = false;
    // The return value says whether a byte was there, and the flag whether it matched. Peeking
    // consumes nothing: the x is still read as a token below.
    EXPECT_TRUE(file.PeekIs('x', &equal));
    EXPECT_TRUE(equal);
    XString token;
    EXPECT_TRUE(file.ReadToken("\t", token, nullptr));
    EXPECT_STREQ(token, "x");
    EXPECT_FALSE(file.PeekIs('x', &equal));
    EXPECT_FALSE(file.ReadToken("\t", token, nullptr));
}

TEST(XTextFile, HasUtf8Mark)
{
    // Zero means the mark is present, as with strcmp, so the result must not be used directly as a
    // yes.
    EXPECT_EQ(XTextFile::HasUtf8Mark("\xEF\xBB\xBFx"), 0);
    EXPECT_NE(XTextFile::HasUtf8Mark("abc"), 0);
}

// A file cut at every length (a crash, a power cut, a half-copied file) must
// read to its end without a crash or a hang, in every configuration in use.
TEST(XTextFile, ReadsAFileCutAtEveryLength)
{
    // Mixes a byte-order mark, both kinds of quote, an unclosed quote, CR LF, CR and LF line ends,
    // control bytes and 0xFF, so that cuts fall inside many of the reader's states.
    const std::string full =
        "\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n\r\n<SchoolConfig>\r\n"
        "<Mavo LastDSN=\"dsn \xFF name\" LastSchoolNumber='12' />\r\n"
        "Caf\xE9\tO'Neil\t\"unclosed\t\x80\r"
        "Mac\x8E line\rLF line\n\t\t\n\x01\x02\x7F\xFF\"";
    struct Config {
        char separator;
        const char* quotes;
        const char* startOnly;
        int lineEnding;
        const char* delimiters;
    };
    const Config configs[] = {
        {'\t', "", "", XLineEndingNone, "\t"},
        {' ', "\"", "", XLineEndingNone, " =/>"},
        {' ', "'\"", "'", XLineEndingCRLF, " "},
        {0, "\"", "", XLineEndingCR, ",;\t"},
    };
    TempFolder temp;
    const std::string path = temp / "cut.txt";
    // The bound is inclusive: length 0 is an empty file and the last round reads the text uncut.
    for (std::size_t length = 0; length <= full.size(); ++length) {
        WriteBytes(path, full.substr(0, length));
        for (const Config& c : configs) {
            XTextFile file(c.separator, c.quotes, c.quotes, c.startOnly, c.lineEnding);
            file.Open(XFileSpec(path.c_str()));
            // The tokens are not compared; the helper itself fails the test if the end is not
            // reached. The two skips after it run at the end of the file and must return as well.
            Tokens(file, c.delimiters);
            file.SkipLine();
            file.SkipSpaces();
        }
    }
}
