/*
 * Checks that ImportSafeText replaces each tab, CR and LF with one blank, so CR LF becomes two,
 * keeps quotes and high bytes, and leaves its argument unchanged.
 */
#include "ImportSafeText.h"

#include <gtest/gtest.h>

TEST(ImportSafeText, ReplacesTabCrAndLfWithBlanks)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"", ""},
        {"Plain \"text\" \xE9\x80", "Plain \"text\" \xE9\x80"},
        {"a\tb", "a b"},
        {"Title\r\n#include x", "Title  #include x"},
        {"\r\t\n", "   "},
        {"end\n", "end "},
    };
    for (const Case& c : cases) {
        const XString source(c.in);
        EXPECT_EQ(ImportSafeText(source), c.out) << c.in;
        EXPECT_EQ(source, c.in);
    }
}
