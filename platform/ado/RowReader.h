#pragma once

#include "ColumnInfo.h"
#include "OdbcApi.h"
#include "Variant.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace ado {

// Describes the columns of an executed statement and fetches its rows, one at
// a time, into a single reused row buffer (the layout RowArena stores): values
// go straight from the driver into the row, so nothing is allocated per cell.
class RowReader {
public:
    // Throws ComError when the driver cannot describe the result.
    void Describe(SQLHSTMT statement);
    // Fetches the next row; false at the end. Throws ComError on a failure that
    // is not about one value (a value that cannot be converted or is out of
    // range only sets that field's status).
    bool Fetch(SQLHSTMT statement);
    void Reset();

    const std::vector<ColumnInfo>& Columns() const { return columns_; }
    const char* Row() const { return row_.get(); }
    size_t RowSize() const { return size_; }

    // Reading a stored row.
    static int Status(const char* row, int column) { return static_cast<unsigned char>(row[column]); }
    static Variant Value(const ColumnInfo& column, const char* row, int index);
    // Characters of text, bytes of binary, the width of anything else.
    static long ActualSize(const ColumnInfo& column, const char* row, int index);

private:
    // Grows the row buffer to hold size bytes, keeping its first keep bytes.
    void Reserve(size_t size, size_t keep);
    void FetchFixed(SQLHSTMT statement, int index, SQLSMALLINT cType, void* value, SQLLEN size);
    // Reads a variable-length value behind the row's current end; returns its
    // length in bytes, or -1 when it is NULL or could not be read.
    long FetchVariable(SQLHSTMT statement, int index, SQLSMALLINT cType, size_t start);
    // Reads an integer value from its text; a value that is not a whole
    // 64-bit number sets the field's status.
    std::int64_t FetchInteger(SQLHSTMT statement, int index);
    void SetStatus(int index, int status) { row_[index] = static_cast<char>(status); }
    // The field status a failed value read stands for; throws when the failure
    // is not about the value.
    int FailedCellStatus(SQLHSTMT statement);

    std::vector<ColumnInfo> columns_;
    size_t fixedSize_ = 0;
    std::unique_ptr<char[]> row_;
    size_t capacity_ = 0;
    size_t size_ = 0;
};

}  // namespace ado
