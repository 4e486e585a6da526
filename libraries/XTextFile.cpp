/*
 * Reads and writes separated text on top of XFile, taking input one byte at a time and looking
 * ahead by reading a byte and giving it back with UngetByte. Open samples the head of the file to
 * choose the code-page pair that ReadToken later converts with, so it has to come first. ReadToken
 * leaves a line end unread and returns false on it; the caller then moves on with SkipLine or
 * SkipLineEnds, which also keep the line count. WriteToken and WriteLineEnd share atLineStart_ to
 * decide where separators go.
 */
#include "XTextFile.h"

#include <cstring>
#include <string>

#include "XCodePage.h"

namespace {

constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";
constexpr int kUtf8MarkLength = 3;

bool InSet(const char* set, unsigned char c)
{
    // strchr also finds the terminator, so without the test for 0 a zero byte in the file would
    // pass as a delimiter.
    return c != 0 && set && std::strchr(set, char(c)) != nullptr;
}

// TAB and every byte from the blank up. 0xFF is 'ÿ' in Windows-1252, a letter
// of real names, and is kept like any other letter.
bool IsPrintable(unsigned char c)
{
    return c == '\t' || c >= 0x20;
}

bool IsLineEnd(unsigned char c)
{
    return c == '\r' || c == '\n';
}

}  // namespace

XTextFile::XTextFile(char separator, const XString& openQuotes, const XString& closeQuotes,
                     const XString& startOnlyQuotes, int lineEnding)
    : separator_(separator),
      openQuotes_(openQuotes),
      closeQuotes_(closeQuotes),
      startOnlyQuotes_(startOnlyQuotes),
      requestedLineEnding_(lineEnding)
{
}

void XTextFile::Open(const XFileSpec& spec)
{
    lineCount_ = 0;
    XFile::Open(spec, kRead, true);
    detectedLineEnding_ = XLineEndingNone;
    sourceCodePage_ = targetCodePage_ = 0;
    // With nothing asked for, both code pages stay 0, and that switches ConvertCodePage off.
    if (requestedLineEnding_ == XLineEndingNone)
        return;

    char head[kDetectLength];
    unsigned count = kDetectLength;
    Read(head, &count);
    const std::string text(head, count);
    // HasUtf8Mark gives 0 on a match. A marked file counts as LF whatever its line ends, so it is
    // never converted. CR LF is looked for before a lone CR, since each CR LF contains a CR.
    if (count > unsigned(kUtf8MarkLength) && HasUtf8Mark(head) == 0)
        detectedLineEnding_ = XLineEndingLF;
    else if (text.find("\r\n") != std::string::npos)
        detectedLineEnding_ = XLineEndingCRLF;
    else if (text.find('\r') != std::string::npos)
        detectedLineEnding_ = XLineEndingCR;
    else if (text.find('\n') != std::string::npos)
        detectedLineEnding_ = XLineEndingLF;

    // A CR-only file is a classic Mac file: Mac Roman text.
    if (requestedLineEnding_ == XLineEndingCRLF && detectedLineEnding_ == XLineEndingCR) {
        sourceCodePage_ = XCodePage::kMacRoman;
        targetCodePage_ = XCodePage::kAnsi;
    } else if (requestedLineEnding_ == XLineEndingCR && detectedLineEnding_ == XLineEndingCRLF) {
        sourceCodePage_ = XCodePage::kAnsi;
        targetCodePage_ = XCodePage::kMacRoman;
    }
    // The sample was consumed, so tokens would otherwise start after it.
    Seek(0, kSeekStart);
}

bool XTextFile::ReadChar(unsigned char& c)
{
    char byte;
    unsigned count = 1;
    Read(&byte, &count);
    if (count == 0)
        return false;
    c = static_cast<unsigned char>(byte);
    return true;
}

