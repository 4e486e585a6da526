/*
 * Implements a byte string that owns a malloc'd, zero-terminated block and keeps its length beside
 * it. Empty strings point to the shared gEmpty instead, which must be neither freed, resized nor
 * written. Most changes go through Assign, which copies into a new block, or Resize, which keeps
 * the text and changes the block's size; SetBlock then swaps blocks and frees the old one.
 * Conversions to and from UTF-16 go through XCodePage, and number formatting through shared
 * helpers.
 */
#include "XString.h"

#include <QString>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>

namespace {

const char* const kAllocateFailed = "Failed to allocate memory.";
const char* const kReallocateFailed = "Failed to reallocate memory.";
const char* const kWinToWCharFailed = "XString::WinToWChar error";

// Every empty string shares this block instead of owning a one-byte one: empty
// strings are the most common value and a moved-from string must stay valid.
char gEmpty[1] = {0};

// Makes byte order the same whether plain char is signed or not.
int SignedByte(char c) { return static_cast<signed char>(c); }

bool Contains(const XString& set, char c) {
    for (int i = 0; i < set.Length(); ++i)
        if (set[i] == c)
            return true;
    return false;
}

void FreeBlock(char* block) {
    if (block != gEmpty)
        std::free(block);
}

// Created at the first call and kept for the life of the process; null if newlocale fails.
locale_t CLocale() {
    static locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return locale;
}

}  // namespace

// The extra byte holds the terminator, which is the only byte set here; the caller fills the rest.
char* XString::AllocBlock(int len) {
    if (len <= 0)
        return gEmpty;
    char* block = static_cast<char*>(std::malloc(size_t(len) + 1));
    if (!block)
        throw XException(kAllocateFailed, 0);
    block[len] = '\0';
    return block;
}

// Takes ownership of block. The test keeps a block that is already in place from being freed.
void XString::SetBlock(char* block, int length) {
    if (block != buffer_)
        FreeBlock(buffer_);
    buffer_ = block;
    length_ = length;
}

XString::XString() : buffer_(gEmpty), length_(0) {}

XString::XString(const XString& other) : buffer_(gEmpty), length_(0) { Assign(other.buffer_, other.length_); }

XString::XString(XString&& other) noexcept : buffer_(other.buffer_), length_(other.length_) {
    other.buffer_ = gEmpty;
    other.length_ = 0;
}

XString::XString(const char* text) : buffer_(gEmpty), length_(0) {
    if (text)
        Assign(text, int(std::strlen(text)));
}

XString::XString(char c) : buffer_(gEmpty), length_(0) { Assign(&c, 1); }

XString::XString(int value) : XString(static_cast<long long>(value)) {}

XString::XString(long value) : XString(static_cast<long long>(value)) {}

XString::XString(long long value) : buffer_(gEmpty), length_(0) {
    char text[kXInt64TextSize];
    XInt64ToText(text, value);
    Assign(text, int(std::strlen(text)));
}

XString::XString(float value, int decimals) : XString(double(value), decimals) {}

XString::XString(double value, int decimals) : buffer_(gEmpty), length_(0) {
    std::string text = XFormatReal(value, decimals);
    Assign(text.data(), int(text.size()));
}

XString::XString(const QString& text) : buffer_(gEmpty), length_(0) {
    std::string bytes = XCodePage::FromUtf16(reinterpret_cast<const char16_t*>(text.utf16()), int(text.size()));
    Assign(bytes.data(), int(bytes.size()));
}

XString::~XString() { FreeBlock(buffer_); }

XString& XString::operator=(const XString& other) {
    if (this != &other)
        Assign(other.buffer_, other.length_);
    return *this;
}

XString& XString::operator=(XString&& other) noexcept {
    // Without this test a self-move would free the block and then go on using it.
    if (this != &other) {
        FreeBlock(buffer_);
        buffer_ = other.buffer_;
        length_ = other.length_;
        other.buffer_ = gEmpty;
        other.length_ = 0;
    }
    return *this;
}

