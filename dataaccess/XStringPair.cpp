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
