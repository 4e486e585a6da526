#include "Decimal.h"

#include <cctype>
#include <cmath>

namespace ado {

namespace {

using Wide = unsigned __int128;
constexpr Wide kMax96 = (Wide(1) << 96) - 1;
// Significant digits kept while reading; more than a 96-bit magnitude can use.
constexpr int kMaxDigits = 64;
// 10^28 < 2^96 < 10^29: 28 digits always fit, 29 may.
constexpr int kSafeDigits = 28;
constexpr int kMostDigits = 29;
// Exponent digits stop being added once the value reaches this, so it stays below 10000 and a long
// run of digits cannot overflow.
constexpr long kExponentLimit = 1000;

bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

}  // namespace

Decimal::ParseResult Decimal::Parse(const char* text, int length, Decimal& out) {
    // Reset first, so a result other than kOk leaves zero in out.
    out = Decimal();
    int i = 0;
    while (i < length && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < length && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';

    char digits[kMaxDigits];
    int count = 0;
    int pointAt = -1;
    bool sawDigit = false;
    bool wholeTooLong = false;
    for (; i < length; ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            sawDigit = true;
            // Zeros after the point are kept, since they count towards the scale: "0.05" gives the
            // digits 05 with pointAt 0, hence power -2.
            if (count == 0 && c == '0' && pointAt < 0)
                continue;  // a leading zero of the whole part
            if (count < kMaxDigits)
                digits[count++] = c;
            else if (pointAt < 0)
                wholeTooLong = true;
            // Fraction digits past the buffer lie beyond the largest scale.
        } else if (c == '.' && pointAt < 0) {
            pointAt = count;
        } else {
            break;
        }
    }
    if (!sawDigit)
        return ParseResult::kNotANumber;
    if (pointAt < 0)
        pointAt = count;
    long exponent = 0;
    if (i < length && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < length && (text[i] == '-' || text[i] == '+'))
            negativeExponent = text[i++] == '-';
        if (i == length || text[i] < '0' || text[i] > '9')
            return ParseResult::kNotANumber;
        for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i)
            if (exponent < kExponentLimit)
                exponent = exponent * 10 + (text[i] - '0');
        if (negativeExponent)
            exponent = -exponent;
    }
    while (i < length && IsBlank(text[i]))
        ++i;
    if (i != length)
        return ParseResult::kNotANumber;
    if (wholeTooLong)
        return ParseResult::kOverflow;

    // The value is digits * 10^power.
    long power = pointAt + exponent - count;
    // "12.50" has digits 1250, pointAt 2 and power -2; "1e3" has digit 1 and power 3. No digits
    // are left for "0" or "-000", which return as zero without a sign.
    if (count == 0)
        return ParseResult::kOk;  // zero
    if (power > 0) {
        // Also keeps the appended zeros inside the buffer. "1e28" makes 29 digits and passes;
        // "1e29" overflows.
        if (count + power > kMostDigits)
            return ParseResult::kOverflow;
        for (; power > 0; --power)
            digits[count++] = '0';
    }
    long scale = -power;
    // Round once, at the first digit dropped, to at most scale 28 and 28
    // digits (29 whole digits may still fit).
    long drop = scale - kMaxScale;
    if (count - kSafeDigits > drop)
        drop = count - kSafeDigits;
    // Whole digits are never dropped. With 29 whole digits and ".5", count is 30 and scale 1: drop
    // would be 2 but is held to 1, and the 5 rounds the whole part up.
    if (drop > scale)
        drop = scale;
    bool roundUp = false;
    if (drop > 0) {
        // The value is below a tenth of the last place, so it becomes zero: "1e-30" has one digit
        // and drop 2.
        if (drop > count) {
            count = 0;
        } else {
            // With drop equal to count the first digit decides: "5e-29" leaves no digits but
            // rounds up to 1 at scale 28.
            roundUp = digits[count - drop] >= '5';
            count -= static_cast<int>(drop);
        }
        scale -= drop;
    }
    if (count > kMostDigits)
        return ParseResult::kOverflow;
    Wide magnitude = 0;
    for (int k = 0; k < count; ++k)
        magnitude = magnitude * 10 + Wide(digits[k] - '0');
    if (roundUp)
        ++magnitude;
    // Tested after rounding, because the added one can carry the magnitude past the limit.
    if (magnitude > kMax96)
        return ParseResult::kOverflow;
    out.scale = static_cast<std::uint8_t>(scale);
    // A negative value that rounds to zero loses its sign, so no negative zero results.
    out.sign = negative && magnitude != 0 ? kNegative : 0;
    out.hi32 = static_cast<std::uint32_t>(magnitude >> 64);
    out.lo64 = static_cast<std::uint64_t>(magnitude);
    return ParseResult::kOk;
}

double Decimal::ToDouble() const {
    // The factor is 2^64, the weight of hi32. A double holds about 16 digits, so long magnitudes
    // come out approximate.
    double magnitude = static_cast<double>(hi32) * 18446744073709551616.0 + static_cast<double>(lo64);
    double value = magnitude / std::pow(10.0, scale);
    return sign & kNegative ? -value : value;
}

}  // namespace ado
