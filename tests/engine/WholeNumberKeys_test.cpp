#include "WholeNumberKeys.h"

#include <gtest/gtest.h>

#include "XStringPair.h"
#include "XVector.h"

namespace {

class WholeNumberKeysTest : public ::testing::Test
{
protected:
    ~WholeNumberKeysTest() override { DeleteStringPairs(&cache); }
    void Add(const char* key) { cache.Add(new XStringPair(key, "")); }

    XVector cache{5, CompareKeys};
    WholeNumberKeys numbers{cache};
};

// Numbers serve while every key is a number's text, and find what the keys
// hold; a key written otherwise ("007") stops them, and they follow every
// change of the cache.
TEST_F(WholeNumberKeysTest, ServeWhileEveryKeyIsANumbersText)
{
    EXPECT_TRUE(numbers.Serves());
    EXPECT_FALSE(numbers.Contains(0));
    for (const char* key : {"10", "9", "-3", "10"})
        Add(key);
    ASSERT_TRUE(numbers.Serves());
    for (long long present : {10LL, 9LL, -3LL})
        EXPECT_TRUE(numbers.Contains(present)) << present;
    for (long long absent : {0LL, 7LL, 3LL})
        EXPECT_FALSE(numbers.Contains(absent)) << absent;

    Add("007");
    EXPECT_FALSE(numbers.Serves());
    DeleteStringPairs(&cache);
    ASSERT_TRUE(numbers.Serves());
    EXPECT_FALSE(numbers.Contains(10));
    Add("7");
    ASSERT_TRUE(numbers.Serves());
    EXPECT_TRUE(numbers.Contains(7));
}

}  // namespace
