/*
 * Checks the decoding of parameter values in which two characters stand for one byte. A
 * character's position in a 16-entry table is its digit, the first of a pair being the high one,
 * and a character outside the table counts as 3. Fixed cases cover the arithmetic and odd lengths,
 * and round trips through EncodeForHost cover the byte values.
 */
#include "HostEncoding.h"
#include "ParamCodec.h"
#include "XString.h"

#include <QStringList>

#include <gtest/gtest.h>

#include "QtTestText.h"

#include <set>

namespace {

TEST(ParamCodec, TableHasSixteenDistinctPrintableCharacters)
{
    // The set merges duplicates, so a size of 16 proves that the table has no repeated character.
    std::set<char> seen(ParamCodeTable, ParamCodeTable + ParamCodeTableSize);
    EXPECT_EQ(seen.size(), 16u);
    for (char c : seen)
        EXPECT_TRUE(c > 0x20 && c < 0x7F) << c;
}

TEST(ParamCodec, IndexOfTableCharacters)
{
    for (int i = 0; i < ParamCodeTableSize; ++i)
        EXPECT_EQ(paramCodeIndex(QLatin1Char(ParamCodeTable[i])), i);
}

TEST(ParamCodec, ForeignCharactersCountAsThree)
{
    // The last sample, U+03A9, does not fit in 8 bits and must still count as foreign, not be
    // matched by its low byte.
    for (QChar c : {QChar(u'\0'), QChar(u'a'), QChar(u'?'), QChar(u'\u00e9'), QChar(u'\u03a9')})
        EXPECT_EQ(paramCodeIndex(c), ParamCodeForeignIndex) << int(c.unicode());
}

struct DecodeCase
{
    QString encoded;
    QString decoded;
};

// The quotes keep the empty input visible in a failure report.
void PrintTo(const DecodeCase& c, std::ostream* os)
{
    *os << "\"" << c.encoded.toStdString() << "\"";
}

class DecodeTable : public ::testing::TestWithParam<DecodeCase>
{
};

TEST_P(DecodeTable, Decodes)
{
    EXPECT_EQ(decodeParamValue(GetParam().encoded), GetParam().decoded);
}

// First is digit 0 and Last is digit 15, so First then Last decodes to 0 * 16 + 15 = 15, and the
// reverse to 15 * 16 + 0 = 240.
const QChar First = QLatin1Char(ParamCodeTable[0]);
const QChar Last = QLatin1Char(ParamCodeTable[15]);

// In "ab" both characters are foreign, giving 3 * 16 + 3 = 51, which is the character "3".
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeTable,
    ::testing::Values(DecodeCase{QString(), QString()},
                      DecodeCase{QString(First) + Last, QString(QChar(15))},
                      DecodeCase{QString(Last) + First, QString(QChar(240))},
                      DecodeCase{QStringLiteral("ab"), QStringLiteral("3")},
                      DecodeCase{QString(QChar(0x03A9)) + QChar(0x03A9), QStringLiteral("3")},
                      DecodeCase{EncodeForHost(QByteArray("Pw1!")), QStringLiteral("Pw1!")},
                      DecodeCase{EncodeForHost(QByteArray("caf\xe9")), QStringLiteral("caf\u00e9")},
                      // Bytes are read as Windows-1252, the program's text.
                      DecodeCase{EncodeForHost(QByteArray("\x80\x93\xE9" "A")), QStringLiteral("\u20ac\u201c\u00e9A")},
                      // The unpaired last character is dropped.
                      DecodeCase{EncodeForHost(QByteArray("ok")) + First, QStringLiteral("ok")}));

// The engine reads the decoded value as 8-bit text: every byte the host
// encoded must come back, 0x80-0x9F included.
TEST(ParamCodec, EveryEncodedByteReachesTheEnginesText)
{
    for (int b = 1; b < 256; ++b) {
        const QByteArray bytes(1, static_cast<char>(b));
        const XString text(decodeParamValue(EncodeForHost(bytes)));
        // Asserted, not just expected, because the next line reads the first character.
        ASSERT_EQ(text.Length(), 1) << b;
        // Where char is signed, byte 233 would compare as -23 without the cast.
        EXPECT_EQ(static_cast<unsigned char>(text[0]), b);
    }
}

TEST(ParamCodec, TwoNCharactersGiveN)
{
    for (int n = 0; n < 20; ++n)
        EXPECT_EQ(decodeParamValue(QString(2 * n, QLatin1Char('x'))).size(), n);
}

} // namespace
