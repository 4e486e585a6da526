/*
 * Guards the table of import file names: its size, a few fixed positions, the common ending and
 * the one name that occurs twice. That repeat is why 204 entries give 203 distinct names.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "ImportFileNames.h"

namespace {

TEST(ImportFileNamesTest, TableHoldsTheFormatsNamesInOrder)
{
    ASSERT_EQ(ImportFileNames::kCount, 204);
    EXPECT_STREQ(ImportFileNames::kAll[0], "Calendar.qtb");
    EXPECT_STREQ(ImportFileNames::kAll[11], "Students.qtb");
    EXPECT_STREQ(ImportFileNames::kAll[98], "StudentAttendance.qtb");
    EXPECT_STREQ(ImportFileNames::kAll[203], "LunchBalance.qtb");

    std::set<std::string> distinct;
    int medicalNotes = 0;
    for (const char* name : ImportFileNames::kAll) {
        ASSERT_NE(name, nullptr);
        const std::size_t length = std::strlen(name);
        // Also keeps length - 4 below from wrapping around, as size_t has no negative values.
        ASSERT_GT(length, 4u);
        EXPECT_STREQ(name + length - 4, ".qtb") << name;
        distinct.insert(name);
        if (std::strcmp(name, ImportFileNames::MedicalNotes) == 0)
            ++medicalNotes;
    }
    EXPECT_EQ(medicalNotes, 2);
    EXPECT_EQ(distinct.size(), 203u);
}

TEST(ImportFileNamesTest, StepsTakeTheirNamesByName)
{
    EXPECT_STREQ(ImportFileNames::StudentPeriodAtt, "StudentPeriodAtt.qtb");
    EXPECT_STREQ(ImportFileNames::StudentDailyAtt, "StudentDailyAtt.qtb");
    EXPECT_STREQ(ImportFileNames::ConductOutcome, "ConductOutcome.qtb");
    // EXPECT_EQ compares the addresses here, not the text, so the table must hold the very
    // constant.
    EXPECT_EQ(ImportFileNames::kAll[46], ImportFileNames::MedicalNotes);
}

}  // namespace
