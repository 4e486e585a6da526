/*
 * Checks how column values become text, numbers, booleans, dates and bytes. The fixture tests
 * travel the whole way: a SQLite table is created, queried through ODBC and read with the Get
 * methods, which take a field handle and read the current row, so moving between records changes
 * what the same handle returns. The Translate tests skip the database and hand a Variant directly
 * to the conversion, which reaches kinds the SQLite table does not deliver. A last test reads
 * NUMERIC columns from a PostgreSQL server and is skipped when there is none. NULL, out-of-range
 * numbers and null handles each have fixed results that callers can test for.
 */
#include <climits>
#include <cmath>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ComError.h"
#include "Decimal.h"
#include "PostgresTestServer.h"
#include "SourceDataAccess.h"
#include "Utf.h"
#include "Variant.h"

namespace {

using ado::Variant;

// Every kind of column the sources have, three rows: values, NULLs, edges.
constexpr char kValuesTable[] =
    "CREATE TABLE v(id INTEGER, name VARCHAR(40), flag BIT, big BIGINT, born DATE, stamp TIMESTAMP, data BLOB, "
    "amount DOUBLE, note TEXT);"
    "INSERT INTO v VALUES(1, 'caf\xC3\xA9 \xE2\x82\xAC" "5', 1, 9007199254740993, '2024-03-05', "
    "'2024-03-05 12:34:56.789', X'00FF10', 2.5, '  a' || char(9) || 'b ' || char(13) || char(10));"
    "INSERT INTO v VALUES(2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);"
    "INSERT INTO v VALUES(3, '0', 0, -5, '1899-12-30', '1900-01-01 00:00:00', X'', 3.0, 'N/A');";
// The tests walk to a row by counting GetNextRecord calls, so ORDER BY id is what makes row 2 the
// NULL row and row 3 the edge row.
constexpr char kSelectValues[] = "SELECT id, name, flag, big, born, stamp, data, amount, note FROM v ORDER BY id";

// The order must match the select list, since the enumerators serve as ordinals. kColumnCount is
// also the first ordinal the result does not have.
enum Column { kId, kName, kFlag, kBig, kBorn, kStamp, kData, kAmount, kNote, kColumnCount };

// Passes the length explicitly, because column data may contain zero bytes that would end a C
// string.
std::string Bytes(const XBuffer& buffer)
{
    return std::string(reinterpret_cast<const char*>(buffer.Data()), buffer.Length());
}

// Gives each test a fresh table, an open result positioned on the first row, and one handle per
// column.
class ValuesTest : public ::testing::Test
{
protected:
    // The order matters: the source must exist before the connection, and the query must have run
    // before a row can be fetched. Handles hold a position and no value, so they are made once and
    // used for every row.
    void SetUp() override
    {
        CreateSqliteSource(kValuesTable);
        db.ConnectSqlite();
        db.Run(kSelectValues);
        for (int i = 0; i < kColumnCount; ++i)
            fields[i] = db.Column(i);
        ASSERT_TRUE(db.GetFirstRecord());
    }

