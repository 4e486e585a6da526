#pragma once

#include "ParamCodec.h"

#include <QByteArray>
#include <QString>

// A value the way the host passes it encoded: every byte as two characters of
// the code table, high nibble first.
inline QString EncodeForHost(const QByteArray& bytes)
{
    QString text;
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        text.append(QLatin1Char(ParamCodeTable[b >> 4]));
        text.append(QLatin1Char(ParamCodeTable[b & 0x0F]));
    }
    return text;
}

inline QString EncodeForHost(const QString& plain)
{
    return EncodeForHost(plain.toLatin1());
}
