// The delimited text reader over any file. The first input byte chooses the
// reader's configuration (separator, quote sets, requested line ending) and
// the delimiter sets the tokens are read with; the rest is the file. The
// reader must walk any file to its end, and its tokens hold no line end and
// no control byte but TAB.

#include "FuzzSupport.h"
#include "XException.h"
#include "XFileSpec.h"
#include "XTextFile.h"

#include <cstring>

namespace {

struct QuoteSet {
    const char* open;
    const char* close;
    const char* startOnly;
};

// None; the XML reader's double quote; an apostrophe that quotes only at the
// start of a token; brackets with other closing characters.
const QuoteSet QuoteSets[] = {
    {"", "", ""},
    {"\"", "\"", ""},
    {"'", "'", "'"},
    {"\"([", "\")]", "("},
};

const char* const DelimiterSets[] = {"\t", "<", " >", "=", " />", ",;", ""};
const char Separators[] = {'\t', ' ', '\0', ','};

bool HasLineEndOrControl(const XString& token)
{
    for (int i = 0; i < token.Length(); ++i) {
        const auto c = static_cast<unsigned char>(token[i]);
        if (c < 0x20 && c != '\t')
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const unsigned config = data[0];
    const QuoteSet& quotes = QuoteSets[config % 4];
    const char separator = Separators[(config / 4) % 4];
    const int lineEnding = int((config / 16) % 4);
    const bool skipLines = (config / 64) % 2 == 1;
    const bool peek = config >= 128;

    const std::string path = fuzz::ScratchFolder() + "/text.txt";
    fuzz::WriteFile(path, fuzz::Bytes(data + 1, size - 1));

    XTextFile file(separator, quotes.open, quotes.close, quotes.startOnly, lineEnding);
    XFileSpec spec;
    spec.SetPath(path.c_str());
    file.Open(spec);
    fuzz::Require(file.LineCount() == 0, "opening starts the line count at 0");

    const bool plainQuotes = std::strlen(quotes.open) == 0;
    // Every step either reads a byte or ends the walk: a file of n bytes takes
    // at most n + 1 steps, which also catches a reader that stops moving.
    const std::int64_t fileSize = std::int64_t(size - 1);
    for (std::int64_t step = 0;; ++step) {
        fuzz::Require(step <= fileSize + 1, "the reader moves on");
        const std::int64_t before = file.Position();
        const char* delimiters = DelimiterSets[(std::size_t(step) + config) % 7];
        XString token;
        char found = 0;
        if (file.ReadToken(delimiters, token, &found)) {
            fuzz::Require(!HasLineEndOrControl(token), "a token holds no line end and no control byte but TAB");
            if (plainQuotes && file.SourceCodePage() == 0) {
                for (int i = 0; i < token.Length(); ++i)
                    fuzz::Require(!std::strchr(delimiters, token[i]) || token[i] == 0,
                                  "an unquoted token holds none of its delimiters");
            }
            continue;
        }
        bool equal = false;
        if (peek && file.PeekIs(' ', &equal) && equal) {
            fuzz::Require(file.SkipSpaces() > 0, "blanks ahead are skipped");
            continue;
        }
        if (skipLines)
            file.SkipLine();
        else
            file.SkipLineEnds();
        if (file.Position() == before) {
            fuzz::Require(!file.PeekIs('\0', &equal), "the walk ends only at the end of the file");
            break;
        }
    }
    file.Close();
    return 0;
}
