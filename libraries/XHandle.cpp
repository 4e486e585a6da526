/*
 * Manages a malloc'd block and its size through static functions, with New creating an empty
 * record and leaving the first allocation to SetSize.
 */
#include "XHandle.h"

#include "XException.h"

#include <cstdlib>
#include <new>

namespace {
const char* const kAllocateFailed = "Failed to allocate memory.";
const char* const kReallocateFailed = "Failed to reallocate memory.";
}  // namespace

XHandle* XHandle::New(int size) {
    XHandle* handle = new (std::nothrow) XHandle;
    if (!handle)
        throw XException(kAllocateFailed, 0);
    try {
        SetSize(handle, size);
    } catch (...) {
        // SetSize threw before storing a block, so only the record is left to free.
        delete handle;
        throw;
    }
    return handle;
}

void XHandle::SetSize(XHandle* handle, int size) {
    if (size <= 0) {
        std::free(handle->block_);
        handle->block_ = nullptr;
        handle->size_ = 0;
        return;
    }
    if (!handle->block_) {
        void* block = std::malloc(size_t(size));
        if (!block)
            throw XException(kAllocateFailed, 0);
        handle->block_ = block;
    } else {
        void* block = std::realloc(handle->block_, size_t(size));
        // A failed realloc leaves the old block valid, and block_ and size_ still describe it.
        if (!block)
            throw XException(kReallocateFailed, 0);
        handle->block_ = block;
    }
    handle->size_ = size;
}

void XHandle::Delete(XHandle* handle) {
    if (!handle)
        return;
    std::free(handle->block_);
    delete handle;
}
