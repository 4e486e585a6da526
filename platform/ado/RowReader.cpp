#include "RowReader.h"

#include "OdbcDiagnostics.h"
#include "OleDate.h"
#include "Utf.h"

#include <cstdint>
#include <cstring>
#include <sqlucode.h>

namespace ado {

namespace {

constexpr size_t kDecimalSize = 16;
static_assert(sizeof(Decimal) == kDecimalSize, "a decimal is stored as its bytes");
constexpr int kNameCapacity = 256;
// First read of a text or binary value; longer values are read on in larger parts.
constexpr size_t kMinFirstChunk = 64;
constexpr size_t kMaxFirstChunk = 8192;
// Text a driver sends for a DECIMAL value is short; very long ones are read on.
constexpr size_t kDecimalChunk = 128;

void Map(ColumnInfo& c) {
    auto set = [&c](DataTypeEnum type, VARTYPE vt, FetchKind kind) {
        c.adoType = type;
        c.valueType = vt;
        c.kind = kind;
    };
    switch (c.sqlType) {
    case SQL_BIT:
        set(adBoolean, VT_BOOL, FetchKind::kBool);
        break;
    case SQL_TINYINT:
        // A signed TINYINT is kept as VT_I2: the data layer writes VT_I1 values
        // as empty text, and SQL Server's TINYINT (unsigned) is VT_UI1 anyway.
        if (c.isUnsigned)
            set(adUnsignedTinyInt, VT_UI1, FetchKind::kUI1);
        else
            set(adTinyInt, VT_I2, FetchKind::kI2);
        break;
    case SQL_SMALLINT:
        if (c.isUnsigned)
            set(adUnsignedSmallInt, VT_UI2, FetchKind::kUI2);
        else
            set(adSmallInt, VT_I2, FetchKind::kI2);
        break;
    case SQL_INTEGER:
        if (c.isUnsigned)
            set(adUnsignedInt, VT_UI4, FetchKind::kUI4);
        else
            set(adInteger, VT_I4, FetchKind::kI4);
        break;
    case SQL_BIGINT:
        if (c.isUnsigned)
            set(adUnsignedBigInt, VT_UI8, FetchKind::kUI8);
        else
            set(adBigInt, VT_I8, FetchKind::kI8);
        break;
    case SQL_REAL:
        set(adSingle, VT_R4, FetchKind::kR4);
        break;
    case SQL_FLOAT:
    case SQL_DOUBLE:
        set(adDouble, VT_R8, FetchKind::kR8);
        break;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
        set(adNumeric, VT_DECIMAL, FetchKind::kDecimal);
        break;
    case SQL_TYPE_DATE:
    case SQL_DATE:
        set(adDBDate, VT_DATE, FetchKind::kDate);
        break;
    case SQL_TYPE_TIME:
    case SQL_TIME:
        set(adDBTime, VT_DATE, FetchKind::kTime);
        break;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
        set(adDBTimeStamp, VT_DATE, FetchKind::kTimestamp);
        break;
    case SQL_CHAR:
        set(adChar, VT_BSTR, FetchKind::kText);
        c.attributes |= adFldFixed;
        break;
    case SQL_VARCHAR:
        set(adVarChar, VT_BSTR, FetchKind::kText);
        break;
    case SQL_LONGVARCHAR:
        set(adLongVarChar, VT_BSTR, FetchKind::kText);
        c.attributes |= adFldLong;
        break;
    case SQL_WCHAR:
        set(adWChar, VT_BSTR, FetchKind::kText);
        c.attributes |= adFldFixed;
        break;
    case SQL_WVARCHAR:
        set(adVarWChar, VT_BSTR, FetchKind::kText);
        break;
    case SQL_WLONGVARCHAR:
        set(adLongVarWChar, VT_BSTR, FetchKind::kText);
        c.attributes |= adFldLong;
        break;
    case SQL_GUID:
        set(adGUID, VT_BSTR, FetchKind::kText);
        c.attributes |= adFldFixed;
        break;
    case SQL_BINARY:
        set(adBinary, VT_ARRAY | VT_UI1, FetchKind::kBinary);
        c.attributes |= adFldFixed;
        break;
    case SQL_VARBINARY:
        set(adVarBinary, VT_ARRAY | VT_UI1, FetchKind::kBinary);
        break;
    case SQL_LONGVARBINARY:
        set(adLongVarBinary, VT_ARRAY | VT_UI1, FetchKind::kBinary);
        c.attributes |= adFldLong;
        break;
    default:
        // Intervals and driver-specific types: their text.
        set(adVarWChar, VT_BSTR, FetchKind::kText);
        break;
    }
    if (!c.IsVariableLength())
        c.attributes |= adFldFixed;
    if (c.nullable)
        c.attributes |= adFldIsNullable | adFldMayBeNull;
}

// An integer column's value at the column's own width and signedness when it
// fits there. One that does not keeps all its digits as a 64-bit integer, as
// ADO carries a value wider than the column's type: SQLite declares any
// INTEGER column SQL_INTEGER and stores 64 bits in it.
Variant IntegerValue(const ColumnInfo& column, std::int64_t value) {
    const auto fits = [value](std::int64_t low, std::int64_t high) { return value >= low && value <= high; };
    switch (column.kind) {
    case FetchKind::kI2:
        if (column.valueType == VT_I2 && fits(INT16_MIN, INT16_MAX))
            return Variant::I2(static_cast<std::int16_t>(value));
        if (column.valueType != VT_I2 && fits(INT32_MIN, INT32_MAX))
            return Variant::I4(static_cast<std::int32_t>(value));
        return Variant::I8(value);
    case FetchKind::kI4:
        return fits(INT32_MIN, INT32_MAX) ? Variant::I4(static_cast<std::int32_t>(value)) : Variant::I8(value);
    case FetchKind::kUI1:
        if (fits(0, UINT8_MAX))
            return Variant::UI1(static_cast<std::uint8_t>(value));
        break;
    case FetchKind::kUI2:
        if (fits(0, UINT16_MAX))
            return Variant::UI2(static_cast<std::uint16_t>(value));
        break;
    case FetchKind::kUI4:
        if (fits(0, UINT32_MAX))
            return Variant::UI4(static_cast<std::uint32_t>(value));
        break;
    case FetchKind::kUI8:
        return Variant::UI8(static_cast<std::uint64_t>(value));
    default:
        return Variant::I8(value);
    }
    // The 64 bits of an unsigned column were fetched unsigned.
    return Variant::UI8(static_cast<std::uint64_t>(value));
}

long IntegerWidth(VARTYPE type) {
    switch (type) {
    case VT_UI1:
        return 1;
    case VT_I2:
    case VT_UI2:
        return 2;
    case VT_I4:
    case VT_UI4:
        return 4;
    default:
        return 8;
    }
}

template <typename T>
T Read(const char* bytes) {
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

std::uint64_t ReadVarint(const char* bytes, size_t& length) {
    std::uint64_t value = 0;
    int shift = 0;
    length = 0;
    for (;;) {
        const auto byte = static_cast<unsigned char>(bytes[length++]);
        value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return value;
        shift += 7;
    }
}

std::int64_t Unzigzag(std::uint64_t value) {
    return static_cast<std::int64_t>(value >> 1) ^ -static_cast<std::int64_t>(value & 1);
}

bool IsInteger(FetchKind kind) {
    switch (kind) {
    case FetchKind::kI2:
    case FetchKind::kI4:
    case FetchKind::kI8:
    case FetchKind::kUI1:
    case FetchKind::kUI2:
    case FetchKind::kUI4:
    case FetchKind::kUI8:
        return true;
    default:
        return false;
    }
}

// The number a driver gives as text for an integer column, read whole. A
// typeless source (SQLite) keeps any number in an INTEGER column, and its
// driver reads a real such as 1.0e+20 as the digits before the point: a
// different key. A fraction goes toward zero, as a driver converts one; a
// value beyond 64 bits is an overflow; text that is no number reads as NULL,
// as that driver gives it.
int IntegerFromText(const char* text, long length, bool isUnsigned, std::int64_t& value) {
    // Nearly every value is plain digits that fit: read those straight away,
    // which gives what the whole reading below gives them.
    constexpr long kPlainDigits = 18;
    const bool minus = length > 0 && text[0] == '-';
    if (length > minus && length - minus <= kPlainDigits && !(minus && isUnsigned)) {
        std::int64_t magnitude = 0;
        long i = minus;
        for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i)
            magnitude = magnitude * 10 + (text[i] - '0');
        if (i == length) {
            value = minus ? -magnitude : magnitude;
            return adFieldOK;
        }
    }
    Decimal number;
    switch (Decimal::Parse(text, static_cast<int>(length), number)) {
    case Decimal::ParseResult::kOk:
        break;
    case Decimal::ParseResult::kOverflow:
        return adFieldDataOverflow;
    case Decimal::ParseResult::kNotANumber:
        return adFieldIsNull;
    }
    using Wide = unsigned __int128;
    Wide whole = (static_cast<Wide>(number.hi32) << 64) | number.lo64;
    for (int i = 0; i < number.scale; ++i)
        whole /= 10;
    const bool negative = (number.sign & Decimal::kNegative) != 0 && whole != 0;
    if (isUnsigned) {
        if (negative || whole > UINT64_MAX)
            return adFieldDataOverflow;
        value = static_cast<std::int64_t>(static_cast<std::uint64_t>(whole));
        return adFieldOK;
    }
    if (whole > (negative ? Wide(1) << 63 : (Wide(1) << 63) - 1))
        return adFieldDataOverflow;
    const std::uint64_t magnitude = static_cast<std::uint64_t>(whole);
    value = static_cast<std::int64_t>(negative ? 0u - magnitude : magnitude);
    return adFieldOK;
}

}  // namespace

void RowReader::Reset() {
    columns_.clear();
    row_.clear();
}

void RowReader::Describe(SQLHSTMT statement) {
    Reset();
    SQLSMALLINT count = 0;
    if (!SQL_SUCCEEDED(Odbc().NumResultCols(statement, &count)))
        throw OdbcDiagnostics::ToComError(SQL_HANDLE_STMT, statement, "The result could not be described.");
    columns_.resize(static_cast<size_t>(count));
    for (SQLSMALLINT i = 0; i < count; ++i) {
        ColumnInfo& c = columns_[static_cast<size_t>(i)];
        SQLWCHAR name[kNameCapacity];
        SQLSMALLINT nameLength = 0, nullable = SQL_NULLABLE_UNKNOWN;
        SQLRETURN rc = Odbc().DescribeCol(statement, static_cast<SQLUSMALLINT>(i + 1), name, kNameCapacity,
                                          &nameLength, &c.sqlType, &c.size, &c.digits, &nullable);
        if (!SQL_SUCCEEDED(rc))
            throw OdbcDiagnostics::ToComError(SQL_HANDLE_STMT, statement, "The result could not be described.");
        int length = nameLength < kNameCapacity ? nameLength : kNameCapacity - 1;
        c.name.assign(reinterpret_cast<const char16_t*>(name), static_cast<size_t>(length > 0 ? length : 0));
        c.nullable = nullable != SQL_NO_NULLS;
        SQLLEN isUnsigned = SQL_FALSE;
        if (SQL_SUCCEEDED(Odbc().ColAttribute(statement, static_cast<SQLUSMALLINT>(i + 1), SQL_DESC_UNSIGNED,
                                              nullptr, 0, nullptr, &isUnsigned)))
            c.isUnsigned = isUnsigned == SQL_TRUE;
        Map(c);
    }
}

int RowReader::FailedCellStatus(SQLHSTMT statement) {
    std::vector<Error> errors = OdbcDiagnostics::Collect(SQL_HANDLE_STMT, statement);
    if (!errors.empty()) {
        const std::u16string& state = errors.front().SQLState();
        if (state == u"22003" || state == u"22008")
            return adFieldDataOverflow;
        if (state.rfind(u"22", 0) == 0)
            return adFieldCantConvertValue;
    }
    throw OdbcDiagnostics::ToComError(errors, "A value could not be read.");
}

void RowReader::FetchFixed(SQLHSTMT statement, int index, SQLSMALLINT cType, void* value, SQLLEN size,
                           int& status) {
    SQLLEN indicator = 0;
    SQLRETURN rc = Odbc().GetData(statement, static_cast<SQLUSMALLINT>(index + 1), cType, value, size, &indicator);
    if (SQL_SUCCEEDED(rc))
        status = indicator == SQL_NULL_DATA ? adFieldIsNull : adFieldOK;
    else if (rc == SQL_NO_DATA)
        status = adFieldIsNull;
    else
        status = FailedCellStatus(statement);
}

long RowReader::FetchVariable(SQLHSTMT statement, int index, SQLSMALLINT cType, int& status) {
    const size_t terminator = cType == SQL_C_WCHAR ? sizeof(SQLWCHAR) : cType == SQL_C_CHAR ? 1 : 0;
    const ColumnInfo& column = columns_[static_cast<size_t>(index)];
    // The first read asks for what the column's declared size needs: the
    // driver may fill the whole buffer it is given.
    size_t chunk = cType == SQL_C_CHAR ? kDecimalChunk : (column.size + 1) * sizeof(SQLWCHAR);
    if (chunk < kMinFirstChunk)
        chunk = kMinFirstChunk;
    if (chunk > kMaxFirstChunk)
        chunk = kMaxFirstChunk;
    size_t received = 0;
    for (;;) {
        if (scratch_.size() < received + chunk)
            scratch_.resize(received + chunk);
        SQLLEN indicator = 0;
        SQLRETURN rc = Odbc().GetData(statement, static_cast<SQLUSMALLINT>(index + 1), cType,
                                      scratch_.data() + received, static_cast<SQLLEN>(chunk), &indicator);
        if (rc == SQL_NO_DATA)
            break;  // the previous part was the last
        if (!SQL_SUCCEEDED(rc)) {
            status = FailedCellStatus(statement);
            return -1;
        }
        if (indicator == SQL_NULL_DATA) {
            status = adFieldIsNull;
            return -1;
        }
        bool partial = rc == SQL_SUCCESS_WITH_INFO &&
                       (indicator == SQL_NO_TOTAL || static_cast<size_t>(indicator) + terminator > chunk);
        if (!partial) {
            received += static_cast<size_t>(indicator);
            break;
        }
        size_t part = chunk - terminator;
        if (terminator == sizeof(SQLWCHAR))
            part &= ~size_t(1);
        received += part;
        chunk = indicator == SQL_NO_TOTAL ? chunk * 2 : static_cast<size_t>(indicator) - part + terminator;
        if (chunk < kMinFirstChunk)
            chunk = kMinFirstChunk;
    }
    status = adFieldOK;
    return static_cast<long>(received);
}

void RowReader::PutInteger(std::int64_t value) {
    // Zig-zag, then seven bits a byte: an id takes two or three bytes.
    std::uint64_t bits = (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63);
    while (bits >= 0x80) {
        row_.push_back(static_cast<char>(bits | 0x80));
        bits >>= 7;
    }
    row_.push_back(static_cast<char>(bits));
}

void RowReader::PutDouble(double value) {
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    row_.append(bytes, sizeof bytes);
}

void RowReader::PutBytes(const char* bytes, size_t length) {
    std::uint64_t count = length;
    while (count >= 0x80) {
        row_.push_back(static_cast<char>(count | 0x80));
        count >>= 7;
    }
    row_.push_back(static_cast<char>(count));
    row_.append(bytes, length);
}

std::int64_t RowReader::FetchInteger(SQLHSTMT statement, int index, int& status) {
    const long length = FetchVariable(statement, index, SQL_C_CHAR, status);
    std::int64_t value = 0;
    if (length >= 0) {
        const FetchKind kind = columns_[static_cast<size_t>(index)].kind;
        status = IntegerFromText(scratch_.data(), length, kind >= FetchKind::kUI1 && kind <= FetchKind::kUI8, value);
    }
    return value;
}

bool RowReader::Fetch(SQLHSTMT statement) {
    SQLRETURN rc = Odbc().Fetch(statement);
    if (rc == SQL_NO_DATA)
        return false;
    if (!SQL_SUCCEEDED(rc))
        throw OdbcDiagnostics::ToComError(SQL_HANDLE_STMT, statement, "A row could not be fetched.");
    row_.clear();
    const int count = static_cast<int>(columns_.size());
    for (int i = 0; i < count; ++i) {
        const ColumnInfo& c = columns_[static_cast<size_t>(i)];
        if (!Fetched(static_cast<size_t>(i))) {
            PutStatus(adFieldUnavailable);
            continue;
        }
        int status = adFieldOK;
        switch (c.kind) {
        case FetchKind::kBool: {
            unsigned char value = 0;
            FetchFixed(statement, i, SQL_C_BIT, &value, sizeof value, status);
            PutStatus(status);
            if (status == adFieldOK)
                row_.push_back(value != 0 ? 1 : 0);
            break;
        }
        case FetchKind::kI2:
        case FetchKind::kI4:
        case FetchKind::kI8:
        case FetchKind::kUI1:
        case FetchKind::kUI2:
        case FetchKind::kUI4:
        case FetchKind::kUI8: {
            const std::int64_t value = FetchInteger(statement, i, status);
            PutStatus(status);
            if (status == adFieldOK)
                PutInteger(value);
            break;
        }
        case FetchKind::kR4: {
            float value = 0;
            FetchFixed(statement, i, SQL_C_FLOAT, &value, sizeof value, status);
            PutStatus(status);
            if (status == adFieldOK)
                PutDouble(value);
            break;
        }
        case FetchKind::kR8: {
            double value = 0;
            FetchFixed(statement, i, SQL_C_DOUBLE, &value, sizeof value, status);
            PutStatus(status);
            if (status == adFieldOK)
                PutDouble(value);
            break;
        }
        case FetchKind::kDate: {
            SQL_DATE_STRUCT value = {};
            double real = 0;
            FetchFixed(statement, i, SQL_C_TYPE_DATE, &value, sizeof value, status);
            if (status == adFieldOK && !OleDate::FromParts(value.year, value.month, value.day, 0, 0, 0, 0, real))
                status = adFieldDataOverflow;
            PutStatus(status);
            if (status == adFieldOK)
                PutDouble(real);
            break;
        }
        case FetchKind::kTime: {
            SQL_TIME_STRUCT value = {};
            double real = 0;
            FetchFixed(statement, i, SQL_C_TYPE_TIME, &value, sizeof value, status);
            if (status == adFieldOK &&
                !OleDate::FromParts(1899, 12, 30, value.hour, value.minute, value.second, 0, real))
                status = adFieldDataOverflow;
            PutStatus(status);
            if (status == adFieldOK)
                PutDouble(real);
            break;
        }
        case FetchKind::kTimestamp: {
            SQL_TIMESTAMP_STRUCT value = {};
            double real = 0;
            FetchFixed(statement, i, SQL_C_TYPE_TIMESTAMP, &value, sizeof value, status);
            // The data layer keeps milliseconds; finer fractions are dropped.
            if (status == adFieldOK &&
                !OleDate::FromParts(value.year, value.month, value.day, value.hour, value.minute, value.second,
                                    static_cast<int>(value.fraction / 1000000), real))
                status = adFieldDataOverflow;
            PutStatus(status);
            if (status == adFieldOK)
                PutDouble(real);
            break;
        }
        case FetchKind::kDecimal: {
            Decimal value;
            const long length = FetchVariable(statement, i, SQL_C_CHAR, status);
            if (length >= 0) {
                switch (Decimal::Parse(scratch_.data(), static_cast<int>(length), value)) {
                case Decimal::ParseResult::kOk:
                    break;
                case Decimal::ParseResult::kOverflow:
                    status = adFieldDataOverflow;
                    break;
                case Decimal::ParseResult::kNotANumber:
                    status = adFieldCantConvertValue;
                    break;
                }
            }
            PutStatus(status);
            if (status == adFieldOK)
                row_.append(reinterpret_cast<const char*>(&value), sizeof value);
            break;
        }
        case FetchKind::kText: {
            const long length = FetchVariable(statement, i, SQL_C_WCHAR, status);
            PutStatus(status);
            if (status != adFieldOK)
                break;
            const size_t units = static_cast<size_t>(length) / sizeof(char16_t);
            if (utf8_.size() < units * 3)
                utf8_.resize(units * 3);
            const size_t bytes = Utf::Encode(reinterpret_cast<const char16_t*>(scratch_.data()), units, utf8_.data());
            PutBytes(utf8_.data(), bytes);
            break;
        }
        case FetchKind::kBinary: {
            const long length = FetchVariable(statement, i, SQL_C_BINARY, status);
            PutStatus(status);
            if (status == adFieldOK)
                PutBytes(scratch_.data(), static_cast<size_t>(length));
            break;
        }
        }
    }
    return true;
}

void RowReader::Locate(const std::vector<ColumnInfo>& columns, const char* row, std::vector<Cell>& cells) {
    cells.resize(columns.size());
    size_t pos = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
        Cell& cell = cells[i];
        cell.status = static_cast<unsigned char>(row[pos++]);
        cell.data = nullptr;
        cell.length = 0;
        if (cell.status != adFieldOK)
            continue;
        const char* data = row + pos;
        switch (columns[i].kind) {
        case FetchKind::kBool:
            cell.length = 1;
            break;
        case FetchKind::kR4:
        case FetchKind::kR8:
        case FetchKind::kDate:
        case FetchKind::kTime:
        case FetchKind::kTimestamp:
            cell.length = sizeof(double);
            break;
        case FetchKind::kDecimal:
            cell.length = kDecimalSize;
            break;
        case FetchKind::kText:
        case FetchKind::kBinary: {
            size_t prefix = 0;
            cell.length = static_cast<size_t>(ReadVarint(data, prefix));
            data += prefix;
            pos += prefix;
            break;
        }
        default: {
            // An integer: its bytes up to the one without the high bit.
            size_t length = 0;
            ReadVarint(data, length);
            cell.length = length;
            break;
        }
        }
        cell.data = data;
        pos += cell.length;
    }
}

