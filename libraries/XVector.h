#pragma once

class XHandle;

// compare(a, b) -> negative, 0 or positive.
using XCompareFunc = int (*)(const void*, const void*);

// A growable array of pointer-sized elements (object pointers, or small integers
// stored in their place). With a compare function the elements are kept sorted
// ascending and found by binary search. The vector does not own its elements:
// only DeleteAll destroys them.
class XVector {
public:
    // growStep 0 becomes 1.
    explicit XVector(int growStep = 1, XCompareFunc compare = nullptr);
    // A compare function over the element type, e.g. XCompareStrings.
    template <class T>
    XVector(int growStep, int (*compare)(const T*, const T*));
    virtual ~XVector();

    XVector(const XVector&) = delete;
    XVector& operator=(const XVector&) = delete;

    // capacity += growStep; the block is allocated or resized to it.
    void Grow();
    // No bounds check: callers stay below Count().
    void* At(int index) const { return elements()[index]; }
    // The element array (null when there is no storage) and the count.
    void** Data(int* count) const;
    int Count() const { return count_; }
    int Capacity() const { return capacity_; }
    // Changes whenever an element is added or removed: what is built from the
    // elements (an index of them) knows when to build again.
    unsigned Version() const { return version_; }
    int GrowStep() const { return growStep_; }
    bool IsSorted() const { return compare_ != nullptr || invoke_ != nullptr; }

    void* Append(void* element);
    // Unsorted: Append. Sorted: after every element that compares equal.
    void* Add(void* element);
    // Adds only when Find does not find it; returns the given element either way.
    void* AddUnique(void* element);
    // As Add of each in turn, with one sort in place of an insertion each:
    // equal elements keep the order they came in, after those already held.
    // Throws only before anything is added.
    void AddAll(void* const* added, int count);
    // index at or past Count() appends.
    void* InsertAt(int index, void* element);
    // Shifts the elements above index down; gives back one grow step of capacity
    // when the count falls to capacity - growStep.
    void RemoveAt(int index);
    void Remove(void* element);
    // Frees the storage; the elements are untouched.
    void RemoveAll();
    // Deletes the elements in order as T (the element type, or a base with a
    // virtual destructor), stopping at the first null element; then RemoveAll.
    template <class T>
    void DeleteAll();

    // Sorted: Search, found when it returns a non-zero element. Unsorted: identity
    // scan; index (may be null) receives the position, or Count() when absent.
    bool Find(void* element, int* index) const;
    // Binary search with compare(key, element); index (may be null) receives the
    // last position probed (0 for an empty vector). Returns the element or null.
    void* Search(const void* key, int* index) const;

private:
    using Invoker = int (*)(void (*)(), const void*, const void*);

    template <class T>
    static int InvokeTyped(void (*fn)(), const void* a, const void* b) {
        return reinterpret_cast<int (*)(const T*, const T*)>(fn)(static_cast<const T*>(a),
                                                                 static_cast<const T*>(b));
    }

    int CompareElements(const void* a, const void* b) const;
    void** elements() const;
    void Shrink();

    XHandle* storage_ = nullptr;
    int growStep_;
    int capacity_ = 0;
    int count_ = 0;
    unsigned version_ = 0;
    XCompareFunc compare_ = nullptr;
    // A typed compare function is kept as its own type and called through invoke_.
    void (*typedCompare_)() = nullptr;
    Invoker invoke_ = nullptr;
};

template <class T>
XVector::XVector(int growStep, int (*compare)(const T*, const T*)) : XVector(growStep, XCompareFunc(nullptr)) {
    if (compare) {
        typedCompare_ = reinterpret_cast<void (*)()>(compare);
        invoke_ = &InvokeTyped<T>;
    }
}

template <class T>
void XVector::DeleteAll() {
    for (int i = 0; i < count_; ++i) {
        T* element = static_cast<T*>(At(i));
        if (!element)
            break;
        delete element;
    }
    RemoveAll();
}

// Walks a vector from the first element to the last; the array and the count are
// taken when the iterator is built.
class XVectorIterator {
public:
    explicit XVectorIterator(const XVector& vector);
    // The next element; null after the last.
    void* Next();

private:
    void** elements_;
    int next_ = 0;
    int count_;
};
