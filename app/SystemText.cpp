/*
 * Converts between Qt strings and system bytes by handing UTF-16 units to XCodePage.
 */
#include "SystemText.h"

#include "XCodePage.h"

#include <string>

namespace {

const char16_t* units(const QString& text)
{
    // QString's units and char16_t are both 16 bits wide, so the text is viewed in place without a
    // copy.
    return reinterpret_cast<const char16_t*>(text.utf16());
}

} // namespace

QString fromSystemText(const char* bytes)
{
    const std::u16string text = XCodePage::SystemToUtf16(bytes, -1);
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

QByteArray toSystemText(const QString& text)
{
    const std::string bytes = XCodePage::Utf16ToSystem(units(text), int(text.size()));
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

bool isExactText(const QString& text)
{
    return !XCodePage::HasEscapedBytes(units(text), int(text.size()));
}
