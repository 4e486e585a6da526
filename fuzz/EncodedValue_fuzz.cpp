// Encoded option values (--pwdencode): any text the host, or anyone else,
// passes decodes without fault, one character per pair, and a value written
// with the code table decodes back to the bytes that were encoded.

#include "FuzzSupport.h"
#include "HostEncoding.h"
#include "ParamCodec.h"
#include "XString.h"

#include <QString>

namespace {

// The first byte chooses how the rest becomes text: the argument decoding
// (UTF-8), every byte a character (Latin-1), or raw UTF-16 (characters above
// 0xFF, unpaired surrogates).
QString AsText(const std::string& bytes, unsigned char mode)
{
    switch (mode % 3) {
    case 0:
        return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    case 1:
        return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
    default:
        return QString(reinterpret_cast<const QChar*>(bytes.data()), qsizetype(bytes.size() / 2));
    }
}

bool AllInTable(const QString& text)
{
    for (QChar c : text) {
        if (c.unicode() > 0xFF || c.unicode() == 0
            || !QByteArray(ParamCodeTable).contains(char(c.unicode())))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QString encoded = AsText(fuzz::Bytes(data + 1, size - 1), data[0]);

    for (QChar c : encoded) {
        const int index = paramCodeIndex(c);
        fuzz::Require(index >= 0 && index < ParamCodeTableSize, "a code index lies in the table");
    }

    const QString decoded = decodeParamValue(encoded);
    fuzz::Require(decoded.size() == encoded.size() / 2, "every pair decodes to one character");
    // The engine's 8-bit text of the value holds one byte per pair.
    const XString text(decoded);
    fuzz::Require(text.Length() == decoded.size(), "every decoded character is one byte of the engine's text");

    // The host's side: a value written with the table comes back unchanged,
    // byte for byte, in the engine's text.
    const QString paired = encoded.left(decoded.size() * 2);
    if (AllInTable(paired))
        fuzz::Require(EncodeForHost(QByteArray(text.Buffer(), text.Length())) == paired, "encoding undoes decoding");
    return 0;
}