XString& XString::operator=(const char* text) {
    // A pointer to the string's own start needs no work; one further inside is handled by Assign.
    if (text != buffer_)
        Assign(text, text ? int(std::strlen(text)) : 0);
    return *this;
}

// The new block is filled before SetBlock frees the old one, so data may point into this string,
// and a failed allocation leaves the string unchanged.
void XString::Assign(const char* data, int len) {
    if (!data || len <= 0) {
        SetBlock(gEmpty, 0);
        return;
    }
    char* block = AllocBlock(len);
    std::memcpy(block, data, size_t(len));
    SetBlock(block, len);
}

// Discards the old text first, so the string is empty if the allocation throws. The new bytes are
// unset until the caller writes them.
void XString::Allocate(int len) {
    SetBlock(gEmpty, 0);
    SetBlock(AllocBlock(len), len < 0 ? 0 : len);
}

// Keeps the text up to the smaller of the two lengths. When growing, the added bytes are unset and
// the caller must fill them.
void XString::Resize(int len) {
    if (len < 0)
        len = 0;
    if (len == length_)
        return;
    if (len == 0) {
        SetBlock(gEmpty, 0);
        return;
    }
    // The shared block did not come from malloc, so realloc must not see it.
    if (buffer_ == gEmpty) {
        SetBlock(AllocBlock(len), len);
        return;
    }
    char* block = static_cast<char*>(std::realloc(buffer_, size_t(len) + 1));
    // realloc has left the old block alone, so the string still holds its previous text.
    if (!block)
        throw XException(kReallocateFailed, 0);
    buffer_ = block;
    length_ = len;
    buffer_[len] = '\0';
}

void XString::Truncate(int len) {
    if (len < length_)
        Resize(len);
}

XString& XString::operator+=(const XString& text) {
    if (text.length_ == 0)
        return *this;
    // Resize would change text as well: appending "ab" to itself, text.length_ would already read
    // 4 when the copy starts. A separate copy keeps the 2 bytes meant.
    if (&text == this) {
        XString copy(text);
        return *this += copy;
    }
    int old = length_;
    Resize(old + text.length_);
    std::memcpy(buffer_ + old, text.buffer_, size_t(text.length_));
    return *this;
}

XString& XString::operator+=(const char* text) {
    if (!text || !*text)
        return *this;
    // text points into this string's own block, which Resize may move, so it is copied first.
    if (text >= buffer_ && text <= buffer_ + length_) {
        XString copy(text);
        return *this += copy;
    }
    int old = length_;
    int add = int(std::strlen(text));
    Resize(old + add);
    std::memcpy(buffer_ + old, text, size_t(add));
    return *this;
}

XString XString::operator+(const XString& text) const {
    XString result;
    result.Allocate(length_ + text.length_);
    std::memcpy(result.buffer_, buffer_, size_t(length_));
    std::memcpy(result.buffer_ + length_, text.buffer_, size_t(text.length_));
    return result;
}

// A null text equals the empty string.
bool XString::operator==(const char* text) const {
    if (!text)
        return length_ == 0;
    return std::strcmp(buffer_, text) == 0;
}

bool XString::operator!=(const char* text) const { return !(*this == text); }

bool XString::operator==(const XString& other) const {
    return length_ == other.length_ && std::memcmp(buffer_, other.buffer_, size_t(length_)) == 0;
}

// Orders by signed byte values, so bytes from 0x80 up come before ASCII: "a" against a byte 0xE4
// gives 97 - (-28) = 125, a positive result.
int XString::Compare(const char* text) const {
    if (!text)
        text = "";
    const char* a = buffer_;
    for (; *a == *text; ++a, ++text)
        if (!*a)
            return 0;
    return SignedByte(*a) - SignedByte(*text);
}

int XString::CompareNoCase(const char* text) const { return XCompareNoCase(buffer_, text); }

// Gives 0 when the string begins with text. Otherwise the result is text's byte minus this
// string's, the opposite sign to Compare. A string shorter than text stops at its own terminator,
// which counts as a mismatch.
int XString::ComparePrefix(const char* text) const {
    if (!text)
        return 0;
    for (const char* a = buffer_; *text; ++a, ++text)
        if (*a != *text)
            return SignedByte(*text) - SignedByte(*a);
    return 0;
}

