#pragma once

#include "XCodePage.h"
#include "XException.h"
#include "XText.h"

class QString;

// The foundation's 8-bit text: bytes in the ANSI code page (Windows-1252 on this
// platform), always terminated, no embedded 0 bytes. Every operation that changes
// the length resizes the block to exactly length + 1 bytes.
//
// Conversions to and from QString go through Windows-1252, not Latin-1, so that
// the euro sign and the typographic quotes survive the trip.
class XString {
public:
    XString();
    XString(const XString& other);
    XString(XString&& other) noexcept;
    XString(const char* text);  // null gives empty text
    XString(char c);
    XString(int value);
    XString(long value);
    XString(long long value);
    XString(float value, int decimals);   // fixed point through XFormatReal
    XString(double value, int decimals);  // fixed point through XFormatReal
    explicit XString(const QString& text);
    virtual ~XString();

    XString& operator=(const XString& other);
    XString& operator=(XString&& other) noexcept;
    XString& operator=(const char* text);  // null gives empty text

    // Replaces the text by len bytes of data; null data gives empty text.
    void Assign(const char* data, int len);
    // Drops the text; a block of len + 1 bytes, terminator at len, contents undefined.
    void Allocate(int len);
    // Keeps the first len bytes (or extends with undefined bytes), terminator at len.
    void Resize(int len);
    // Cuts to len bytes when longer.
    void Truncate(int len);

    XString& operator+=(const XString& text);
    XString& operator+=(const char* text);  // null appends nothing
    XString operator+(const XString& text) const;

    operator const char*() const { return buffer_; }
    // No bounds check: callers stay inside 0..Length().
    char& operator[](int index) { return buffer_[index]; }
    char operator[](int index) const { return buffer_[index]; }
    int Length() const { return length_; }
    // The terminated block, writable after Allocate or Resize.
    char* Buffer() { return buffer_; }
    const char* Buffer() const { return buffer_; }

    bool operator==(const char* text) const;  // null compares as empty text
    bool operator!=(const char* text) const;
    bool operator==(const XString& other) const;

    // Difference of the first differing bytes (this byte minus text byte), 0 when equal.
    int Compare(const char* text) const;
    int CompareNoCase(const char* text) const;
    // 0 when the string begins with text (empty text always matches); otherwise
    // text byte minus string byte at the first difference.
    int ComparePrefix(const char* text) const;
    // 0 when the string ends with text or text is null; -1 when text is longer
    // than the string; otherwise non-zero.
    int CompareSuffix(const char* text) const;

    // Index of the first occurrence, or Length() when absent.
    int Find(char c) const;
    // Pointer to the first occurrence inside the buffer, or null (also for null text).
    const char* FindText(const char* text) const;
    XString Left(int n) const;
    XString Mid(int start) const;
    XString Quoted() const;

    bool IsAllDigits() const;
    bool IsDecimal() const;
    int ToInt() const;
    float ToFloat() const;
    double ToDouble() const;

    void RemoveChars(const XString& set);
    void RemoveCharRange(char first, char last);
    void TrimRightChars(const XString& set);
    void RemoveText(const XString& text);
    void Insert(const XString& text, int pos);
    XString& ReplaceChar(char from, char to);
    XString& MakeUpper();
    XString ToLower() const;
    XString& Trim();

    // printf-style formatting. size is a hint for the block to format into; the
    // result is never cut (the text is formatted again in a block that fits).
    XString& Format(int size, const char* pattern, ...) __attribute__((format(printf, 3, 4)));

    // Converts the text and its terminator to UTF-16 from the ANSI code page into
    // out (max units) and returns out. Throws "XString::WinToWChar error" when it
    // does not fit.
    char16_t* WinToWChar(char16_t* out, int max) const;
    // Sets the string from count UTF-16 units (-1: up to the terminator) in
    // codePage; characters with no place in it become '?'. Null text gives empty text.
    void WCharToWin(const char16_t* text, int count, int codePage = XCodePage::kAnsi);

    QString ToQString() const;

private:
    void SetBlock(char* block, int length);
    static char* AllocBlock(int len);

    char* buffer_;
    int length_;
};

// Three-way byte comparison of two strings; the compare function of sorted
// vectors of strings.
int XCompareStrings(const XString* a, const XString* b);
