// The cache helpers and the school condition every school-bound step adds.

#include "ExpEngine.h"

#include <string>

#include <gtest/gtest.h>

#include "DatabaseType.h"
#include "ODBCTable.h"
#include "XStringPair.h"

namespace {

// The using declarations make these members public, so the tests can fill the caches by hand and
// look at them without running the steps that load them.
class CacheEngine : public ExpEngine
{
public:
    using ExpEngine::AddSchoolCondition;
    using ExpEngine::m_dataTypeCache;
    using ExpEngine::m_dayKeySet;
    using ExpEngine::m_includedStudentCache;
    using ExpEngine::m_schoolNumber;
    using ExpEngine::m_staffNameCache;
    using ExpEngine::m_valueLookupCache;
};

// Keys match as whole text, and a miss gives empty text rather than an error.
TEST(ExpEngineCacheTest, LookupsFindTheStoredValueOrGiveEmptyText)
{
    CacheEngine engine;
    // Added out of order: the cache keeps itself sorted for the binary search.
    for (const char* key : {"5", "12", "3", "40", "1"})
        engine.m_dataTypeCache.Add(new XStringPair(key, XString("type ") + key));
    engine.m_staffNameCache.Add(new XStringPair("9", "Ann Lee"));

    // The misses are near ones: "4" is only the start of the stored "40", and "012" equals 12 as a
    // number but not as text.
    const std::pair<const char*, const char*> cases[] = {
        {"1", "type 1"}, {"12", "type 12"}, {"40", "type 40"}, {"4", ""}, {"012", ""}, {"", ""},
    };
    for (const auto& [key, value] : cases)
        EXPECT_EQ(std::string(engine.LookupDataType(key)), value) << key;
    EXPECT_EQ(std::string(engine.LookupStaffName("9")), "Ann Lee");
    EXPECT_EQ(std::string(engine.LookupStaffName("19")), "");
    EXPECT_EQ(std::string(engine.LookupInCache("3", &engine.m_dataTypeCache)), "type 3");
    // Nothing was added to the value cache, so this covers a lookup in an empty one.
    EXPECT_EQ(std::string(engine.LookupValue("28", "1")), "");
}

// Fills two caches and a key set with one entry each, so a container that ClearCaches forgot would
// still count 1.
TEST(ExpEngineCacheTest, ClearCachesEmptiesEveryCacheAndKeySet)
{
    CacheEngine engine;
    engine.m_valueLookupCache.Add(new XStringPair("28-1", "F"));
    engine.m_includedStudentCache.Add(new XStringPair("100", ""));
    engine.m_dayKeySet.Add(new XString("1-3"));
    engine.ClearCaches();
    EXPECT_EQ(engine.m_valueLookupCache.Count(), 0);
    EXPECT_EQ(engine.m_includedStudentCache.Count(), 0);
    EXPECT_EQ(engine.m_dayKeySet.Count(), 0);
    EXPECT_EQ(std::string(engine.LookupValue("28", "1")), "");
}

// The separator appears only between two non-empty parts: "Lee" with an empty first name stays
// "Lee", with no trailing comma.
TEST(ExpEngineCacheTest, JoinTextAndTableName)
{
    CacheEngine engine;
    const struct {
        const char* last;
        const char* first;
        const char* joined;
    } cases[] = {{"Lee", "Ann", "Lee, Ann"}, {"Lee", "", "Lee"}, {"", "Ann", "Ann"}, {"", "", ""}};
    for (const auto& c : cases) {
        XString out;
        EXPECT_EQ(std::string(engine.JoinText(out, c.last, c.first, ", ")), c.joined);
    }
    EXPECT_EQ(std::string(engine.TableName("Calendar")), "Calendar");
}

// AND binds tighter than OR, so without the parentheses a school 0 row would pass whatever its
// iStaffID. The text search covers both conditions together to pin the brackets and the order.
TEST(ExpEngineCacheTest, TheSchoolConditionKeepsTheSchoolAndSchoolZeroInOneAlternative)
{
    CacheEngine engine;
    // No catalogue to ask: every table and column counts as existing.
    engine.SetDatabaseType(DbAssumeExisting);
    engine.m_schoolNumber = "12";
    engine.ClearQuery();
    ODBCTable* table = engine.AddTable("Staff", "STF", true, XString());
    ODBCField* id = engine.AddField(table, "iStaffID", true);
    // Added before the school condition, since the conditions appear in the WHERE clause in the
    // order they were added.
    engine.AddCondition("", id, ">", "0", 0);
    engine.AddSchoolCondition(table);
    const std::string sql(engine.BuildQuery());
    EXPECT_NE(sql.find("STF.iStaffID > 0 AND ( STF.iSchoolID = 12 OR STF.iSchoolID = 0)"), std::string::npos)
        << sql;
    // The operands are not selected.
    EXPECT_EQ(sql.find("SELECT STF.iStaffID FROM"), 0u) << sql;
    engine.ClearQuery();
}

}  // namespace
