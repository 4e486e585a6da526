#pragma once

#include <string>

// Conversions between the 8-bit code pages the program's text lives in and
// Unicode (UTF-16 for Qt and wide text, UTF-8 for the system's own text).
// Built on glibc iconv. Single byte code pages only (plus UTF-8).
//
// Names the system hands over (file names, command-line arguments) are bytes,
// UTF-8 by convention but not always valid UTF-8. They are never taken
// through a code page: the System* conversions carry them to UTF-16 and back
// exactly, each byte that is not part of a valid UTF-8 sequence held as the
// lone surrogate U+DC00 + byte (no valid text ever holds one).
namespace XCodePage {
constexpr int kAnsi = 1252;      // the ANSI code page on this platform is Windows-1252
constexpr int kMacRoman = 10000;
constexpr int kUtf8 = 65001;

std::u16string ToUtf16(const char* bytes, int length, int codePage = kAnsi);
// A character with no place in the code page becomes '?'.
std::string FromUtf16(const char16_t* text, int length, int codePage = kAnsi);
// E.g. file names at the system-call boundary.
std::string ToUtf8(const char* bytes, int length, int codePage = kAnsi);
// Invalid or unmappable input becomes '?'.
std::string FromUtf8(const char* utf8, int length, int codePage = kAnsi);

// System bytes to UTF-16, escaping the bytes that are not valid UTF-8.
std::u16string SystemToUtf16(const char* bytes, int length);
// UTF-16 to system bytes: UTF-8, an escaped byte restored. A lone surrogate
// that is no escape becomes U+FFFD.
std::string Utf16ToSystem(const char16_t* text, int length);
// True when the text holds a byte SystemToUtf16 had to escape.
bool HasEscapedBytes(const char16_t* text, int length);
bool IsValidUtf8(const char* bytes, int length);
}  // namespace XCodePage
