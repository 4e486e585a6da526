#include "XText.h"

#include <charconv>
#include <cmath>

#include "XException.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <locale.h>

namespace {

// Switches the calling thread to the "C" locale for the lifetime of the object,
// so that printf never writes a decimal comma whatever LC_NUMERIC the
// environment gave the process.
class CLocaleScope {
public:
    CLocaleScope() {
        static locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
        previous_ = cLocale ? uselocale(cLocale) : locale_t(0);
    }
    ~CLocaleScope() {
        if (previous_)
            uselocale(previous_);
    }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t previous_;
};

// Space tried first; most texts are short.
constexpr size_t kFirstFormatSize = 256;

int SignedByte(char c) { return static_cast<signed char>(c); }

}  // namespace

std::string XVFormat(const char* pattern, va_list args) {
    CLocaleScope cLocale;
    char first[kFirstFormatSize];
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(first, sizeof first, pattern, args);
    std::string text;
    if (n < 0) {
        va_end(again);
        return text;
    }
    if (size_t(n) < sizeof first) {
        text.assign(first, size_t(n));
    } else {
        text.resize(size_t(n));
        std::vsnprintf(text.data(), size_t(n) + 1, pattern, again);
    }
    va_end(again);
    return text;
}

bool XIsAllDigits(const char* text) {
    if (!text)
        return true;
    for (; *text; ++text)
        if (*text < '0' || *text > '9')
            return false;
    return true;
}

namespace {
std::string FormatText(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string FormatText(const char* pattern, ...) {
    va_list args;
    va_start(args, pattern);
    std::string text = XVFormat(pattern, args);
    va_end(args);
    return text;
}
}  // namespace

std::string XFormatReal(double value, int decimals) {
    if (decimals < 0)
        decimals = 0;
    // The text printf's %.*f gives, written without printf: a number column
    // formats every cell so. Infinities and NaN keep printf's spelling.
    if (std::isfinite(value)) {
        char text[512];
        const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
        if (result.ec == std::errc())
            return std::string(text, result.ptr);
    }
    return FormatText("%.*f", decimals, value);
}

int XComparePrefixNoCase(const char* prefix, const char* text) {
    if (!prefix)
        prefix = "";
    if (!text)
        text = "";
    for (; *prefix; ++prefix, ++text) {
        char a = XToUpperByte(*prefix);
        char b = XToUpperByte(*text);
        if (a != b)
            return SignedByte(a) - SignedByte(b);
    }
    return 0;
}

int XCompareNoCase(const char* a, const char* b) {
    if (!a)
        a = "";
    if (!b)
        b = "";
    for (;; ++a, ++b) {
        char x = XToUpperByte(*a);
        char y = XToUpperByte(*b);
        if (x != y)
            return SignedByte(x) - SignedByte(y);
        if (!x)
            return 0;
    }
}

bool XParseWholeNumber(std::string_view text, long long& number) {
    if (text.empty())
        return false;
    const char* begin = text.data();
    const char* end = begin + text.size();
    const auto [stop, error] = std::from_chars(begin, end, number);
    if (error != std::errc() || stop != end)
        return false;
    // from_chars also takes "-0" and leading zeros, which are other texts.
    char written[kXInt64TextSize];
    XInt64ToText(written, number);
    return text == written;
}

char* XInt64ToText(char* out, long long value) {
    // Every cell of a number is written so; printf cost more than the row.
    *std::to_chars(out, out + kXInt64TextSize - 1, value).ptr = '\0';
    return out;
}

char* XCopyText(char* dst, const char* src) {
    size_t n = std::strlen(src) + 1;
    std::memcpy(dst, src, n);
    return dst + n;
}

int XSprintf(char* out, int outSize, const char* pattern, ...) {
    va_list args;
    va_start(args, pattern);
    std::string text = XVFormat(pattern, args);
    va_end(args);
    if (outSize <= 0 || text.size() >= size_t(outSize))
        XThrowError(0, "XSprintf: %zu characters do not fit in %d bytes", text.size(), outSize);
    std::memcpy(out, text.c_str(), text.size() + 1);
    return int(text.size());
}
