#pragma once

// A separately allocated record {block, size}: the storage of XVector. The block
// lives in malloc'd memory so that resizing can keep the old block when it fails.
class XHandle {
public:
    // A handle with a block of size bytes (no block for 0). Throws
    // "Failed to allocate memory." on failure.
    static XHandle* New(int size);
    // Allocates, resizes or (size 0) frees the block. On failure throws
    // "Failed to allocate memory." / "Failed to reallocate memory." and the
    // handle keeps its previous block.
    static void SetSize(XHandle* handle, int size);
    // Frees the block and the record; a null handle is ignored.
    static void Delete(XHandle* handle);

    void* Block() const { return block_; }
    int Size() const { return size_; }

    XHandle(const XHandle&) = delete;
    XHandle& operator=(const XHandle&) = delete;

private:
    XHandle() = default;
    ~XHandle() = default;

    void* block_ = nullptr;
    int size_ = 0;
};