// Gives 0 when the string ends with text: for "app.log" and ".log" the comparison starts at 7 - 4
// = 3. A text longer than the string gives -1.
int XString::CompareSuffix(const char* text) const {
    if (!text)
        return 0;
    int n = int(std::strlen(text));
    if (n > length_)
        return -1;
    const char* tail = buffer_ + length_ - n;
    for (; *tail; ++tail, ++text)
        if (*tail != *text)
            return SignedByte(*tail) - SignedByte(*text);
    return 0;
}

// A missing character gives the length, not -1, so Left(Find(c)) is the part before c or the whole
// string.
int XString::Find(char c) const {
    for (int i = 0; i < length_; ++i)
        if (buffer_[i] == c)
            return i;
    return length_;
}

const char* XString::FindText(const char* text) const {
    if (!text)
        return nullptr;
    return std::strstr(buffer_, text);
}

// An n beyond the end gives the whole string; zero or less gives an empty one.
XString XString::Left(int n) const {
    XString result;
    if (n > length_)
        n = length_;
    result.Assign(buffer_, n);
    return result;
}

XString XString::Mid(int start) const {
    XString result;
    if (start < 0)
        start = 0;
    if (start < length_)
        result.Assign(buffer_ + start, length_ - start);
    return result;
}

// Quotes already inside the text are copied as they are, without escaping.
XString XString::Quoted() const {
    XString result;
    result.Allocate(length_ + 2);
    result.buffer_[0] = '"';
    std::memcpy(result.buffer_ + 1, buffer_, size_t(length_));
    result.buffer_[length_ + 1] = '"';
    return result;
}

bool XString::IsAllDigits() const { return XIsAllDigits(buffer_); }

// Accepts digits with at most one point, wherever it stands. A sign or a space fails; an empty
// string passes.
bool XString::IsDecimal() const {
    bool point = false;
    for (int i = 0; i < length_; ++i) {
        char c = buffer_[i];
        if (c == '.' && !point)
            point = true;
        else if (c < '0' || c > '9')
            return false;
    }
    return true;
}

int XString::ToInt() const {
    // atoi as the Windows runtime has it: out-of-range values give INT_MAX / INT_MIN.
    long long value = std::strtoll(buffer_, nullptr, 10);
    // strtoll stops at the long long limits by itself, so even longer numbers end up at these
    // bounds. Text that does not start with a number gives 0.
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return int(value);
}

float XString::ToFloat() const { return float(ToDouble()); }

double XString::ToDouble() const {
    // atof with the "C" decimal point, whatever locale Qt gave the process.
    locale_t c = CLocale();
    return c ? strtod_l(buffer_, nullptr, c) : std::strtod(buffer_, nullptr);
}

// Filters in place: out never passes i, so no byte is overwritten before it has been read.
void XString::RemoveChars(const XString& set) {
    int out = 0;
    for (int i = 0; i < length_; ++i)
        if (!Contains(set, buffer_[i]))
            buffer_[out++] = buffer_[i];
    Resize(out);
}

// Both ends belong to the range and are compared as signed bytes. From 0x80 to 0xFF is -128 to -1
// and works, while from a space to 0xFF is 32 to -1, an empty range that removes nothing.
void XString::RemoveCharRange(char first, char last) {
    int out = 0;
    for (int i = 0; i < length_; ++i) {
        int b = SignedByte(buffer_[i]);
        if (b < SignedByte(first) || b > SignedByte(last))
            buffer_[out++] = buffer_[i];
    }
    Resize(out);
}

void XString::TrimRightChars(const XString& set) {
    int n = length_;
    while (n > 0 && Contains(set, buffer_[n - 1]))
        --n;
    Resize(n);
}

