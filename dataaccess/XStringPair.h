#pragma once

#include "XString.h"

class XVector;

// A key and its value, kept (owned) in sorted XVectors: the relationship table
// of the data layer and the look-up caches of the engine.
struct XStringPair {
    XStringPair(const XString& key, const XString& value) : key(key), value(value) {}

    XString key;
    XString value;
};

// Byte-wise comparison of the keys: negative, 0 or positive.
int CompareKeys(const XStringPair* a, const XStringPair* b);
// Deletes every pair of the vector and empties it; a null vector is ignored.
void DeleteStringPairs(XVector* vector);
