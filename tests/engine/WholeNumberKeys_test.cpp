#include "WholeNumberKeys.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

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

// Close keys are held as bits and far ones searched; both answer alike at
// their edges, for the extreme numbers too.
TEST_F(WholeNumberKeysTest, CloseAndFarKeysAnswerAlike)
{
    const struct {
        const char* what;
        std::vector<const char*> keys;
        std::vector<long long> present;
        std::vector<long long> absent;
    } cases[] = {
        {"ids of one table", {"1", "2", "64", "65", "130"}, {1, 2, 64, 65, 130}, {0, 3, 63, 66, 129, 131, -1}},
        {"around zero", {"-5", "0", "5"}, {-5, 0, 5}, {-6, -4, 1, 4, 6}},
        {"far apart", {"1", "1000000000"}, {1, 1000000000}, {0, 2, 999999999, 1000000001}},
        {"the extremes",
         {"-9223372036854775808", "9223372036854775807"},
         {LLONG_MIN, LLONG_MAX},
         {LLONG_MIN + 1, LLONG_MAX - 1, 0}},
        {"the extremes, each alone, with a neighbour",
         {"9223372036854775806", "9223372036854775807"},
         {LLONG_MAX - 1, LLONG_MAX},
         {LLONG_MAX - 2, LLONG_MIN, 0}},
    };
    for (const auto& c : cases) {
        DeleteStringPairs(&cache);
        for (const char* key : c.keys)
            Add(key);
        ASSERT_TRUE(numbers.Serves()) << c.what;
        for (long long n : c.present)
            EXPECT_TRUE(numbers.Contains(n)) << c.what << " " << n;
        for (long long n : c.absent)
            EXPECT_FALSE(numbers.Contains(n)) << c.what << " " << n;
    }
}

}  // namespace
