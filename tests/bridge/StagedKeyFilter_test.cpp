#include "StagedKeyFilter.h"

#include <gtest/gtest.h>

#include <string>

#include "AttendanceTable.h"
#include "XString.h"

namespace {

AttendanceRow Row(const char* student, const char* key, const char* header)
{
    AttendanceRow row;
    row.stdkey = student;
    row.keyValue = key;
    row.header = header;
    return row;
}

// Out of use every key may have been staged; in use, a key counts as staged
// once it was added, and the keys around it (any one part different, or the
// same bytes split otherwise) do not.
TEST(StagedKeyFilter, TellsForCertainWhatWasNotStaged)
{
    StagedKeyFilter filter;
    const XString date("2026-03-10");
    const AttendanceRow row = Row("12", "3-4", "AttPerRef");
    EXPECT_FALSE(filter.InUse());
    EXPECT_TRUE(filter.MayHold(row, date));

    filter.Start();
    EXPECT_FALSE(filter.MayHold(row, date));
    filter.Add(row, date);
    EXPECT_TRUE(filter.MayHold(row, date));
    const AttendanceRow others[] = {Row("1", "23-4", "AttPerRef"), Row("12", "3-4", "AttSecRef"), Row("12", "3-5", "AttPerRef"),
                                    Row("", "3-4", "AttPerRef")};
    for (const AttendanceRow& other : others)
        EXPECT_FALSE(filter.MayHold(other, date)) << other.stdkey.Buffer() << "|" << other.keyValue.Buffer();
    EXPECT_FALSE(filter.MayHold(row, XString("2026-03-11")));

    // Many keys later the first is still held, and an unseen one mostly not.
    int mistaken = 0;
    for (int i = 0; i < 100000; ++i)
        filter.Add(Row(std::to_string(i).c_str(), "1-1", "AttPerRef"), date);
    for (int i = 100000; i < 110000; ++i)
        mistaken += filter.MayHold(Row(std::to_string(i).c_str(), "1-1", "AttPerRef"), date) ? 1 : 0;
    EXPECT_TRUE(filter.MayHold(row, date));
    EXPECT_LT(mistaken, 100);

    filter.Stop();
    EXPECT_TRUE(filter.MayHold(Row("x", "y", "z"), date));
}

}  // namespace
