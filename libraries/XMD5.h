#pragma once

#include <cstdint>

// MD5 message digest (RFC 1321).

constexpr int kMD5DigestLength = 16;
constexpr int kMD5BlockLength = 64;
constexpr int kMD5BlockWords = kMD5BlockLength / 4;

struct MD5Context {
    std::uint32_t state[4];
    std::uint32_t bits[2];                // message length in bits, low word first
    unsigned char block[kMD5BlockLength]; // bytes not yet transformed
};

// Gives the context RFC 1321's initial state and a zero bit count.
void MD5Init(MD5Context& context);

void MD5Update(MD5Context& context, const char* bytes, unsigned length);

// Pads, runs the last transform and writes the state as little-endian bytes.
// The context holds no message afterwards; start it again before reuse.
void MD5Final(MD5Context& context, unsigned char digest[kMD5DigestLength]);

// RFC 1321's block function over one 64-byte block.
void MD5Transform(const unsigned char block[kMD5BlockLength], MD5Context& context);

// Converts words between MD5's little-endian byte layout and the processor's
// order; the conversion is its own inverse and does nothing on little-endian
// processors.
void MD5ByteOrder(std::uint32_t* words, unsigned count);
