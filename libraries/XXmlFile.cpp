#include "XXmlFile.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "XException.h"
#include "XTextFile.h"

namespace {

constexpr char kBlank = ' ';
constexpr char kQuote[] = "\"";
constexpr char kLineEnd[] = "\r\n";

// Delimiters of the reader's tokens.
constexpr char kTagStart[] = "<";
constexpr char kNameEnd[] = " >";
constexpr char kAttributeNameEnd[] = "=";
constexpr char kValueEnd[] = " />";

struct Entity {
    char character;
    const char* text;  // without the leading '&' and the trailing ';'
};

// What the writer escapes by name. Bytes below the blank go as character
// references ("&#9;"): the reader ends a token at a line end and drops the
// other control bytes, and XML readers turn TAB, CR and LF into blanks.
constexpr Entity kWrittenEntities[] = {
    {'&', "amp"}, {'<', "lt"}, {'"', "quot"},
};
constexpr unsigned char kFirstPlainByte = 0x20;

constexpr Entity kNamedEntities[] = {
    {'&', "amp"}, {'<', "lt"}, {'>', "gt"}, {'"', "quot"}, {'\'', "apos"},
};

// Longest reference decoded, "&#x000FF;" and the like; longer ones stay text.
constexpr int kMaxReferenceLength = 10;

// Character references decode to one byte of Windows-1252 only where Unicode
// and Windows-1252 agree: below 0x80 and from 0xA0 on. 0 cannot be held in
// a string.
bool DecodableCharacter(long code)
{
    return (code >= 1 && code < 0x80) || (code >= 0xA0 && code <= 0xFF);
}

// Decodes the reference starting at text[0] == '&'; the bytes used, or 0 when
// it is none that is decoded (the '&' is then kept as text).
int DecodeReference(const char* text, int available, char* decoded)
{
    const int limit = available < kMaxReferenceLength ? available : kMaxReferenceLength;
    int end = 1;
    while (end < limit && text[end] != ';')
        ++end;
    if (end >= limit)
        return 0;
    const std::string body(text + 1, std::size_t(end - 1));
    for (const Entity& entity : kNamedEntities) {
        if (body == entity.text) {
            *decoded = entity.character;
            return end + 1;
        }
    }
    if (body.size() < 2 || body[0] != '#')
        return 0;
    const bool hex = body[1] == 'x' || body[1] == 'X';
    const std::size_t first = hex ? 2 : 1;
    if (first >= body.size())
        return 0;
    long code = 0;
    for (std::size_t i = first; i < body.size(); ++i) {
        const char c = body[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return 0;
        code = code * (hex ? 16 : 10) + digit;  // at most 8 digits: no overflow
    }
    if (!DecodableCharacter(code))
        return 0;
    *decoded = char(code);
    return end + 1;
}

}  // namespace

XXmlFile::XXmlFile()
    : file_(std::make_unique<XTextFile>(kBlank, XString(kQuote), XString(kQuote), XString(),
                                        XLineEndingNone))
{
}

XXmlFile::~XXmlFile()
{
    if (writing_) {
        try {
            FinishWriting(rootEnded_);
        } catch (const XException&) {
            // A destructor cannot report it; the previous file stays as it was.
        }
    }
}

bool XXmlFile::OpenRoot(const XFileSpec& spec, const XString& root)
{
    Close();
    file_->Open(spec);
    if (root.Length() == 0)
        return true;
    XString name;
    const bool found = ReadTag(name);
    NextLine();
    return found && name == root;
}

bool XXmlFile::ReadTag(XString& name)
{
    inTag_ = false;
    name = "";
    if (!file_->IsOpen() || writing_)
        return false;
    for (;;) {
        XString skipped;
        char found = 0;
        if (!file_->ReadToken(kTagStart, skipped, &found) || found != '<')
            return false;
        if (NextIs('/') || NextIs('?')) {
            NextLine();
            continue;
        }
        // A name cut off by the end of the file is no name.
        if (!file_->ReadToken(kNameEnd, name, &found) || (found != ' ' && found != '>')) {
            name = "";
            return false;
        }
        inTag_ = found == ' ';
        return true;
    }
}

bool XXmlFile::ReadAttribute(XString& name, XString& value)
{
    name = "";
    value = "";
    if (!inTag_)
        return false;
    inTag_ = false;
    if (AtEnd() || NextIs('/') || NextIs('>'))
        return false;
    char found = 0;
    XString attributeName;
    if (!file_->ReadToken(kAttributeNameEnd, attributeName, &found) || found != '=')
        return false;
    // The value must end at one of its delimiters with more of the file to
    // come: a quoted value cut by a line end or by the end of the file is
    // incomplete, and a complete element always has its end after the value.
    XString text;
    if (!file_->ReadToken(kValueEnd, text, &found) || (found != ' ' && found != '/' && found != '>') ||
        AtEnd())
        return false;
    inTag_ = found != '>';
    name = attributeName;
    value = UnescapeValue(text);
    return true;
}

void XXmlFile::NextLine()
{
    inTag_ = false;
    if (file_->IsOpen() && !writing_)
        file_->SkipLine();
}

void XXmlFile::Close()
{
    inTag_ = false;
    if (writing_)
        FinishWriting(rootEnded_);
    else
        file_->Close();
}

void XXmlFile::Create(const XFileSpec& spec, const XString& root, bool declaration, const char* xmlns,
                      const char* schemaLocation)
{
    Close();
    if (spec.IsFolder())
        XThrowError(0, "Can't open non-file: %s", spec.DisplayPath().Buffer());
    target_ = spec;
    temporary_ = spec;
    temporary_.SetName(XString(spec.Name()) + kTemporarySuffix);
    file_->XFile::Open(temporary_, XFile::kWrite, false);
    writing_ = true;
    rootEnded_ = false;
    root_ = root;

    if (declaration)
        file_->Write(kDeclaration);
    BeginTag(root);
    if (xmlns)
        WriteAttribute("xmlns", xmlns);
    if (schemaLocation) {
        WriteAttribute("xmlns:xsi", kSchemaInstanceNamespace);
        WriteAttribute("xsi:schemaLocation", schemaLocation);
    }
    EndStartTag(false);
}

void XXmlFile::BeginTag(const XString& name)
{
    file_->Write("<");
    file_->Write(name);
}

void XXmlFile::WriteAttribute(const XString& name, const XString& value)
{
    XString text(" ");
    text += name;
    text += "=\"";
    text += EscapeValue(value);
    text += "\"";
    file_->Write(text);
}

void XXmlFile::EndStartTag(bool empty)
{
    if (empty)
        file_->Write("/");
    file_->Write(">");
    file_->Write(kLineEnd);
}

void XXmlFile::EndTag(const XString& name)
{
    file_->Write("</");
    file_->Write(name);
    file_->Write(">");
    file_->Write(kLineEnd);
    if (writing_ && name == root_)
        rootEnded_ = true;
}

void XXmlFile::End(const XString& root, const std::function<void()>& beforeReplacing)
{
    EndTag(root);
    inTag_ = false;
    FinishWriting(rootEnded_, beforeReplacing);
}

XString XXmlFile::EscapeValue(const XString& value)
{
    std::string text;
    text.reserve(std::size_t(value.Length()));
    for (int i = 0; i < value.Length(); ++i) {
        const char c = value[i];
        const char* reference = nullptr;
        for (const Entity& entity : kWrittenEntities) {
            if (entity.character == c)
                reference = entity.text;
        }
        if (reference) {
            text += '&';
            text += reference;
            text += ';';
        } else if (static_cast<unsigned char>(c) < kFirstPlainByte) {
            text += "&#" + std::to_string(static_cast<unsigned char>(c)) + ';';
        } else {
            text += c;
        }
    }
    XString escaped;
    escaped.Assign(text.data(), int(text.size()));
    return escaped;
}

XString XXmlFile::UnescapeValue(const XString& text)
{
    std::string value;
    value.reserve(std::size_t(text.Length()));
    for (int i = 0; i < text.Length();) {
        char decoded = 0;
        const int used = text[i] == '&' ? DecodeReference(text.Buffer() + i, text.Length() - i, &decoded) : 0;
        if (used > 0) {
            value += decoded;
            i += used;
        } else {
            value += text[i];
            ++i;
        }
    }
    XString result;
    result.Assign(value.data(), int(value.size()));
    return result;
}

bool XXmlFile::NextIs(char c)
{
    bool equal = false;
    return file_->PeekIs(c, &equal) && equal;
}

bool XXmlFile::AtEnd()
{
    bool equal = false;
    return !file_->PeekIs(0, &equal);
}

void XXmlFile::FinishWriting(bool publish, const std::function<void()>& beforeReplacing)
{
    writing_ = false;
    rootEnded_ = false;
    const std::string temporary = temporary_.SystemPath();
    try {
        if (!publish) {
            file_->Release();
            ::unlink(temporary.c_str());
            return;
        }
        file_->Close();
        if (beforeReplacing)
            beforeReplacing();
        if (std::rename(temporary.c_str(), target_.SystemPath().c_str()) != 0)
            XFileSpec::ThrowSystemError(errno,
                                        std::string("Could not replace file: ") + target_.DisplayPath().Buffer());
    } catch (...) {
        file_->Release();
        ::unlink(temporary.c_str());
        throw;
    }
}
