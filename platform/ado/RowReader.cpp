/*
 * Describes the columns of an ODBC result, reads each row into one contiguous buffer and later
 * turns its cells into variants. Describe must run first, because it chooses how each column is
 * read and gives it a fixed slot. Fetch then fills the status bytes and slots, and appends text
 * and binary values behind them. Value and ActualSize work from a row pointer and the column
 * description alone, so they serve the live buffer and a copied row alike. Conversion problems
 * become the status of one cell; other driver errors are thrown.
 */
#include "RowReader.h"

#include "OdbcDiagnostics.h"
#include "OleDate.h"

#include <cstdint>
#include <cstring>
#include <sqlucode.h>

namespace ado {

namespace {

constexpr size_t kSlotSize = 8;
constexpr size_t kDecimalSlotSize = 16;
static_assert(sizeof(Decimal) == kDecimalSlotSize, "a decimal fills its slot");
constexpr int kNameCapacity = 256;
// First read of a text or binary value; longer values are read on in larger parts.
constexpr size_t kMinFirstChunk = 64;
// Bounds the first request for very wide columns; Describe reserves this much behind the slots.
constexpr size_t kMaxFirstChunk = 8192;
// Text a driver sends for a DECIMAL value is short; very long ones are read on.
constexpr size_t kDecimalChunk = 128;

// Position and byte length of a text or binary value. The offset counts from the row's start, so
// it stays right when the buffer grows or the row is copied elsewhere. Its 8 bytes fill a normal
// slot.
struct VarSlot {
    std::uint32_t offset;
    std::int32_t length;  // bytes
};

size_t RoundUp(size_t value, size_t to) { return (value + to - 1) / to * to; }

// Chooses the ADO type, the variant type and the way of reading for a column from its SQL type.
// The sign flag and nullability must already be filled in, as Describe does before calling this.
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
    // ODBC's FLOAT is double precision, unlike REAL, so it shares the DOUBLE case.
    case SQL_FLOAT:
    case SQL_DOUBLE:
        set(adDouble, VT_R8, FetchKind::kR8);
        break;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
        set(adNumeric, VT_DECIMAL, FetchKind::kDecimal);
        break;
    // The older ODBC 2 date and time codes are accepted beside the ODBC 3 ones.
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
    // Fetched as its character form, so it is handled like any other text.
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
    // Numbers, dates and the like have one size whatever their value; the fixed-length text and
    // binary types were marked in their own cases.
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
    // An unsigned value outside its range leaves the switch for the 64-bit return at the end: 300
    // in a UI1 column comes back as UI8 with the value 300.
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
    // The signed parameter only carries the bits. The largest 64-bit unsigned value arrives as -1
    // and the cast restores it.
    case FetchKind::kUI8:
        return Variant::UI8(static_cast<std::uint64_t>(value));
    default:
        return Variant::I8(value);
    }
    // The 64 bits of an unsigned column were fetched unsigned.
    return Variant::UI8(static_cast<std::uint64_t>(value));
}

// Bytes taken by the variant type actually produced, which can be wider than the column's declared
// type.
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
T SlotAs(const char* row, int slot) {
    // Copying the bytes avoids reading through a cast pointer, which would break the aliasing and
    // alignment rules.
    T value;
    std::memcpy(&value, row + slot, sizeof value);
    return value;
}

