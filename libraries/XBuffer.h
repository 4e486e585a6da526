#pragma once

// A growable byte buffer whose capacity moves in steps of a granularity
// (the data-access layer uses 50).
class XBuffer {
public:
    explicit XBuffer(int granularity);
    XBuffer(const void* data, int length, int granularity);
    XBuffer(const XBuffer& other);
    XBuffer(XBuffer&& other) noexcept;
    XBuffer& operator=(const XBuffer& other);
    XBuffer& operator=(XBuffer&& other) noexcept;
    ~XBuffer();

    // Drops the bytes; a block of length bytes (contents undefined), capacity
    // length rounded up to the granularity. Length 0 leaves the buffer empty.
    void Allocate(unsigned length);
    // Keeps the bytes. The capacity becomes length rounded up to the granularity
    // when it is smaller than length or at least one granule larger than needed.
    void SetLength(unsigned length);

    unsigned char* Data() { return data_; }
    const unsigned char* Data() const { return data_; }
    unsigned Length() const { return length_; }
    unsigned Capacity() const { return capacity_; }
    int Granularity() const { return granularity_; }

private:
    unsigned RoundUp(unsigned length) const;
    void Free();

    unsigned char* data_ = nullptr;
    unsigned length_ = 0;
    int granularity_ = 1;
    unsigned capacity_ = 0;
};
