/*
 * Hashes a pass phrase into a key with one MD5 pass; clearing out first keeps an earlier key from
 * surviving the early return.
 */
#include "SqliteKey.h"

#include <cstring>

namespace sqlite {

void MakeKey(const char* passPhrase, Key& out) {
    out = Key{};
    if (passPhrase == nullptr || *passPhrase == 0)
        return;
    MD5Context context;
    MD5Init(context);
    MD5Update(context, passPhrase, unsigned(std::strlen(passPhrase)));
    MD5Final(context, out.bytes);
    out.length = kKeyLength;
}

} // namespace sqlite
