#pragma once

// Encoded parameter values: the host writes each byte of a password as two
// characters of a sixteen-character code table (high nibble first). The table
// is shared with the host and must match it character for character.

#include <QChar>
#include <QString>

inline constexpr char ParamCodeTable[] = "KQ7ZMX2WPRT9BHNV";
inline constexpr int ParamCodeTableSize = 16;
// The index a character outside the table stands for.
inline constexpr int ParamCodeForeignIndex = 3;

int paramCodeIndex(QChar character);

// Decodes pairs into bytes, given back as the characters those bytes are in
// Windows-1252 (one character per pair), so that the engine's 8-bit text
// holds exactly the bytes the host encoded. An unpaired last character has
// no partner and is dropped; the caller reports that.
QString decodeParamValue(const QString& encoded);
