#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ado {

// Text in the stand-in's buffers is UTF-8, half the size of the UTF-16 that
// ODBC's wide calls and ADO's strings carry. A UTF-16 code unit that is half
// of no surrogate pair is kept as the three bytes its code point would take
// (the WTF-8 form), so any UTF-16 text comes back from its UTF-8 unchanged.
namespace Utf {

// Writes the UTF-8 of length code units into out, which holds 3 * length
// bytes; the number of bytes written.
std::size_t Encode(const char16_t* text, std::size_t length, char* out);
std::string ToUtf8(std::u16string_view text);
// A byte that begins no well-formed sequence becomes U+FFFD.
std::u16string ToUtf16(std::string_view utf8);
// The number of UTF-16 code units of the text.
std::size_t Utf16Length(std::string_view utf8);

}  // namespace Utf

}  // namespace ado
