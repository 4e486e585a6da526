#include "ParamCodec.h"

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
    QString result;
    const qsizetype pairs = encoded.size() / 2;
    result.reserve(pairs);
    for (qsizetype i = 0; i < pairs; ++i) {
        const int high = paramCodeIndex(encoded.at(2 * i));
        const int low = paramCodeIndex(encoded.at(2 * i + 1));
        result.append(QChar::fromLatin1(static_cast<char>((high * 16 + low) % 256)));
    }
    return result;
}