// The number a driver gives as text for an integer column, read whole. A
// typeless source (SQLite) keeps any number in an INTEGER column, and its
// driver reads a real such as 1.0e+20 as the digits before the point: a
// different key. A fraction goes toward zero, as a driver converts one; a
// value beyond 64 bits is an overflow; text that is no number reads as NULL,
// as that driver gives it.
int IntegerFromText(const char* text, long length, bool isUnsigned, std::int64_t& value) {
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
    // Joins the 96-bit digits of the decimal; 128-bit arithmetic holds them without loss.
    Wide whole = (static_cast<Wide>(number.hi32) << 64) | number.lo64;
    // Each division drops one decimal place: "-12.75" has digits 1275 and scale 2, which leaves 12
    // and then -12.
    for (int i = 0; i < number.scale; ++i)
        whole /= 10;
    // A negative fraction such as -0.4 has become zero here and loses its sign, so an unsigned
    // column accepts it.
    const bool negative = (number.sign & Decimal::kNegative) != 0 && whole != 0;
    if (isUnsigned) {
        if (negative || whole > UINT64_MAX)
            return adFieldDataOverflow;
        value = static_cast<std::int64_t>(static_cast<std::uint64_t>(whole));
        return adFieldOK;
    }
    // The negative range reaches one further than the positive: -2^63 fits, while +2^63 does not.
    if (whole > (negative ? Wide(1) << 63 : (Wide(1) << 63) - 1))
        return adFieldDataOverflow;
    const std::uint64_t magnitude = static_cast<std::uint64_t>(whole);
    // Negating in unsigned arithmetic also works for 2^63, whose negative has no positive
    // counterpart in a signed 64-bit integer.
    value = static_cast<std::int64_t>(negative ? 0u - magnitude : magnitude);
    return adFieldOK;
}

}  // namespace

// Makes the row buffer at least size bytes, carrying over only the first keep bytes. Growth
// replaces the buffer, so pointers taken from row_ before the call must be taken again.
void RowReader::Reserve(size_t size, size_t keep) {
    if (size <= capacity_)
        return;
    size_t capacity = capacity_ ? capacity_ : 256;
    // Doubling keeps repeated growth cheap: from 256, a request for 1000 bytes gives 1024.
    while (capacity < size)
        capacity *= 2;
    std::unique_ptr<char[]> grown(new char[capacity]);
    if (keep)
        std::memcpy(grown.get(), row_.get(), keep);
    row_ = std::move(grown);
    capacity_ = capacity;
}

// Forgets the layout but keeps the buffer and its capacity for the next result.
void RowReader::Reset() {
    columns_.clear();
    fixedSize_ = 0;
    size_ = 0;
}

void RowReader::Describe(SQLHSTMT statement) {
    Reset();
    SQLSMALLINT count = 0;
    if (!SQL_SUCCEEDED(Odbc().NumResultCols(statement, &count)))
        throw OdbcDiagnostics::ToComError(SQL_HANDLE_STMT, statement, "The result could not be described.");
    columns_.resize(static_cast<size_t>(count));
    // The slots start after one status byte per column, rounded up to 8. With an integer, a
    // decimal and a text column they lie at 8, 16 and 32, and the fixed part is 40 bytes.
    size_t offset = RoundUp(static_cast<size_t>(count), kSlotSize);
    for (SQLSMALLINT i = 0; i < count; ++i) {
        ColumnInfo& c = columns_[static_cast<size_t>(i)];
        SQLWCHAR name[kNameCapacity];
        SQLSMALLINT nameLength = 0, nullable = SQL_NULLABLE_UNKNOWN;
        SQLRETURN rc = Odbc().DescribeCol(statement, static_cast<SQLUSMALLINT>(i + 1), name, kNameCapacity,
                                          &nameLength, &c.sqlType, &c.size, &c.digits, &nullable);
        if (!SQL_SUCCEEDED(rc))
            throw OdbcDiagnostics::ToComError(SQL_HANDLE_STMT, statement, "The result could not be described.");
        // The reported length is that of the whole name, even when it was cut: 300 is limited to
        // the 255 units stored.
        int length = nameLength < kNameCapacity ? nameLength : kNameCapacity - 1;
        c.name.assign(reinterpret_cast<const char16_t*>(name), static_cast<size_t>(length > 0 ? length : 0));
        // An unknown nullability counts as nullable; only a definite "no nulls" clears it.
        c.nullable = nullable != SQL_NO_NULLS;
        SQLLEN isUnsigned = SQL_FALSE;
        // The sign is optional information: if the driver cannot tell, the column keeps its
        // default and the description goes on.
        if (SQL_SUCCEEDED(Odbc().ColAttribute(statement, static_cast<SQLUSMALLINT>(i + 1), SQL_DESC_UNSIGNED,
                                              nullptr, 0, nullptr, &isUnsigned)))
            c.isUnsigned = isUnsigned == SQL_TRUE;
        Map(c);
        c.slot = static_cast<int>(offset);
        offset += c.kind == FetchKind::kDecimal ? kDecimalSlotSize : kSlotSize;
    }
    fixedSize_ = offset;
    // Leaves room for the largest first part of a value, so rows with little text need no
    // regrowth. There is no row to keep yet.
    Reserve(fixedSize_ + kMaxFirstChunk, 0);
}

