/*
 * Checks the string class and its free helpers against fixed tables: building, joining, comparing,
 * editing and formatting text, and converting it to and from wide characters. Text is held as
 * single bytes that the conversions read as Windows-1252, or as Mac Roman where asked, and that
 * comparisons order as signed values. Results mostly pass through one helper that copies by
 * length, so length and content are checked together. The cases share no strings; the locale test
 * alone changes process state, and its guard object puts that back.
 */
#include "XString.h"

#include <QString>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

namespace {

// Copies exactly Length() bytes, so a length that disagrees with the text fails the comparison. A
// copy up to the first zero byte would hide that.
std::string Str(const XString& s) { return std::string(s, size_t(s.Length())); }

TEST(XStringTest, NullTextBehavesAsEmpty) {
    const char* none = nullptr;
    XString constructed(none);
    EXPECT_EQ(constructed.Length(), 0);
    EXPECT_STREQ(constructed, "");

    XString assigned("abc");
    assigned = none;
    EXPECT_EQ(assigned.Length(), 0);

    XString appended("abc");
    appended += none;
    EXPECT_EQ(Str(appended), "abc");

    EXPECT_TRUE(XString() == none);
    EXPECT_FALSE(XString() != none);
    EXPECT_FALSE(XString("a") == none);

    XString fromAssign("x");
    // The null pointer outweighs the count of 5: no byte is read and the old text is gone.
    fromAssign.Assign(nullptr, 5);
    EXPECT_EQ(fromAssign.Length(), 0);
}

TEST(XStringTest, ConstructionFromValues) {
    // The smallest 64-bit value is written as a subtraction because its digits without the sign do
    // not fit a long long. 2.25 is exact in binary, so one decimal is a true tie and goes to the
    // even digit, 2.2. Rounding -0.125 to no decimals keeps the sign and gives "-0".
    struct Case {
        XString value;
        const char* text;
    } cases[] = {
        {XString('x'), "x"},
        {XString(-42), "-42"},
        {XString(9223372036854775807LL), "9223372036854775807"},
        {XString(static_cast<long long>(-9223372036854775807LL - 1)), "-9223372036854775808"},
        {XString(1.5, 2), "1.50"},
        {XString(2.25f, 1), "2.2"},
        {XString(-0.125, 0), "-0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Str(c.value), c.text);
        EXPECT_EQ(c.value.Length(), int(std::strlen(c.text)));
        // Indexing at Length() is allowed and yields the terminator, so the buffer holds one byte
        // more than the length.
        EXPECT_EQ(c.value[c.value.Length()], '\0');
    }
}

TEST(XStringTest, CopyMoveAndSelfAssignment) {
    XString a("hello");
    XString b(a);
    XString c(std::move(a));
    EXPECT_EQ(Str(b), "hello");
    EXPECT_EQ(Str(c), "hello");
    EXPECT_EQ(a.Length(), 0);  // moved-from stays a valid empty string
    EXPECT_STREQ(a, "");
    a = "again";
    EXPECT_EQ(Str(a), "again");

    XString& self = c;
    c = self;
    c = static_cast<const char*>(c);  // its own buffer changes nothing
    EXPECT_EQ(Str(c), "hello");
    // Source and destination are one buffer here. The 5 old bytes must survive the growth to 10,
    // or the second half would be read from memory already given up.
    c += c;
    EXPECT_EQ(Str(c), "hellohello");
    b = std::move(c);
    EXPECT_EQ(Str(b), "hellohello");
}

TEST(XStringTest, AllocateResizeTruncate) {
    XString s("abcdef");
    s.Resize(3);
    EXPECT_EQ(Str(s), "abc");
    // Growing from 3 to 5 promises the length and a terminator at index 5. The bytes at 3 and 4
    // are left unchecked, so callers should fill them before use.
    s.Resize(5);
    EXPECT_EQ(s.Length(), 5);
    EXPECT_EQ(s[5], '\0');
    // Truncate can shorten but not lengthen: 10 against a length of 5 changes nothing.
    s.Truncate(10);
    EXPECT_EQ(s.Length(), 5);
    s.Truncate(2);
    EXPECT_EQ(Str(s), "ab");
    // Allocate sets the length itself, so copying 4 bytes without a terminator completes the
    // string. A later Allocate(0) must still leave a readable empty text.
    s.Allocate(4);
    std::memcpy(s.Buffer(), "wxyz", 4);
    EXPECT_EQ(Str(s), "wxyz");
    s.Allocate(0);
    EXPECT_EQ(s.Length(), 0);
    EXPECT_STREQ(s, "");
}

TEST(XStringTest, JoinAndExtract) {
    XString s = XString("ab") + XString("cd");
    EXPECT_EQ(Str(s), "abcd");
    s += "ef";
    EXPECT_EQ(Str(s), "abcdef");
    EXPECT_EQ(Str(XString("x") + "y"), "xy");
    EXPECT_TRUE("abcdef" == s);
    EXPECT_EQ(Str(s.Left(2)), "ab");
    EXPECT_EQ(Str(s.Left(100)), "abcdef");
    EXPECT_EQ(Str(s.Left(0)), "");
    EXPECT_EQ(Str(s.Mid(4)), "ef");
    // Position 6 is the end of the six bytes and 7 lies beyond it; both give an empty string
    // instead of an error.
    EXPECT_EQ(Str(s.Mid(6)), "");
    EXPECT_EQ(Str(s.Mid(7)), "");
    EXPECT_EQ(Str(s.Quoted()), "\"abcdef\"");
    EXPECT_EQ(s.Find('c'), 2);
    // A miss is reported in two ways: Find returns the length, here 6, while FindText returns a
    // null pointer. A caller testing Find for -1 would take a miss for a hit.
    EXPECT_EQ(s.Find('z'), 6);
    EXPECT_EQ(s.FindText("cd"), static_cast<const char*>(s) + 2);
    EXPECT_EQ(s.FindText("zz"), nullptr);
    EXPECT_EQ(s.FindText(nullptr), nullptr);
}

// Reduces a comparison result to -1, 0 or 1, since the size of the difference depends on the bytes
// compared.
int Sign(int v) { return (v > 0) - (v < 0); }

TEST(XStringTest, ComparisonsUseSignedBytes) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"abc", "abc", 0}, {"abc", "abd", -1}, {"abd", "abc", 1}, {"ab", "abc", -1},
        {"\xE9", "A", -1},  // 0xE9 is negative as a signed byte
        {"A", "\xE9", 1},  {"", "", 0},       {"a", "", 1},
    };
    for (const Case& c : cases) {
        XString a(c.a), b(c.b);
        EXPECT_EQ(Sign(a.Compare(c.b)), c.sign) << c.a << " vs " << c.b;
        // The free function takes pointers to two strings, the form a sorted XVector accepts, and
        // must give the same order as the member.
        EXPECT_EQ(Sign(XCompareStrings(&a, &b)), c.sign) << c.a << " vs " << c.b;
    }
    // The value itself is fixed here, not just its sign: the difference of the first unequal
    // bytes, 'c' - 'd' = -1.
    EXPECT_EQ(XString("abc").Compare("abd"), 'c' - 'd');
    EXPECT_EQ(XString("abc").CompareNoCase("ABC"), 0);
    EXPECT_LT(XString("abc").CompareNoCase("ABD"), 0);
    EXPECT_TRUE(XString("abc") == XString("abc"));
    EXPECT_FALSE(XString("abc") == XString("ab"));
    EXPECT_TRUE(XString("abc") != "abd");
}

