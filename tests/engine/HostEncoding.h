#pragma once

#include "ParamCodec.h"

#include <QString>

// A password the way the host passes it: every byte as two characters of the
// code table, high nibble first.
inline QString EncodeForHost(const QString& plain)
{
    QString text;
    for (char byte : plain.toLatin1()) {
        const auto b = static_cast<unsigned char>(byte);
        text.append(QLatin1Char(ParamCodeTable[b >> 4]));
        text.append(QLatin1Char(ParamCodeTable[b & 0x0F]));
    }
    return text;
}
