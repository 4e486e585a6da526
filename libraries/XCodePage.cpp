/*
 * Converts text between 8-bit code pages, UTF-16 and UTF-8, in two separate ways. The code page
 * functions return pure ASCII directly where the code page allows it and send the rest through
 * Convert, which runs a cached iconv descriptor and steps over each character iconv stops at,
 * using DecodeStuck and Replacement. The system functions never touch iconv: they walk the text
 * themselves with the same two helpers, so that a malformed byte becomes an escape unit and can be
 * restored. A negative length means NUL-terminated text throughout. The descriptors are the only
 * shared state, and each use starts by resetting the one it takes.
 */
#include "XCodePage.h"

#include "XException.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <map>
#include <utility>

namespace {

// Windows' own number for UTF-16LE; used here as the id of the wide side.
constexpr int kUtf16 = 1200;

// Malformed input turns into this character when the target is UTF-16 or UTF-8, which can hold it;
// other targets get kUnmappable.
constexpr char16_t kReplacementCharacter = 0xFFFD;
constexpr char kUnmappable = '?';

// glibc's WINDOWS-1252 leaves these five bytes undefined, while Windows maps each
// of them to the C1 control with the same number (0x81 <-> U+0081 ...). Doing the
// same keeps every byte of an 8-bit text intact through a wide round trip
// (XString -> QString -> XString), which the data files depend on: a stray byte
// read from the source must come back as that byte, not as '?'.
bool IsWindows1252Hole(unsigned value) {
    return value == 0x81 || value == 0x8D || value == 0x8F || value == 0x90 || value == 0x9D;
}

std::string IconvName(int codePage) {
    switch (codePage) {
    case XCodePage::kAnsi:
        return "WINDOWS-1252";
    case XCodePage::kMacRoman:
        return "MACINTOSH";
    case XCodePage::kUtf8:
        return "UTF-8";
    case kUtf16:
        return "UTF-16LE";
    default:
        // Other numbers are passed on by name, 1250 as "CP1250"; one that iconv does not know
        // shows up as a failed iconv_open in DescriptorCache::Get.
        return "CP" + std::to_string(codePage);
    }
}

// Code pages whose bytes 0x00..0x7F are ASCII, so pure ASCII text needs no iconv.
bool IsAsciiCompatible(int codePage) {
    // UTF-8 qualifies because its multi-byte sequences use only bytes from 0x80 up. UTF-16 must
    // stay out, since there even an ASCII character takes two bytes.
    return codePage == XCodePage::kAnsi || codePage == XCodePage::kMacRoman || codePage == XCodePage::kUtf8 ||
           (codePage >= 1250 && codePage <= 1258);
}

// Conversion descriptors, opened on first use and kept for the life of the
// process (the program is single-threaded; conversions sit on hot paths).
class DescriptorCache {
public:
    ~DescriptorCache() {
        for (auto& entry : descriptors_)
            iconv_close(entry.second);
    }

