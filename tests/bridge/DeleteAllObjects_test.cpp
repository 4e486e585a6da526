/*
 * Checks that DeleteAllObjects deletes the elements of an XVector through their base class and
 * leaves it empty, counting destructor calls in an int owned by the test.
 */
#include "DeleteAllObjects.h"

#include <gtest/gtest.h>

namespace {

struct Base {
    virtual ~Base() = default;
};

struct Counted : Base {
    explicit Counted(int* deleted) : deleted_(deleted) {}
    ~Counted() override { ++*deleted_; }
    int* deleted_;
};

}  // namespace

TEST(DeleteAllObjects, DeletesThroughVirtualDestructorAndEmpties)
{
    int deleted = 0;
    XVector vector(5);
    vector.Append(static_cast<Base*>(new Counted(&deleted)));
    vector.Append(nullptr);
    vector.Append(static_cast<Base*>(new Counted(&deleted)));
    DeleteAllObjects<Base>(&vector);
    // The null element does not end the walk.
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(vector.Count(), 0);
    // The emptied vector makes a second call harmless: no object is deleted twice.
    DeleteAllObjects<Base>(&vector);
    EXPECT_EQ(deleted, 2);
}

TEST(DeleteAllObjects, NullVectorIsIgnored)
{
    DeleteAllObjects<Base>(nullptr);
}
