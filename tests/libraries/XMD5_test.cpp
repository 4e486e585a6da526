/*
 * Checks the MD5 functions against known digests, through one table that serves two tests. Digest
 * runs the required sequence of MD5Init, MD5Update and MD5Final over the whole text, and Hex turns
 * the raw bytes into comparable text. The second test feeds the same inputs in pieces, since the
 * context has to carry a partly filled block from one update to the next.
 */
#include "XMD5.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string Hex(const unsigned char digest[kMD5DigestLength]) {
    std::string out;
    char two[3];
    for (int i = 0; i < kMD5DigestLength; ++i) {
        // The bytes are unsigned, so each prints as exactly two digits, which with the terminator
        // fill the three characters of the buffer. A negative char would widen to ffffff...
        std::snprintf(two, sizeof two, "%02x", digest[i]);
        out += two;
    }
    return out;
}

std::string Digest(const std::string& text) {
    MD5Context context;
    MD5Init(context);
    MD5Update(context, text.data(), unsigned(text.size()));
    unsigned char digest[kMD5DigestLength];
    MD5Final(context, digest);
    return Hex(digest);
}

struct Case {
    std::string input;
    const char* expected;
};

const std::vector<Case>& Cases() {
    // Padding adds one byte and an 8-byte length to the text. With 55 bytes that makes 64 and fits
    // one block; with 56 it makes 65 and needs a second.
    static const std::vector<Case> cases = {
        // RFC 1321 test suite
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        // Lengths around the padding boundary of one block
        {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
        {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
        {std::string(63, 'a'), "b06521f39153d618550606be297466d5"},
        {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
        {std::string(65, 'a'), "c743a45e0d2e6a95cb859adae0248435"},
        {std::string(1000, 'x'), "398533d48111e9f664b1f64cb10c4b63"},
    };
    return cases;
}

TEST(XMD5, DigestsMatchKnownValues) {
    for (const Case& c : Cases())
        EXPECT_EQ(Digest(c.input), c.expected) << "input length " << c.input.size();
}

TEST(XMD5, PiecewiseUpdatesMatchOnePiece) {
    for (const Case& c : Cases()) {
        // Pieces of 63, 64 and 65 bytes end just before, on and just after a block boundary; the
        // small ones fill a block over many calls.
        for (unsigned piece : {1u, 3u, 7u, 63u, 64u, 65u}) {
            MD5Context context;
            MD5Init(context);
            for (size_t at = 0; at < c.input.size(); at += piece) {
                // The last piece may be shorter: 80 bytes in pieces of 63 are fed as 63 and 17.
                // For the empty input the loop does not run at all.
                const size_t n = std::min<size_t>(piece, c.input.size() - at);
                MD5Update(context, c.input.data() + at, unsigned(n));
            }
            // An update of length 0 must leave the digest unchanged, even when a block is partly
            // filled.
            MD5Update(context, "", 0);
            unsigned char digest[kMD5DigestLength];
            MD5Final(context, digest);
            EXPECT_EQ(Hex(digest), c.expected) << "input length " << c.input.size() << ", pieces of " << piece;
        }
    }
}

TEST(XMD5, HighBytesAreUnsigned) {
    // Pass phrases are 8-bit code-page text; bytes above 0x7F must digest as
    // themselves, not as sign-extended values.
    EXPECT_EQ(Digest("\xe9\xff\x80"), "368cbff5d53e167c11547c6909c4429a");
}

} // namespace