// Decides whether a failed read spoils one cell or the whole fetch. SQLSTATE class 22 means bad
// data and becomes a status, with 22003 and 22008 as overflow; anything else, or no record at all,
// is thrown.
int RowReader::FailedCellStatus(SQLHSTMT statement) {
    std::vector<Error> errors = OdbcDiagnostics::Collect(SQL_HANDLE_STMT, statement);
    if (!errors.empty()) {
        const XString& state = errors.front().SQLState();
        if (state == "22003" || state == "22008")
            return adFieldDataOverflow;
        if (state.ComparePrefix("22") == 0)
            return adFieldCantConvertValue;
    }
    throw OdbcDiagnostics::ToComError(errors, "A value could not be read.");
}

// Reads a value of known size into the caller's variable and records the cell's status. It never
// touches the buffer's size, so slot pointers stay valid across it. On NULL the caller's initial
// zero is normally what ends up in the slot.
void RowReader::FetchFixed(SQLHSTMT statement, int index, SQLSMALLINT cType, void* value, SQLLEN size) {
    SQLLEN indicator = 0;
    SQLRETURN rc = Odbc().GetData(statement, static_cast<SQLUSMALLINT>(index + 1), cType, value, size, &indicator);
    if (SQL_SUCCEEDED(rc))
        SetStatus(index, indicator == SQL_NULL_DATA ? adFieldIsNull : adFieldOK);
    else if (rc == SQL_NO_DATA)
        SetStatus(index, adFieldIsNull);
    else
        SetStatus(index, FailedCellStatus(statement));
}

