/*
 * Checks who owns the text behind sqlite::String and DupString: copies get their own buffer, moves
 * and Adopt hand one over, and missing text reads as empty.
 */
#include "SqliteString.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <utility>

namespace {

TEST(SqliteString, DupStringGivesNoneForNullOrEmpty) {
    EXPECT_EQ(sqlite::DupString(nullptr), nullptr);
    EXPECT_EQ(sqlite::DupString(""), nullptr);
    char* copy = sqlite::DupString("abc");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "abc");
    // The copy belongs to the caller and goes back to SQLite's allocator.
    sqlite3_free(copy);
}

TEST(SqliteString, NoTextReadsAsEmpty) {
    const sqlite::String none;
    EXPECT_STREQ(none.Text(), "");
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_TRUE(sqlite::String(nullptr).IsEmpty());
}

TEST(SqliteString, CopiesAreIndependentAndMovesTransfer) {
    sqlite::String a("one");
    sqlite::String b(a);
    // This compares addresses, not characters.
    EXPECT_NE(a.Text(), b.Text());
    EXPECT_STREQ(b.Text(), "one");

    b = sqlite::String("two");
    a = b;
    EXPECT_STREQ(a.Text(), "two");
    // Self-assignment must not release the text before copying it.
    a = a;
    EXPECT_STREQ(a.Text(), "two");

    sqlite::String c(std::move(a));
    EXPECT_STREQ(c.Text(), "two");
    EXPECT_TRUE(a.IsEmpty());

    sqlite::String adopted = sqlite::String::Adopt(sqlite3_mprintf("%d-%s", 7, "x"));
    EXPECT_STREQ(adopted.Text(), "7-x");
}

} // namespace