TEST(XStringTest, PrefixAndSuffix) {
    XString s("ABC.X");
    EXPECT_EQ(s.ComparePrefix("AB"), 0);
    EXPECT_EQ(s.ComparePrefix(""), 0);
    EXPECT_EQ(s.ComparePrefix("AC"), 'C' - 'B');
    // All five bytes match, then the string's terminator meets the 'Y'. A prefix longer than the
    // text is therefore unequal.
    EXPECT_NE(s.ComparePrefix("ABC.XY"), 0);
    EXPECT_EQ(s.CompareSuffix(".X"), 0);
    EXPECT_EQ(s.CompareSuffix(nullptr), 0);
    EXPECT_NE(s.CompareSuffix(".Y"), 0);
    // A suffix longer than the string gives -1 although its last byte matches.
    EXPECT_EQ(XString("X").CompareSuffix(".X"), -1);
}

TEST(XStringTest, Numbers) {
    // Empty text passes both checks, and a lone point counts as decimal, so neither check proves
    // that a digit is present. A sign or a second point is refused.
    struct Case {
        const char* text;
        bool digits;
        bool decimal;
    } cases[] = {
        {"", true, true}, {"0123", true, true}, {"12.5", false, true}, {"1.2.3", false, false},
        {"-1", false, false}, {".", false, true}, {"12a", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(XString(c.text).IsAllDigits(), c.digits) << c.text;
        EXPECT_EQ(XIsAllDigits(c.text), c.digits) << c.text;
        EXPECT_EQ(XString(c.text).IsDecimal(), c.decimal) << c.text;
    }
    EXPECT_EQ(XString(" 42abc").ToInt(), 42);
    EXPECT_EQ(XString("x").ToInt(), 0);
    // A number too large for an int stops at the largest int instead of wrapping round.
    EXPECT_EQ(XString("99999999999").ToInt(), 2147483647);
    EXPECT_DOUBLE_EQ(XString("2.5e1").ToDouble(), 25.0);
    EXPECT_FLOAT_EQ(XString("1.25").ToFloat(), 1.25f);
}

// Builds a locale whose decimal point is a comma into a temporary folder and
// switches LC_NUMERIC to it, as the environment can do through QCoreApplication.
class CommaLocale {
public:
    // Each failure returns with active_ still false, which lets the test skip itself on a machine
    // that cannot build the locale.
    CommaLocale() {
        char pattern[] = "/tmp/xstring-locale-XXXXXX";
        // mkdtemp overwrites the X's with the name it picked, so the pattern has to be a writable
        // array and not a pointer to a literal.
        if (!mkdtemp(pattern))
            return;
        folder_ = pattern;
        // The stream is a temporary that ends with this statement. The source is thus flushed and
        // closed before localedef reads it.
        std::ofstream(folder_ + "/comma.src") << "LC_NUMERIC\ndecimal_point \"<U002C>\"\n"
                                                 "thousands_sep \"<U002E>\"\ngrouping 3;3\nEND LC_NUMERIC\n";
        std::string command = "localedef -c -i " + folder_ + "/comma.src -f UTF-8 " + folder_ + "/comma >/dev/null 2>&1";
        // A non-zero exit is accepted when the compiled LC_NUMERIC exists; the output decides, not
        // the exit status alone.
        if (std::system(command.c_str()) != 0 && !std::ifstream(folder_ + "/comma/LC_NUMERIC"))
            return;
        // LOCPATH must be set before setlocale, which looks for the name "comma" in that folder.
        setenv("LOCPATH", folder_.c_str(), 1);
        active_ = std::setlocale(LC_NUMERIC, "comma") != nullptr;
    }
    // Returns to the "C" locale before the folder goes, so later tests in this process print a
    // point again.
    ~CommaLocale() {
        std::setlocale(LC_NUMERIC, "C");
        unsetenv("LOCPATH");
        if (!folder_.empty())
            std::filesystem::remove_all(folder_);
    }
    bool Active() const { return active_; }

private:
    std::string folder_;
    bool active_ = false;
};

TEST(XStringTest, DecimalPointIgnoresProcessLocale) {
    CommaLocale comma;
    if (!comma.Active())
        GTEST_SKIP() << "localedef could not build a test locale";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 2.5);
    ASSERT_STREQ(probe, "2,5");  // the locale is really in effect
    EXPECT_DOUBLE_EQ(XString("1.5").ToDouble(), 1.5);
    EXPECT_EQ(Str(XString(1.5, 2)), "1.50");
    EXPECT_EQ(XFormatReal(0.25, 2), "0.25");
    // The same "%.1f" and 2.5 that gave "2,5" through snprintf must give "2.5" through Format.
    XString formatted;
    formatted.Format(10, "%.1f", 2.5);
    EXPECT_EQ(Str(formatted), "2.5");
}

