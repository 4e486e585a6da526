#include "PhoneNumber.h"

#include "TextHelpers.h"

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

const Layout* LayoutFor(const XString& digits)
{
    if (digits.Length() == 0 || !digits.IsAllDigits())
        return nullptr;
    for (const Layout& layout : kLayouts) {
        if (layout.digits == digits.Length())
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
    const XString input = in;  // out may be in

    XString number = input;
    number.RemoveChars(kIgnoredChars);

    XString extension;
    for (const char* marker : kExtensionMarkers) {
        const char* found = number.FindText(marker);
        if (found) {
            const int at = int(found - number.Buffer());
            extension = number.Mid(at + int(XString(marker).Length()));
            number.Truncate(at);
            break;
        }
    }

    const Layout* layout = LayoutFor(number);
    if (!layout) {
        message = XString(kMessageStart) + input + kMessageEnd;
        // The input already holds its extension; the Windows original appended
        // it a second time (" ... ext 5 x5").
        out = input;
        return out;
    }
    for (int i = 0; i < layout->count; ++i)
        number.Insert(layout->inserts[i].text, layout->inserts[i].position);
    return JoinNonEmpty(out, number, extension, kExtensionSeparator);
}