bool XTextFile::ReadToken(const char* delimiters, XString& out, char* delimiterFound)
{
    out = "";
    // When the blank is itself a delimiter, skipping blanks would swallow empty fields.
    if (!InSet(delimiters, ' ')) {
        SkipSpaces();
    }
    unsigned char c;
    if (!ReadChar(c))
        return false;
    if (IsLineEnd(c)) {
        UngetByte();
        return false;
    }

    std::string token;
    char close = 0;
    bool quoted = false;
    // A delimiter as the first byte is an empty field: the token stays empty and the result is
    // true.
    if (!InSet(delimiters, c)) {
        if (IsPrintable(c)) {
            char open;
            quoted = IsQuote(char(c), true, &open, &close);
            if (!quoted)
                token += char(c);
        }
        unsigned char next;
        while (ReadChar(next)) {
            c = next;
            // Tested before the quote state, so an unclosed quote cannot run on into the next
            // line.
            if (IsLineEnd(c)) {
                UngetByte();
                break;
            }
            if (quoted) {
                // The closing quote ends the quoting, not the token. With the double quote as
                // quote and a comma as delimiter, "a,b"c gives a,bc.
                if (char(c) == close)
                    quoted = false;
                else if (IsPrintable(c))
                    token += char(c);
                continue;
            }
            if (InSet(delimiters, c))
                break;
            char open;
            if (IsQuote(char(c), false, &open, &close))
                quoted = true;
            else if (IsPrintable(c))
                token += char(c);
        }
    }

    // Zero bytes were dropped by IsPrintable, so XString's rule of no embedded 0 holds.
    out.Assign(token.data(), int(token.size()));
    // Converted after splitting, so delimiters and quotes are matched against the file's own
    // bytes.
    if (sourceCodePage_ != 0)
        ConvertCodePage(out);
    if (delimiterFound)
        *delimiterFound = char(c);
    if (separator_ == 0)
        separator_ = char(c);
    return true;
}

int XTextFile::SkipSpaces()
{
    int count = 0;
    unsigned char c;
    while (ReadChar(c)) {
        if (c != ' ') {
            UngetByte();
            break;
        }
        ++count;
    }
    return count;
}

int XTextFile::SkipLine()
{
    int count = 0;
    unsigned char c;
    while (ReadChar(c)) {
        if (IsLineEnd(c)) {
            // Given back so that SkipLineEnds counts it in lineCount_.
            UngetByte();
            break;
        }
        ++count;
    }
    SkipLineEnds();
    return count;
}

int XTextFile::SkipLineEnds()
{
    int ends = 0;
    unsigned char c;
    while (ReadChar(c)) {
        if (c == '\n') {
            ++ends;
        } else if (c == '\r') {
            ++ends;
            unsigned char next;
            // CR LF counts as one end; any other byte after the CR is given back.
            if (ReadChar(next) && next != '\n')
                UngetByte();
        } else {
            UngetByte();
            break;
        }
    }
    lineCount_ += ends;
    return ends;
}

bool XTextFile::IsQuote(char c, bool atTokenStart, char* open, char* close) const
{
    if (c == 0)
        return false;
    const int index = openQuotes_.Find(c);
    if (index >= openQuotes_.Length())
        return false;
    // A start-only quote inside a token is plain text, such as the apostrophe in it's.
    if (!atTokenStart && startOnlyQuotes_.Find(c) < startOnlyQuotes_.Length())
        return false;
    if (open)
        *open = c;
    // Quotes pair by position, and one without a partner closes itself: with open quotes ([ and
    // the close quote ), a ( ends at ) and a [ at the next [.
    if (close)
        *close = index < closeQuotes_.Length() ? closeQuotes_[index] : c;
    return true;
}

bool XTextFile::PeekIs(char c, bool* equal)
{
    unsigned char next;
    if (!ReadChar(next)) {
        if (equal)
            *equal = false;
        return false;
    }
    UngetByte();
    if (equal)
        *equal = char(next) == c;
    return true;
}

void XTextFile::ConvertCodePage(XString& text) const
{
    if (sourceCodePage_ == 0 || targetCodePage_ == 0 || text.Length() == 0)
        return;
    const std::u16string wide = XCodePage::ToUtf16(text.Buffer(), text.Length(), sourceCodePage_);
    const std::string converted = XCodePage::FromUtf16(wide.data(), int(wide.size()), targetCodePage_);
    text.Assign(converted.data(), int(converted.size()));
}

void XTextFile::WriteToken(const XString& field)
{
    // The separator goes before a field, not after it, so a line never ends with one. An empty
    // field still counts as written.
    if (!atLineStart_ && separator_ != 0)
        WriteBytes(&separator_, 1);
    Write(field);
    atLineStart_ = false;
}

void XTextFile::WriteLineEnd()
{
    Write(kLineEnd);
    atLineStart_ = true;
}

int XTextFile::HasUtf8Mark(const char* bytes)
{
    return std::memcmp(bytes, kUtf8Mark, kUtf8MarkLength);
}