TEST(XStringTest, EditingInPlace) {
    // The second argument is a set of bytes, and trimming stops at the first byte from the right
    // outside it. With the set "0" the text "0." stays whole, because it ends in the point.
    struct TrimRightCase {
        const char* text;
        const char* set;
        const char* result;
    } trims[] = {{"0.", "0", "0."}, {"0.", ".", "0"}, {"000", "0", ""}, {"1.500", "0", "1.5"}};
    for (const auto& c : trims) {
        XString s(c.text);
        s.TrimRightChars(c.set);
        EXPECT_EQ(Str(s), c.result) << c.text << " / " << c.set;
    }
    XString chained("0.");
    chained.TrimRightChars("0");
    chained.TrimRightChars(".");
    EXPECT_EQ(Str(chained), "0");

    // Removal also catches matches that it creates: taking "ab" out of "aabb" joins the outer
    // letters into a new "ab", which goes as well. An empty search text matches nothing.
    struct RemoveTextCase {
        const char* text;
        const char* remove;
        const char* result;
    } removes[] = {{"aXbXc", "X", "abc"}, {"aXbXc", "", "aXbXc"}, {"aabb", "ab", ""}, {"abc", "abc", ""}};
    for (const auto& c : removes) {
        XString s(c.text);
        s.RemoveText(c.remove);
        EXPECT_EQ(Str(s), c.result) << c.text << " - " << c.remove;
    }

    XString chars("a-b_c-d");
    chars.RemoveChars("-_");
    EXPECT_EQ(Str(chars), "abcd");

    // The literal is split because a hex escape takes in every hex digit after it; unsplit, the
    // 'b' would become part of \x1f. Both ends of the range are removed, while 0x7F and 0xE9 stay.
    XString range("a\x01\x1f" "b\x7f\xE9");
    range.RemoveCharRange('\x00', '\x1f');
    EXPECT_EQ(Str(range), "ab\x7f\xE9");
    XString signedRange("a\xE9\x80z");
    signedRange.RemoveCharRange('\x80', '\x00');  // -128..0 in signed order
    EXPECT_EQ(Str(signedRange), "az");

    XString ins("abef");
    ins.Insert("cd", 2);
    EXPECT_EQ(Str(ins), "abcdef");
    // A position past the end appends, so 99 puts the mark after the sixth byte.
    ins.Insert("!", 99);
    EXPECT_EQ(Str(ins), "abcdef!");
    ins.Insert(">", 0);
    EXPECT_EQ(Str(ins), ">abcdef!");

    XString rep("a.b.c");
    EXPECT_EQ(Str(rep.ReplaceChar('.', '/')), "a/b/c");
    XString upper("abc\xE9z1");
    // 0xE9 is a letter in Windows-1252, yet it stays as it is: ASCII letters alone change case
    // here.
    EXPECT_EQ(Str(upper.MakeUpper()), "ABC\xE9Z1");
    EXPECT_EQ(Str(XString("AbC").ToLower()), "abc");

    struct TrimCase {
        const char* text;
        const char* result;
    } trimCases[] = {{"  a b  ", "a b"}, {"   ", ""}, {"\t\r\nx\v\f", "x"}, {"", ""}, {"x", "x"}};
    for (const auto& c : trimCases) {
        XString s(c.text);
        EXPECT_EQ(Str(s.Trim()), c.result) << '[' << c.text << ']';
    }
}

