/*
 * Quotes values for two connection string syntaxes and masks the passwords in finished strings.
 * Both quoted forms come from Enclosed, which doubles the closing character, and MaskPasswords
 * relies on QuotedEnd to read that doubling back, so the two must change together. Masking
 * overwrites characters in place, one for one, which keeps positions valid while the string is
 * being walked.
 */
#include "ConnectionStringQuoting.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {

constexpr char kSettingSeparator = ';';
constexpr char kKeyValueSeparator = '=';
constexpr char kOleDbQuote = '"';
constexpr char kOleDbAltQuote = '\'';
constexpr char kOdbcOpen = '{';
constexpr char kOdbcClose = '}';
// Characters with a meaning in one of the two syntaxes.
constexpr char kSpecialCharacters[] = ";\"'{}=";
constexpr const char* kPasswordKeys[] = {"password", "pwd"};

bool IsBlank(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

XString Enclosed(const XString& value, char open, char close)
{
    // Only the closing character is doubled: in braces, "a}b{c" becomes "{a}}b{c}".
    std::string text(1, open);
    for (int i = 0; i < value.Length(); ++i) {
        text += value[i];
        if (value[i] == close)
            text += close;
    }
    text += close;
    return XString(text.c_str());
}

bool IsPasswordKey(const std::string& key)
{
    for (const char* candidate : kPasswordKeys) {
        // Only the key is lowered, so the entries of kPasswordKeys must be in lower case. The
        // sizes are compared first, which keeps std::equal inside the candidate.
        if (key.size() == std::strlen(candidate) &&
            std::equal(key.begin(), key.end(), candidate,
                       [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; }))
            return true;
    }
    return false;
}

// End (exclusive) of a quoted value whose opening character is at open: the
// closing character that is not doubled, or the end of the text.
int QuotedEnd(const XString& text, int open, char close)
{
    for (int i = open + 1; i < text.Length(); ++i) {
        if (text[i] != close)
            continue;
        // A doubled closer stands for one character of the value, so both are stepped over and the
        // search goes on.
        if (i + 1 < text.Length() && text[i + 1] == close) {
            ++i;
            continue;
        }
        return i;
    }
    return text.Length();
}

int NextSeparator(const XString& text, int from)
{
    while (from < text.Length() && text[from] != kSettingSeparator)
        ++from;
    return from;
}

}  // namespace

bool ConnectionStringQuoting::NeedsQuoting(const XString& value)
{
    // Returning here also guarantees that the first and last characters read below exist.
    if (value.Length() == 0)
        return false;
    if (IsBlank(value[0]) || IsBlank(value[value.Length() - 1]))
        return true;
    for (int i = 0; i < value.Length(); ++i) {
        if (std::strchr(kSpecialCharacters, value[i]))
            return true;
    }
    return false;
}

XString ConnectionStringQuoting::OleDbValue(const XString& value)
{
    return NeedsQuoting(value) ? OleDbQuoted(value) : value;
}

XString ConnectionStringQuoting::OleDbQuoted(const XString& value)
{
    return Enclosed(value, kOleDbQuote, kOleDbQuote);
}

XString ConnectionStringQuoting::OdbcValue(const XString& value)
{
    return NeedsQuoting(value) ? Enclosed(value, kOdbcOpen, kOdbcClose) : value;
}

void ConnectionStringQuoting::MaskPasswords(XString& text)
{
    int pos = 0;
    while (pos < text.Length()) {
        // The key runs to the first '='; a "==" belongs to the key.
        int equals = pos;
        while (equals < text.Length() && text[equals] != kSettingSeparator) {
            if (text[equals] == kKeyValueSeparator) {
                if (equals + 1 < text.Length() && text[equals + 1] == kKeyValueSeparator) {
                    equals += 2;
                    continue;
                }
                break;
            }
            ++equals;
        }
        // A piece without a single '=' has no value to mask; go on after its ';'.
        if (equals >= text.Length() || text[equals] != kKeyValueSeparator) {
            pos = equals + 1;
            continue;
        }
        std::string key(text.Buffer() + pos, static_cast<std::size_t>(equals - pos));
        // Blanks around the key are dropped for the comparison, so " PWD =" still counts as a
        // password setting.
        while (!key.empty() && IsBlank(key.front()))
            key.erase(key.begin());
        while (!key.empty() && IsBlank(key.back()))
            key.pop_back();

        int valueStart = equals + 1;
        int first = valueStart;
        // The blanks are skipped only to see whether a quote opens the value. For an unquoted
        // value contentStart stays in front of them, so they are masked too.
        while (first < text.Length() && IsBlank(text[first]))
            ++first;
        int contentStart = valueStart;
        int contentEnd;
        int settingEnd;
        const char opener = first < text.Length() ? text[first] : '\0';
        if (opener == kOleDbQuote || opener == kOleDbAltQuote || opener == kOdbcOpen) {
            const char closer = opener == kOdbcOpen ? kOdbcClose : opener;
            contentStart = first + 1;
            contentEnd = QuotedEnd(text, first, closer);
            // The search for ';' starts at the closing character, so one inside the quotes does
            // not end the setting. In "PWD={a;b}};c};Database=x" the content is the seven
            // characters "a;b}};c", and the next setting begins at "Database".
            settingEnd = NextSeparator(text, contentEnd);
        } else {
            contentEnd = NextSeparator(text, valueStart);
            settingEnd = contentEnd;
        }
        if (IsPasswordKey(key)) {
            // For a quoted value contentEnd is the position of the closing character, which the
            // loop leaves alone.
            for (int i = contentStart; i < contentEnd; ++i)
                text[i] = '*';
        }
        // Steps over the ';', or past the end of the text after the last setting, which ends the
        // loop.
        pos = settingEnd + 1;
    }
}
