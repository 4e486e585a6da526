/*
 * Computes MD5 digests of a message that may arrive in pieces of any size. MD5Init must come
 * first, then any number of MD5Update calls, then MD5Final. The bit count in the context does
 * double duty: it is the length that goes into the padding, and its low part tells how many bytes
 * wait in the block buffer. MD5Update and MD5Final both hand full 64-byte blocks to MD5Transform,
 * which folds them into the state.
 */
#include "XMD5.h"

#include <bit>
#include <cstring>

namespace {

constexpr std::uint32_t kInitialState[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
constexpr unsigned char kPadStart = 0x80;
constexpr unsigned kLengthFieldBytes = 8;
// 64 - 8 = 56: padding must end here so that the 8-byte length fills the rest of the last block.
constexpr unsigned kPadLimit = kMD5BlockLength - kLengthFieldBytes;

// A bitwise choice: where a bit of x is 1 the result takes y's bit, otherwise z's. G does the same
// with z choosing between x and y.
constexpr std::uint32_t F(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return (x & y) | (~x & z); }
constexpr std::uint32_t G(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return (x & z) | (y & ~z); }
constexpr std::uint32_t H(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return x ^ y ^ z; }
constexpr std::uint32_t I(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return y ^ (x | ~z); }

// One of the 64 operations. The round function is a template argument, so it is fixed at compile
// time; the sums rely on unsigned arithmetic wrapping at 32 bits.
template <std::uint32_t (*Fn)(std::uint32_t, std::uint32_t, std::uint32_t)>
inline void Step(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t x,
                 std::uint32_t t, int s) {
    a = b + std::rotl(a + Fn(b, c, d) + x + t, s);
}

// Bytes already waiting in the block buffer.
unsigned Buffered(const MD5Context& context) { return (context.bits[0] >> 3) & (kMD5BlockLength - 1); }

// Adds in 64 bits so that a carry reaches the high word: with bits {0xfffffff8, 0}, one more byte
// gives {0, 1}. Widening length before the shift keeps its top three bits.
void AddBits(MD5Context& context, unsigned length) {
    const std::uint64_t total =
        ((std::uint64_t(context.bits[1]) << 32) | context.bits[0]) + (std::uint64_t(length) << 3);
    context.bits[0] = std::uint32_t(total);
    context.bits[1] = std::uint32_t(total >> 32);
}

} // namespace

void MD5ByteOrder(std::uint32_t* words, unsigned count) {
    if constexpr (std::endian::native == std::endian::little) {
        (void)words;
        (void)count;
    } else {
        // Reverses the four bytes of each word: 0x11223344 becomes 0x44332211.
        for (unsigned i = 0; i < count; ++i) {
            const std::uint32_t w = words[i];
            words[i] = (w >> 24) | ((w >> 8) & 0xff00u) | ((w << 8) & 0xff0000u) | (w << 24);
        }
    }
}

void MD5Init(MD5Context& context) {
    std::memcpy(context.state, kInitialState, sizeof context.state);
    context.bits[0] = 0;
    context.bits[1] = 0;
    std::memset(context.block, 0, sizeof context.block);
}

void MD5Transform(const unsigned char block[kMD5BlockLength], MD5Context& context) {
    std::uint32_t x[kMD5BlockWords];
    // Copying into words avoids any alignment demand on block, which MD5Update may point anywhere
    // into the caller's bytes.
    std::memcpy(x, block, sizeof x);
    MD5ByteOrder(x, kMD5BlockWords);

    std::uint32_t a = context.state[0], b = context.state[1], c = context.state[2], d = context.state[3];

    // Round 1 takes the words in order. The variables trade places from step to step instead of
    // being moved, so each group of four steps updates a, d, c and b once.
    Step<F>(a, b, c, d, x[0], 0xd76aa478u, 7);
    Step<F>(d, a, b, c, x[1], 0xe8c7b756u, 12);
    Step<F>(c, d, a, b, x[2], 0x242070dbu, 17);
    Step<F>(b, c, d, a, x[3], 0xc1bdceeeu, 22);
    Step<F>(a, b, c, d, x[4], 0xf57c0fafu, 7);
    Step<F>(d, a, b, c, x[5], 0x4787c62au, 12);
    Step<F>(c, d, a, b, x[6], 0xa8304613u, 17);
    Step<F>(b, c, d, a, x[7], 0xfd469501u, 22);
    Step<F>(a, b, c, d, x[8], 0x698098d8u, 7);
    Step<F>(d, a, b, c, x[9], 0x8b44f7afu, 12);
    Step<F>(c, d, a, b, x[10], 0xffff5bb1u, 17);
    Step<F>(b, c, d, a, x[11], 0x895cd7beu, 22);
    Step<F>(a, b, c, d, x[12], 0x6b901122u, 7);
    Step<F>(d, a, b, c, x[13], 0xfd987193u, 12);
    Step<F>(c, d, a, b, x[14], 0xa679438eu, 17);
    Step<F>(b, c, d, a, x[15], 0x49b40821u, 22);

    // Round 2 starts at word 1 and goes on by 5 modulo 16: 1, 6, 11, 0, 5 and so on.
    Step<G>(a, b, c, d, x[1], 0xf61e2562u, 5);
    Step<G>(d, a, b, c, x[6], 0xc040b340u, 9);
    Step<G>(c, d, a, b, x[11], 0x265e5a51u, 14);
    Step<G>(b, c, d, a, x[0], 0xe9b6c7aau, 20);
    Step<G>(a, b, c, d, x[5], 0xd62f105du, 5);
    Step<G>(d, a, b, c, x[10], 0x02441453u, 9);
    Step<G>(c, d, a, b, x[15], 0xd8a1e681u, 14);
    Step<G>(b, c, d, a, x[4], 0xe7d3fbc8u, 20);
    Step<G>(a, b, c, d, x[9], 0x21e1cde6u, 5);
    Step<G>(d, a, b, c, x[14], 0xc33707d6u, 9);
    Step<G>(c, d, a, b, x[3], 0xf4d50d87u, 14);
    Step<G>(b, c, d, a, x[8], 0x455a14edu, 20);
    Step<G>(a, b, c, d, x[13], 0xa9e3e905u, 5);
    Step<G>(d, a, b, c, x[2], 0xfcefa3f8u, 9);
    Step<G>(c, d, a, b, x[7], 0x676f02d9u, 14);
    Step<G>(b, c, d, a, x[12], 0x8d2a4c8au, 20);

    // Round 3 starts at word 5 and goes on by 3 modulo 16.
    Step<H>(a, b, c, d, x[5], 0xfffa3942u, 4);
    Step<H>(d, a, b, c, x[8], 0x8771f681u, 11);
    Step<H>(c, d, a, b, x[11], 0x6d9d6122u, 16);
    Step<H>(b, c, d, a, x[14], 0xfde5380cu, 23);
    Step<H>(a, b, c, d, x[1], 0xa4beea44u, 4);
    Step<H>(d, a, b, c, x[4], 0x4bdecfa9u, 11);
    Step<H>(c, d, a, b, x[7], 0xf6bb4b60u, 16);
    Step<H>(b, c, d, a, x[10], 0xbebfbc70u, 23);
    Step<H>(a, b, c, d, x[13], 0x289b7ec6u, 4);
    Step<H>(d, a, b, c, x[0], 0xeaa127fau, 11);
    Step<H>(c, d, a, b, x[3], 0xd4ef3085u, 16);
    Step<H>(b, c, d, a, x[6], 0x04881d05u, 23);
    Step<H>(a, b, c, d, x[9], 0xd9d4d039u, 4);
    Step<H>(d, a, b, c, x[12], 0xe6db99e5u, 11);
    Step<H>(c, d, a, b, x[15], 0x1fa27cf8u, 16);
    Step<H>(b, c, d, a, x[2], 0xc4ac5665u, 23);

    // Round 4 starts at word 0 and goes on by 7 modulo 16.
    Step<I>(a, b, c, d, x[0], 0xf4292244u, 6);
    Step<I>(d, a, b, c, x[7], 0x432aff97u, 10);
    Step<I>(c, d, a, b, x[14], 0xab9423a7u, 15);
    Step<I>(b, c, d, a, x[5], 0xfc93a039u, 21);
    Step<I>(a, b, c, d, x[12], 0x655b59c3u, 6);
    Step<I>(d, a, b, c, x[3], 0x8f0ccc92u, 10);
    Step<I>(c, d, a, b, x[10], 0xffeff47du, 15);
    Step<I>(b, c, d, a, x[1], 0x85845dd1u, 21);
    Step<I>(a, b, c, d, x[8], 0x6fa87e4fu, 6);
    Step<I>(d, a, b, c, x[15], 0xfe2ce6e0u, 10);
    Step<I>(c, d, a, b, x[6], 0xa3014314u, 15);
    Step<I>(b, c, d, a, x[13], 0x4e0811a1u, 21);
    Step<I>(a, b, c, d, x[4], 0xf7537e82u, 6);
    Step<I>(d, a, b, c, x[11], 0xbd3af235u, 10);
    Step<I>(c, d, a, b, x[2], 0x2ad7d2bbu, 15);
    Step<I>(b, c, d, a, x[9], 0xeb86d391u, 21);

    // The block's result is added to the state it started from, which chains the blocks together.
    context.state[0] += a;
    context.state[1] += b;
    context.state[2] += c;
    context.state[3] += d;
}

void MD5Update(MD5Context& context, const char* bytes, unsigned length) {
    if (bytes == nullptr || length == 0)
        return;
    const auto* in = reinterpret_cast<const unsigned char*>(bytes);
    // Read before AddBits, which changes the count this is derived from.
    unsigned used = Buffered(context);
    AddBits(context, length);

    if (used != 0) {
        const unsigned room = kMD5BlockLength - used;
        // Strictly less: a piece that exactly fills the block is transformed at once, so at most
        // 63 bytes stay buffered between calls. With 60 waiting and 10 arriving, 4 complete the
        // block and 6 are left for the code below.
        if (length < room) {
            std::memcpy(context.block + used, in, length);
            return;
        }
        std::memcpy(context.block + used, in, room);
        MD5Transform(context.block, context);
        in += room;
        length -= room;
    }
    // Whole blocks are transformed straight from the input without passing through the buffer.
    while (length >= unsigned(kMD5BlockLength)) {
        MD5Transform(in, context);
        in += kMD5BlockLength;
        length -= kMD5BlockLength;
    }
    // The 0 to 63 bytes left go to the start of the buffer, which is empty at this point.
    std::memcpy(context.block, in, length);
}

void MD5Final(MD5Context& context, unsigned char digest[kMD5DigestLength]) {
    // Taken before padding, so the length covers the message alone.
    std::uint32_t lengthWords[2] = {context.bits[0], context.bits[1]};
    MD5ByteOrder(lengthWords, 2);

    unsigned used = Buffered(context);
    // There is always room, as no more than 63 bytes are waiting.
    context.block[used++] = kPadStart;
    // With 55 message bytes used is now 56 and the length still fits. With 56 it is 57, so this
    // block is filled with zeros and the length goes into a further one.
    if (used > kPadLimit) {
        std::memset(context.block + used, 0, kMD5BlockLength - used);
        MD5Transform(context.block, context);
        used = 0;
    }
    std::memset(context.block + used, 0, kPadLimit - used);
    std::memcpy(context.block + kPadLimit, lengthWords, kLengthFieldBytes);
    MD5Transform(context.block, context);

    std::uint32_t out[4];
    std::memcpy(out, context.state, sizeof out);
    MD5ByteOrder(out, 4);
    std::memcpy(digest, out, kMD5DigestLength);

    // The context held message bytes; leave nothing of them behind.
    std::memset(&context, 0, sizeof context);
}
