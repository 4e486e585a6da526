// Field values of the current row and their conversion from ADO variants.
// This is the hot path of every export: a value is located by its ordinal,
// read without a copy of its text, and converted with at most the one
// allocation the resulting text needs.
#include "ODBCDataAccess.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>

#include "AdoText.h"
#include "ColumnFormat.h"
#include "ColumnHandle.h"
#include "ComError.h"
#include "Connection.h"
#include "Field.h"
#include "LogManager.h"
#include "ODBCField.h"
#include "Recordset.h"
#include "Variant.h"
#include "XText.h"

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

// A text value in Windows-1252, straight into the string's one block.
XString ToAnsi(const Variant& value)
{
    return AdoText::FromUtf8(value.Utf8Text());
}

XString RealText(double value, bool single)
{
    std::string text = XFormatReal(single ? static_cast<double>(static_cast<float>(value)) : value, kTextDecimals);
    // TrimRightChars("0"), then TrimRightChars("."), on the text before it
    // becomes a string.
    size_t end = text.size();
    while (end > 0 && text[end - 1] == '0')
        --end;
    while (end > 0 && text[end - 1] == '.')
        --end;
    XString result;
    result.Assign(text.data(), static_cast<int>(end));
    return result;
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
        throw ado::ComError(kDispOverflow, u"ODBCDataAccess", u"Overflow.");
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
bool IsAllDigits(std::string_view text)
{
    for (char c : text)
        if (c < '0' || c > '9')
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
    ado::Field& found = fields.Item(AdoText::Wide(field->GetName()));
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
        return ToAnsi(value);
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
    case ado::VT_BSTR:
        return IsAllDigits(value.Utf8Text()) ? ToAnsi(value).ToInt() : 0;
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
        const XString text = ToAnsi(value);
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
        const XString text = ToAnsi(value);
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
        const std::string_view text = value.Utf8Text();
        return !text.empty() && !(text.size() == 1 && text[0] == '0');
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
    return field ? field->AsOdbcField() : nullptr;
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

bool ODBCDataAccess::IsBlankText(DataAccessField* field)
{
    // Of a text's characters only the ASCII spaces become space bytes in the
    // code page, and a NUL is dropped: the text is blank when it holds
    // nothing else. Every other value goes through GetString.
    Variant value;
    if (ReadOkValue(field, value) && value.Type() == ado::VT_BSTR) {
        for (char c : value.Utf8Text()) {
            if (c != 0 && !XIsSpaceByte(c))
                return false;
        }
        return true;
    }
    XString text = GetString(field);
    return text.Trim().Length() == 0;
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
            const std::u16string text = value.TextValue();
            const XString bytes = AdoText::Narrow(
                std::u16string_view(text).substr(0, static_cast<size_t>(std::max<long>(actualSize, 0))));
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

// ---- the table writer's row path

std::vector<bool> ODBCDataAccess::FieldsReadThroughColumns() const
{
    std::vector<bool> read(static_cast<size_t>(m_ordinalCounter), false);
    auto mark = [&read](const DataAccessField* field) {
        const ODBCField* odbcField = field ? field->AsOdbcField() : nullptr;
        if (odbcField && odbcField->Ordinal() >= 0 && static_cast<size_t>(odbcField->Ordinal()) < read.size())
            read[static_cast<size_t>(odbcField->Ordinal())] = true;
    };
    for (int i = 0; i < m_columns.Count(); ++i) {
        const auto* column = static_cast<const QMXColumn*>(m_columns.At(i));
        if (column->valueGetter || column->commandKind == QMXColumn::kProcessField)
            mark(column->sourceField);
    }
    const XVector& handles = ColumnHandles();
    for (int i = 0; i < handles.Count(); ++i)
        mark(static_cast<const ColumnHandle*>(handles.At(i))->Get());
    return read;
}

// Fields found by name, and the dBase type, take the readers' own way; the
// row path reads the others straight from the result by their ordinal.
bool ODBCDataAccess::ReadsByOrdinal(const ODBCField* field) const
{
    return field && m_databaseType != DbDBaseXBase && !(m_accessFlags & AccessFieldsByName) && field->Ordinal() >= 0 &&
           field->Ordinal() <= SHRT_MAX;
}

ODBCDataAccess::ColumnPlan ODBCDataAccess::PlanColumn(const QMXColumn& column) const
{
    ColumnPlan plan;
    plan.kind = ColumnPlan::kGetter;
    const ODBCField* field = column.sourceField ? column.sourceField->AsOdbcField() : nullptr;
    if (!ReadsByOrdinal(field))
        return plan;
    plan.ordinal = field->Ordinal();
    const ValueGetter getter = column.valueGetter;
    if (getter == Getter<DataAccessBase>(&DataAccessBase::ColumnText) ||
        getter == Getter<DataAccessBase>(&DataAccessBase::ColumnMemo))
        plan.kind = ColumnPlan::kText;
    else if (getter == Getter<DataAccessBase>(&DataAccessBase::ColumnDate))
        plan.kind = ColumnPlan::kDate;
    else if (getter == Getter<DataAccessBase>(&DataAccessBase::ColumnTime))
        plan.kind = ColumnPlan::kTime;
    else if (getter == Getter<DataAccessBase>(&DataAccessBase::ColumnYesNo))
        plan.kind = ColumnPlan::kYesNo;
    return plan;
}

void ODBCDataAccess::AppendColumnValue(int index, const QMXColumn& column, std::string& line)
{
    if (index >= static_cast<int>(m_columnPlans.size()))
        m_columnPlans.resize(static_cast<size_t>(index) + 1);
    ColumnPlan& plan = m_columnPlans[static_cast<size_t>(index)];
    if (plan.kind == ColumnPlan::kUnplanned)
        plan = PlanColumn(column);
    if (plan.kind != ColumnPlan::kGetter && m_recordset && AppendCell(plan, line))
        return;
    QMXWriter::AppendColumnValue(index, column, line);
}

namespace {

// ColumnText of a text value: GetString's trim and removal of TABs, then the
// line breaks made blanks. Removing the TABs of the trimmed text leaves
// nothing more to trim, since a TAB is white space itself.
void AppendCleanText(std::string_view utf8, std::string& line)
{
    const size_t start = line.size();
    line.resize(start + utf8.size());
    char* text = line.data() + start;
    const size_t length = XCodePage::Utf8ToAnsi(utf8.data(), utf8.size(), text);
    size_t first = 0;
    size_t end = length;
    while (end > first && XIsSpaceByte(text[end - 1]))
        --end;
    while (first < end && XIsSpaceByte(text[first]))
        ++first;
    size_t kept = 0;
    for (size_t i = first; i < end; ++i) {
        char c = text[i];
        if (c == '\t')
            continue;
        if (c == '\r' || c == '\n')
            c = ' ';
        text[kept++] = c;
    }
    line.resize(start + kept);
}

template <typename Integer>
void AppendInteger(Integer value, std::string& line)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    line.append(digits, end);
}

}  // namespace

bool ODBCDataAccess::AppendCell(const ColumnPlan& plan, std::string& line)
{
    ado::Fields& fields = m_recordset->GetFields();
    if (plan.ordinal >= fields.Count())
        return false;
    ado::Field& field = fields.Item(static_cast<long>(plan.ordinal));
    Variant value;
    int status = ado::adFieldOK;
    try {
        status = field.StatusAndValue(value);
    } catch (const ado::ComError&) {
        return false;
    }
    // Errors throw from the readers, with their texts.
    if (status != ado::adFieldOK && status != ado::adFieldIsNull)
        return false;
    switch (plan.kind) {
    case ColumnPlan::kText:
        switch (value.Type()) {
        case ado::VT_NULL:
            return true;
        case ado::VT_BSTR: {
            const std::string_view text = value.Utf8Text();
            // A zero byte in a value: the strings' own handling decides.
            if (text.find('\0') != std::string_view::npos)
                return false;
            AppendCleanText(text, line);
            return true;
        }
        case ado::VT_I2:
        case ado::VT_I4:
        case ado::VT_INT:
        case ado::VT_UI1:
        case ado::VT_UI2:
        case ado::VT_I8:
            AppendInteger(value.IntegerValue(), line);
            return true;
        case ado::VT_UI4:
        case ado::VT_UI8:
            AppendInteger(value.UnsignedValue(), line);
            return true;
        case ado::VT_BOOL:
            line += value.BoolValue() ? kTrueText : kFalseText;
            return true;
        default:
            return false;
        }
    case ColumnPlan::kDate:
        // Anything but a date reads as the unset date, which gives no text.
        if (BaseType(value) == ado::VT_DATE)
            ColumnFormat::AppendDate(line, XDate(value.RealValue()), m_dateFormat);
        return true;
    case ColumnPlan::kTime:
        if (BaseType(value) == ado::VT_DATE)
            ColumnFormat::AppendTime(line, OleTime(value.RealValue()), m_timeFormat);
        return true;
    case ColumnPlan::kYesNo:
        line += TranslateBool(value) ? "Yes" : "No";
        return true;
    default:
        return false;
    }
}

bool ODBCDataAccess::ReadOkValue(DataAccessField* field, Variant& value)
{
    const ODBCField* odbcField = AsOdbcField(field);
    if (!m_recordset || !ReadsByOrdinal(odbcField))
        return false;
    const int ordinal = odbcField->Ordinal();
    ado::Fields& fields = m_recordset->GetFields();
    if (ordinal >= fields.Count())
        return false;
    try {
        return fields.Item(static_cast<long>(ordinal)).StatusAndValue(value) == ado::adFieldOK;
    } catch (const ado::ComError&) {
        return false;
    }
}

bool ODBCDataAccess::GetWholeNumber(DataAccessField* field, long long& number)
{
    Variant value;
    if (!ReadOkValue(field, value))
        return false;
    switch (value.Type()) {
    case ado::VT_I2:
    case ado::VT_I4:
    case ado::VT_INT:
    case ado::VT_UI1:
    case ado::VT_UI2:
    case ado::VT_I8:
        number = value.IntegerValue();
        return true;
    case ado::VT_UI4:
    case ado::VT_UI8:
        if (value.UnsignedValue() > static_cast<std::uint64_t>(INT64_MAX))
            return false;
        number = static_cast<long long>(value.UnsignedValue());
        return true;
    case ado::VT_BSTR:
        // Digits alone are their own text: nothing to trim, no TAB.
        return XParseWholeNumber(value.Utf8Text(), number);
    default:
        return false;
    }
}
