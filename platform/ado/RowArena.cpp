/*
 * Copies rows into blocks that stay in place until Clear, so row pointers remain valid as more are
 * appended.
 */
#include "RowArena.h"

#include <cstring>

namespace ado {

void RowArena::Append(const char* row, size_t size) {
    // Rounds up to a multiple of 8: 13 bytes take 16.
    size_t stored = (size + kRowAlignment - 1) & ~(kRowAlignment - 1);
    if (stored > freeSize_) {
        // A row larger than a block gets one of its own size.
        size_t blockSize = stored > kBlockSize ? stored : kBlockSize;
        blocks_.emplace_back(new char[blockSize]);
        free_ = blocks_.back().get();
        freeSize_ = blockSize;
    }
    std::memcpy(free_, row, size);
    rows_.push_back(free_);
    free_ += stored;
    freeSize_ -= stored;
}

void RowArena::Clear() {
    rows_.clear();
    rows_.shrink_to_fit();
    blocks_.clear();
    free_ = nullptr;
    freeSize_ = 0;
}

}  // namespace ado
