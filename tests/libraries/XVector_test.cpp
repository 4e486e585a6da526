/*
 * Checks a growable array of untyped pointers, which keeps itself sorted when given a comparison
 * function and otherwise keeps the order of arrival. Elements are small integers stored in the
 * pointer itself, or addresses of real objects where identity or deletion matters. The tests
 * compare contents, capacity and the change counter after adding and removing. The vector does not
 * free its elements unless DeleteAll is called with their type, so the tests that allocate do so
 * at the end.
 */
#include "XVector.h"

#include "XString.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// The number is stored as the pointer value and must not be dereferenced. Value turns it back.
void* Int(intptr_t value) { return reinterpret_cast<void*>(value); }
intptr_t Value(void* element) { return reinterpret_cast<intptr_t>(element); }

// Shared by every test that sorts with CompareInts, so a test that checks it resets it first.
int compareCalls = 0;
int CompareInts(const void* a, const void* b) {
    ++compareCalls;
    // The difference is cut to an int, which is enough for the small numbers used here.
    return int(reinterpret_cast<intptr_t>(a) - reinterpret_cast<intptr_t>(b));
}

// The arrival number takes no part in the comparison; it shows afterwards whether equal keys kept
// their order.
struct Item {
    int key;
    int arrival;
};
int CompareItems(const Item* a, const Item* b) { return a->key - b->key; }

std::vector<intptr_t> Contents(const XVector& v) {
    std::vector<intptr_t> out;
    for (int i = 0; i < v.Count(); ++i)
        out.push_back(Value(v.At(i)));
    return out;
}

TEST(XVectorTest, SortedInsertionKeepsArrivalOrderOfEqualKeys) {
    // Key 2 arrives three times, as numbers 2, 3 and 4, and must come out in that order between
    // keys 1 and 3.
    Item items[] = {{3, 0}, {1, 1}, {2, 2}, {2, 3}, {2, 4}, {0, 5}, {4, 6}};
    XVector v(5, CompareItems);
    for (Item& item : items)
        v.Add(&item);
    std::vector<std::pair<int, int>> got;
    for (int i = 0; i < v.Count(); ++i) {
        auto* item = static_cast<Item*>(v.At(i));
        got.emplace_back(item->key, item->arrival);
    }
    std::vector<std::pair<int, int>> expected = {{0, 5}, {1, 1}, {2, 2}, {2, 3}, {2, 4}, {3, 0}, {4, 6}};
    EXPECT_EQ(got, expected);
}

// AddAll leaves what an Add of each in turn leaves: the same order, equal
// keys after those held and in arrival order, the same capacity; unsorted,
// the elements as they come.
TEST(XVectorTest, AddAllIsAnAddOfEachInTurn) {
    std::vector<Item> items;
    // 200 items share 23 possible keys, so every key has several equal items and a merge that
    // broke ties the wrong way would show.
    for (int i = 0; i < 200; ++i)
        items.push_back({(i * 37) % 23, i});
    // The start sizes cover an empty vector, a single element, a partly filled one, and a batch of
    // just one item.
    for (int held : {0, 1, 50, 199}) {
        XVector one(7, CompareItems), all(7, CompareItems);
        for (int i = 0; i < held; ++i) {
            one.Add(&items[i]);
            all.Add(&items[i]);
        }
        std::vector<void*> rest;
        for (std::size_t i = held; i < items.size(); ++i) {
            one.Add(&items[i]);
            rest.push_back(&items[i]);
        }
        all.AddAll(rest.data(), static_cast<int>(rest.size()));
        ASSERT_EQ(all.Count(), one.Count()) << held;
        EXPECT_EQ(all.Capacity(), one.Capacity()) << held;
        // Compares addresses, not keys, so that two equal items in swapped places are noticed.
        for (int i = 0; i < one.Count(); ++i)
            EXPECT_EQ(all.At(i), one.At(i)) << held << " at " << i;
    }
    XVector unsorted(3);
    std::vector<void*> added = {Int(5), Int(1), Int(3)};
    unsorted.Append(Int(9));
    unsorted.AddAll(added.data(), 3);
    EXPECT_EQ(Contents(unsorted), (std::vector<intptr_t>{9, 5, 1, 3}));
    // A null array is accepted together with a count of 0.
    unsorted.AddAll(nullptr, 0);
    EXPECT_EQ(unsorted.Count(), 4);
}

