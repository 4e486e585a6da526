#include "MavoExpHeader.h"

#include <gtest/gtest.h>

#include <string>

#include "FileBytes.h"
#include "XFile.h"

TEST(MavoExpHeader, HeaderWithoutColumnsWritesNoBlock)
{
    MavoExpHeader header("Students", "Students.qtb");
    EXPECT_EQ(BytesWrittenBy([&](XFile& f) { header.WriteBlock(f); }), "");
    // Its column line on its own is the title and an empty line.
    EXPECT_EQ(BytesWrittenBy([&](XFile& f) { header.WriteColumns(f); }), "// Students\r\n\r\n");
}

TEST(MavoExpHeader, BlockHasTitleColumnsIncludeAndEnd)
{
    MavoExpHeader header("Students", "Students.qtb");
    header.AddField("StuID");
    header.AddField("Name");
    EXPECT_EQ(BytesWrittenBy([&](XFile& f) { header.WriteBlock(f); }),
              "// Students\r\nStuID\tName\r\n#include \"Students.qtb\"\r\n*\r\n\r\n");
    ASSERT_EQ(header.FieldCount(), 2);
    EXPECT_EQ(header.Field(1)->Name(), "Name");
    EXPECT_EQ(header.SafeInclude(), 0);
}

TEST(MavoExpHeader, SafeIncludeFlagChoosesSafeIncludeLine)
{
    MavoExpHeader header("Calendar", "Calendar.qtb", 1);
    header.AddField("CalDate");
    EXPECT_EQ(BytesWrittenBy([&](XFile& f) { header.WriteBlock(f); }),
              "// Calendar\r\nCalDate\r\n#safeinclude \"Calendar.qtb\"\r\n*\r\n\r\n");
}

TEST(MavoExpHeader, SinglePiecesWriteTheirOwnLines)
{
    MavoExpHeader header("T", "T.qtb");
    EXPECT_EQ(BytesWrittenBy([&](XFile& f) { header.WriteInclude(f); }), "#include \"T.qtb\"\r\n");
    EXPECT_EQ(BytesWrittenBy([&](XFile& f) { header.WriteSafeInclude(f); }), "#safeinclude \"T.qtb\"\r\n");
    EXPECT_EQ(BytesWrittenBy([&](XFile& f) { header.WriteEnd(f); }), "*\r\n\r\n");
}

// A caption with a line break must not become an importer directive of its own,
// and a TAB in a column name must not add a column.
TEST(MavoExpHeader, SourceTextLosesTabCrAndLf)
{
    MavoExpHeader header("Students\r\n#include x", "Stu\ndents.qtb");
    header.AddField("Stu\tID");
    header.AddField("Name\r");
    EXPECT_EQ(BytesWrittenBy([&](XFile& f) { header.WriteBlock(f); }),
              "// Students  #include x\r\nStu ID\tName \r\n#include \"Stu dents.qtb\"\r\n*\r\n\r\n");
    // The header keeps what it was given; only the written lines change.
    EXPECT_EQ(header.Title(), "Students\r\n#include x");
}
