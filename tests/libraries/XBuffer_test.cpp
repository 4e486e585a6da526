/*
 * Exercises a byte buffer whose capacity is the length rounded up to a multiple of its
 * granularity, and whose bytes survive resizing, copying and assignment.
 */
#include "XBuffer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(XBufferTest, CapacityFollowsTheGranularity) {
    XBuffer b(50);
    EXPECT_EQ(b.Data(), nullptr);
    EXPECT_EQ(b.Capacity(), 0u);
    b.Allocate(0);
    EXPECT_EQ(b.Data(), nullptr);

    // The steps share one buffer, so capacity must shrink as well as grow: length 99 needs 100,
    // then length 40 falls back to 50, and length 0 to nothing.
    struct Step {
        unsigned length;
        unsigned capacity;
    } steps[] = {{1, 50}, {50, 50}, {51, 100}, {99, 100}, {40, 50}, {60, 100}, {0, 0}};
    for (const Step& s : steps) {
        b.SetLength(s.length);
        EXPECT_EQ(b.Length(), s.length);
        EXPECT_EQ(b.Capacity(), s.capacity) << "length " << s.length;
    }
    b.Allocate(120);
    EXPECT_EQ(b.Capacity(), 150u);
    EXPECT_EQ(b.Length(), 120u);
}

TEST(XBufferTest, KeepsBytesWhenResizedAndCopies) {
    XBuffer b("abcdef", 6, 4);
    EXPECT_EQ(b.Capacity(), 8u);
    b.SetLength(20);
    EXPECT_EQ(std::memcmp(b.Data(), "abcdef", 6), 0);
    b.SetLength(3);
    EXPECT_EQ(b.Capacity(), 4u);
    EXPECT_EQ(std::memcmp(b.Data(), "abc", 3), 0);

    XBuffer copy(b);
    EXPECT_EQ(copy.Length(), 3u);
    EXPECT_EQ(std::memcmp(copy.Data(), "abc", 3), 0);
    XBuffer other(1);
    other = b;
    EXPECT_EQ(std::memcmp(other.Data(), "abc", 3), 0);
    // Assigning an empty buffer must drop the old "abc" as well as the length.
    other = XBuffer(7);
    EXPECT_EQ(other.Length(), 0u);
    EXPECT_EQ(other.Data(), nullptr);
    XBuffer zero(0);
    EXPECT_EQ(zero.Granularity(), 1);
}

}  // namespace
