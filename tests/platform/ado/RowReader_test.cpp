/*
 * Checks how column values become Variants: the type, status and size of each field, and what
 * happens to nulls, long text, wide integers and values that do not fit. The SQLite fixture opens
 * one buffered query over three rows, ordered by k, and the tests reach a row by calling
 * MoveNext() once or twice. Numeric columns are tested on PostgreSQL, where a server is available,
 * because their results are decimals with a scale.
 */
#include "ComError.h"
#include "Connection.h"
#include "OleDate.h"
#include "PostgresTestServer.h"
#include "Recordset.h"
#include "SqliteSource.h"
#include "XString.h"

#include <functional>
#include <gtest/gtest.h>

using namespace ado;

namespace {

constexpr int kLongTextLength = 10000;

class RowReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Row 1 holds an ordinary value per column except the year 50 in bad. Row 2 is null apart
        // from k and b. Row 3 has an integer beyond 32 bits, a long text and a blob of length
        // zero; its other columns are null.
        CreateSqliteSource(
            "CREATE TABLE t(k INTEGER, i INTEGER, bi BIGINT, b BIT, tx TEXT, vc VARCHAR(5), r REAL, dt DATE, "
            "ts TIMESTAMP, tm TIME, sentinel TIMESTAMP, bl BLOB, bad DATE);"
            "INSERT INTO t VALUES(1, -42, 9000000000, 1, 'caf' || char(233) || ' ' || char(8364), "
            "'longer than five', 2.25, '2014-03-05', '2014-03-05 13:45:12.345', '13:45:12', "
            "'1899-12-30 00:00:00', x'00ff10', '0050-06-01');"
            "INSERT INTO t VALUES(2, NULL, NULL, 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);"
            "INSERT INTO t(k, i, tx, bl) VALUES(3, 4294967298, printf('%.*c', " +
            std::to_string(kLongTextLength) + ", 'x'), zeroblob(0));");
        connection.Open(XString(SqliteConnectionString().c_str()));
        recordset.PutCursorLocation(adUseClient);
        recordset.Open(XString("SELECT * FROM t ORDER BY k"), connection, adOpenStatic, adLockReadOnly, adCmdText);
    }

    // Reads from the row the recordset stands on, so the result depends on the moves made before.
    Field& F(const char* name) { return recordset.GetFields().Item(XString(name)); }

    Connection connection;
    Recordset recordset;
};

// Builds the expected values with the same conversion that OleDate_test checks against fixed
// numbers. A date that is refused fails the calling test.
double Ole(int y, int m, int d, int h = 0, int n = 0, int s = 0, int ms = 0) {
    double value = 0;
    EXPECT_TRUE(OleDate::FromParts(y, m, d, h, n, s, ms, value));
    return value;
}

