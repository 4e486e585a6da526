#pragma once

#include "AdoTypes.h"

#include <sql.h>
#include <string>

namespace ado {

// How a column's values are fetched from the driver and kept in a row.
enum class FetchKind {
    kBool,
    kI2,
    kI4,
    kI8,
    kUI1,
    kUI2,
    kUI4,
    kUI8,
    kR4,
    kR8,
    kDate,
    kTime,
    kTimestamp,
    kDecimal,
    kText,
    kBinary,
};

// One column of a result, as described by the driver and mapped to ADO.
struct ColumnInfo {
    std::u16string name;
    SQLSMALLINT sqlType = 0;
    SQLULEN size = 0;
    SQLSMALLINT digits = 0;
    bool nullable = true;
    bool isUnsigned = false;

    DataTypeEnum adoType = adEmpty;
    VARTYPE valueType = VT_EMPTY;
    FetchKind kind = FetchKind::kText;
    long attributes = 0;
    // Where the column's value sits inside a stored row.
    int slot = 0;

    bool IsVariableLength() const { return kind == FetchKind::kText || kind == FetchKind::kBinary; }
};

}  // namespace ado
