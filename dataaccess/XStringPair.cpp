/*
 * Orders, deletes and bulk-adds key/value pairs held as untyped pointers in sorted vectors.
 */
#include "XStringPair.h"

#include "DeleteAllObjects.h"
#include "XVector.h"

int CompareKeys(const XStringPair* a, const XStringPair* b)
{
    return a->key.Compare(b->key);
}

void DeleteStringPairs(XVector* vector)
{
    DeleteAllObjects<XStringPair>(vector);
}

void XStringPairBatch::AddTo(XVector& vector)
{
    std::vector<void*> elements;
    elements.reserve(m_pairs.size());
    for (const std::unique_ptr<XStringPair>& pair : m_pairs)
        elements.push_back(pair.get());
    vector.AddAll(elements.data(), static_cast<int>(elements.size()));
    // Released only once the vector holds the pointers; pairs still owned here would be deleted by
    // clear() as well.
    for (std::unique_ptr<XStringPair>& pair : m_pairs)
        static_cast<void>(pair.release());
    m_pairs.clear();
}