void XString::RemoveText(const XString& text) {
    if (text.length_ == 0)
        return;
    XString what(text);  // text may be this very string
    // Each search starts again at the beginning, so a match formed by joining the two sides is
    // removed too: "aabb" without "ab" becomes "ab" and then empty.
    while (const char* found = std::strstr(buffer_, what.buffer_)) {
        int at = int(found - buffer_);
        std::memmove(buffer_ + at, buffer_ + at + what.length_, size_t(length_ - at - what.length_));
        Resize(length_ - what.length_);
    }
}

// A negative pos inserts at the front, and one at or past the end appends. Otherwise the result is
// built in a new string, so text may be this very string.
void XString::Insert(const XString& text, int pos) {
    if (pos < 0)
        pos = 0;
    if (pos >= length_) {
        *this += text;
        return;
    }
    XString result;
    result.Allocate(length_ + text.length_);
    std::memcpy(result.buffer_, buffer_, size_t(pos));
    std::memcpy(result.buffer_ + pos, text.buffer_, size_t(text.length_));
    std::memcpy(result.buffer_ + pos + text.length_, buffer_ + pos, size_t(length_ - pos));
    *this = std::move(result);
}

// The loop does not run for an empty string, so the shared block is not written to.
XString& XString::ReplaceChar(char from, char to) {
    for (int i = 0; i < length_; ++i)
        if (buffer_[i] == from)
            buffer_[i] = to;
    return *this;
}

XString& XString::MakeUpper() {
    for (int i = 0; i < length_; ++i)
        buffer_[i] = XToUpperByte(buffer_[i]);
    return *this;
}

XString XString::ToLower() const {
    XString result(*this);
    for (int i = 0; i < result.length_; ++i)
        result.buffer_[i] = XToLowerByte(result.buffer_[i]);
    return result;
}

// The end is found first and bounds the search for the start, so a string of spaces comes out
// empty. For "  ab " end is 4 and start is 2, and two bytes move to the front.
XString& XString::Trim() {
    int end = length_;
    while (end > 0 && XIsSpaceByte(buffer_[end - 1]))
        --end;
    int start = 0;
    while (start < end && XIsSpaceByte(buffer_[start]))
        ++start;
    if (start > 0)
        std::memmove(buffer_, buffer_ + start, size_t(end - start));
    Resize(end - start);
    return *this;
}

XString& XString::Format(int size, const char* pattern, ...) {
    // size was the block the Windows build formatted into; a text that did not fit
    // overran it. Here the text is sized to fit, so size is only a hint.
    (void)size;
    va_list args;
    va_start(args, pattern);
    std::string text = XVFormat(pattern, args);
    va_end(args);
    // Formatting is finished before the old block is freed, so an argument may point into this
    // string.
    Assign(text.data(), int(text.size()));
    return *this;
}

// max counts 16-bit units including the terminator: two units of text need a max of 3. A text that
// does not fit is refused with an exception, not cut.
char16_t* XString::WinToWChar(char16_t* out, int max) const {
    std::u16string wide = XCodePage::ToUtf16(buffer_, length_, XCodePage::kAnsi);
    if (!out || max <= 0 || wide.size() + 1 > size_t(max))
        throw XException(kWinToWCharFailed, E2BIG);
    std::memcpy(out, wide.data(), wide.size() * sizeof(char16_t));
    out[wide.size()] = u'\0';
    return out;
}

void XString::WCharToWin(const char16_t* text, int count, int codePage) {
    if (!text) {
        SetBlock(gEmpty, 0);
        return;
    }
    std::string bytes = XCodePage::FromUtf16(text, count, codePage);
    // A string holds no zero byte: a NUL character a source keeps inside a
    // text is dropped, as every reader of the string would stop there.
    bytes.erase(std::remove(bytes.begin(), bytes.end(), '\0'), bytes.end());
    Assign(bytes.data(), int(bytes.size()));
}

QString XString::ToQString() const {
    std::u16string wide = XCodePage::ToUtf16(buffer_, length_, XCodePage::kAnsi);
    return QString::fromUtf16(wide.data(), qsizetype(wide.size()));
}

// Orders as Compare does, through pointers; neither may be null.
int XCompareStrings(const XString* a, const XString* b) { return a->Compare(*b); }
