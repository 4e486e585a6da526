/*
 * Converts text between UTF-16 and UTF-8 for the buffers, which keep the shorter form. Encode does
 * the writing for ToUtf8 into a buffer sized beforehand, and Decode reads one sequence at a time
 * for ToUtf16. A lone surrogate passes through both directions as a three-byte sequence, so the
 * two must keep treating it alike. Nothing is shared between calls.
 */
#include "Utf.h"

namespace ado {

namespace Utf {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The code point of the sequence at text[0], and its length in bytes; length
// 0 for a byte that begins no well-formed sequence. Surrogate code points are
// taken (Encode writes them for lone surrogates).
char32_t Decode(const unsigned char* text, std::size_t left, std::size_t& length) {
    const unsigned char lead = text[0];
    length = 0;
    if (lead < 0x80) {
        length = 1;
        return lead;
    }
    // Leads 0xF5 and up fall into the three-byte arm, so the next test has to reject them.
    // Continuation bytes and the leads 0xC0 and 0xC1 get 0.
    std::size_t need = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
    if (need == 0 || need > left || lead > 0xF4)
        return 0;
    // Keeps the payload bits of the lead: E2 82 AC has need 3, mask 0x0F, and builds up 0x2, 0x82,
    // 0x20AC.
    char32_t value = lead & (0x7F >> need);
    for (std::size_t i = 1; i < need; ++i) {
        if ((text[i] & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (text[i] & 0x3F);
    }
    static const char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms: E0 80 80 gives 0, below the 0x800 a three-byte sequence must reach.
    if (value < kMinimum[need] || value > 0x10FFFF)
        return 0;
    length = need;
    return value;
}

}  // namespace

std::size_t Encode(const char16_t* text, std::size_t length, char* out) {
    char* p = out;
    for (std::size_t i = 0; i < length; ++i) {
        char32_t value = text[i];
        if (value < 0x80) {
            *p++ = static_cast<char>(value);
            continue;
        }
        if (IsHighSurrogate(text[i]) && i + 1 < length && IsLowSurrogate(text[i + 1])) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            value = 0x10000 + ((value - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
            *p++ = static_cast<char>(0xF0 | (value >> 18));
            *p++ = static_cast<char>(0x80 | ((value >> 12) & 0x3F));
            *p++ = static_cast<char>(0x80 | ((value >> 6) & 0x3F));
            *p++ = static_cast<char>(0x80 | (value & 0x3F));
        } else if (value < 0x800) {
            *p++ = static_cast<char>(0xC0 | (value >> 6));
            *p++ = static_cast<char>(0x80 | (value & 0x3F));
        } else {
            *p++ = static_cast<char>(0xE0 | (value >> 12));
            *p++ = static_cast<char>(0x80 | ((value >> 6) & 0x3F));
            *p++ = static_cast<char>(0x80 | (value & 0x3F));
        }
    }
    return static_cast<std::size_t>(p - out);
}

std::string ToUtf8(std::u16string_view text) {
    // Three bytes per unit is the worst case, since a surrogate pair takes four bytes for two
    // units.
    std::string out(text.size() * 3, '\0');
    out.resize(Encode(text.data(), text.size(), out.data()));
    return out;
}

std::u16string ToUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t length = 0;
        const char32_t value = Decode(bytes + i, utf8.size() - i, length);
        if (length == 0) {
            out += kReplacement;
            // Skips a single byte, so a good sequence right after a bad byte is still decoded.
            ++i;
            continue;
        }
        i += length;
        if (value >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((value - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(value);
        }
    }
    return out;
}

std::size_t Utf16Length(std::string_view utf8) {
    std::size_t units = 0;
    for (char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        // Counts lead bytes and skips continuations; a four-byte lead counts as two units. The
        // count agrees with ToUtf16 for well-formed text.
        if ((byte & 0xC0) != 0x80)
            units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

}  // namespace Utf

}  // namespace ado