TEST(XStringTest, FormatNeverCutsOrOverruns) {
    XString s;
    s.Format(50, "%s-%d", "row", 7);
    EXPECT_EQ(Str(s), "row-7");
    // The first argument does not limit the result. 1e300 has 301 digits before the point, and the
    // point with 4 decimals makes 306 characters against the 44 given.
    s.Format(44, "%.4f", 1e300);
    std::string expected = "1" + std::string(300, '0');
    std::string text = Str(s);
    ASSERT_EQ(text.size(), 306u);
    EXPECT_EQ(text.substr(text.size() - 5), ".0000");
    EXPECT_EQ(text.substr(0, 1), "1");
    std::string longText(5000, 'x');
    s.Format(0, "%s", longText.c_str());
    EXPECT_EQ(s.Length(), 5000);

    XString big(1e300, 4);
    EXPECT_EQ(Str(big), text);
    EXPECT_EQ(XFormatReal(1e300, 4), text);
}

TEST(XStringTest, QStringRoundTripOfEveryHighByte) {
    // Collects the 128 bytes from 0x80 to 0xFF. None is zero, so passing them as a C string loses
    // nothing.
    std::string bytes;
    for (int b = 0x80; b <= 0xFF; ++b)
        bytes += char(b);
    XString s(bytes.c_str());
    QString q = s.ToQString();
    ASSERT_EQ(q.size(), 128);
    EXPECT_EQ(q.at(0).unicode(), 0x20AC);  // euro sign
    // Windows-1252 assigns no character to 0x81. It maps to the code point of the same number,
    // without which the way back could not restore the byte.
    EXPECT_EQ(q.at(0x81 - 0x80).unicode(), 0x81);
    EXPECT_EQ(q.at(0x93 - 0x80).unicode(), 0x201C);  // left double quotation mark
    EXPECT_EQ(q.at(0xE9 - 0x80).unicode(), 0xE9);
    XString back(q);
    EXPECT_EQ(Str(back), bytes);
}

