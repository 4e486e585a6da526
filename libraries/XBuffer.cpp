/*
 * Owns one malloc block and tracks its used length apart from its capacity, which is kept a
 * multiple of the granularity. Construction from bytes and copy assignment go through Allocate,
 * which drops the old block first, while SetLength resizes in place and keeps the contents. Moves
 * hand over the block and leave the source empty but usable.
 */
#include "XBuffer.h"

#include "XException.h"

#include <cstdlib>
#include <cstring>

namespace {
const char* const kAllocateFailed = "Failed to allocate memory.";
const char* const kReallocateFailed = "Failed to reallocate memory.";
}  // namespace

XBuffer::XBuffer(int granularity) : granularity_(granularity < 1 ? 1 : granularity) {}

XBuffer::XBuffer(const void* data, int length, int granularity) : XBuffer(granularity) {
    if (data && length > 0) {
        Allocate(unsigned(length));
        std::memcpy(data_, data, size_t(length));
    }
}

XBuffer::XBuffer(const XBuffer& other) : XBuffer(other.Data(), int(other.length_), other.granularity_) {}

XBuffer::XBuffer(XBuffer&& other) noexcept
    : data_(other.data_), length_(other.length_), granularity_(other.granularity_), capacity_(other.capacity_) {
    other.data_ = nullptr;
    other.length_ = 0;
    other.capacity_ = 0;
}

// Copies the bytes but keeps this buffer's own granularity, unlike move assignment. The old block
// is freed first, so a failed allocation leaves the buffer empty.
XBuffer& XBuffer::operator=(const XBuffer& other) {
    if (this == &other)
        return *this;
    if (!other.data_ || other.length_ == 0) {
        Free();
        return *this;
    }
    Allocate(other.length_);
    std::memcpy(data_, other.data_, other.length_);
    return *this;
}

XBuffer& XBuffer::operator=(XBuffer&& other) noexcept {
    if (this == &other)
        return *this;
    Free();
    data_ = other.data_;
    length_ = other.length_;
    granularity_ = other.granularity_;
    capacity_ = other.capacity_;
    other.data_ = nullptr;
    other.length_ = 0;
    other.capacity_ = 0;
    return *this;
}

XBuffer::~XBuffer() { Free(); }

unsigned XBuffer::RoundUp(unsigned length) const {
    unsigned g = unsigned(granularity_);
    // With granularity 50, 101 gives 150, 100 stays 100 and 0 stays 0.
    return (length + g - 1) / g * g;
}

void XBuffer::Free() {
    std::free(data_);
    data_ = nullptr;
    length_ = 0;
    capacity_ = 0;
}

void XBuffer::Allocate(unsigned length) {
    Free();
    if (length == 0)
        return;
    unsigned capacity = RoundUp(length);
    data_ = static_cast<unsigned char*>(std::malloc(capacity));
    if (!data_)
        throw XException(kAllocateFailed, 0);
    capacity_ = capacity;
    length_ = length;
}

void XBuffer::SetLength(unsigned length) {
    unsigned needed = RoundUp(length);
    // With granularity 50 and capacity 200, length 160 needs 200 and keeps the block; length 120
    // needs 150, so it shrinks.
    if (capacity_ < length || capacity_ >= needed + unsigned(granularity_)) {
        if (needed == 0) {
            std::free(data_);
            data_ = nullptr;
        } else {
            void* block = data_ ? std::realloc(data_, needed) : std::malloc(needed);
            // A failed realloc leaves the old block valid, and no field has changed yet, so the
            // buffer keeps its contents when this throws.
            if (!block)
                throw XException(data_ ? kReallocateFailed : kAllocateFailed, 0);
            data_ = static_cast<unsigned char*>(block);
        }
        capacity_ = needed;
    }
    length_ = length;
}