TEST(XVectorTest, SortedIntegers) {
    struct Case {
        std::vector<intptr_t> input;
        std::vector<intptr_t> sorted;
    } cases[] = {
        {{3, 1, 2, 2}, {1, 2, 2, 3}},
        {{5, 4, 3, 2, 1}, {1, 2, 3, 4, 5}},
        {{1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}},
        {{2, 9, 0, 7, 7, 1, 8}, {0, 1, 2, 7, 7, 8, 9}},
    };
    for (const Case& c : cases) {
        XVector v(2, CompareInts);
        for (intptr_t x : c.input)
            v.Add(Int(x));
        EXPECT_EQ(Contents(v), c.sorted);
        int index = -1;
        // The largest value occurs once in every row, so the index found can be checked by reading
        // the element back.
        EXPECT_EQ(Value(v.Search(Int(c.sorted.back()), &index)), c.sorted.back());
        EXPECT_EQ(Value(v.At(index)), c.sorted.back());
        // The index pointer may be null when the caller needs only the element.
        EXPECT_EQ(v.Search(Int(100), nullptr), nullptr);
    }
}

TEST(XVectorTest, SearchOnEmptyVector) {
    XVector v(1, CompareInts);
    compareCalls = 0;
    int index = 7;
    EXPECT_EQ(v.Search(Int(3), &index), nullptr);
    // A miss in an empty vector sets the index to 0, and the comparison function must not be
    // called, as there is no element to hand it.
    EXPECT_EQ(index, 0);
    EXPECT_EQ(compareCalls, 0);
}

TEST(XVectorTest, AddUniqueAndFind) {
    XVector sorted(1, CompareInts);
    XVector plain(1);
    // The same steps run with and without a comparison function, because finding and adding once
    // must work in both modes.
    for (XVector* v : {&sorted, &plain}) {
        v->Add(Int(4));
        v->Add(Int(2));
        // The value is already held, so the held element is returned and the count stays at 2.
        EXPECT_EQ(Value(v->AddUnique(Int(4))), 4);
        EXPECT_EQ(v->Count(), 2);
        v->AddUnique(Int(9));
        EXPECT_EQ(v->Count(), 3);
        int index = -1;
        EXPECT_TRUE(v->Find(Int(2), &index));
        EXPECT_EQ(Value(v->At(index)), 2);
        v->Remove(Int(2));
        EXPECT_FALSE(v->Find(Int(2), &index));
        EXPECT_EQ(v->Count(), 2);
    }
    int index = -1;
    EXPECT_FALSE(plain.Find(Int(77), &index));
    // In an unsorted vector a failed search leaves the index at the count, one past the last
    // element.
    EXPECT_EQ(index, plain.Count());
}

TEST(XVectorTest, GrowsAndShrinksOneStepAtATime) {
    XVector v(5);
    for (int i = 1; i <= 6; ++i)
        v.Append(Int(i));
    // With a step of 5 the sixth element takes the capacity from 5 to 10. Removing one leaves 5
    // elements, and the spare step is given back at once.
    EXPECT_EQ(v.Capacity(), 10);
    v.RemoveAt(0);
    EXPECT_EQ(v.Count(), 5);
    EXPECT_EQ(v.Capacity(), 5);
    EXPECT_EQ(Contents(v), (std::vector<intptr_t>{2, 3, 4, 5, 6}));
    for (int i = 0; i < 5; ++i)
        v.RemoveAt(0);
    EXPECT_EQ(v.Count(), 0);
    EXPECT_EQ(v.Capacity(), 0);
    int count = -1;
    // An empty vector holds no block, so Data returns null and reports a count of 0.
    EXPECT_EQ(v.Data(&count), nullptr);
    EXPECT_EQ(count, 0);

    XVector single(0);
    // A step of 0 would leave no room to grow, so it is raised to 1 and each Append adds one
    // place.
    EXPECT_EQ(single.GrowStep(), 1);
    for (int i = 1; i <= 3; ++i) {
        single.Append(Int(i));
        EXPECT_EQ(single.Capacity(), i);
    }
}