    SourceDataAccess db;
    ODBCField* fields[kColumnCount] = {};
};

// The driver reports the declared type of each column, so BIT arrives as Boolean and TEXT as
// LongVarChar.
TEST_F(ValuesTest, ColumnTypesOfTheSqliteDriver)
{
    const char* expected[kColumnCount] = {"Integer", "VarChar", "Boolean", "Big Int", "DBDate", "DBTimeStamp",
                                          "Binary", "Double", "LongVarChar"};
    ASSERT_EQ(db.GetFieldCount(), kColumnCount);
    for (int i = 0; i < kColumnCount; ++i)
        EXPECT_STREQ(db.GetFieldTypeName(i), expected[i]) << i;
    EXPECT_STREQ(db.GetFieldName(kBorn), "born");
}

TEST_F(ValuesTest, FirstRowValues)
{
    // Wide text crosses to Windows-1252: é is 0xE9, € is 0x80.
    EXPECT_STREQ(db.GetValue(fields[kName]), "caf\xE9 \x80" "5");
    EXPECT_EQ(db.GetInt(fields[kId]), 1);
    // BIT: a boolean, written as the words.
    EXPECT_STREQ(db.GetValue(fields[kFlag]), "True");
    EXPECT_TRUE(db.GetBool(fields[kFlag]));
    EXPECT_STREQ(db.GetBoolText(fields[kFlag]), "1");
    EXPECT_EQ(db.GetInt(fields[kFlag]), 1);
    // BIGINT: every digit as text and at 64 bits; outside int it is never
    // cut to its low 32 bits (1 here).
    EXPECT_STREQ(db.GetValue(fields[kBig]), "9007199254740993");
    // This number is 2 to the power of 53 plus 1, the first whole number a double cannot hold. A
    // detour through double would end in 2 instead of 3.
    EXPECT_EQ(db.GetInt64(fields[kBig]), 9007199254740993ll);
    // INT_MIN is the answer for a number that does not fit, so callers that may meet large values
    // should read with GetInt64.
    EXPECT_EQ(db.GetInt(fields[kBig]), INT_MIN);
    EXPECT_EQ(db.GetLong(fields[kBig]), INT_MIN);

    EXPECT_STREQ(db.GetDate(fields[kBorn]).Format("YYYY-MM-DD"), "2024-03-05");
    // A date without a time is at midnight.
    EXPECT_EQ(db.GetTime(fields[kBorn]).ms, 0);
    const XDateTime stamp = db.GetDateTime(fields[kStamp]);
    EXPECT_STREQ(stamp.date.Format("YYYY-MM-DD"), "2024-03-05");
    // Times are milliseconds since midnight: 12:34:56 is 45296 seconds, which with the fraction
    // gives 45296789.
    EXPECT_EQ(stamp.time.ms, ((12 * 60 + 34) * 60 + 56) * 1000 + 789);
    EXPECT_EQ(db.GetTime(fields[kStamp]).ms, stamp.time.ms);
    // The text form stops at whole seconds, and .789 is cut off, not rounded up to 57.
    EXPECT_STREQ(db.GetValue(fields[kStamp]), "2024/03/05 12:34:56");
    // A date is no number.
    EXPECT_EQ(db.GetInt(fields[kStamp]), 0);

    // The count of 3 is needed because the first byte is zero; without it the expected string
    // would be empty.
    EXPECT_EQ(Bytes(db.GetByteArray(fields[kData])), std::string("\x00\xFF\x10", 3));
    // Read twice on the same row, the bytes are all there again.
    EXPECT_EQ(Bytes(db.GetByteArray(fields[kData])), std::string("\x00\xFF\x10", 3));
    // Binary data has no text form, so the text reader gives an empty string and not the bytes.
    EXPECT_STREQ(db.GetValue(fields[kData]), "");

    EXPECT_STREQ(db.GetValue(fields[kAmount]), "2.5");
    EXPECT_DOUBLE_EQ(db.GetDouble(fields[kAmount]), 2.5);
    EXPECT_FLOAT_EQ(db.GetFloat(fields[kAmount]), 2.5f);
    // The fraction is cut off when a number is read as int: 2.5 gives 2.
    EXPECT_EQ(db.GetInt(fields[kAmount]), 2);

    // Trimmed, the TAB removed; line breaks inside stay for GetString only.
    EXPECT_STREQ(db.GetValue(fields[kNote]), "  a\tb \r\n");
    EXPECT_STREQ(db.GetString(fields[kNote]), "ab");
    EXPECT_STREQ(db.GetSingleLineString(fields[kNote]), "ab");
    EXPECT_FALSE(db.IsNull(fields[kNote]));
}

TEST_F(ValuesTest, NullRowReadsAsEmptyZeroFalseAndUnset)
{
    ASSERT_TRUE(db.GetNextRecord());
    // Starts at the name because the id of this row is 2 and not NULL.
    for (int i = kName; i < kColumnCount; ++i) {
        ODBCField* f = fields[i];
        EXPECT_TRUE(db.IsNull(f)) << i;
        EXPECT_STREQ(db.GetValue(f), "") << i;
        EXPECT_STREQ(db.GetString(f), "") << i;
        EXPECT_EQ(db.GetInt(f), 0) << i;
        EXPECT_EQ(db.GetDouble(f), 0.0) << i;
        EXPECT_FALSE(db.GetBool(f)) << i;
        // A NULL value reads as "0", the text for false. A null handle gives an empty text
        // instead, as NullFieldsReadAsEmptyWithoutTouchingTheResult shows, so the two cases can be
        // told apart here.
        EXPECT_STREQ(db.GetBoolText(f), "0") << i;
        EXPECT_EQ(db.GetDate(f).day, XDate::kUnset) << i;
        EXPECT_TRUE(db.GetDateTime(f).IsUnset()) << i;
        EXPECT_EQ(db.GetByteArray(f).Length(), 0u) << i;
    }
}

TEST_F(ValuesTest, EdgeRowTextReadersAndSentinels)
{
    // SetUp stands on row 1, so two steps lead to row 3.
    ASSERT_TRUE(db.GetNextRecord());
    ASSERT_TRUE(db.GetNextRecord());
    EXPECT_STREQ(db.GetValue(fields[kFlag]), "False");
    EXPECT_STREQ(db.GetBoolText(fields[kFlag]), "0");
    EXPECT_STREQ(db.GetValue(fields[kBig]), "-5");
    EXPECT_EQ(db.GetInt(fields[kBig]), -5);
    EXPECT_STREQ(db.GetValue(fields[kAmount]), "3");
    // 1899-12-30 is day 0 of the OLE dates: unset, as the Windows build read it.
    EXPECT_EQ(db.GetDate(fields[kBorn]).day, XDate::kUnset);
    // 1900-01-01 is the source's "no date".
    EXPECT_EQ(db.GetDate(fields[kStamp]).day, 109573);
    EXPECT_EQ(db.GetDateOrUnset(fields[kStamp]).day, XDate::kUnset);
    // Both sides are unset for this column, so the two readers must agree when there is no date to
    // suppress.
    EXPECT_STREQ(db.GetDateOrUnset(fields[kBorn]).Format("YYYY"), db.GetDate(fields[kBorn]).Format("YYYY"));
    EXPECT_EQ(db.GetByteArray(fields[kData]).Length(), 0u);

    // The text readers that blank one value.
    EXPECT_STREQ(db.GetString(fields[kName]), "0");
    // The variants blank exactly one text each: NoZero drops "0" and keeps "N/A", NoNA does the
    // opposite. GetString itself keeps both.
    EXPECT_STREQ(db.GetStringNoZero(fields[kName]), "");
    EXPECT_STREQ(db.GetSingleLineStringNoZero(fields[kName]), "");
    EXPECT_STREQ(db.GetStringNoNA(fields[kName]), "0");
    EXPECT_STREQ(db.GetStringNoNA(fields[kNote]), "");
    EXPECT_STREQ(db.GetStringNoZero(fields[kNote]), "N/A");
    // A text of one zero is false, as a number it is 0.
    EXPECT_FALSE(db.GetBool(fields[kName]));
    EXPECT_EQ(db.GetInt(fields[kName]), 0);
}

// Each reader checks the handle before it asks for the value, so a null handle gives the empty,
// zero, false or unset result of its type and does not throw.
TEST_F(ValuesTest, NullFieldsReadAsEmptyWithoutTouchingTheResult)
{
    // A column handle reset at the end of its table is null.
    EXPECT_STREQ(db.GetValue(nullptr), "");
    EXPECT_STREQ(db.GetString(nullptr), "");
    EXPECT_STREQ(db.GetSingleLineString(nullptr), "");
    EXPECT_STREQ(db.GetSingleLineStringNoZero(nullptr), "");
    EXPECT_STREQ(db.GetStringNoZero(nullptr), "");
    EXPECT_STREQ(db.GetStringNoNA(nullptr), "");
    EXPECT_STREQ(db.GetBoolText(nullptr), "");
    EXPECT_EQ(db.GetInt(nullptr), 0);
    EXPECT_EQ(db.GetLong(nullptr), 0);
    EXPECT_EQ(db.GetFloat(nullptr), 0.0f);
    EXPECT_EQ(db.GetDouble(nullptr), 0.0);
    EXPECT_FALSE(db.GetBool(nullptr));
    EXPECT_TRUE(db.IsNull(nullptr));
    EXPECT_EQ(db.GetDate(nullptr).day, XDate::kUnset);
    EXPECT_EQ(db.GetDateOrUnset(nullptr).day, XDate::kUnset);
    EXPECT_TRUE(db.GetDateTime(nullptr).IsUnset());
    EXPECT_EQ(db.GetTime(nullptr).ms, XTime::kUnset);
    EXPECT_EQ(db.GetByteArray(nullptr).Length(), 0u);
}

TEST_F(ValuesTest, BadOrdinalsPastTheEndAndClosedResultsThrow)
{
    // A field the result does not have: the stand-in's error, unchanged.
    EXPECT_THROW(db.GetValue(db.Column(kColumnCount)), ado::ComError);
    EXPECT_THROW(db.GetInt(db.Column(-1)), ado::ComError);
    EXPECT_THROW(db.GetFieldName(kColumnCount), ado::ComError);
    EXPECT_THROW(db.GetFieldTypeName(-1), ado::ComError);

    // Past the last row the value cannot be read: the data layer's text.
    while (db.GetNextRecord()) {
    }
    try {
        db.GetValue(fields[kName]);
        ADD_FAILURE() << "read past the end";
    } catch (const XException& e) {
        // A read without a current row is reported as an XException with a field status, whereas a
        // wrong ordinal gives a ComError. Code that catches one does not thereby handle the other.
        EXPECT_NE(std::string(e.what()).find(" Field Status: Undefined field status."), std::string::npos)
            << e.what();
    }

    // With the result closed, moving reports false and the counts are 0, but reading a field
    // throws. A null handle still gives an empty text, since it is checked before the result is
    // used.
    db.CloseQuery();
    EXPECT_FALSE(db.GetFirstRecord());
    EXPECT_FALSE(db.GetNextRecord());
    EXPECT_EQ(db.GetRecordCount(), 0);
    EXPECT_EQ(db.GetFieldCount(), 0);
    EXPECT_THROW(db.GetValue(fields[kName]), ado::ComError);
    EXPECT_STREQ(db.GetValue(nullptr), "");
}

TEST_F(ValuesTest, FieldsReadByNameFindTheColumnWhateverItsPosition)
{
    // With this flag the name of a handle finds the column and its ordinal is ignored. The handle
    // for "ID" has ordinal 0, where this result has note, and still reads the third column; upper
    // and lower case do not matter.
    SourceDataAccess byName(DbMsSql, AccessFieldsByName);
    byName.ConnectSqlite();
    byName.Run("SELECT note, name AS Name, id FROM v ORDER BY id");
    ASSERT_TRUE(byName.GetFirstRecord());
    // The ordinal is the select-list position of the model, not of this result.
    ODBCField* id = byName.Column(0, "ID");
    ODBCField* name = byName.Column(1, "name");
    for (int row = 1; row <= 3; ++row) {
        EXPECT_EQ(byName.GetInt(id), row);
        // The call after the third row finds no record, and its result is ignored. GetFirstRecord
        // below then returns to the first row, so the same result can be read again.
        byName.GetNextRecord();
    }
    ASSERT_TRUE(byName.GetFirstRecord());
    EXPECT_STREQ(byName.GetValue(name), "caf\xE9 \x80" "5");
    // A name that the result lacks fails when read, with the same exception type as a bad ordinal.
    EXPECT_THROW(byName.GetValue(byName.Column(2, "missing")), ado::ComError);
}

// ---- conversions of each variant kind

// A value is blank exactly when its text, as GetString gives it, trims to
// nothing: texts of spaces and control spaces are; a number, a date or any
// other character (a no-break space among them) is not.
TEST(ODBCDataAccessValues, BlankTextIsTextThatTrimsToNothing)
{
    CreateSqliteSource("CREATE TABLE b(t TEXT, n INTEGER, d DATE);"
                       "INSERT INTO b VALUES(NULL, NULL, NULL);"
                       "INSERT INTO b VALUES('', 0, '2024-03-05');"
                       "INSERT INTO b VALUES(' ' || char(9, 10, 11, 12, 13), 5, NULL);"
                       "INSERT INTO b VALUES(' a ', -1, NULL);"
                       "INSERT INTO b VALUES(char(160), 2, NULL);"
                       "INSERT INTO b VALUES('x' || char(9), 3, NULL);");
    SourceDataAccess db;
    db.ConnectSqlite();
    // Sorting by rowid returns the rows in the order they were inserted, which the expected table
    // below relies on.
    db.Run("SELECT t, n, d FROM b ORDER BY rowid");
    // One line per row with t, n and d across. The number 0 in the second row is not blank even
    // though its text column is, and NULL is blank for every type.
    const bool blank[][3] = {{true, true, true},   {true, false, false}, {true, false, true},
                             {false, false, true}, {false, false, true}, {false, false, true}};
    ASSERT_TRUE(db.GetFirstRecord());
    for (const auto& row : blank) {
        for (int c = 0; c < 3; ++c) {
            XString text = db.GetString(db.Column(c));
            EXPECT_EQ(db.IsBlankText(db.Column(c)), row[c]) << "row " << (&row - blank) << " column " << c;
            // Works out the expected answer a second way, by trimming the text that GetString
            // gave. This ties IsBlankText to GetString: a change to the trimming of one must be
            // made in the other too.
            EXPECT_EQ(text.Trim().Length() == 0, row[c]) << "row " << (&row - blank) << " column " << c;
        }
        db.GetNextRecord();
    }
    EXPECT_TRUE(db.IsBlankText(nullptr));
}

TEST(ODBCDataAccessValues, TranslateTextOfEachVariantKind)
{
    SourceDataAccess db;
    // Text values are held as UTF-8.
    const std::string utf8 = "Zo\xC3\xAB \xE2\x82\xAC \xCE\xA9";
    // The parts are scale, sign, upper 32 bits and lower 64 bits. Scale 2 with 1250 is 12.50, and
    // the sign is kept apart from the digits.
    ado::Decimal negative{2, ado::Decimal::kNegative, 0, 1250};  // -12.50
    // The upper part is not zero, so this value is beyond 64 bits. The text is right only if both
    // parts are combined exactly, without passing through a double.
    ado::Decimal long28{0, 0, 0x27E41B32u, 0x46BEC9B16E398115ull};  // 28 digits
    ado::Decimal rounding{6, 0, 0, 2000050};  // 2.000050
    // Fractions are rounded to four decimals and trailing zeros are dropped: 1.23456 gives 1.2346,
    // 2.000050 gives 2.0001 and 3.0 gives 3. Dates are days since 1899-12-30 with the time as a
    // fraction, so 45356.5 is noon. The Greek letter has no place in Windows-1252 and becomes a
    // question mark.
    struct Case {
        Variant value;
        const char* text;
    } cases[] = {
        {Variant::R8(2.5), "2.5"},
        {Variant::R8(3.0), "3"},
        {Variant::R8(0.0), "0"},
        {Variant::R8(1.23456), "1.2346"},
        {Variant::R4(0.5f), "0.5"},
        {Variant::Dec(negative), "-12.5"},
        {Variant::Dec(rounding), "2.0001"},
        {Variant::Dec(long28), "12345678901234567890123456789"},
        {Variant::UI4(4000000000u), "4000000000"},
        {Variant::UI8(18446744073709551615ull), "18446744073709551615"},
        {Variant::I8(-9007199254740993ll), "-9007199254740993"},
        {Variant::I2(-7), "-7"},
        {Variant::UI1(200), "200"},
        {Variant::Bool(true), "True"},
        {Variant::Bool(false), "False"},
        {Variant::Date(45356.5), "2024/03/05 12:00:00"},
        // A whole second is no binary fraction; it must not read as the one before.
        {Variant::Date(45356.0 + 45296.0 / 86400.0), "2024/03/05 12:34:56"},
        {Variant::Date(45356.0 + 86399.0 / 86400.0), "2024/03/05 23:59:59"},
        {Variant::Text(utf8.data(), static_cast<int>(utf8.size())), "Zo\xEB \x80 ?"},
        {Variant::Null(), ""},
        {Variant(), ""},
        {Variant::Bytes(reinterpret_cast<const unsigned char*>("ab"), 2), ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(db.TranslateString(c.value), c.text) << c.text;
}

// A server may keep a NUL character or a lone surrogate inside a text; the
// string the export writes holds neither a zero byte nor a broken character.
TEST(ODBCDataAccessValues, TextWithNulCharactersAndLoneSurrogates)
{
    SourceDataAccess db;
    // The wide texts are built with an explicit length because they contain zero characters. In
    // the last case é becomes one byte, the zero is dropped, x and y stay, and each unpaired
    // surrogate turns into a question mark, which gives \xE9x?y?.
    const struct {
        std::u16string wide;
        std::string bytes;
    } cases[] = {
        {std::u16string(u"Ab\0cd", 5), "Abcd"},
        {std::u16string(u"\0\0", 2), ""},
        {std::u16string(u"\u00E9\0x\xD800y\xDC00", 6), "\xE9x?y?"},
    };
    for (const auto& c : cases) {
        const std::string utf8 = ado::Utf::ToUtf8(c.wide);
        const XString text = db.TranslateString(Variant::Text(utf8.data(), static_cast<int>(utf8.size())));
        // Compares over the reported length, so a zero byte left inside the text would make the
        // comparison fail instead of ending it early.
        EXPECT_EQ(std::string(text.Buffer(), static_cast<size_t>(text.Length())), c.bytes);
    }
}

TEST(ODBCDataAccessValues, TranslateNumbersAndTruthOfEachVariantKind)
{
    SourceDataAccess db;
    auto text = [](const char* t) { return Variant::Text(t, static_cast<int>(std::strlen(t))); };
    ado::Decimal negative{2, ado::Decimal::kNegative, 0, 1250};  // -12.50
    // Texts follow stricter rules than numbers. As int, a text with a sign or a point gives 0, so
    // "4.2" is 0 although it is 4.2 as double; "4.2.1" is 0 both ways. For truth a text is
    // compared and not converted: "0" and the empty text are false, while "00" is true although
    // its number is 0.
    struct Case {
        Variant value;
        int asInt;
        double asDouble;
        bool asBool;
    } cases[] = {
        {Variant::Dec(negative), -12, -12.5, true},
        {Variant::R8(-3.9), -3, -3.9, true},
        // Outside int every kind of number gives INT_MIN, never its low bits.
        {Variant::Dec(ado::Decimal{0, 0, 0, 5000000000ull}), INT_MIN, 5000000000.0, true},
        {Variant::R8(5000000000.0), INT_MIN, 5000000000.0, true},
        {Variant::Dec(ado::Decimal{0, ado::Decimal::kNegative, 0, 2147483648ull}), INT_MIN, -2147483648.0, true},
        {Variant::R8(0.0), 0, 0.0, false},
        {Variant::UI4(4000000000u), INT_MIN, 4000000000.0, true},
        {Variant::I8(0x100000002ll), INT_MIN, 4294967298.0, true},
        {Variant::Bool(true), 1, 1.0, true},
        {text("42"), 42, 42.0, true},
        {text("-42"), 0, 0.0, true},
        {text("4.2"), 0, 4.2, true},
        {text("4.2.1"), 0, 0.0, true},
        {text("0"), 0, 0.0, false},
        {text("00"), 0, 0.0, true},
        {text(""), 0, 0.0, false},
        {Variant::Date(45356.5), 0, 0.0, false},
        {Variant::Null(), 0, 0.0, false},
    };
    for (const Case& c : cases) {
        const std::string label = db.TranslateString(c.value).Buffer();
        EXPECT_EQ(db.TranslateInt(c.value), c.asInt) << label;
        // Long shares the expected value with int, so it has the same range and the same INT_MIN
        // for numbers outside it.
        EXPECT_EQ(db.TranslateLong(c.value), c.asInt) << label;
        EXPECT_DOUBLE_EQ(db.TranslateDouble(c.value), c.asDouble) << label;
        // The float result is the double one narrowed, so no separate column of expected values is
        // needed.
        EXPECT_FLOAT_EQ(db.TranslateFloat(c.value), static_cast<float>(c.asDouble)) << label;
        EXPECT_EQ(db.TranslateBool(c.value), c.asBool) << label;
    }

    // At 64 bits the same numbers keep their whole part.
    const struct {
        Variant value;
        std::int64_t whole;
    } wide[] = {
        {Variant::I8(0x100000002ll), 4294967298ll},
        {Variant::UI4(4000000000u), 4000000000ll},
        {Variant::UI8(18446744073709551615ull), INT64_MIN},
        {Variant::Dec(ado::Decimal{0, 0, 0, 5000000000ull}), 5000000000ll},
        {Variant::Dec(negative), -12},
        {Variant::R8(-5000000000.9), -5000000000ll},
        {Variant::R8(1e300), INT64_MIN},
        {text("42"), 42},
        {Variant::Null(), 0},
    };
    for (const auto& c : wide)
        EXPECT_EQ(db.TranslateInt64(c.value), c.whole) << db.TranslateString(c.value).Buffer();
}

TEST(ODBCDataAccessValues, NegativeWholeDecimalsOnOracleAreReadAsInt)
{
    // Scale 0 with the negative sign: the whole number -120. On an Oracle type this combination
    // takes a separate path through int, which logs a warning.
    const Variant value = Variant::Dec(ado::Decimal{0, ado::Decimal::kNegative, 0, 120});
    const std::string line = "4|Possibly wrong type trying as Int|ODBCDataAccess::TranslateInt";
    {
        SourceDataAccess oracle(DbOracleOdbc);
        EXPECT_STREQ(oracle.TranslateString(value), "-120");
        EXPECT_EQ(oracle.TranslateInt(value), -120);
        EXPECT_DOUBLE_EQ(oracle.TranslateDouble(value), -120.0);
        EXPECT_TRUE(oracle.TranslateBool(value));
        // String, int and double convert; the truth test does not.
        EXPECT_EQ(oracle.CountLogs(line), 3);
        // Outside int the conversion fails, as the platform's does.
        const Variant huge = Variant::Dec(ado::Decimal{0, ado::Decimal::kNegative, 0, 5000000000ull});
        // This is the price of the int path: -5000000000 throws here, whereas other types answer
        // INT_MIN for a decimal that does not fit.
        EXPECT_THROW(oracle.TranslateInt(huge), ado::ComError);
    }
    // The same value on another type gives the same text without the warning, so the special path
    // depends on the declared type.
    SourceDataAccess other(DbMsSql);
    EXPECT_STREQ(other.TranslateString(value), "-120");
    EXPECT_FALSE(other.HasLog(line));
}

// ---- PostgreSQL NUMERIC

TEST(ODBCDataAccessValuesPostgres, NumericValuesKeepTheirDigits)
{
    std::string whyNot;
    PostgresTestServer* server = PostgresTestServer::Get(whyNot);
    // A missing server skips the test with its reason, so the suite still passes on machines
    // without PostgreSQL.
    if (!server)
        GTEST_SKIP() << "PostgreSQL tests skipped: " << whyNot;
    // Called before the first connection, so that the test's ODBC setup is in place when Connect
    // runs.
    OdbcTestEnvironment::Instance();
    // The table is dropped first, so a run that left it behind on the same server does not make
    // CREATE fail. The GRANT gives the role vesk the right to read it.
    ASSERT_TRUE(server->RunSql("DROP TABLE IF EXISTS numbers;"
                               "CREATE TABLE numbers(id int, small numeric(12,2), wide numeric(28,0), "
                               "fine numeric(20,8));"
                               "INSERT INTO numbers VALUES(1, -12.50, 1234567890123456789012345678, 0.00005),"
                               "(2, 1234567890.10, -42, NULL);"
                               "GRANT SELECT ON numbers TO vesk;"));
    SourceDataAccess db(DbPostgres);
    db.Connect(server->OdbcConnectionString().c_str());
    EXPECT_STREQ(db.ConnectedDbms(), "PostgreSQL");
    db.Run("SELECT small, wide, fine FROM numbers ORDER BY id");
    EXPECT_STREQ(db.GetFieldTypeName(0), "Numeric");
    ODBCField* small = db.Column(0);
    ODBCField* wide = db.Column(1);
    ODBCField* fine = db.Column(2);
    ASSERT_TRUE(db.GetFirstRecord());
    // The column has two decimals, but the trailing zero of -12.50 is dropped as for any other
    // decimal.
    EXPECT_STREQ(db.GetValue(small), "-12.5");
    EXPECT_EQ(db.GetInt(small), -12);
    EXPECT_DOUBLE_EQ(db.GetDouble(small), -12.5);
    // These 28 digits exceed both a double and 64 bits, so they survive only if the value stays a
    // decimal all the way from the driver.
    EXPECT_STREQ(db.GetValue(wide), "1234567890123456789012345678");
    // Text keeps four decimals, and 0.00005 lies halfway, so it is rounded up to 0.0001.
    EXPECT_STREQ(db.GetValue(fine), "0.0001");
    ASSERT_TRUE(db.GetNextRecord());
    EXPECT_STREQ(db.GetValue(small), "1234567890.1");
    EXPECT_EQ(db.GetInt(small), 1234567890);
    EXPECT_STREQ(db.GetValue(wide), "-42");
    EXPECT_TRUE(db.IsNull(fine));
    db.Disconnect();
    // The engine name lasts as long as the connection; afterwards it is empty again, as before
    // connecting.
    EXPECT_STREQ(db.ConnectedDbms(), "");
}

}  // namespace