TEST(XStringTest, QStringConversionUsesWindows1252) {
    EXPECT_EQ(Str(XString(QString::fromUtf8("5 \u20AC \u201Cq\u201D"))), "5 \x80 \x93q\x94");
    // A character that Windows-1252 lacks becomes a question mark, so this direction can lose
    // text.
    EXPECT_EQ(Str(XString(QString::fromUtf8("a\u4E2Db"))), "a?b");
    EXPECT_EQ(XString("caf\xE9").ToQString(), QString::fromUtf8("caf\u00E9"));
    EXPECT_TRUE(XString(QString()).Length() == 0);
}

TEST(XStringTest, WideConversions) {
    XString s("\x80" "ab");
    char16_t out[8];
    // The size counts char16_t units with the terminator: three characters need 4, and the bytes
    // are widened one for one. The function returns the buffer it was given.
    EXPECT_EQ(s.WinToWChar(out, 4), out);
    EXPECT_EQ(std::u16string(out), u"\u20ACab");
    // The inner catch checks the message and throws again, so that the outer macro still sees the
    // exception and its type.
    EXPECT_THROW(
        {
            try {
                s.WinToWChar(out, 3);  // no room for the terminator
            } catch (const XException& e) {
                EXPECT_STREQ(e.what(), "XString::WinToWChar error");
                throw;
            }
        },
        XException);

    XString w;
    // A length of -1 means up to the terminator; a positive one, as in the next call, takes that
    // many units.
    w.WCharToWin(u"x\u20ACy\u4E2D", -1, XCodePage::kAnsi);
    EXPECT_EQ(Str(w), "x\x80y?");
    w.WCharToWin(u"abcdef", 3, XCodePage::kAnsi);
    EXPECT_EQ(Str(w), "abc");
    w.WCharToWin(u"\u00E9", 1, XCodePage::kMacRoman);
    EXPECT_EQ(Str(w), "\x8E");
    // As with Assign, a null source gives an empty string whatever the count says.
    w.WCharToWin(nullptr, 5, XCodePage::kAnsi);
    EXPECT_EQ(w.Length(), 0);
}

}  // namespace
