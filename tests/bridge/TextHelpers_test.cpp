/*
 * Checks that two texts are joined with the separator only when neither is empty.
 */
#include <gtest/gtest.h>

#include "TextHelpers.h"

namespace {

TEST(TextHelpersTest, JoinNonEmpty)
{
    const struct {
        const char* a;
        const char* b;
        const char* out;
    } cases[] = {
        {"", "", ""}, {"a", "", "a"}, {"", "b", "b"}, {"a", "b", "a, b"},
    };
    for (const auto& c : cases) {
        XString out = "junk";
        EXPECT_STREQ(JoinNonEmpty(out, c.a, c.b, ", "), c.out);
        EXPECT_STREQ(out, c.out);
    }
    XString text = "555-1234";
    // Output and first input are the same string, so its text must be read before it is
    // overwritten.
    JoinNonEmpty(text, text, "12", " x");
    EXPECT_STREQ(text, "555-1234 x12");
}

} // namespace
