#pragma once

#include "XVector.h"

// Deletes every element of a vector of owned objects as T (the element type, or
// a base with a virtual destructor) and empties the vector. Null elements are
// skipped rather than ending the walk, so nothing after one leaks. A null vector
// is ignored.
template <class T>
void DeleteAllObjects(XVector* vector)
{
    if (!vector)
        return;
    for (int i = 0; i < vector->Count(); ++i)
        delete static_cast<T*>(vector->At(i));
    vector->RemoveAll();
}
