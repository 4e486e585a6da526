/*
 * Checks the life of an XHandle block: size 0 means a null block, growing keeps the old bytes, an
 * emptied handle can grow again, and deleting a null handle is allowed.
 */
#include "XHandle.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(XHandleTest, AllocatesResizesAndFrees) {
    XHandle* none = XHandle::New(0);
    EXPECT_EQ(none->Block(), nullptr);
    EXPECT_EQ(none->Size(), 0);
    XHandle::Delete(none);

    XHandle* h = XHandle::New(4);
    ASSERT_NE(h->Block(), nullptr);
    std::memcpy(h->Block(), "abcd", 4);
    XHandle::SetSize(h, 1000);
    EXPECT_EQ(h->Size(), 1000);
    EXPECT_EQ(std::memcmp(h->Block(), "abcd", 4), 0);
    XHandle::SetSize(h, 0);
    EXPECT_EQ(h->Block(), nullptr);
    EXPECT_EQ(h->Size(), 0);
    XHandle::SetSize(h, 8);
    EXPECT_NE(h->Block(), nullptr);
    XHandle::Delete(h);
    XHandle::Delete(nullptr);
}

}  // namespace