Variant RowReader::Value(const ColumnInfo& column, const Cell& cell) {
    if (cell.status == adFieldIsNull)
        return Variant::Null();
    if (cell.status != adFieldOK)
        return Variant();
    if (IsInteger(column.kind)) {
        size_t length = 0;
        return IntegerValue(column, Unzigzag(ReadVarint(cell.data, length)));
    }
    switch (column.kind) {
    case FetchKind::kBool:
        return Variant::Bool(cell.data[0] != 0);
    case FetchKind::kR4:
        return Variant::R4(static_cast<float>(Read<double>(cell.data)));
    case FetchKind::kR8:
        return Variant::R8(Read<double>(cell.data));
    case FetchKind::kDate:
    case FetchKind::kTime:
    case FetchKind::kTimestamp:
        return Variant::Date(Read<double>(cell.data));
    case FetchKind::kDecimal:
        return Variant::Dec(Read<Decimal>(cell.data));
    case FetchKind::kText:
        return Variant::Text(cell.data, static_cast<int>(cell.length));
    case FetchKind::kBinary:
        return Variant::Bytes(reinterpret_cast<const unsigned char*>(cell.data), static_cast<int>(cell.length));
    default:
        return Variant();
    }
}

long RowReader::ActualSize(const ColumnInfo& column, const Cell& cell) {
    if (cell.status != adFieldOK)
        return 0;
    if (IsInteger(column.kind))
        return IntegerWidth(Value(column, cell).Type());
    switch (column.kind) {
    case FetchKind::kText:
        return static_cast<long>(Utf::Utf16Length(std::string_view(cell.data, cell.length)));
    case FetchKind::kBinary:
        return static_cast<long>(cell.length);
    case FetchKind::kBool:
        return 2;
    case FetchKind::kR4:
        return 4;
    case FetchKind::kDecimal:
        return static_cast<long>(sizeof(Decimal));
    default:
        return 8;
    }
}

}  // namespace ado