// Reads a value of unknown length in parts to row_ + start and returns its bytes without the
// terminator, or -1 after setting a status for NULL or a conversion failure. The buffer may be
// replaced on the way, so callers must not use earlier pointers into it. It leaves size_ alone;
// the caller decides whether the bytes become part of the row.
long RowReader::FetchVariable(SQLHSTMT statement, int index, SQLSMALLINT cType, size_t start) {
    // Character reads end each part with a terminator that takes up room but is not data; binary
    // reads have none.
    const size_t terminator = cType == SQL_C_WCHAR ? sizeof(SQLWCHAR) : cType == SQL_C_CHAR ? 1 : 0;
    const ColumnInfo& column = columns_[static_cast<size_t>(index)];
    // The declared size plus a terminator, in wide units: 50 characters ask for 102 bytes, while
    // 10 would ask for 22 and are raised to 64.
    size_t chunk = cType == SQL_C_CHAR ? kDecimalChunk : (column.size + 1) * sizeof(SQLWCHAR);
    if (chunk < kMinFirstChunk)
        chunk = kMinFirstChunk;
    if (chunk > kMaxFirstChunk)
        chunk = kMaxFirstChunk;
    size_t received = 0;
    for (;;) {
        // Keeps the row so far and the parts already received, should the buffer have to grow.
        Reserve(start + received + chunk, start + received);
        SQLLEN indicator = 0;
        SQLRETURN rc = Odbc().GetData(statement, static_cast<SQLUSMALLINT>(index + 1), cType,
                                      row_.get() + start + received, static_cast<SQLLEN>(chunk), &indicator);
        if (rc == SQL_NO_DATA)
            break;  // the previous part was the last
        if (!SQL_SUCCEEDED(rc)) {
            SetStatus(index, FailedCellStatus(statement));
            return -1;
        }
        if (indicator == SQL_NULL_DATA) {
            SetStatus(index, adFieldIsNull);
            return -1;
        }
        // SQL_SUCCESS_WITH_INFO alone does not prove truncation, so the length is compared too. In
        // a 64-byte part, 62 bytes of wide text fit with their terminator; 64 bytes do not.
        bool partial = rc == SQL_SUCCESS_WITH_INFO &&
                       (indicator == SQL_NO_TOTAL || static_cast<size_t>(indicator) + terminator > chunk);
        if (!partial) {
            received += static_cast<size_t>(indicator);
            break;
        }
        // A full part holds everything but the terminator, which the next part overwrites because
        // received stops short of it.
        size_t part = chunk - terminator;
        if (terminator == sizeof(SQLWCHAR))
            part &= ~size_t(1);
        received += part;
        // The indicator counts what was left before this call. With 400 bytes left and a 64-byte
        // part, 62 arrived, so the next request is 400 - 62 + 2 = 340. When the driver cannot tell
        // the total, the request doubles.
        chunk = indicator == SQL_NO_TOTAL ? chunk * 2 : static_cast<size_t>(indicator) - part + terminator;
        if (chunk < kMinFirstChunk)
            chunk = kMinFirstChunk;
    }
    SetStatus(index, adFieldOK);
    return static_cast<long>(received);
}

std::int64_t RowReader::FetchInteger(SQLHSTMT statement, int index) {
    // The text goes behind the row's end, where the next variable value
    // overwrites it.
    const long length = FetchVariable(statement, index, SQL_C_CHAR, size_);
    // Stays 0 for NULL, overflow or text that is no number; the status then tells that the slot
    // holds no value.
    std::int64_t value = 0;
    if (length >= 0) {
        const ColumnInfo& column = columns_[static_cast<size_t>(index)];
        // The range test relies on the unsigned kinds standing together in the enum, from kUI1 to
        // kUI8.
        const int status = IntegerFromText(row_.get() + size_, length, column.kind >= FetchKind::kUI1 &&
                                                                          column.kind <= FetchKind::kUI8,
                                           value);
        if (status != adFieldOK)
            SetStatus(index, status);
    }
    return value;
}

