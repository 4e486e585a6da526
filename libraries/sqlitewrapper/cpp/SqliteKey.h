#pragma once

#include "XMD5.h"

namespace sqlite {

constexpr int kKeyLength = kMD5DigestLength;

// Key of the encryption extension: the MD5 digest of a pass phrase, or length 0
// for no key.
struct Key {
    int length = 0;
    unsigned char bytes[kKeyLength] = {};
};

// Null or empty pass phrase: length 0 and zero bytes; otherwise length 16 and
// the digest of the pass phrase's bytes.
void MakeKey(const char* passPhrase, Key& out);

} // namespace sqlite
