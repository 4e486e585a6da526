/*
 * Converts text between single-byte code pages, UTF-8 and UTF-16 and checks the exact bytes in
 * each direction. Two kinds of conversion are covered. The code page functions turn what they
 * cannot map into question marks, so they lose information. The system text functions instead hide
 * undecodable bytes in lone surrogates, so that the original bytes can be rebuilt.
 */
#include "XCodePage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace XCodePage;

// Gives the 128 bytes from 0x80 to 0xFF in order, so byte b sits at index b - 0x80. The counter is
// an int because a char could not count past 0xFF and end the loop.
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

    // The three bytes E4 B8 AD form one character and so give one question mark. The literal is
    // split before "b" because the compiler would otherwise read that letter as another hex digit
    // of the escape.
    std::string utf8 = "a\xE4\xB8\xAD" "b";
    EXPECT_EQ(FromUtf8(utf8.data(), int(utf8.size())), "a?b");
    // FF cannot occur in UTF-8, and C3 is a lead byte whose second byte is cut off by the end of
    // the text; each becomes its own question mark.
    std::string invalid = "a\xFF" "b\xC3";
    EXPECT_EQ(FromUtf8(invalid.data(), int(invalid.size())), "a?b?");
}

TEST(XCodePageTest, MacRoman) {
    std::string bytes = "\x8E\x80\xA5";
    std::u16string wide = ToUtf16(bytes.data(), int(bytes.size()), kMacRoman);
    EXPECT_EQ(wide, u"\u00E9\u00C4\u2022");
    EXPECT_EQ(FromUtf16(wide.data(), int(wide.size()), kMacRoman), bytes);
    EXPECT_EQ(ToUtf8(bytes.data(), int(bytes.size()), kMacRoman), "\xC3\xA9\xC3\x84\xE2\x80\xA2");
    // The euro sign shows that the code page argument matters: it is DB here but 80 in
    // Windows-1252, which the calls without that argument use.
    EXPECT_EQ(FromUtf16(u"\u20AC", 1, kMacRoman), "\xDB");
}

TEST(XCodePageTest, Utf8AtTheSystemBoundary) {
    std::string name = "Caf\xE9 \x80.txt";
    std::string utf8 = ToUtf8(name.data(), int(name.size()));
    EXPECT_EQ(utf8, "Caf\xC3\xA9 \xE2\x82\xAC.txt");
    EXPECT_EQ(FromUtf8(utf8.data(), int(utf8.size())), name);
    std::u16string wide = ToUtf16(utf8.data(), int(utf8.size()), kUtf8);
    EXPECT_EQ(wide, u"Caf\u00E9 \u20AC.txt");
    // A length of -1 means that the text runs to its terminating zero.
    EXPECT_EQ(FromUtf16(wide.data(), -1, kUtf8), utf8);
    EXPECT_EQ(ToUtf8("abc", -1), "abc");
    EXPECT_EQ(ToUtf8(nullptr, 3), "");
}

// Names the system hands over reach Qt's text and come back byte for byte,
// including bytes that are not UTF-8 at all.
TEST(XCodePageTest, SystemTextRoundTripsEveryByteString) {
    // An undecodable byte b is carried as the code unit 0xDC00 + b, so FF becomes U+DCFF. Valid
    // text holds no such lone unit, which lets HasEscapedBytes report exactly the rows marked
    // invalid.
    struct Case {
        std::string bytes;
        std::u16string wide;
        bool valid;
    } cases[] = {
        {"plain", u"plain", true},
        {"Szko\xC5\x82" "a", u"Szko\u0142a", true},
        {"\xE5\xAD\xA6\xE6\xA0\xA1", u"\u5B66\u6821", true},
        {"\xF0\x9F\x8E\x93", u"\U0001F393", true},
        {"bad\xFFname", u"bad\xDCFFname", false},
        // A cut sequence, an overlong form and an encoded surrogate: each byte escaped.
        {"\xC5", u"\xDCC5", false},
        {"\xC0\xAF", u"\xDCC0\xDCAF", false},
        {"\xED\xA0\x80", u"\xDCED\xDCA0\xDC80", false},
        {"\xC5\x82\xFF\xC5\x82", u"\u0142\xDCFF\u0142", false},
    };
    for (const Case& c : cases) {
        const std::u16string wide = SystemToUtf16(c.bytes.data(), int(c.bytes.size()));
        EXPECT_EQ(wide, c.wide) << c.bytes;
        EXPECT_EQ(Utf16ToSystem(wide.data(), int(wide.size())), c.bytes) << c.bytes;
        EXPECT_EQ(HasEscapedBytes(wide.data(), int(wide.size())), !c.valid) << c.bytes;
        EXPECT_EQ(IsValidUtf8(c.bytes.data(), int(c.bytes.size())), c.valid) << c.bytes;
    }
    // Starts at 1 because the length -1 below stops at the first zero byte. In this rising order
    // no lead byte is followed by a continuation byte, so each byte from 0x80 up has to be
    // escaped.
    std::string every;
    for (int b = 1; b <= 0xFF; ++b)
        every += char(b);
    const std::u16string wide = SystemToUtf16(every.data(), -1);
    EXPECT_EQ(Utf16ToSystem(wide.data(), -1), every);
    // A lone surrogate that is no escape has no bytes of its own.
    EXPECT_EQ(Utf16ToSystem(u"a\xD800" u"b", -1), "a\xEF\xBF\xBD" "b");
    // An escape's range as the low half of a pair is a character, not a byte.
    EXPECT_FALSE(HasEscapedBytes(u"\xD800\xDC80", 2));
}

TEST(XCodePageTest, LongTextGrowsTheOutput) {
    std::string bytes(10000, '\x80');
    std::string utf8 = ToUtf8(bytes.data(), int(bytes.size()));
    // Byte 80 is the euro sign, which takes three bytes in UTF-8, so the output is three times as
    // long as the input.
    EXPECT_EQ(utf8.size(), 30000u);
    EXPECT_EQ(FromUtf8(utf8.data(), int(utf8.size())), bytes);
    std::u16string unmappable(5000, u'\u4E2D');
    EXPECT_EQ(FromUtf16(unmappable.data(), int(unmappable.size())), std::string(5000, '?'));
}

}  // namespace
