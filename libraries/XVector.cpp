/*
 * Keeps pointer-sized elements in one resizable block, in arrival order or, when a compare
 * function is set, in ascending order. Additions make room first, then write the element and raise
 * the count and version. In sorted mode Add asks Search for a nearby position and corrects it
 * before InsertAt shifts the tail, while AddAll sorts the new batch and merges it in. Removals
 * close the gap and may hand a grow step back. The iterator walks the block directly, without a
 * copy.
 */
#include "XVector.h"

#include "XHandle.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

// The step is at least 1: Grow would otherwise add no room, and AddAll divides by it.
XVector::XVector(int growStep, XCompareFunc compare) : growStep_(growStep <= 0 ? 1 : growStep), compare_(compare) {}

XVector::~XVector() { XHandle::Delete(storage_); }

void** XVector::elements() const { return storage_ ? static_cast<void**>(storage_->Block()) : nullptr; }

int XVector::CompareElements(const void* a, const void* b) const {
    if (invoke_)
        return invoke_(typedCompare_, a, b);
    return compare_(a, b);
}

void XVector::Grow() {
    int capacity = capacity_ + growStep_;
    int bytes = capacity * int(sizeof(void*));
    if (!storage_)
        storage_ = XHandle::New(bytes);
    else
        XHandle::SetSize(storage_, bytes);
    capacity_ = capacity;
}

void** XVector::Data(int* count) const {
    if (count)
        *count = count_;
    return elements();
}

void* XVector::Append(void* element) {
    if (count_ == capacity_)
        Grow();
    elements()[count_++] = element;
    ++version_;
    return element;
}

void* XVector::Add(void* element) {
    if (!IsSorted())
        return Append(element);
    int i = 0;
    void** items = elements();
    // Search may land anywhere in a run of equal elements, so the walk goes on to the run's end.
    if (Search(element, &i)) {
        while (i < count_ && CompareElements(element, items[i]) == 0)
            ++i;
    } else if (count_ > 0) {
        // A miss leaves i at the last probe, on either side of the right place. Adding 15 to 10,
        // 20, 30 probes 20, then 10, giving i = 0; the walk moves it to 1. The >= also passes a
        // matching zero element, which Search returns as null.
        while (i < count_ && CompareElements(element, items[i]) >= 0)
            ++i;
        while (i > 0 && CompareElements(element, items[i - 1]) < 0)
            --i;
    }
    return InsertAt(i, element);
}

void XVector::AddAll(void* const* added, int count) {
    if (count <= 0)
        return;
    if (capacity_ - count_ < count) {
        // The capacity the Grow of each Add would have reached, in one resize.
        const long long missing = static_cast<long long>(count) - (capacity_ - count_);
        // Rounds up to whole steps: with step 4, capacity 4, count 3 and 6 additions, 5 places are
        // missing, so 2 steps give capacity 12.
        const long long steps = (missing + growStep_ - 1) / growStep_;
        const long long capacity = capacity_ + steps * growStep_;
        if (capacity > INT_MAX / static_cast<long long>(sizeof(void*)))
            throw std::bad_alloc();
        const int bytes = static_cast<int>(capacity) * int(sizeof(void*));
        if (!storage_)
            storage_ = XHandle::New(bytes);
        else
            XHandle::SetSize(storage_, bytes);
        capacity_ = static_cast<int>(capacity);
    }
    void** items = elements();
    std::copy(added, added + count, items + count_);
    const int held = count_;
    count_ += count;
    version_ += static_cast<unsigned>(count);
    if (!IsSorted())
        return;
    const auto less = [this](const void* a, const void* b) { return CompareElements(a, b) < 0; };
    // Both halves must be sorted for the merge, and both algorithms are stable, which keeps equal
    // elements in arrival order behind those held.
    std::stable_sort(items + held, items + count_, less);
    std::inplace_merge(items, items + held, items + count_, less);
}

void* XVector::AddUnique(void* element) {
    int index = 0;
    if (!Find(element, &index))
        Add(element);
    return element;
}

// The position is taken as given, even in a sorted vector, so the caller answers for the order
// there.
void* XVector::InsertAt(int index, void* element) {
    if (index >= count_)
        return Append(element);
    if (index < 0)
        index = 0;
    if (count_ == capacity_)
        Grow();
    // Fetched after Grow, since resizing may move the block.
    void** items = elements();
    std::memmove(items + index + 1, items + index, size_t(count_ - index) * sizeof(void*));
    items[index] = element;
    ++count_;
    ++version_;
    return element;
}

void XVector::RemoveAt(int index) {
    if (index < 0 || index >= count_)
        return;
    void** items = elements();
    std::memmove(items + index, items + index + 1, size_t(count_ - index - 1) * sizeof(void*));
    --count_;
    ++version_;
    Shrink();
}

void XVector::Shrink() {
    if (count_ != capacity_ - growStep_)
        return;
    int capacity = capacity_ - growStep_;
    XHandle::SetSize(storage_, capacity * int(sizeof(void*)));
    capacity_ = capacity;
}

// In a sorted vector this removes whichever equal element Search hits first, not necessarily the
// same pointer.
void XVector::Remove(void* element) {
    int index = 0;
    if (Find(element, &index))
        RemoveAt(index);
}

void XVector::RemoveAll() {
    XHandle::Delete(storage_);
    storage_ = nullptr;
    count_ = 0;
    capacity_ = 0;
    ++version_;
}

bool XVector::Find(void* element, int* index) const {
    if (IsSorted())
        return Search(element, index) != nullptr;
    void** items = elements();
    int i = 0;
    while (i < count_ && items[i] != element)
        ++i;
    if (index)
        *index = i;
    return i < count_;
}

void* XVector::Search(const void* key, int* index) const {
    int low = 0, high = count_ - 1, mid = 0;
    void* found = nullptr;
    void** items = elements();
    while (low <= high) {
        mid = (low + high) / 2;
        int result = CompareElements(key, items[mid]);
        if (result == 0) {
            found = items[mid];
            break;
        }
        if (result < 0)
            high = mid - 1;
        else
            low = mid + 1;
    }
    if (index)
        *index = mid;
    return found;
}

// The vector must outlive the walk and stay unchanged during it.
XVectorIterator::XVectorIterator(const XVector& vector) : count_(0) {
    elements_ = vector.Data(&count_);
}

void* XVectorIterator::Next() {
    if (next_ >= count_)
        return nullptr;
    return elements_[next_++];
}