    // The key is ordered, so each direction has its own descriptor. A failed open is reported
    // before the emplace, so the error value never enters the map.
    iconv_t Get(int from, int to) {
        auto key = std::make_pair(from, to);
        auto found = descriptors_.find(key);
        if (found != descriptors_.end()) {
            // Puts the descriptor back in its initial state, so nothing left over from an earlier
            // conversion, even one that ended in an error, affects this one.
            iconv(found->second, nullptr, nullptr, nullptr, nullptr);
            return found->second;
        }
        iconv_t cd = iconv_open(IconvName(to).c_str(), IconvName(from).c_str());
        if (cd == iconv_t(-1))
            XThrowError(errno, "Code page conversion from %d to %d is not available.", from, to);
        descriptors_.emplace(key, cd);
        return cd;
    }

private:
    std::map<std::pair<int, int>, iconv_t> descriptors_;
};

DescriptorCache& Descriptors() {
    // Built on the first call, so a conversion made from another file's static initialiser already
    // finds the cache ready.
    static DescriptorCache cache;
    return cache;
}

// Lies above U+10FFFF, so it can never be mistaken for a decoded character.
constexpr unsigned kInvalid = 0xFFFFFFFF;

// Decodes the character iconv stopped at: its code point (kInvalid when the input
// is malformed or undefined) and the number of bytes it takes.
std::pair<unsigned, size_t> DecodeStuck(int from, const unsigned char* in, size_t left) {
    if (from == kUtf16) {
        // A single odd byte at the end cannot form a unit; it is consumed whole so that the
        // caller's loop ends.
        if (left < 2)
            return {kInvalid, left};
        unsigned unit = in[0] | (in[1] << 8);
        // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600. A high
        // surrogate without its partner falls through and takes only its own two bytes, so the
        // unit after it is still decoded by itself.
        if (unit >= 0xD800 && unit <= 0xDBFF && left >= 4) {
            unsigned low = in[2] | (in[3] << 8);
            if (low >= 0xDC00 && low <= 0xDFFF)
                return {0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00), 4};
        }
        if (unit >= 0xD800 && unit <= 0xDFFF)
            return {kInvalid, 2};
        return {unit, 2};
    }
    if (from == XCodePage::kUtf8) {
        unsigned char lead = in[0];
        // Length 0 marks bytes that cannot start a sequence: continuation bytes, and C0 and C1,
        // which could only begin overlong forms. Leads above F4 come out as 3 here and are turned
        // away by the next test. Every failure in this branch takes exactly one byte, which
        // SystemToUtf16 relies on to escape bytes one at a time.
        size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
        if (length == 0 || length > left || lead > 0xF4)
            return {kInvalid, 1};
        // The shift leaves just the payload bits of the lead: 0x1F, 0x0F or 0x07 for lengths 2, 3
        // and 4. E2 82 AC thus builds 0x2, 0x82, 0x20AC.
        unsigned value = lead & (0x7F >> length);
        for (size_t i = 1; i < length; ++i) {
            if ((in[i] & 0xC0) != 0x80)
                return {kInvalid, 1};
            value = (value << 6) | (in[i] & 0x3F);
        }
        // Smallest value that needs each length, indexed by length. It rejects overlong forms such
        // as E0 80 80, which would decode to 0 although three bytes must hold at least 0x800.
        static const unsigned kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (value < kMinimum[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return {kInvalid, 1};
        return {value, length};
    }
    if (from == XCodePage::kAnsi && IsWindows1252Hole(in[0]))
        return {in[0], 1};
    return {kInvalid, 1};
}

// What the character iconv could not convert becomes in the target encoding.
std::string Replacement(int to, unsigned value) {
    std::string out;
    if (to == kUtf16) {
        if (value == kInvalid)
            value = kReplacementCharacter;
        // Splits the value into a surrogate pair, each unit written low byte first to match
        // UTF-16LE.
        if (value >= 0x10000) {
            unsigned v = value - 0x10000;
            unsigned high = 0xD800 + (v >> 10), low = 0xDC00 + (v & 0x3FF);
            out = {char(high & 0xFF), char(high >> 8), char(low & 0xFF), char(low >> 8)};
        } else {
            out = {char(value & 0xFF), char(value >> 8)};
        }
    } else if (to == XCodePage::kUtf8) {
        if (value == kInvalid)
            value = kReplacementCharacter;
        if (value < 0x80) {
            out = {char(value)};
        } else if (value < 0x800) {
            // For example U+00E9 becomes C3 A9: 0xE9 >> 6 is 3, and the low six bits are 0x29.
            out = {char(0xC0 | (value >> 6)), char(0x80 | (value & 0x3F))};
        } else if (value < 0x10000) {
            out = {char(0xE0 | (value >> 12)), char(0x80 | ((value >> 6) & 0x3F)), char(0x80 | (value & 0x3F))};
        } else {
            out = {char(0xF0 | (value >> 18)), char(0x80 | ((value >> 12) & 0x3F)),
                   char(0x80 | ((value >> 6) & 0x3F)), char(0x80 | (value & 0x3F))};
        }
    } else if (to == XCodePage::kAnsi && IsWindows1252Hole(value)) {
        out = {char(value)};
    } else {
        out = {kUnmappable};
    }
    return out;
}

// Converts length bytes in encoding `from` to bytes in encoding `to`.
std::string Convert(int from, int to, const char* bytes, size_t length) {
    std::string out;
    if (length == 0)
        return out;
    iconv_t cd = Descriptors().Get(from, to);
    // Four bytes out per byte in covers every pair of encodings used here.
    out.resize(length * 4 + 8);
    // The iconv signature wants a non-const pointer, though it does not write to the input.
    char* in = const_cast<char*>(bytes);
    size_t inLeft = length;
    size_t used = 0;
    while (inLeft > 0) {
        char* outPtr = out.data() + used;
        size_t outLeft = out.size() - used;
        size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        // Kept as an offset, not a pointer, because the resizes below may move the buffer.
        used = size_t(outPtr - out.data());
        if (result != size_t(-1))
            break;
        // What was converted so far stays in place and iconv has already advanced the input, so
        // the loop just goes on with more room.
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        // EILSEQ covers both malformed input and a character the target lacks; EINVAL is a
        // sequence cut off at the end of the input. Both are replaced below, and any other error
        // is a real failure.
        if (errno != EILSEQ && errno != EINVAL)
            XThrowError(errno, "Code page conversion from %d to %d failed.", from, to);
        auto [value, taken] = DecodeStuck(from, reinterpret_cast<const unsigned char*>(in), inLeft);
        std::string replacement = Replacement(to, value);
        // The replacement is copied without iconv's own space check, so room for it has to be made
        // here.
        if (out.size() - used < replacement.size())
            out.resize(out.size() * 2 + replacement.size());
        std::memcpy(out.data() + used, replacement.data(), replacement.size());
        used += replacement.size();
        in += taken;
        inLeft -= taken;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(used);
    return out;
}

bool IsAscii(const char* bytes, size_t length) {
    for (size_t i = 0; i < length; ++i)
        if (static_cast<unsigned char>(bytes[i]) >= 0x80)
            return false;
    return true;
}

bool IsAscii(const char16_t* text, size_t length) {
    for (size_t i = 0; i < length; ++i)
        if (text[i] >= 0x80)
            return false;
    return true;
}

// A null pointer counts as empty whatever length says. With an explicit length, embedded NULs are
// part of the text.
size_t ByteLength(const char* bytes, int length) {
    if (!bytes)
        return 0;
    return length < 0 ? std::strlen(bytes) : size_t(length);
}

// The escape of a byte that is not part of valid UTF-8.
constexpr char16_t kEscapeBase = 0xDC00;
// Escapes start at 0x80 because a byte below that is always valid UTF-8 and never needs one.
constexpr char16_t kFirstEscape = 0xDC80;
constexpr char16_t kLastEscape = 0xDCFF;

// Expects a real code point; kInvalid must be handled by the caller first.
void AppendUtf16(std::u16string& out, unsigned value)
{
    if (value >= 0x10000) {
        const unsigned v = value - 0x10000;
        out += char16_t(0xD800 + (v >> 10));
        out += char16_t(0xDC00 + (v & 0x3FF));
    } else {
        out += char16_t(value);
    }
}

}  // namespace

namespace XCodePage {

std::u16string ToUtf16(const char* bytes, int length, int codePage) {
    size_t n = ByteLength(bytes, length);
    if (IsAsciiCompatible(codePage) && IsAscii(bytes, n))
        return std::u16string(bytes, bytes + n);
    std::string raw = Convert(codePage, kUtf16, bytes, n);
    std::u16string text(raw.size() / 2, u'\0');
    // Units are assembled byte by byte, so the host's byte order does not matter: AC 20 gives
    // 0x20AC. The casts keep bytes from 0x80 up from being sign-extended into the other half.
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = char16_t(static_cast<unsigned char>(raw[2 * i]) | (static_cast<unsigned char>(raw[2 * i + 1]) << 8));
    return text;
}

std::string FromUtf16(const char16_t* text, int length, int codePage) {
    if (!text)
        return std::string();
    size_t n = length < 0 ? std::char_traits<char16_t>::length(text) : size_t(length);
    if (IsAsciiCompatible(codePage) && IsAscii(text, n))
        return std::string(text, text + n);
    std::string raw(n * 2, '\0');
    for (size_t i = 0; i < n; ++i) {
        raw[2 * i] = char(text[i] & 0xFF);
        raw[2 * i + 1] = char(text[i] >> 8);
    }
    return Convert(kUtf16, codePage, raw.data(), raw.size());
}

std::string ToUtf8(const char* bytes, int length, int codePage) {
    size_t n = ByteLength(bytes, length);
    if (IsAsciiCompatible(codePage) && IsAscii(bytes, n))
        return std::string(bytes, n);
    return Convert(codePage, kUtf8, bytes, n);
}

std::string FromUtf8(const char* utf8, int length, int codePage) {
    size_t n = ByteLength(utf8, length);
    if (IsAsciiCompatible(codePage) && IsAscii(utf8, n))
        return std::string(utf8, n);
    return Convert(kUtf8, codePage, utf8, n);
}

}  // namespace XCodePage

namespace XCodePage {

std::u16string SystemToUtf16(const char* bytes, int length)
{
    const size_t n = ByteLength(bytes, length);
    std::u16string text;
    // Enough for any input, since no UTF-8 sequence yields more UTF-16 units than it has bytes.
    text.reserve(n);
    const auto* in = reinterpret_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < n;) {
        if (in[i] < 0x80) {
            text += char16_t(in[i++]);
            continue;
        }
        const auto [value, taken] = DecodeStuck(kUtf8, in + i, n - i);
        // Only in[i] is escaped, which loses nothing because a failed UTF-8 decode takes one byte.
        // The bytes 41 FF 42 become 0041 DCFF 0042.
        if (value == kInvalid)
            text += char16_t(kEscapeBase + in[i]);
        else
            AppendUtf16(text, value);
        i += taken;
    }
    return text;
}

std::string Utf16ToSystem(const char16_t* text, int length)
{
    if (!text)
        return std::string();
    const size_t n = length < 0 ? std::char_traits<char16_t>::length(text) : size_t(length);
    std::string bytes;
    bytes.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const char16_t unit = text[i];
        if (unit < 0x80) {
            bytes += char(unit);
        } else if (unit >= kFirstEscape && unit <= kLastEscape) {
            bytes += char(unit - kEscapeBase);
        } else if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // Replacement serves here as a plain UTF-8 encoder. Skipping the low half afterwards
            // is essential: U+1F4A9 is D83D DCA9, and DCA9 on its own turn would be taken for an
            // escaped byte A9.
            bytes += Replacement(kUtf8, 0x10000 + ((unsigned(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            bytes += Replacement(kUtf8, kInvalid);
        } else {
            bytes += Replacement(kUtf8, unit);
        }
    }
    return bytes;
}

bool HasEscapedBytes(const char16_t* text, int length)
{
    if (!text)
        return false;
    const size_t n = length < 0 ? std::char_traits<char16_t>::length(text) : size_t(length);
    for (size_t i = 0; i < n; ++i) {
        // An escape is a low surrogate with no high one in front of it.
        const bool paired = i > 0 && text[i - 1] >= 0xD800 && text[i - 1] <= 0xDBFF;
        if (text[i] >= kFirstEscape && text[i] <= kLastEscape && !paired)
            return true;
    }
    return false;
}

// Uses the same decoder as SystemToUtf16, so it returns true exactly when that function would
// escape nothing. Empty or null input is valid.
bool IsValidUtf8(const char* bytes, int length)
{
    const size_t n = ByteLength(bytes, length);
    const auto* in = reinterpret_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < n;) {
        if (in[i] < 0x80) {
            ++i;
            continue;
        }
        const auto [value, taken] = DecodeStuck(kUtf8, in + i, n - i);
        if (value == kInvalid)
            return false;
        i += taken;
    }
    return true;
}

}  // namespace XCodePage