TEST_F(RowReaderTest, TypesAndValuesPerColumn) {
    struct Case {
        const char* column;
        DataTypeEnum type;
        VARTYPE vt;
        std::function<void(const Variant&)> check;
    } cases[] = {
        {"i", adInteger, VT_I4, [](const Variant& v) { EXPECT_EQ(v.IntegerValue(), -42); }},
        {"bi", adBigInt, VT_I8, [](const Variant& v) { EXPECT_EQ(v.IntegerValue(), 9000000000LL); }},
        {"b", adBoolean, VT_BOOL, [](const Variant& v) { EXPECT_TRUE(v.BoolValue()); }},
        {"tx", adLongVarChar, VT_BSTR,
         [](const Variant& v) {
             // The two char() calls in the script put U+00E9 and U+20AC into the column.
             EXPECT_EQ(v.TextValue(), u"caf\u00e9 \u20ac");
             // The data layer's conversion to the ANSI code page (Windows-1252).
             XString ansi;
             ansi.WCharToWin(v.TextValue().data(), static_cast<int>(v.TextValue().size()));
             EXPECT_STREQ(ansi, "caf\xE9 \x80");
         }},
        // SQLite does not hold a VARCHAR to its length: the whole value comes back.
        {"vc", adVarChar, VT_BSTR, [](const Variant& v) { EXPECT_EQ(v.TextValue(), u"longer than five"); }},
        {"r", adDouble, VT_R8, [](const Variant& v) { EXPECT_DOUBLE_EQ(v.RealValue(), 2.25); }},
        {"dt", adDBDate, VT_DATE, [](const Variant& v) { EXPECT_DOUBLE_EQ(v.RealValue(), Ole(2014, 3, 5)); }},
        {"ts", adDBTimeStamp, VT_DATE,
         [](const Variant& v) { EXPECT_DOUBLE_EQ(v.RealValue(), Ole(2014, 3, 5, 13, 45, 12, 345)); }},
        {"tm", adDBTime, VT_DATE, [](const Variant& v) { EXPECT_DOUBLE_EQ(v.RealValue(), Ole(1899, 12, 30, 13, 45, 12)); }},
        // The data layer's "no date" value.
        {"sentinel", adDBTimeStamp, VT_DATE, [](const Variant& v) { EXPECT_EQ(v.RealValue(), 0.0); }},
        {"bl", adBinary, VT_ARRAY | VT_UI1,
         [](const Variant& v) {
             ASSERT_EQ(v.ByteCount(), 3);
             EXPECT_EQ(v.ByteData()[0], 0x00);
             EXPECT_EQ(v.ByteData()[1], 0xFF);
             EXPECT_EQ(v.ByteData()[2], 0x10);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        Field& field = F(c.column);
        EXPECT_EQ(field.Type(), c.type);
        EXPECT_EQ(field.Status(), adFieldOK);
        Variant value = field.Value();
        // The type must be right before check() runs, since each check reads the value through the
        // accessor for that type.
        ASSERT_EQ(value.Type(), c.vt);
        c.check(value);
    }
    // Text size counts characters: the six here would take 9 bytes in UTF-8. The blob's size below
    // counts bytes.
    EXPECT_EQ(F("tx").ActualSize(), 6);
    EXPECT_TRUE(F("tx").Attributes() & adFldLong);
    EXPECT_EQ(F("bl").ActualSize(), 3);
}

TEST_F(RowReaderTest, NullsFalseAndEmptyValues) {
    recordset.MoveNext();
    for (const char* column : {"i", "bi", "tx", "vc", "r", "dt", "ts", "tm", "sentinel", "bl", "bad"}) {
        SCOPED_TRACE(column);
        EXPECT_EQ(F(column).Value().Type(), VT_NULL);
        EXPECT_EQ(F(column).Status(), adFieldIsNull);
    }
    // The only column besides k that is set in row 2: a stored 0 has to come back as false, not as
    // null.
    Variant bit = F("b").Value();
    EXPECT_EQ(bit.Type(), VT_BOOL);
    EXPECT_FALSE(bit.BoolValue());

    recordset.MoveNext();
    EXPECT_EQ(F("tx").Value().TextValue(), std::u16string(kLongTextLength, u'x'));
    // A blob of length zero is a value, so it keeps the byte array type with a count of 0 and does
    // not turn into null.
    EXPECT_EQ(F("bl").Value().Type(), VT_ARRAY | VT_UI1);
    EXPECT_EQ(F("bl").Value().ByteCount(), 0);
}

// SQLite declares every INTEGER column SQL_INTEGER and stores 64 bits in it.
TEST_F(RowReaderTest, AnIntegerWiderThanItsColumnKeepsAllItsDigits) {
    // In row 1 the value is -42 and the field has the 4 bytes of its declared type.
    EXPECT_EQ(F("i").ActualSize(), 4);
    recordset.MoveNext();
    recordset.MoveNext();
    Field& wide = F("i");
    EXPECT_EQ(wide.Type(), adInteger);
    const Variant value = wide.Value();
    // The field goes on reporting adInteger, but the value widens to 64 bits. 4294967298 is 2^32 +
    // 2, so keeping only the low 32 bits would give 2.
    ASSERT_EQ(value.Type(), VT_I8);
    EXPECT_EQ(value.IntegerValue(), 4294967298LL);
    EXPECT_EQ(wide.ActualSize(), 8);
}

TEST_F(RowReaderTest, LongTextComesInChunks) {
    recordset.MoveNext();
    recordset.MoveNext();
    Field& tx = F("tx");
    // The field remembers how far it has been read: of 10000 characters the calls return 6000,
    // then the remaining 4000, then an empty text rather than an error.
    EXPECT_EQ(tx.GetChunk(6000).TextValue().size(), 6000u);
    EXPECT_EQ(tx.GetChunk(6000).TextValue().size(), static_cast<size_t>(kLongTextLength - 6000));
    EXPECT_EQ(tx.GetChunk(6000).TextValue().size(), 0u);
}

TEST_F(RowReaderTest, ADateBeforeYear100IsAnOverflowNotAFailure) {
    // The variant date starts at year 100; the row is still read.
    Field& bad = F("bad");
    EXPECT_EQ(bad.Status(), adFieldDataOverflow);
    try {
        bad.Value();
        ADD_FAILURE() << "the value of a field with an error status was read";
    } catch (const ComError& e) {
        EXPECT_EQ(e.Hresult(), DB_E_ERRORSOCCURRED);
    }
    // The bad date spoils only its own field; the rest of the row is readable.
    EXPECT_EQ(F("i").Value().IntegerValue(), -42);
}

class PostgresNumericTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string whyNot;
        server = PostgresTestServer::Get(whyNot);
        // The skip returns from SetUp(), so no connection is opened, and gtest does not run the
        // test body.
        if (!server)
            GTEST_SKIP() << "PostgreSQL tests skipped: " << whyNot;
        OdbcTestEnvironment::Instance();
        connection.Open(XString(server->OdbcConnectionString().c_str()));
    }

    PostgresTestServer* server = nullptr;
    Connection connection;
};