// Reads the next row over the previous one and returns false at the end of the result. Callers
// that need a row for longer must copy it, as the buffered recordset does.
bool RowReader::Fetch(SQLHSTMT statement) {
    SQLRETURN rc = Odbc().Fetch(statement);
    if (rc == SQL_NO_DATA)
        return false;
    if (!SQL_SUCCEEDED(rc))
        throw OdbcDiagnostics::ToComError(SQL_HANDLE_STMT, statement, "A row could not be fetched.");
    // Drops the previous row's text and bytes; values of this row are appended from the end of the
    // slots.
    size_ = fixedSize_;
    const int count = static_cast<int>(columns_.size());
    // Columns are read from left to right, the order in which drivers are only required to support
    // SQLGetData.
    for (int i = 0; i < count; ++i) {
        const ColumnInfo& c = columns_[static_cast<size_t>(i)];
        // Usable only in the cases that read through FetchFixed. The others may replace the buffer
        // and work out the address again after reading.
        char* slot = row_.get() + c.slot;
        std::int64_t integer = 0;
        double real = 0;
        switch (c.kind) {
        case FetchKind::kBool: {
            unsigned char value = 0;
            FetchFixed(statement, i, SQL_C_BIT, &value, sizeof value);
            integer = value != 0;
            std::memcpy(slot, &integer, sizeof integer);
            break;
        }
        case FetchKind::kI2:
        case FetchKind::kI4:
        case FetchKind::kI8:
        case FetchKind::kUI1:
        case FetchKind::kUI2:
        case FetchKind::kUI4:
        case FetchKind::kUI8:
            // The read may move the row: the slot is found after it.
            integer = FetchInteger(statement, i);
            std::memcpy(row_.get() + c.slot, &integer, sizeof integer);
            break;
        case FetchKind::kR4: {
            float value = 0;
            FetchFixed(statement, i, SQL_C_FLOAT, &value, sizeof value);
            // A float widens to double exactly, so narrowing it again in Value gives back the same
            // number.
            real = value;
            std::memcpy(slot, &real, sizeof real);
            break;
        }
        case FetchKind::kR8: {
            FetchFixed(statement, i, SQL_C_DOUBLE, &real, sizeof real);
            std::memcpy(slot, &real, sizeof real);
            break;
        }
        case FetchKind::kDate: {
            SQL_DATE_STRUCT value = {};
            FetchFixed(statement, i, SQL_C_TYPE_DATE, &value, sizeof value);
            // Only a value that was really read is converted, so that NULL or an earlier failure
            // keeps its status. A valid date outside the years OleDate accepts becomes an
            // overflow.
            if (Status(row_.get(), i) == adFieldOK &&
                !OleDate::FromParts(value.year, value.month, value.day, 0, 0, 0, 0, real))
                SetStatus(i, adFieldDataOverflow);
            std::memcpy(slot, &real, sizeof real);
            break;
        }
        case FetchKind::kTime: {
            // Converted on 1899-12-30, which is day zero, so the result is the fraction alone:
            // 18:00 gives 0.75.
            SQL_TIME_STRUCT value = {};
            FetchFixed(statement, i, SQL_C_TYPE_TIME, &value, sizeof value);
            if (Status(row_.get(), i) == adFieldOK &&
                !OleDate::FromParts(1899, 12, 30, value.hour, value.minute, value.second, 0, real))
                SetStatus(i, adFieldDataOverflow);
            std::memcpy(slot, &real, sizeof real);
            break;
        }
        case FetchKind::kTimestamp: {
            // The fraction field counts billionths of a second: 123456789 / 1000000 gives 123
            // milliseconds.
            SQL_TIMESTAMP_STRUCT value = {};
            FetchFixed(statement, i, SQL_C_TYPE_TIMESTAMP, &value, sizeof value);
            // The data layer keeps milliseconds; finer fractions are dropped.
            if (Status(row_.get(), i) == adFieldOK &&
                !OleDate::FromParts(value.year, value.month, value.day, value.hour, value.minute, value.second,
                                    static_cast<int>(value.fraction / 1000000), real))
                SetStatus(i, adFieldDataOverflow);
            std::memcpy(slot, &real, sizeof real);
            break;
        }
        case FetchKind::kDecimal: {
            Decimal value;
            // The text is only scratch space behind the row. As size_ does not move, the next
            // variable value overwrites it.
            long length = FetchVariable(statement, i, SQL_C_CHAR, size_);
            if (length >= 0) {
                switch (Decimal::Parse(row_.get() + size_, static_cast<int>(length), value)) {
                case Decimal::ParseResult::kOk:
                    break;
                case Decimal::ParseResult::kOverflow:
                    SetStatus(i, adFieldDataOverflow);
                    break;
                case Decimal::ParseResult::kNotANumber:
                    SetStatus(i, adFieldCantConvertValue);
                    break;
                }
            }
            // The slot address is worked out afresh because reading the text may have moved the
            // buffer.
            std::memcpy(row_.get() + c.slot, &value, sizeof value);
            break;
        }
        case FetchKind::kText:
        case FetchKind::kBinary: {
            // Wide text must start at an even offset: if the row ends at 41, the value begins at
            // 42.
            size_t start = RoundUp(size_, sizeof(SQLWCHAR));
            long length = FetchVariable(statement, i, c.kind == FetchKind::kText ? SQL_C_WCHAR : SQL_C_BINARY, start);
            VarSlot var = {static_cast<std::uint32_t>(start), 0};
            if (length >= 0) {
                var.length = static_cast<std::int32_t>(length);
                // Only here does the row grow. A NULL or failed value adds nothing and leaves a
                // slot with length 0.
                size_ = start + static_cast<size_t>(length);
            }
            std::memcpy(row_.get() + c.slot, &var, sizeof var);
            break;
        }
        }
    }
    return true;
}

