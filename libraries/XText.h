#pragma once

#include <string_view>

#include <cstdarg>
#include <string>

// Free text helpers of the foundation library.
//
// Byte comparisons here and in XString treat bytes as signed 8-bit values
// (0x80..0xFF order before 0x00..0x7F), which is the order the Windows build
// has always produced and which sorted lists rely on. Case mapping is ASCII only
// and formatting always uses the "C" conventions: on Linux QCoreApplication sets
// the process locale from the environment, and a locale's decimal comma or case
// rules must not leak into SQL text or import files.

// True when every byte is a decimal digit (empty text gives true).
bool XIsAllDigits(const char* text);

// The value in fixed point with the given number of decimals ("%.<decimals>f").
// The result is sized to fit: 1e300 with 4 decimals gives all 306 characters.
std::string XFormatReal(double value, int decimals);

// 0 when prefix, ignoring case, is a prefix of text; otherwise the difference of
// the upper-cased bytes at the first difference (prefix byte minus text byte).
int XComparePrefixNoCase(const char* prefix, const char* text);

// Three-way comparison ignoring case (a byte minus b byte after upper-casing).
int XCompareNoCase(const char* a, const char* b);

// True when text is the decimal text of a whole number exactly as
// XInt64ToText writes it ("-12", "0": no plus sign, blank or leading zero),
// with number that number.
bool XParseWholeNumber(std::string_view text, long long& number);

// Space that XInt64ToText needs: sign, 19 digits and the terminator.
constexpr int kXInt64TextSize = 21;
// Decimal text of a signed 64-bit value into out (at least kXInt64TextSize bytes); returns out.
char* XInt64ToText(char* out, long long value);

// Copies src with its terminator; returns the position just after the copied terminator.
char* XCopyText(char* dst, const char* src);

// printf into out, which holds outSize bytes. Never writes past out and never
// cuts the text: text that does not fit throws XException. Returns the length.
int XSprintf(char* out, int outSize, const char* pattern, ...)
    __attribute__((format(printf, 3, 4)));

// vprintf into a string sized to fit, with the "C" numeric conventions.
std::string XVFormat(const char* pattern, va_list args)
    __attribute__((format(printf, 1, 0)));

// Upper- and lower-casing of one byte, ASCII only (see above).
inline char XToUpperByte(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
inline char XToLowerByte(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
// White space as the "C" locale's isspace sees it.
inline bool XIsSpaceByte(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
