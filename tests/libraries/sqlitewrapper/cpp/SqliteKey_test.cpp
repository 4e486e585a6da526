/*
 * Checks how sqlite::MakeKey turns a pass phrase into a key: no phrase gives a cleared key of
 * length 0, and a phrase gives its 16-byte MD5 digest.
 */
#include "SqliteKey.h"

#include <gtest/gtest.h>

namespace {

TEST(SqliteKey, EmptyOrNullPassPhraseGivesNoKey) {
    for (const char* phrase : {static_cast<const char*>(nullptr), ""}) {
        sqlite::Key key;
        // Junk in the length and in the first and last bytes shows that MakeKey clears the whole
        // key, not just the length.
        key.length = 99;
        key.bytes[0] = 0xAA;
        key.bytes[15] = 0x55;
        sqlite::MakeKey(phrase, key);
        EXPECT_EQ(key.length, 0);
        for (unsigned char byte : key.bytes)
            EXPECT_EQ(byte, 0);
    }
}

TEST(SqliteKey, PassPhraseGivesItsMD5Digest) {
    // md5("secret") = 5ebe2294ecd0e0f08eab7690d2a6ee69
    const unsigned char expected[sqlite::kKeyLength] = {0x5e, 0xbe, 0x22, 0x94, 0xec, 0xd0, 0xe0, 0xf0,
                                                        0x8e, 0xab, 0x76, 0x90, 0xd2, 0xa6, 0xee, 0x69};
    sqlite::Key key;
    sqlite::MakeKey("secret", key);
    EXPECT_EQ(key.length, 16);
    for (int i = 0; i < sqlite::kKeyLength; ++i)
        EXPECT_EQ(key.bytes[i], expected[i]) << "byte " << i;
}

} // namespace
