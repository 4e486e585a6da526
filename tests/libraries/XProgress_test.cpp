/*
 * Chains three progress objects and cancels the topmost, then steps the lowest to check what a
 * step does before it throws. The count and the listener's two callbacks come first, and the
 * exception carries the text given to the lowest object.
 */
#include "XProgress.h"

#include <gtest/gtest.h>

#include "XException.h"

// The first item always reports, so these cases do not depend on the clock.
TEST(XProgress, FirstItemReportsAndHonoursACancelOfAnyParent)
{
    XProgress top;
    XProgress middle(&top);
    XProgress bottom(&middle, "Stopped.");
    int reported = 0;
    int cancels = 0;
    bottom.SetListener([&](int count) { reported = count; }, [&] { ++cancels; });
    EXPECT_FALSE(bottom.IsCancelled());

    top.Cancel();
    EXPECT_TRUE(bottom.IsCancelled());
    EXPECT_FALSE(top.IsCancelled() && !middle.IsCancelled());
    try {
        bottom.Step();
        FAIL();
    } catch (const XException& e) {
        EXPECT_STREQ(e.what(), "Stopped.");
        EXPECT_EQ(e.Code(), 0);
    }
    // Checked after the catch, so these hold although Step left by an exception.
    EXPECT_EQ(reported, 1);
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(bottom.Count(), 1);
}

TEST(XProgress, CountsWithoutAListener)
{
    XProgress progress;
    progress.Step();
    progress.Step();
    EXPECT_EQ(progress.Count(), 2);
}
