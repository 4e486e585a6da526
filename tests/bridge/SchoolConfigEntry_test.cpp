/*
 * Checks how a list of school config entries is kept in order, refilled and emptied. Both tests
 * build an XVector ordered by CompareSchoolConfigEntries, put entries in through
 * SetSchoolConfigEntry and empty it with DeleteSchoolConfigEntries before it goes out of scope.
 */
#include <gtest/gtest.h>

#include "SchoolConfigEntry.h"
#include "SchoolConfigKey.h"
#include "XVector.h"

namespace {

TEST(SchoolConfigEntryTest, ListStaysSortedByteWiseAndReplacesSameName)
{
    XVector list(5, &CompareSchoolConfigEntries);
    for (const SchoolConfigKey& key : SchoolConfigKeys::kAll)
        SetSchoolConfigEntry(&list, MakeSchoolConfigEntry(key, key.element));
    SetSchoolConfigEntry(&list, MakeSchoolConfigEntry(SchoolConfigKeys::LastDSN, "new"));
    ASSERT_EQ(list.Count(), SchoolConfigKeys::kCount);

    // Byte order puts LastDSN before LastDistrict, since 'S' (0x53) is less than 'i' (0x69); a
    // compare that ignores case would swap them.
    const char* expected[] = {"GlobalFolder",     "LastBridgeLogLevel", "LastBridgeVersion",
                              "LastDSN",          "LastDistrict",       "LastMasterFile",
                              "LastMasterFolder", "LastSchoolNumber",   "LastSchoolYear",
                              "LastSecurityFile", "Mavo",               "OverlapInDays",
                              "UpdateDate",       "UpdateDateTime"};
    for (int i = 0; i < list.Count(); ++i) {
        const auto* entry = static_cast<const SchoolConfigEntry*>(list.At(i));
        EXPECT_STREQ(entry->Name(), expected[i]);
        EXPECT_STREQ(entry->Value(), i == 3 ? "new" : expected[i]);
    }
    const auto* dsn = static_cast<const SchoolConfigEntry*>(list.At(3));
    EXPECT_STREQ(dsn->ValueName(), "LastDSNValue");

    DeleteSchoolConfigEntries(&list);
    EXPECT_EQ(list.Count(), 0);
    // A null list must be accepted.
    DeleteSchoolConfigEntries(nullptr);
}

TEST(SchoolConfigEntryTest, SettingTheSameEntryTwiceKeepsIt)
{
    XVector list(5, &CompareSchoolConfigEntries);
    SchoolConfigEntry* entry = MakeSchoolConfigEntry(SchoolConfigKeys::Mavo, "x");
    SetSchoolConfigEntry(&list, entry);
    // The entry replaced is the entry being set: deleting it as the old one would leave the list
    // with a dangling pointer.
    SetSchoolConfigEntry(&list, entry);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_STREQ(static_cast<const SchoolConfigEntry*>(list.At(0))->Value(), "x");
    DeleteSchoolConfigEntries(&list);
}

} // namespace
