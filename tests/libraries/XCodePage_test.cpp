#include "XCodePage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace XCodePage;

std::string AllHighBytes() {
    std::string bytes;
    for (int b = 0x80; b <= 0xFF; ++b)
        bytes += char(b);
    return bytes;
}

TEST(XCodePageTest, Windows1252RoundTripOfEveryHighByte) {
    std::string bytes = AllHighBytes();
    std::u16string wide = ToUtf16(bytes.data(), int(bytes.size()));
    ASSERT_EQ(wide.size(), 128u);
    // The five bytes glibc leaves undefined map to the C1 control of the same number.
    for (char16_t hole : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
        EXPECT_EQ(wide[hole - 0x80], hole);
    EXPECT_EQ(FromUtf16(wide.data(), int(wide.size())), bytes);

    std::string utf8 = ToUtf8(bytes.data(), int(bytes.size()));
    EXPECT_EQ(FromUtf8(utf8.data(), int(utf8.size())), bytes);
}

TEST(XCodePageTest, Windows1252Characters) {
    struct Case {
        std::u16string wide;
        std::string bytes;
    } cases[] = {
        {u"\u20AC", "\x80"},           {u"\u201C\u201D", "\x93\x94"}, {u"\u00E9", "\xE9"},
        {u"plain", "plain"},           {u"", ""},                     {u"\u0178", "\x9F"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToUtf16(c.bytes.data(), int(c.bytes.size())), c.wide);
        EXPECT_EQ(FromUtf16(c.wide.data(), int(c.wide.size())), c.bytes);
    }
}

TEST(XCodePageTest, UnmappableCharactersBecomeQuestionMarks) {
    struct Case {
        std::u16string wide;
        std::string bytes;
    } cases[] = {
        {u"a\u4E2Db", "a?b"},
        {u"\U0001F600", "?"},     // a surrogate pair is one character
        {u"x\xD800y", "x?y"},     // a lone surrogate
        {u"\u0100\u20AC", "?\x80"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FromUtf16(c.wide.data(), int(c.wide.size())), c.bytes);

    std::string utf8 = "a\xE4\xB8\xAD" "b";
    EXPECT_EQ(FromUtf8(utf8.data(), int(utf8.size())), "a?b");
    std::string invalid = "a\xFF" "b\xC3";
    EXPECT_EQ(FromUtf8(invalid.data(), int(invalid.size())), "a?b?");
}

TEST(XCodePageTest, MacRoman) {
    std::string bytes = "\x8E\x80\xA5";
    std::u16string wide = ToUtf16(bytes.data(), int(bytes.size()), kMacRoman);
    EXPECT_EQ(wide, u"\u00E9\u00C4\u2022");
    EXPECT_EQ(FromUtf16(wide.data(), int(wide.size()), kMacRoman), bytes);
    EXPECT_EQ(ToUtf8(bytes.data(), int(bytes.size()), kMacRoman), "\xC3\xA9\xC3\x84\xE2\x80\xA2");
    EXPECT_EQ(FromUtf16(u"\u20AC", 1, kMacRoman), "\xDB");
}

TEST(XCodePageTest, Utf8AtTheSystemBoundary) {
    std::string name = "Caf\xE9 \x80.txt";
    std::string utf8 = ToUtf8(name.data(), int(name.size()));
    EXPECT_EQ(utf8, "Caf\xC3\xA9 \xE2\x82\xAC.txt");
    EXPECT_EQ(FromUtf8(utf8.data(), int(utf8.size())), name);
    std::u16string wide = ToUtf16(utf8.data(), int(utf8.size()), kUtf8);
    EXPECT_EQ(wide, u"Caf\u00E9 \u20AC.txt");
    EXPECT_EQ(FromUtf16(wide.data(), -1, kUtf8), utf8);
    EXPECT_EQ(ToUtf8("abc", -1), "abc");
    EXPECT_EQ(ToUtf8(nullptr, 3), "");
}

TEST(XCodePageTest, LongTextGrowsTheOutput) {
    std::string bytes(10000, '\x80');
    std::string utf8 = ToUtf8(bytes.data(), int(bytes.size()));
    EXPECT_EQ(utf8.size(), 30000u);
    EXPECT_EQ(FromUtf8(utf8.data(), int(utf8.size())), bytes);
    std::u16string unmappable(5000, u'\u4E2D');
    EXPECT_EQ(FromUtf16(unmappable.data(), int(unmappable.size())), std::string(5000, '?'));
}

}  // namespace
