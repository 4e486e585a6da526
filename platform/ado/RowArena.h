#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace ado {

// The rows of a buffered result: packed one after another into large blocks,
// with one pointer per row. A row is a status byte per column, an 8-byte slot
// per column (16 for decimals) and the column's text or bytes behind them.
class RowArena {
public:
    static constexpr size_t kBlockSize = size_t(1) << 20;
    static constexpr size_t kRowAlignment = 8;

    void Append(const char* row, size_t size);
    void Clear();

    size_t Count() const { return rows_.size(); }
    const char* Row(size_t index) const { return rows_[index]; }

private:
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* free_ = nullptr;
    size_t freeSize_ = 0;
    std::vector<const char*> rows_;
};

}  // namespace ado
