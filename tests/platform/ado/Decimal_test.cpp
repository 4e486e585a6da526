#include "Decimal.h"

#include <cstring>
#include <gtest/gtest.h>

using ado::Decimal;

namespace {

TEST(DecimalTest, ParsesDriverTexts) {
    // The value is the magnitude divided by 10 to the power of scale. "-12.50" keeps its trailing
    // zero as 1250 with scale 2, "2.5E-2" is 25 with scale 3, and "-0" loses its sign. 2^64 sets
    // hi32 to 1 with lo64 at 0. The largest magnitude is 2^96 - 1; one more overflows.
    struct Case {
        const char* text;
        Decimal::ParseResult result;
        unsigned scale;
        bool negative;
        unsigned long long lo64;
        unsigned hi32;
    } cases[] = {
        {"-12.50", Decimal::ParseResult::kOk, 2, true, 1250, 0},
        {"0.001", Decimal::ParseResult::kOk, 3, false, 1, 0},
        {"-0", Decimal::ParseResult::kOk, 0, false, 0, 0},
        {"1e3", Decimal::ParseResult::kOk, 0, false, 1000, 0},
        {"2.5E-2", Decimal::ParseResult::kOk, 3, false, 25, 0},
        {"18446744073709551616", Decimal::ParseResult::kOk, 0, false, 0, 1},
        // Rounded once at the first digit dropped: not 0.0449 -> 0.045 -> 0.05.
        {"0.00000000000000000000000000449", Decimal::ParseResult::kOk, 28, false, 45, 0},
        {"0.000000000000000000000000004449", Decimal::ParseResult::kOk, 28, false, 44, 0},
        {"0.0000000000000000000000000000001", Decimal::ParseResult::kOk, 28, false, 0, 0},
        {"79228162514264337593543950335", Decimal::ParseResult::kOk, 0, false, 0xFFFFFFFFFFFFFFFFULL, 0xFFFFFFFFu},
        {"79228162514264337593543950336", Decimal::ParseResult::kOverflow, 0, false, 0, 0},
        {"1e30", Decimal::ParseResult::kOverflow, 0, false, 0, 0},
        {"NaN", Decimal::ParseResult::kNotANumber, 0, false, 0, 0},
        {"12abc", Decimal::ParseResult::kNotANumber, 0, false, 0, 0},
        {"", Decimal::ParseResult::kNotANumber, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        Decimal d;
        ASSERT_EQ(Decimal::Parse(c.text, static_cast<int>(std::strlen(c.text)), d), c.result) << c.text;
        // After a failed parse only the result is checked, so the zeros in those cases are just
        // fillers.
        if (c.result != Decimal::ParseResult::kOk)
            continue;
        EXPECT_EQ(d.scale, c.scale) << c.text;
        EXPECT_EQ(d.sign == Decimal::kNegative, c.negative) << c.text;
        EXPECT_EQ(d.lo64, c.lo64) << c.text;
        EXPECT_EQ(d.hi32, c.hi32) << c.text;
    }
}

TEST(DecimalTest, RoundsExcessFractionDigits) {
    const char* text = "12345678901234567890.123456789";
    Decimal d;
    ASSERT_EQ(Decimal::Parse(text, static_cast<int>(std::strlen(text)), d), Decimal::ParseResult::kOk);
    unsigned __int128 magnitude = (static_cast<unsigned __int128>(d.hi32) << 64) | d.lo64;
    // The expected digits are 1234567890123456789012345679, too many for a 64-bit literal, so they
    // are put together from two parts. The last fraction digit, 9, is dropped and rounds the 8
    // before it up, leaving 8 decimal places.
    unsigned __int128 expected = static_cast<unsigned __int128>(1234567890123456789ULL) * 1000000000ULL + 12345679ULL;
    EXPECT_EQ(d.scale, 8);
    EXPECT_TRUE(magnitude == expected);
    EXPECT_DOUBLE_EQ(d.ToDouble(), 12345678901234567890.12345679);
}

TEST(DecimalTest, ToDoubleHonoursScaleAndSign) {
    Decimal d;
    ASSERT_EQ(Decimal::Parse("-12.50", 6, d), Decimal::ParseResult::kOk);
    EXPECT_DOUBLE_EQ(d.ToDouble(), -12.5);
}

}  // namespace
