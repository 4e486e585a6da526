/*
 * Checks the free text functions on plain C strings: writing and reading numbers, comparing
 * without case, and copying or printing into buffers owned by the caller. Most cases are table
 * rows of input and expected result, and the rows concentrate on ties, limits and input that must
 * be refused.
 */
#include "XText.h"

#include "XException.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <limits>
#include <string>

namespace {

// Comparisons promise a sign rather than a fixed size, so results are reduced to -1, 0 or 1.
int Sign(int v) { return (v > 0) - (v < 0); }

TEST(XTextTest, FormatReal) {
    // A negative number of decimals acts as none, so 1.5 with -1 gives "2". Negative zero keeps
    // its sign.
    struct Case {
        double value;
        int decimals;
        const char* text;
    } cases[] = {
        {1.23456, 4, "1.2346"}, {0.0, 2, "0.00"}, {-3.5, 0, "-4"}, {2.0, 0, "2"}, {1.5, -1, "2"},
        // Ties go to the even digit, as printf takes them.
        {0.125, 2, "0.12"}, {0.375, 2, "0.38"}, {2.5, 0, "2"}, {-0.0, 2, "-0.00"},
        {std::numeric_limits<double>::infinity(), 2, "inf"}, {-std::numeric_limits<double>::infinity(), 0, "-inf"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(XFormatReal(c.value, c.decimals), c.text) << c.value;

    // The Windows build wrote into a 44-byte area; a large value must not be cut.
    std::string huge = XFormatReal(1e300, 4);
    ASSERT_EQ(huge.size(), 306u);
    EXPECT_EQ(huge.substr(huge.size() - 5), ".0000");
    // One more than the positive value's 306, for the minus sign.
    EXPECT_EQ(XFormatReal(-1e300, 4).size(), 307u);
}

TEST(XTextTest, CompareNoCase) {
    // 0xE9 sorts before 'a' because bytes are compared as signed values, and it is not folded to
    // another case.
    struct Case {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"abc", "ABC", 0}, {"abc", "ABD", -1}, {"b", "A", 1}, {"ab", "AB c", -1}, {"\xE9", "a", -1}, {"", "", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Sign(XCompareNoCase(c.a, c.b)), c.sign) << c.a << " vs " << c.b;
}

TEST(XTextTest, ComparePrefixNoCase) {
    EXPECT_EQ(XComparePrefixNoCase("sel", "SELECT *"), 0);
    EXPECT_EQ(XComparePrefixNoCase("", "anything"), 0);
    // The prefix comes first. When the text runs out, its terminator takes part in the difference,
    // which is formed from upper-case letters.
    EXPECT_EQ(XComparePrefixNoCase("SELECT", "sel"), 'E' - '\0');
    EXPECT_EQ(XComparePrefixNoCase("b", "a"), 'B' - 'A');
}

TEST(XTextTest, Int64ToText) {
    // The longest value, LLONG_MIN, takes 20 characters, so the size constant must cover at least
    // 21 with the terminator.
    char out[kXInt64TextSize];
    struct Case {
        long long value;
        const char* text;
    } cases[] = {{0, "0"}, {-17, "-17"}, {LLONG_MAX, "9223372036854775807"}, {LLONG_MIN, "-9223372036854775808"}};
    for (const Case& c : cases)
        EXPECT_STREQ(XInt64ToText(out, c.value), c.text);
}

// Only the text a number is written as: no sign but '-', no blank, no leading
// zero, nothing beyond 64 bits.
TEST(XTextTest, ParseWholeNumber) {
    struct Case {
        const char* text;
        bool whole;
        long long value;
    } cases[] = {
        {"0", true, 0},       {"7", true, 7},       {"-12", true, -12},     {"9223372036854775807", true, LLONG_MAX},
        {"-9223372036854775808", true, LLONG_MIN},  {"007", false, 0},      {"-0", false, 0},
        {"+7", false, 0},     {" 7", false, 0},     {"7 ", false, 0},       {"", false, 0},
        {"7a", false, 0},     {"1.5", false, 0},    {"9223372036854775808", false, 0},
    };
    for (const Case& c : cases) {
        // The output is compared only after success; what it holds after a refusal is not fixed
        // here.
        long long value = -1;
        EXPECT_EQ(XParseWholeNumber(c.text, value), c.whole) << c.text;
        if (c.whole) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST(XTextTest, CopyTextReturnsPositionAfterTerminator) {
    char out[16];
    // Two letters and a terminator fill 3 bytes, so the result points where the next string can go
    // and calls can be chained.
    char* next = XCopyText(out, "ab");
    EXPECT_EQ(next, out + 3);
    next = XCopyText(next, "cd");
    EXPECT_EQ(next, out + 6);
    EXPECT_STREQ(out, "ab");
    EXPECT_STREQ(out + 3, "cd");
}

TEST(XTextTest, SprintfFitsOrThrows) {
    char out[8];
    EXPECT_EQ(XSprintf(out, sizeof out, "%d-%s", 12, "ab"), 5);
    EXPECT_STREQ(out, "12-ab");
    std::memset(out, 'z', sizeof out);
    // Eight characters need 9 bytes with the terminator, one more than the buffer has.
    EXPECT_THROW(XSprintf(out, sizeof out, "%s", "12345678"), XException);
    EXPECT_EQ(out[0], 'z');  // nothing written when it does not fit
}

}  // namespace
