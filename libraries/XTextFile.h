#pragma once

#include "XFile.h"
#include "XString.h"

// Line ending asked for at construction (it chooses detection and code-page
// conversion when reading) and found when opening for reading.
enum XLineEnding {
    XLineEndingNone = 0,
    XLineEndingLF = 1,
    XLineEndingCRLF = 2,
    XLineEndingCR = 3,
};

// A file of separated fields. Writing puts the separator between fields and
// CR LF after every line, byte for byte: no quoting, no escaping, no
// conversion, no byte-order mark (the host's importer reads the files so).
// Reading returns tokens with quote handling and, when asked for, converts
// Mac Roman text to Windows-1252 or back.
class XTextFile : public XFile {
public:
    static constexpr char kLineEnd[] = "\r\n";
    // How much of the file the line-ending detection looks at.
    static constexpr int kDetectLength = 1023;

    explicit XTextFile(char separator, const XString& openQuotes = XString(),
                       const XString& closeQuotes = XString(), const XString& startOnlyQuotes = XString(),
                       int lineEnding = XLineEndingNone);

    // Writers open through XFile::Open (mode 2, no cache).
    using XFile::Open;
    // Opens for reading with the cache, detects the line ending when one was
    // asked for, and starts at the beginning.
    void Open(const XFileSpec& spec);

    // One token up to one of the delimiters, a line end or the end of the file.
    // False at the end of the file or at a line end (left unread, empty token).
    bool ReadToken(const char* delimiters, XString& out, char* delimiterFound);
    // Consumes blanks; the count.
    int SkipSpaces();
    // Consumes the rest of the line and its line ends; the count of characters
    // before the line end.
    int SkipLine();
    // Consumes a run of CR, LF and CR LF; the count of line ends.
    int SkipLineEnds();
    bool IsQuote(char c, bool atTokenStart, char* open, char* close) const;
    // False at the end of the file; otherwise *equal tells whether the next
    // character is c. Nothing is consumed.
    bool PeekIs(char c, bool* equal);
    // From the source to the target code page chosen at open.
    void ConvertCodePage(XString& text) const;

    // The separator (unless the line is at its start), then the field's bytes.
    void WriteToken(const XString& field);
    void WriteLineEnd();

    // 0 when the first three bytes are the UTF-8 byte-order mark.
    static int HasUtf8Mark(const char* bytes);

    int LineCount() const { return lineCount_; }
    char Separator() const { return separator_; }
    int DetectedLineEnding() const { return detectedLineEnding_; }
    int SourceCodePage() const { return sourceCodePage_; }
    int TargetCodePage() const { return targetCodePage_; }

private:
    bool ReadChar(unsigned char& c);

    int lineCount_ = 1;
    char separator_;
    XString openQuotes_;
    XString closeQuotes_;
    XString startOnlyQuotes_;
    int requestedLineEnding_;
    int detectedLineEnding_ = XLineEndingNone;
    int targetCodePage_ = 0;
    int sourceCodePage_ = 0;
    bool atLineStart_ = true;
};