// Builds the variant for one cell from its status and slot. NULL gives a null variant, while any
// other status but OK gives an empty one, so callers need the status to tell why.
Variant RowReader::Value(const ColumnInfo& column, const char* row, int index) {
    int status = Status(row, index);
    if (status == adFieldIsNull)
        return Variant::Null();
    if (status != adFieldOK)
        return Variant();
    switch (column.kind) {
    case FetchKind::kBool:
        return Variant::Bool(SlotAs<std::int64_t>(row, column.slot) != 0);
    case FetchKind::kI2:
    case FetchKind::kI4:
    case FetchKind::kI8:
    case FetchKind::kUI1:
    case FetchKind::kUI2:
    case FetchKind::kUI4:
    case FetchKind::kUI8:
        return IntegerValue(column, SlotAs<std::int64_t>(row, column.slot));
    case FetchKind::kR4:
        return Variant::R4(static_cast<float>(SlotAs<double>(row, column.slot)));
    case FetchKind::kR8:
        return Variant::R8(SlotAs<double>(row, column.slot));
    case FetchKind::kDate:
    case FetchKind::kTime:
    case FetchKind::kTimestamp:
        return Variant::Date(SlotAs<double>(row, column.slot));
    case FetchKind::kDecimal:
        return Variant::Dec(SlotAs<Decimal>(row, column.slot));
    case FetchKind::kText: {
        // The stored length is in bytes, while the text constructor gets it in UTF-16 units: 10
        // bytes are 5 units.
        VarSlot var = SlotAs<VarSlot>(row, column.slot);
        return Variant::Text(reinterpret_cast<const char16_t*>(row + var.offset),
                             var.length / static_cast<int>(sizeof(char16_t)));
    }
    case FetchKind::kBinary: {
        VarSlot var = SlotAs<VarSlot>(row, column.slot);
        return Variant::Bytes(reinterpret_cast<const unsigned char*>(row + var.offset), var.length);
    }
    }
    return Variant();
}

// Size of the value actually held: characters for text, bytes for the rest, and 0 for a cell
// without a usable value.
long RowReader::ActualSize(const ColumnInfo& column, const char* row, int index) {
    if (Status(row, index) != adFieldOK)
        return 0;
    switch (column.kind) {
    case FetchKind::kText:
        return SlotAs<VarSlot>(row, column.slot).length / static_cast<long>(sizeof(char16_t));
    case FetchKind::kBinary:
        return SlotAs<VarSlot>(row, column.slot).length;
    // A variant boolean takes two bytes, although its slot uses eight.
    case FetchKind::kBool:
        return 2;
    case FetchKind::kI2:
    case FetchKind::kI4:
    case FetchKind::kI8:
    case FetchKind::kUI1:
    case FetchKind::kUI2:
    case FetchKind::kUI4:
    case FetchKind::kUI8:
        // Measured on the converted value: an integer too wide for a 4-byte column was widened and
        // reports 8.
        return IntegerWidth(IntegerValue(column, SlotAs<std::int64_t>(row, column.slot)).Type());
    case FetchKind::kR4:
        return 4;
    case FetchKind::kDecimal:
        return static_cast<long>(sizeof(Decimal));
    // Doubles and the date and time kinds, all carried as 8-byte doubles.
    default:
        return 8;
    }
}

}  // namespace ado
