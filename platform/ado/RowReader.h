#pragma once

#include "ColumnInfo.h"
#include "OdbcApi.h"
#include "Variant.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ado {

// Describes the columns of an executed statement and fetches its rows, one at
// a time, into a single reused row buffer, in the compact form RowArena
// stores: per column a status byte and, for a value, its bytes (a variable
// length integer, a double, a decimal, or a length and the UTF-8 of a text or
// the bytes of a binary value). Nothing is allocated per value.
//
// Columns left out of the fetch mask are not read from the driver at all;
// their status is adFieldUnavailable.
class RowReader {
public:
    // One column's value in a stored row.
    struct Cell {
        int status = adFieldUnavailable;
        // The value's bytes: the encoded integer, the double, the decimal, or
        // the text's or binary value's own bytes.
        const char* data = nullptr;
        std::size_t length = 0;
    };

    // Throws ComError when the driver cannot describe the result.
    void Describe(SQLHSTMT statement);
    // Which columns (0-based, in select-list order) are fetched; an empty
    // mask, or one shorter than the result, fetches the rest too.
    void SetFetchMask(std::vector<bool> mask) { mask_ = std::move(mask); }
    // Fetches the next row; false at the end. Throws ComError on a failure that
    // is not about one value (a value that cannot be converted or is out of
    // range only sets that field's status).
    bool Fetch(SQLHSTMT statement);
    void Reset();

    const std::vector<ColumnInfo>& Columns() const { return columns_; }
    const char* Row() const { return row_.data(); }
    size_t RowSize() const { return row_.size(); }

    // The cells of a stored row, in column order.
    static void Locate(const std::vector<ColumnInfo>& columns, const char* row, std::vector<Cell>& cells);
    static Variant Value(const ColumnInfo& column, const Cell& cell);
    // Characters of text (UTF-16 code units, as ADO counts them), bytes of
    // binary, the width of anything else.
    static long ActualSize(const ColumnInfo& column, const Cell& cell);

private:
    bool Fetched(size_t index) const { return index >= mask_.size() || mask_[index]; }
    void FetchFixed(SQLHSTMT statement, int index, SQLSMALLINT cType, void* value, SQLLEN size, int& status);
    // Reads a variable-length value into scratch_; its length in bytes, or -1
    // when it is NULL or could not be read (status says which).
    long FetchVariable(SQLHSTMT statement, int index, SQLSMALLINT cType, int& status);
    // Reads an integer value from its text, read whole; a value that is not a
    // whole 64-bit number gives its status.
    std::int64_t FetchInteger(SQLHSTMT statement, int index, int& status);
    // The field status a failed value read stands for; throws when the failure
    // is not about the value.
    int FailedCellStatus(SQLHSTMT statement);
    void PutStatus(int status) { row_.push_back(static_cast<char>(status)); }
    void PutInteger(std::int64_t value);
    void PutDouble(double value);
    void PutBytes(const char* bytes, size_t length);

    std::vector<ColumnInfo> columns_;
    std::vector<bool> mask_;
    std::string row_;
    std::string scratch_;
    std::string utf8_;
};

}  // namespace ado
