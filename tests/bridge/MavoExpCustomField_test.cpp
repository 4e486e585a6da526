/*
 * Checks that a custom field returns the values it was built with and writes them as one line:
 * directive, then name, title and format in quotes. The write cases run through a table, each
 * building a field, capturing its output through a helper and comparing it with the expected text.
 */
#include "MavoExpCustomField.h"

#include <gtest/gtest.h>

#include <string>

#include "FileBytes.h"
#include "XFile.h"

namespace {

// Captures what Write puts into the file, so the tests can compare exact bytes, line end included.
std::string WrittenLine(const MavoExpCustomField& field, bool commented)
{
    return BytesWrittenBy([&](XFile& file) { field.Write(file, commented); });
}

}  // namespace

TEST(MavoExpCustomField, KeepsItsValues)
{
    MavoExpCustomField field("Phone2", "Cell Phone", "#customcomfield", "F", 1);
    EXPECT_EQ(field.Name(), "Phone2");
    EXPECT_EQ(field.Title(), "Cell Phone");
    EXPECT_EQ(field.Directive(), "#customcomfield");
    EXPECT_EQ(field.Format(), "F");
    EXPECT_EQ(field.Flag(), 1);
}

TEST(MavoExpCustomField, WritesDirectiveAndThreeQuotedValues)
{
    struct Case {
        const char* name;
        const char* title;
        const char* directive;
        const char* format;
        // When true, "//" goes directly before the directive, with no blank between.
        bool commented;
        // Each TAB, CR or LF becomes one blank: the LF ending "#customschoolfield\n" plus the
        // usual separator gives two blanks before "A B".
        const char* expected;
    };
    const Case cases[] = {
        {"Phone2", "Cell Phone", "#customcomfield", "", false, "#customcomfield \"Phone2\" \"Cell Phone\" \"\"\r\n"},
        {"Phone2", "Cell Phone", "#customcomfield", "", true, "//#customcomfield \"Phone2\" \"Cell Phone\" \"\"\r\n"},
        {"Due", "Due Date", "#custombasicfield", "YYYYMMDD", false,
         "#custombasicfield \"Due\" \"Due Date\" \"YYYYMMDD\"\r\n"},
        // An empty directive still writes its blank.
        {"X", "Y", "", "", false, " \"X\" \"Y\" \"\"\r\n"},
        // Quotation marks inside any value are removed.
        {"Ni\"ck", "The \"Best\" Name", "#custom\"medfield", "\"F\"", false,
         "#custommedfield \"Nick\" \"The Best Name\" \"F\"\r\n"},
        // TAB, CR and LF become blanks, so the line stays one directive.
        {"A\tB", "Line\r\n#include x", "#customschoolfield\n", "F\r", false,
         "#customschoolfield  \"A B\" \"Line  #include x\" \"F \"\r\n"},
    };
    for (const Case& c : cases) {
        MavoExpCustomField field(c.name, c.title, c.directive, c.format, 0);
        EXPECT_EQ(WrittenLine(field, c.commented), c.expected) << c.name;
    }
}
