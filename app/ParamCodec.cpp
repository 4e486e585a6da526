#include "ParamCodec.h"

#include <string>

#include "XCodePage.h"

static_assert(sizeof(ParamCodeTable) == ParamCodeTableSize + 1);

int paramCodeIndex(QChar character)
{
    const char16_t code = character.unicode() > 0xFF ? 0 : character.unicode();
    if (code == 0)
        return ParamCodeForeignIndex;
    for (int i = 0; i < ParamCodeTableSize; ++i) {
        if (static_cast<unsigned char>(ParamCodeTable[i]) == code)
            return i;
    }
    return ParamCodeForeignIndex;
}

QString decodeParamValue(const QString& encoded)
{
    std::string bytes;
    const qsizetype pairs = encoded.size() / 2;
    bytes.reserve(pairs);
    for (qsizetype i = 0; i < pairs; ++i) {
        const int high = paramCodeIndex(encoded.at(2 * i));
        const int low = paramCodeIndex(encoded.at(2 * i + 1));
        bytes.push_back(static_cast<char>((high * 16 + low) % 256));
    }
    // The engine reads every parameter through Windows-1252, the program's
    // 8-bit text, so the bytes are read the same way here and each comes
    // back there unchanged. Read as Latin-1, 0x80-0x9F (the euro sign, the
    // typographic quotes and dashes, and parts of many UTF-8 sequences) had
    // no place in Windows-1252 and reached the driver as '?'.
    const std::u16string text = XCodePage::ToUtf16(bytes.data(), static_cast<int>(bytes.size()), XCodePage::kAnsi);
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}
