#pragma once

#include <cstdint>

namespace ado {

// The value of a VT_DECIMAL variant: a 96-bit magnitude divided by ten to the
// power of the scale (0..28), negative when the sign is kNegative.
struct Decimal {
    static constexpr std::uint8_t kNegative = 0x80;
    static constexpr int kMaxScale = 28;

    std::uint8_t scale = 0;
    std::uint8_t sign = 0;
    std::uint32_t hi32 = 0;
    std::uint64_t lo64 = 0;

    enum class ParseResult { kOk, kOverflow, kNotANumber };
    // Reads the text a driver gives for a DECIMAL or NUMERIC ("-12.50", "1e3").
    // Fraction digits beyond what 96 bits or scale 28 can hold are rounded
    // away (half away from zero), as the platform's own conversion does; a
    // whole part that does not fit is an overflow.
    static ParseResult Parse(const char* text, int length, Decimal& out);

    double ToDouble() const;
};

}  // namespace ado