// The version moves with every element added or removed, not with reads.
TEST(XVectorTest, VersionMovesWithEveryChange) {
    XVector v(5);
    const unsigned fresh = v.Version();
    int values[3] = {1, 2, 3};
    for (int& value : values)
        v.Append(&value);
    const unsigned filled = v.Version();
    // The checks ask for a different number, not for a certain increase, so callers may compare
    // versions for equality only.
    EXPECT_NE(filled, fresh);
    int index = 0;
    v.Find(&values[1], &index);
    v.At(0);
    EXPECT_EQ(v.Version(), filled);
    v.RemoveAt(0);
    EXPECT_NE(v.Version(), filled);
    const unsigned removed = v.Version();
    v.RemoveAll();
    EXPECT_NE(v.Version(), removed);
}

TEST(XVectorTest, InsertAtAndRemoveAll) {
    XVector v(2);
    v.InsertAt(0, Int(1));
    // Index 5 lies past the single element and appends. The contents go from 1 to 1 3, then 1 2 3,
    // then 0 1 2 3.
    v.InsertAt(5, Int(3));
    v.InsertAt(1, Int(2));
    v.InsertAt(0, Int(0));
    EXPECT_EQ(Contents(v), (std::vector<intptr_t>{0, 1, 2, 3}));
    v.RemoveAll();
    EXPECT_EQ(v.Count(), 0);
    EXPECT_EQ(v.Capacity(), 0);
    // The vector stays usable after RemoveAll has given up its storage.
    v.Append(Int(8));
    EXPECT_EQ(Contents(v), (std::vector<intptr_t>{8}));
}

struct Tracked {
    explicit Tracked(int* destroyed) : destroyed_(destroyed) {}
    // Counts destructor calls through a pointer, so the number outlives the deleted objects.
    virtual ~Tracked() { ++*destroyed_; }
    int* destroyed_;
};

TEST(XVectorTest, DeleteAllStopsAtFirstNull) {
    int destroyed = 0;
    XVector v(2);
    v.Append(new Tracked(&destroyed));
    v.Append(new Tracked(&destroyed));
    v.Append(nullptr);
    Tracked* after = new Tracked(&destroyed);
    v.Append(after);
    // Deletion ends at the null in third place, so 2 objects are destroyed, yet the vector is
    // emptied completely. Whatever stood behind the null still belongs to the caller, which
    // deletes it below.
    v.DeleteAll<Tracked>();
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(v.Count(), 0);
    EXPECT_EQ(v.Capacity(), 0);
    delete after;
}

TEST(XVectorTest, SortedStringsWithXCompareStrings) {
    XVector v(5, XCompareStrings);
    // As signed bytes 0xE9 is negative and sorts first, then 'A' (65), 'a' (97) and 'b' (98).
    for (const char* text : {"b", "\xE9t\xE9", "A", "a"})
        v.Add(new XString(text));
    std::vector<std::string> got;
    XVectorIterator it(v);
    // Null marks the end of the iteration, so this form of loop would also stop at a null element.
    while (void* element = it.Next())
        got.emplace_back(*static_cast<XString*>(element));
    EXPECT_EQ(got, (std::vector<std::string>{"\xE9t\xE9", "A", "a", "b"}));
    // The probe is a different object with equal text: a sorted search goes by the comparison
    // function, not by address.
    XString probe("a");
    EXPECT_NE(v.Search(&probe, nullptr), nullptr);
    v.DeleteAll<XString>();
}

TEST(XVectorTest, IteratorOnEmptyVector) {
    XVector v(3);
    XVectorIterator it(v);
    EXPECT_EQ(it.Next(), nullptr);
    // Asking again after the end gives null again.
    EXPECT_EQ(it.Next(), nullptr);
}

}  // namespace