TEST_F(PostgresNumericTest, NumericValuesBecomeDecimals) {
    Recordset rs;
    rs.PutCursorLocation(adUseClient);
    rs.Open(XString("SELECT -12.50::numeric(10,2) AS a, 12345678901234567890.123456789::numeric AS b, "
                    "'NaN'::numeric AS c, 1e30::numeric(40,0) AS d, NULL::numeric AS e, 42::numeric AS f"),
            connection);
    ASSERT_EQ(rs.RecordCount(), 1);
    Fields& f = rs.GetFields();
    EXPECT_EQ(f.Item(0L).Type(), adNumeric);
    Variant a = f.Item(0L).Value();
    ASSERT_EQ(a.Type(), VT_DECIMAL);
    // -12.50 is held as the digits 1250, a scale of 2 and a separate sign, so lo64 itself is not
    // negative.
    EXPECT_EQ(a.DecimalValue().scale, 2);
    EXPECT_EQ(a.DecimalValue().sign, Decimal::kNegative);
    EXPECT_EQ(a.DecimalValue().lo64, 1250u);
    EXPECT_DOUBLE_EQ(a.DecimalValue().ToDouble(), -12.5);
    Variant b = f.Item(1L).Value();
    ASSERT_EQ(b.Type(), VT_DECIMAL);
    // The value has 20 digits before the point and 9 after it. A scale of 8 keeps 28 digits in
    // all, so the last decimal is lost. Neighbouring doubles of this size lie 2048 apart, so it is
    // the scale that shows this, not the comparison below.
    EXPECT_EQ(b.DecimalValue().scale, 8);
    EXPECT_DOUBLE_EQ(b.DecimalValue().ToDouble(), 12345678901234567890.12345679);
    // NaN has no decimal form at all, whereas 1e30 is a number that is too large: a decimal's
    // 96-bit integer ends near 7.9e28. The two get different statuses.
    EXPECT_EQ(f.Item(2L).Status(), adFieldCantConvertValue);
    EXPECT_EQ(f.Item(3L).Status(), adFieldDataOverflow);
    EXPECT_THROW(f.Item(3L).Value(), ComError);
    EXPECT_EQ(f.Item(4L).Value().Type(), VT_NULL);
    EXPECT_EQ(f.Item(5L).Value().DecimalValue().lo64, 42u);
    EXPECT_EQ(f.Item(5L).Value().DecimalValue().scale, 0);
}

}  // namespace
