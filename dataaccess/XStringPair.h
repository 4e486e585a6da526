#pragma once

#include <memory>
#include <vector>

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

// Pairs made row by row and added to a sorted vector at the end, in one sort
// where an Add each would move the elements behind it every time. Owned until
// added; a batch never added deletes its pairs.
class XStringPairBatch
{
public:
    void Add(const XString& key, const XString& value) { m_pairs.push_back(std::make_unique<XStringPair>(key, value)); }
    // Into the vector as its Add would put them one after another; the batch is empty after.
    void AddTo(XVector& vector);

private:
    std::vector<std::unique_ptr<XStringPair>> m_pairs;
};
