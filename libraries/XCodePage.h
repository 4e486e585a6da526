#pragma once

#include <string>

// Conversions between the 8-bit code pages the program's text lives in and
// Unicode (UTF-16 for Qt and wide text, UTF-8 for the Linux system calls).
// Built on glibc iconv. Single byte code pages only (plus UTF-8).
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
}  // namespace XCodePage
