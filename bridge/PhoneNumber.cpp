#include "PhoneNumber.h"

#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr char kIgnoredChars[] = "() -";
// Tried in this order, case-sensitive, first occurrence.
constexpr const char* kExtensionMarkers[] = {"ext", "Ext", "x"};
constexpr char kExtensionSeparator[] = " x";
constexpr char kMessageStart[] = "Phone number: ";
constexpr char kMessageEnd[] =
    ", cannot parse into right format.  This means that the phone number in your database is "
    "not in phone number format.";

struct Insertion {
    const char* text;
    int position;
};

// Applied in order, each position counted in the text as it is at that moment.
struct Layout {
    int digits;
    Insertion inserts[4];
    int count;
};

constexpr Layout kLayouts[] = {
    {7, {{"-", 3}}, 1},
    {8, {}, 0},
    {9, {}, 0},
    {10, {{"-", 6}, {" ", 3}}, 2},
    {11, {{"-", 7}, {"-", 4}, {"-", 1}, {"+", 0}}, 4},
    {12, {{"-", 8}, {" ", 5}, {" ", 2}, {"+", 0}}, 4},
    {13, {{"-", 9}, {" ", 6}, {" ", 3}, {"+", 0}}, 4},
    {14, {{"-", 10}, {" ", 7}, {" ", 4}, {"+", 0}}, 4},
};

const Layout* LayoutFor(std::string_view digits)
{
    if (digits.empty())
        return nullptr;
    // As a C string: the digits end at a zero byte, the length does not.
    for (char c : digits) {
        if (c == 0)
            break;
        if (c < '0' || c > '9')
            return nullptr;
    }
    for (const Layout& layout : kLayouts) {
        if (static_cast<std::size_t>(layout.digits) == digits.size())
            return &layout;
    }
    return nullptr;
}

} // namespace

XString& NormalizePhoneNumber(XString& out, const XString& in, XString& message)
{
    message = "";
    if (in.Length() == 0) {
        out = "";
        return out;
    }

    // Built in a std::string: a phone number is short, and most fit without
    // a block of their own.
    std::string number;
    number.reserve(static_cast<std::size_t>(in.Length()));
    for (const char* c = in.Buffer(), *end = c + in.Length(); c != end; ++c) {
        if (!std::memchr(kIgnoredChars, *c, sizeof kIgnoredChars - 1))
            number += *c;
    }

    // The markers are looked for as in a C string, up to a zero byte.
    std::string_view digits(number);
    std::string_view extension;
    const std::string_view searched(number.c_str());
    for (const char* marker : kExtensionMarkers) {
        const std::size_t at = searched.find(marker);
        if (at != std::string_view::npos) {
            extension = digits.substr(at + std::strlen(marker));
            digits = digits.substr(0, at);
            break;
        }
    }

    const Layout* layout = LayoutFor(digits);
    if (!layout) {
        message = XString(kMessageStart) + in + kMessageEnd;
        // The input already holds its extension; the Windows original appended
        // it a second time (" ... ext 5 x5").
        out = in;
        return out;
    }
    std::string formatted(digits);
    for (int i = 0; i < layout->count; ++i) {
        const Insertion& insert = layout->inserts[i];
        if (static_cast<std::size_t>(insert.position) >= formatted.size())
            formatted += insert.text;
        else
            formatted.insert(static_cast<std::size_t>(insert.position), insert.text);
    }
    if (!extension.empty()) {
        formatted += kExtensionSeparator;
        formatted.append(extension);
    }
    out.Assign(formatted.data(), static_cast<int>(formatted.size()));
    return out;
}
