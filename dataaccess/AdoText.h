#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "XCodePage.h"
#include "XString.h"

// Text between the data layer, whose text is 8-bit in the ANSI code page
// (Windows-1252), and the ADO stand-in, whose strings are UTF-16 as ADO's are
// and whose buffered values are UTF-8.
namespace AdoText {

inline std::u16string Wide(const XString& text)
{
    return XCodePage::ToUtf16(text.Buffer(), text.Length());
}

inline std::vector<std::u16string> Wide(const std::vector<XString>& texts)
{
    std::vector<std::u16string> wide;
    wide.reserve(texts.size());
    for (const XString& text : texts)
        wide.push_back(Wide(text));
    return wide;
}

inline XString Narrow(std::u16string_view text)
{
    XString result;
    if (!text.empty())
        result.WCharToWin(text.data(), static_cast<int>(text.size()));
    return result;
}

// A buffered text value as the data layer's text.
inline XString FromUtf8(std::string_view utf8)
{
    XString result;
    if (utf8.empty())
        return result;
    result.Allocate(static_cast<int>(utf8.size()));
    const std::size_t length = XCodePage::Utf8ToAnsi(utf8.data(), utf8.size(), result.Buffer());
    if (length < utf8.size())
        result.Resize(static_cast<int>(length));
    return result;
}

}  // namespace AdoText
