// Field values of the current row and their conversion from ADO variants.
// This is the hot path of every export: a value is located by its ordinal,
// read without a copy of its text, and converted with at most the one
// allocation the resulting text needs.
#include "ODBCDataAccess.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "ComError.h"
#include "Connection.h"
#include "Field.h"
#include "LogManager.h"
#include "ODBCField.h"
#include "Recordset.h"
#include "Variant.h"

namespace {

using ado::Variant;
using UInt128 = unsigned __int128;

// Decimal texts: four decimals, then trailing zeros and the point go.
constexpr int kTextDecimals = 4;
constexpr char kDateTimeTextPattern[] = "YYYY/MM/DD HH:NN:SS";
constexpr char kTrueText[] = "True";
constexpr char kFalseText[] = "False";
constexpr char kOracleIntMessage[] = "Possibly wrong type trying as Int";
constexpr char kOracleIntMethod[] = "ODBCDataAccess::TranslateInt";
constexpr int kByteArrayGranularity = 50;
// 1 January 1900: the "no date" of the source's date columns.
constexpr int kNoDateSentinelDay = 109573;
// DISP_E_OVERFLOW: what the platform's variant conversion reports for a value
// outside the target type.
constexpr ado::HRESULT kDispOverflow = static_cast<ado::HRESULT>(0x8002000Au);

// Text fields that turn into the empty text.
constexpr char kZeroText[] = "0";
constexpr char kNotApplicableText[] = "N/A";
constexpr char kTab[] = "\t";

ado::VARTYPE BaseType(const Variant& value)
{
    return static_cast<ado::VARTYPE>(value.Type() & ado::VT_TYPEMASK);
}

bool IsArray(const Variant& value)
{
    return (value.Type() & ado::VT_ARRAY) != 0;
}

// Wide text to Windows-1252; text that is plain ASCII is copied straight
// into the string's one block.
XString ToAnsi(std::u16string_view text)
{
    const size_t length = text.size();
    if (length == 0)
        return XString();
    bool ascii = true;
    for (char16_t c : text)
        if (c >= 0x80 || c == 0) {
            ascii = false;
            break;
        }
    XString out;
    if (ascii) {
        out.Allocate(static_cast<int>(length));
        char* bytes = out.Buffer();
        for (size_t i = 0; i < length; ++i)
            bytes[i] = static_cast<char>(text[i]);
    } else {
        out.WCharToWin(text.data(), static_cast<int>(length));
    }
    return out;
}

XString RealText(double value, bool single)
{
    XString text = single ? XString(static_cast<float>(value), kTextDecimals) : XString(value, kTextDecimals);
    text.TrimRightChars("0");
    text.TrimRightChars(".");
    return text;
}

UInt128 PowerOfTen(int exponent)
{
    UInt128 value = 1;
    for (int i = 0; i < exponent; ++i)
        value *= 10;
    return value;
}

UInt128 Magnitude(const ado::Decimal& value)
{
    return (static_cast<UInt128>(value.hi32) << 64) | value.lo64;
}

bool IsNegative(const ado::Decimal& value)
{
    return (value.sign & ado::Decimal::kNegative) != 0;
}

// The decimal text of a DECIMAL/NUMERIC value, rounded to four decimals from
// its exact digits: going through a double, as the Windows build did, changed
// the digits of values beyond 15 significant digits (long NUMERIC keys).
XString DecimalText(const ado::Decimal& value)
{
    const int scale = value.scale;
    const UInt128 magnitude = Magnitude(value);
    UInt128 scaled;
    if (scale <= kTextDecimals) {
        scaled = magnitude * PowerOfTen(kTextDecimals - scale);
    } else {
        const UInt128 divisor = PowerOfTen(scale - kTextDecimals);
        scaled = magnitude / divisor;
        if ((magnitude % divisor) * 2 >= divisor)
            ++scaled;
    }
    const UInt128 unit = PowerOfTen(kTextDecimals);
    UInt128 whole = scaled / unit;
    unsigned fraction = static_cast<unsigned>(scaled % unit);

    char digits[64];
    int end = sizeof digits;
    digits[--end] = '\0';
    // Fraction without trailing zeros, then the point when any digit is left.
    int fractionDigits = kTextDecimals;
    while (fractionDigits > 0 && fraction % 10 == 0) {
        fraction /= 10;
        --fractionDigits;
    }
    for (int i = 0; i < fractionDigits; ++i) {
        digits[--end] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    if (fractionDigits > 0)
        digits[--end] = '.';
    do {
        digits[--end] = static_cast<char>('0' + static_cast<int>(whole % 10));
        whole /= 10;
    } while (whole != 0);
    // printf writes the sign of a negative value that rounds to zero too.
    if (IsNegative(value))
        digits[--end] = '-';
    return XString(digits + end);
}

// Outside the target's range a whole number gives its lowest value, as the
// x86 conversion of a double the Windows build compiled to: never the low
// bits of the value, which would read as another key.
int Narrowed(std::int64_t value)
{
    return value >= INT_MIN && value <= INT_MAX ? static_cast<int>(value) : INT_MIN;
}

// Double toward zero.
std::int64_t Truncated(double value)
{
    // 2^63 is exact in a double; INT64_MAX is not.
    constexpr double kLimit = 9223372036854775808.0;
    if (!(value >= -kLimit && value < kLimit))
        return INT64_MIN;
    return static_cast<std::int64_t>(value);
}

// A DECIMAL toward zero from its exact digits, so both kinds of number read
// alike.
std::int64_t DecimalTruncated(const ado::Decimal& value)
{
    const UInt128 whole = Magnitude(value) / PowerOfTen(value.scale);
    const bool negative = IsNegative(value);
    const UInt128 limit = negative ? UInt128(1u) << 63 : (UInt128(1u) << 63) - 1;
    if (whole > limit)
        return INT64_MIN;
    return negative ? static_cast<std::int64_t>(0u - static_cast<std::uint64_t>(whole))
                    : static_cast<std::int64_t>(whole);
}

// A negative whole DECIMAL on Oracle: the ODBC driver reports NUMBER columns as
// DECIMAL, so the value is taken as an int, as the platform's conversion
// would (failing for a value outside int).
bool IsOracleNegativeWhole(int databaseType, const Variant& value)
{
    return databaseType == DbOracleOdbc && value.Type() == ado::VT_DECIMAL && value.DecimalValue().scale == 0 &&
           IsNegative(value.DecimalValue());
}

std::int32_t OracleInt(const ado::Decimal& value)
{
    const UInt128 magnitude = Magnitude(value);
    if (magnitude > static_cast<UInt128>(INT_MAX) + 1)
        throw ado::ComError(kDispOverflow, XString("ODBCDataAccess"), XString("Overflow."));
    return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(magnitude));
}

XTime OleTime(double oleDate)
{
    return XTime(oleDate);
}

XDateTime OleDateTime(double oleDate)
{
    return XDateTime(XDate(oleDate), OleTime(oleDate));
}

// The digits of a text value, as atoi reads them, when every character is one.
bool IsAllDigits(std::u16string_view text)
{
    for (char16_t c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

}  // namespace

// ---- locating a field

ado::Field* ODBCDataAccess::GetADOField(const ODBCField* field)
{
    if (m_databaseType == DbDBaseXBase)
        return nullptr;
    if (!m_recordset)
        ado::ComError::ThrowAdo(ado::adErrObjectClosed, "ADODB.Recordset");
    ado::Fields& fields = m_recordset->GetFields();
    if (!(m_accessFlags & AccessFieldsByName))
        return &fields.Item(static_cast<long>(static_cast<short>(field->Ordinal())));
    // By name: found once per result, then by its index.
    if (m_fieldIndexOwner != m_recordset.get()) {
        m_fieldIndexCache.clear();
        m_fieldIndexOwner = m_recordset.get();
    }
    const int ordinal = field->Ordinal();
    if (ordinal >= 0 && ordinal < static_cast<int>(m_fieldIndexCache.size()) && m_fieldIndexCache[ordinal] >= 0)
        return &fields.Item(static_cast<long>(m_fieldIndexCache[ordinal]));
    ado::Field& found = fields.Item(field->GetName());
    if (ordinal >= 0) {
        if (ordinal >= static_cast<int>(m_fieldIndexCache.size()))
            m_fieldIndexCache.resize(static_cast<size_t>(ordinal) + 1, -1);
        m_fieldIndexCache[ordinal] = static_cast<int>(&found - &fields.Item(0L));
    }
    return &found;
}

// ---- conversions

XString ODBCDataAccess::TranslateString(const Variant& value)
{
    if (IsOracleNegativeWhole(m_databaseType, value)) {
        const std::int32_t converted = OracleInt(value.DecimalValue());
        Log(LogWarning, kOracleIntMessage, kOracleIntMethod);
        return XString(static_cast<int>(converted));
    }
    if (IsArray(value))
        return XString();
    switch (value.Type()) {
    case ado::VT_I2:
    case ado::VT_I4:
    case ado::VT_INT:
    case ado::VT_UI1:
    case ado::VT_UI2:
    case ado::VT_I8:
        return XString(static_cast<long long>(value.IntegerValue()));
    case ado::VT_UI4:
    case ado::VT_UI8: {
        XString text;
        text.Format(24, "%llu", static_cast<unsigned long long>(value.UnsignedValue()));
        return text;
    }
    case ado::VT_R4:
        return RealText(value.RealValue(), true);
    case ado::VT_R8:
        return RealText(value.RealValue(), false);
    case ado::VT_DECIMAL:
        return DecimalText(value.DecimalValue());
    case ado::VT_DATE:
        return OleDateTime(value.RealValue()).Format(kDateTimeTextPattern);
    case ado::VT_BSTR:
        return ToAnsi(value.TextValue());
    case ado::VT_BOOL:
        return value.BoolValue() ? kTrueText : kFalseText;
    default:
        // VT_I1 and VT_CY included: the Windows build wrote them as empty text.
        return XString();
    }
}

int ODBCDataAccess::TranslateInt(const Variant& value)
{
    if (IsOracleNegativeWhole(m_databaseType, value)) {
        const std::int32_t converted = OracleInt(value.DecimalValue());
        Log(LogWarning, kOracleIntMessage, kOracleIntMethod);
        return converted;
    }
    if (IsArray(value))
        return 0;
    switch (value.Type()) {
    case ado::VT_I2:
    case ado::VT_I4:
    case ado::VT_INT:
    case ado::VT_I1:
    case ado::VT_UI1:
    case ado::VT_UI2:
    case ado::VT_UI4:
    case ado::VT_I8:
    case ado::VT_UI8:
    case ado::VT_R4:
    case ado::VT_R8:
    case ado::VT_DECIMAL:
        return Narrowed(TranslateInt64(value));
    case ado::VT_BSTR: {
        const std::u16string_view text = value.TextValue();
        return IsAllDigits(text) ? ToAnsi(text).ToInt() : 0;
    }
    case ado::VT_BOOL:
        return value.BoolValue() ? 1 : 0;
    default:
        return 0;
    }
}

std::int64_t ODBCDataAccess::TranslateInt64(const Variant& value)
{
    if (IsOracleNegativeWhole(m_databaseType, value) || IsArray(value))
        return TranslateInt(value);
    switch (value.Type()) {
    case ado::VT_I2:
    case ado::VT_I4:
    case ado::VT_INT:
    case ado::VT_I1:
    case ado::VT_UI1:
    case ado::VT_UI2:
    case ado::VT_I8:
        return value.IntegerValue();
    case ado::VT_UI4:
    case ado::VT_UI8:
        return value.UnsignedValue() > std::uint64_t(INT64_MAX) ? INT64_MIN
                                                                : static_cast<std::int64_t>(value.UnsignedValue());
    case ado::VT_R4:
    case ado::VT_R8:
        return Truncated(value.RealValue());
    case ado::VT_DECIMAL:
        return DecimalTruncated(value.DecimalValue());
    default:
        return TranslateInt(value);
    }
}

std::int32_t ODBCDataAccess::TranslateLong(const Variant& value)
{
    return TranslateInt(value);
}

float ODBCDataAccess::TranslateFloat(const Variant& value)
{
    if (IsOracleNegativeWhole(m_databaseType, value)) {
        const float converted = static_cast<float>(value.DecimalValue().ToDouble());
        Log(LogWarning, kOracleIntMessage, kOracleIntMethod);
        return converted;
    }
    if (IsArray(value))
        return 0;
    switch (value.Type()) {
    case ado::VT_R4:
    case ado::VT_R8:
        return static_cast<float>(value.RealValue());
    case ado::VT_CY:
    case ado::VT_DATE:
        return 0;
    case ado::VT_BSTR: {
        const XString text = ToAnsi(value.TextValue());
        return text.IsDecimal() ? text.ToFloat() : 0;
    }
    default:
        return static_cast<float>(TranslateDouble(value));
    }
}

double ODBCDataAccess::TranslateDouble(const Variant& value)
{
    if (IsOracleNegativeWhole(m_databaseType, value)) {
        const double converted = value.DecimalValue().ToDouble();
        Log(LogWarning, kOracleIntMessage, kOracleIntMethod);
        return converted;
    }
    if (IsArray(value))
        return 0;
    switch (value.Type()) {
    case ado::VT_I2:
    case ado::VT_I4:
    case ado::VT_INT:
    case ado::VT_I1:
    case ado::VT_UI1:
    case ado::VT_UI2:
    case ado::VT_I8:
        return static_cast<double>(value.IntegerValue());
    case ado::VT_UI4:
    case ado::VT_UI8:
        return static_cast<double>(value.UnsignedValue());
    case ado::VT_R4:
    case ado::VT_R8:
        return value.RealValue();
    case ado::VT_DECIMAL:
        return value.DecimalValue().ToDouble();
    case ado::VT_CY:
        // Currency is a whole number of ten-thousandths.
        return static_cast<double>(value.IntegerValue()) / 10000.0;
    case ado::VT_BSTR: {
        const XString text = ToAnsi(value.TextValue());
        return text.IsDecimal() ? text.ToDouble() : 0;
    }
    case ado::VT_BOOL:
        return value.BoolValue() ? 1 : 0;
    default:
        return 0;
    }
}

bool ODBCDataAccess::TranslateBool(const Variant& value)
{
    if (IsArray(value))
        return false;
    switch (value.Type()) {
    case ado::VT_I2:
    case ado::VT_I4:
    case ado::VT_INT:
    case ado::VT_I1:
    case ado::VT_UI1:
    case ado::VT_UI2:
    case ado::VT_UI4:
    case ado::VT_I8:
    case ado::VT_UI8:
        return value.IntegerValue() != 0;
    case ado::VT_R4:
    case ado::VT_R8:
        return value.RealValue() != 0;
    case ado::VT_DECIMAL: {
        const ado::Decimal& d = value.DecimalValue();
        return d.hi32 != 0 || d.lo64 != 0;
    }
    case ado::VT_BSTR: {
        const std::u16string_view text = value.TextValue();
        return !text.empty() && !(text.size() == 1 && text[0] == u'0');
    }
    case ado::VT_BOOL:
        return value.BoolValue();
    default:
        return false;
    }
}

// ---- value operations

namespace {

// The query field behind an interface field; null (nothing to read) for a
// null handle or a field of another data layer.
const ODBCField* AsOdbcField(DataAccessField* field)
{
    return field ? dynamic_cast<const ODBCField*>(field) : nullptr;
}

}  // namespace

template <typename T>
T ODBCDataAccess::ReadValue(DataAccessField* field, T fallback, T (ODBCDataAccess::*convert)(const Variant&))
{
    const ODBCField* odbcField = AsOdbcField(field);
    if (!odbcField || m_databaseType == DbDBaseXBase)
        return fallback;
    ado::Field* adoField = GetADOField(odbcField);
    try {
        return (this->*convert)(adoField->Value());
    } catch (const ado::ComError& error) {
        throw FieldStatusToException(m_connection.get(), error, adoField);
    }
}

XString ODBCDataAccess::GetValue(DataAccessField* field)
{
    return ReadValue<XString>(field, XString(), &ODBCDataAccess::TranslateString);
}

int ODBCDataAccess::GetInt(DataAccessField* field)
{
    return ReadValue<int>(field, 0, &ODBCDataAccess::TranslateInt);
}

std::int64_t ODBCDataAccess::GetInt64(DataAccessField* field)
{
    return ReadValue<std::int64_t>(field, 0, &ODBCDataAccess::TranslateInt64);
}

std::int32_t ODBCDataAccess::GetLong(DataAccessField* field)
{
    return ReadValue<std::int32_t>(field, 0, &ODBCDataAccess::TranslateLong);
}

float ODBCDataAccess::GetFloat(DataAccessField* field)
{
    return ReadValue<float>(field, 0.0f, &ODBCDataAccess::TranslateFloat);
}

double ODBCDataAccess::GetDouble(DataAccessField* field)
{
    return ReadValue<double>(field, 0.0, &ODBCDataAccess::TranslateDouble);
}

bool ODBCDataAccess::GetBool(DataAccessField* field)
{
    return ReadValue<bool>(field, false, &ODBCDataAccess::TranslateBool);
}

bool ODBCDataAccess::IsNull(DataAccessField* field)
{
    const ODBCField* odbcField = AsOdbcField(field);
    if (!odbcField)
        return true;
    if (m_databaseType == DbDBaseXBase)
        return false;
    ado::Field* adoField = GetADOField(odbcField);
    try {
        return adoField->Value().Type() == ado::VT_NULL;
    } catch (const ado::ComError& error) {
        throw FieldStatusToException(m_connection.get(), error, adoField);
    }
}

bool ODBCDataAccess::ReadOleDate(const ODBCField* field, double& oleDate)
{
    ado::Field* adoField = GetADOField(field);
    try {
        const Variant value = adoField->Value();
        if (BaseType(value) != ado::VT_DATE)
            return false;
        oleDate = value.RealValue();
        return true;
    } catch (const ado::ComError& error) {
        int status = -1;
        try {
            status = adoField->Status();
        } catch (const ado::ComError&) {
            // No current row: the read fails below with the status undefined.
        }
        if (status == ado::adFieldDataOverflow)
            return false;
        throw FieldStatusToException(m_connection.get(), error, adoField);
    }
}

// No field, a dBase source and an unreadable or null value all read as unset.
bool ODBCDataAccess::ReadFieldOleDate(DataAccessField* field, double& oleDate)
{
    const ODBCField* odbcField = AsOdbcField(field);
    return odbcField && m_databaseType != DbDBaseXBase && ReadOleDate(odbcField, oleDate);
}

XDate ODBCDataAccess::GetDate(DataAccessField* field)
{
    double oleDate = 0;
    return ReadFieldOleDate(field, oleDate) ? XDate(oleDate) : XDate();
}

XDateTime ODBCDataAccess::GetDateTime(DataAccessField* field)
{
    double oleDate = 0;
    return ReadFieldOleDate(field, oleDate) ? OleDateTime(oleDate) : XDateTime();
}

XTime ODBCDataAccess::GetTime(DataAccessField* field)
{
    double oleDate = 0;
    return ReadFieldOleDate(field, oleDate) ? OleTime(oleDate) : XTime();
}

XBuffer ODBCDataAccess::GetByteArray(DataAccessField* field)
{
    const ODBCField* odbcField = AsOdbcField(field);
    if (!odbcField || m_databaseType == DbDBaseXBase)
        return XBuffer(kByteArrayGranularity);
    ado::Field* adoField = GetADOField(odbcField);
    try {
        // The stand-in holds a long value whole, so it is read like any other:
        // the chunked read would continue where a previous read of the same
        // row ended and give nothing the second time.
        const Variant value = adoField->Value();
        const long actualSize = adoField->ActualSize();
        if (value.Type() == (ado::VT_ARRAY | ado::VT_UI1)) {
            const int length = static_cast<int>(std::min<long>(actualSize, value.ByteCount()));
            return XBuffer(value.ByteData(), length, kByteArrayGranularity);
        }
        if (value.Type() == ado::VT_NULL)
            return XBuffer(kByteArrayGranularity);
        if (value.Type() == ado::VT_BSTR) {
            const std::u16string_view text = value.TextValue();
            const XString bytes = ToAnsi(text.substr(0, static_cast<size_t>(std::max<long>(actualSize, 0))));
            return XBuffer(bytes.Buffer(), bytes.Length(), kByteArrayGranularity);
        }
    } catch (const ado::ComError& error) {
        throw FieldStatusToException(m_connection.get(), error, adoField);
    }
    // Neither bytes, nor null, nor text: unreadable as a byte array.
    Log(LogDebug, XString("Could not read ByteArray Field value from ") + odbcField->GetName(), XString());
    return XBuffer(kByteArrayGranularity);
}

// ---- text readers

XString ODBCDataAccess::GetString(DataAccessField* field)
{
    XString text = GetValue(field);
    // Most values need neither step; each changes the text's block.
    const int length = text.Length();
    if (length > 0 && (XIsSpaceByte(text[0]) || XIsSpaceByte(text[length - 1])))
        text.Trim();
    if (text.Find('\t') < text.Length())
        text.RemoveChars(kTab);
    return text;
}

XString ODBCDataAccess::GetSingleLineString(DataAccessField* field)
{
    if (!field)
        return XString();
    XString text = GetString(field);
    const int length = text.Length();
    if (length > 0 && (XIsSpaceByte(text[0]) || XIsSpaceByte(text[length - 1])))
        text.Trim();
    text.ReplaceChar('\t', ' ');
    text.ReplaceChar('\r', ' ');
    text.ReplaceChar('\n', ' ');
    return text;
}

XString ODBCDataAccess::GetBoolText(DataAccessField* field)
{
    if (!field)
        return XString();
    return GetBool(field) ? "1" : "0";
}

XString ODBCDataAccess::GetStringNoZero(DataAccessField* field)
{
    XString text = GetString(field);
    return text == kZeroText ? XString() : text;
}

XString ODBCDataAccess::GetStringNoNA(DataAccessField* field)
{
    XString text = GetString(field);
    return text == kNotApplicableText ? XString() : text;
}

XString ODBCDataAccess::GetSingleLineStringNoZero(DataAccessField* field)
{
    if (!field)
        return XString();
    XString text = GetSingleLineString(field);
    text.Trim();
    return text == kZeroText ? XString() : text;
}

XDate ODBCDataAccess::GetDateOrUnset(DataAccessField* field)
{
    const XDate date = GetDate(field);
    return date.day == kNoDateSentinelDay ? XDate() : date;
}
