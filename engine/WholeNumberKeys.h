#pragma once

#include <vector>

class XVector;

// The keys of a cache of XStringPair as whole numbers, for the inclusion sets
// the row filters test on every row. It serves only while every key of the
// cache is the decimal text of a whole number as a number's text is written
// (XParseWholeNumber). A text that is no such
// text equals none of those keys, and two such texts are equal exactly when
// their numbers are, so a number is found here exactly when its text is found
// in the cache ("007" is not "7"). Built again whenever the cache has changed.
class WholeNumberKeys
{
public:
    explicit WholeNumberKeys(const XVector& cache) : m_cache(cache) {}
    WholeNumberKeys(const WholeNumberKeys&) = delete;
    WholeNumberKeys& operator=(const WholeNumberKeys&) = delete;

    // False when a key of the cache is not such a text.
    bool Serves();
    // Whether a key of the cache is the text of number; only while Serves.
    bool Contains(long long number) const;

private:
    void Build();

    const XVector& m_cache;
    bool m_built = false;
    unsigned m_version = 0;
    bool m_serves = false;
    std::vector<long long> m_numbers;
    // Keys are mostly the ids of one table, close together: then a bit per
    // number from the least on answers without a search.
    long long m_least = 0;
    unsigned long long m_span = 0;
    std::vector<unsigned long long> m_bits;
};
