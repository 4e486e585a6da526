// The look-up cache fillers against small SQLite sources reached through the
// private ODBC data source (database type 5, SQL Server spelling), with
// "today" fixed at 2024-03-15.

#include "ExpEngine.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestEngine.h"
#include "XException.h"
#include "XStringPair.h"

namespace {

// The using-declarations make inherited engine members public, so a test can seed a cache before a
// filler runs and read it afterwards without the engine offering accessors. They compile only
// while this class can reach those members itself; making one private in ExpEngine breaks the
// build here.
class FillerEngine : public TestEngine
{
public:
    using ExpEngine::CacheFiller;
    using ExpEngine::m_contactFieldNameCache;
    using ExpEngine::m_contactFieldTypeCache;
    using ExpEngine::m_countryCache;
    using ExpEngine::m_dataTypeCache;
    using ExpEngine::m_effortLegendCache;
    using ExpEngine::m_includedStaffCache;
    using ExpEngine::m_includedStudentCache;
    using ExpEngine::m_includedTrackCache;
    using ExpEngine::m_inactiveCutoffDate;
    using ExpEngine::m_salutationCache;
    using ExpEngine::m_staffNameCache;
    using ExpEngine::m_studentFieldNameCache;
    using ExpEngine::m_studentFieldTypeCache;
    using ExpEngine::m_studentStatusCache;
    using ExpEngine::m_studentStatusDateCache;
    using ExpEngine::m_valueLookupCache;
    using ExpEngine::StoreLatestDate;

    // A source has to be written before the engine is built, because the constructor already opens
    // the connection. That is why the tests with their own tables call WriteSqliteSource first.
    FillerEngine()
    {
        // Rows meant to count carry school 12 or 0 in the tests below, and rows of school 99 must
        // stay out.
        School() = "12";
        // EXPECT and not ASSERT: a fatal assertion returns from its function, which a constructor
        // does not allow. A failed connection is therefore recorded and the test body still runs.
        EXPECT_TRUE(DetectDatabaseType(OdbcTestEnvironment::kSqliteDsn, XFileSpec(), "reader", "pw"));
    }
    // Adds without looking for the key first, so a test can store two values under one key, as the
    // student inclusion test does for student 7.
    void Store(XVector& cache, const char* key, const char* value) { cache.Add(new XStringPair(key, value)); }
};

// "key=value" of every pair, in the cache's order.
std::vector<std::string> Pairs(const XVector& cache)
{
    // The cache's own order is kept, so comparing the result with a list checks the sorting as
    // well as the contents.
    std::vector<std::string> pairs;
    for (int i = 0; i < cache.Count(); ++i) {
        // The cast is unchecked: the cache must hold XStringPair elements and nothing else, or
        // reading key and value is undefined.
        const auto* pair = static_cast<const XStringPair*>(cache.At(i));
        pairs.push_back(std::string(pair->key) + "=" + std::string(pair->value));
    }
    return pairs;
}

// Months count from 1: Ymd(2012, 9, 1) is stored by the engine as 20120901.
XDate Ymd(int year, int month, int day)
{
    XDate date;
    date.SetYMD(year, month, day);
    return date;
}

using Strings = std::vector<std::string>;

// The placeholder table serves the tests that need no rows, such as those for StoreLatestDate and
// for plain identifiers. The others replace it by calling WriteSqliteSource before they build an
// engine.
class ExpEngineFillersTest : public EngineStepTest
{
protected:
    // The engine connects when it is built; each test writes its own tables.
    ExpEngineFillersTest() : EngineStepTest("CREATE TABLE Unrelated (x INTEGER);") {}
};

// ---- code tables

TEST_F(ExpEngineFillersTest, CodeTablesKeepEveryRowSortedWithTheirKeysAndTrimming)
{
    // The value ids are TEXT so that the padding in ' 7 ' and ' 2 ' reaches the filler as written.
    // Ids 40-2 and effort legend 3 occur twice, and 40-3 has a NULL name, which must give an empty
    // value and not a dropped row.
    WriteSqliteSource(R"sql(
CREATE TABLE Lookupvalues (idatatypesid INTEGER, ilookupvaluesid TEXT, ccode TEXT, cname TEXT);
INSERT INTO Lookupvalues VALUES
  (40, '2', 'MRS', 'Mrs.'), (28, '1', 'F', 'Female'), (28, ' 7 ', 'X', ' Other '),
  (40, ' 2 ', 'MR', '  Mr. '), (37, '5', '', 'Springfield'), (40, '3', NULL, NULL);
CREATE TABLE Country (icountryid INTEGER, cname TEXT);
INSERT INTO Country VALUES (2, 'France'), (1, 'Canada'), (10, ' Peru ');
CREATE TABLE DataTypes (idatatypesid INTEGER, ctype TEXT);
INSERT INTO DataTypes VALUES (1, 'C(20)'), (2, 'D'), (12, 'L');
CREATE TABLE effortlegend (ieffortlegendid INTEGER, cname TEXT);
INSERT INTO effortlegend VALUES (3, '  Good  '), (1, 'Excellent'), (3, 'Fair');
)sql");
    // Pointers to members let one loop serve five fillers: each row names the method to call, the
    // cache it fills and the pairs expected there. Byte-wise order puts country 10 between 1 and
    // 2. Pairs with equal keys stay in row order, so Mrs. comes before Mr. and Good before Fair.
    const struct {
        void (ExpEngine::*filler)();
        XVector FillerEngine::*cache;
        Strings expected;
    } cases[] = {
        // Keys sort byte-wise; a value id " 7 " is read as 7.
        {&ExpEngine::LoadValueLookupList, &FillerEngine::m_valueLookupCache,
         {"28-1=Female", "28-7=Other", "37-5=Springfield", "40-2=Mrs.", "40-2=Mr.", "40-3="}},
        // Data type 40 only; both rows of a repeated id are kept.
        {&ExpEngine::LoadSalutationList, &FillerEngine::m_salutationCache, {"2=Mrs.", "2=Mr.", "3="}},
        {&ExpEngine::LoadCountryList, &FillerEngine::m_countryCache, {"1=Canada", "10=Peru", "2=France"}},
        {&ExpEngine::LoadDataTypeList, &FillerEngine::m_dataTypeCache, {"1=C(20)", "12=L", "2=D"}},
        {&ExpEngine::LoadEffortLegendList, &FillerEngine::m_effortLegendCache,
         {"1=Excellent", "3=Good", "3=Fair"}},
    };
    // Each case gets its own engine, so neither a cache nor a log line of one filler can influence
    // the next.
    for (const auto& c : cases) {
        FillerEngine engine;
        // What a filler held before is replaced.
        engine.Store(engine.*c.cache, "stale", "x");
        (engine.*c.filler)();
        // The comparison covers the whole cache, so a surviving "stale" pair would fail it too.
        EXPECT_EQ(Pairs(engine.*c.cache), c.expected) << engine.AllLogs();
    }

    // The filler turned the id ' 7 ' into 7 when it built the key, but LookupValue does not do the
    // same to its argument. The key 28-07 therefore matches nothing and gives an empty string, not
    // an error.
    FillerEngine engine;
    engine.LoadValueLookupList();
    EXPECT_EQ(std::string(engine.LookupValue("28", "7")), "Other");
    EXPECT_EQ(std::string(engine.LookupValue("28", "07")), "");
}

// A missing code table is fatal, unlike a missing Fields table, which is logged and skipped.
TEST_F(ExpEngineFillersTest, AMissingCodeTableEndsTheRunNamingIt)
{
    WriteSqliteSource("CREATE TABLE Unrelated (x INTEGER);");
    FillerEngine engine;
    // The exception is caught by hand because its text matters: it has to name the table. FAIL
    // covers the case where the call returns normally.
    try {
        engine.LoadCountryList();
        FAIL() << "no exception";
    } catch (const XException& e) {
        EXPECT_NE(std::string(e.what()).find("Table does not exist : Country"), std::string::npos) << e.what();
    }
}

// ---- user-defined fields

TEST_F(ExpEngineFillersTest, CustomFieldListsTakeTheirOwnAliasAndOnlyPlainFieldNames)
{
    // The alias matches in any letter case, and captions and field names are trimmed before use.
    // Type 99 has no row in DataTypes; that field is kept with an empty type. The refused names
    // would change the meaning of a statement they were pasted into, or could not stand there
    // unquoted. The USERSTAFF row belongs to neither list.
    WriteSqliteSource(R"sql(
CREATE TABLE DataTypes (idatatypesid INTEGER, ctype TEXT);
INSERT INTO DataTypes VALUES (1, 'C(20)'), (2, 'D');
CREATE TABLE Fields (cAlias TEXT, cFieldName TEXT, cCaption TEXT, idatatypesid INTEGER);
INSERT INTO Fields VALUES
  ('USERSTUDENT', 'cBusRoute', ' Bus Route ', 1),
  ('userstudent', ' dEnrolled ', 'Enrolled', 2),
  ('UserStudent', '_x9', 'Unknown type', 99),
  ('USERSTUDENT', 'x FROM y --', 'Injected', 1),
  ('USERSTUDENT', '9lives', 'Digit first', 1),
  ('USERSTUDENT', 'a-b', 'Dash', 1),
  ('USERSTUDENT', '', 'Empty', 1),
  ('USERCONTACT', 'cEmployer', 'Employer', 1),
  ('USERCONTACT', 'c;DROP', 'Drop', 1),
  ('USERSTAFF', 'cOther', 'Staff only', 1);
)sql");
    FillerEngine engine;
    // This has to come first: the field lists turn a type id into its text through the data type
    // cache, so 1 becomes C(20) and 2 becomes D.
    engine.LoadDataTypeList();
    engine.LoadStudentCustomFieldList();
    engine.LoadContactCustomFieldList();

    // Both student caches are keyed by the trimmed caption, so one caption leads to the column
    // name here and to its type in the other cache.
    EXPECT_EQ(Pairs(engine.m_studentFieldNameCache),
              Strings({"Bus Route=cBusRoute", "Enrolled=dEnrolled", "Unknown type=_x9"}));
    EXPECT_EQ(Pairs(engine.m_studentFieldTypeCache), Strings({"Bus Route=C(20)", "Enrolled=D", "Unknown type="}));
    EXPECT_EQ(Pairs(engine.m_contactFieldNameCache), Strings({"Employer=cEmployer"}));
    EXPECT_EQ(Pairs(engine.m_contactFieldTypeCache), Strings({"Employer=C(20)"}));
    // A refused field leaves a log line with its name in quotes, so even the empty name shows up,
    // as "".
    for (const char* name : {"\"x FROM y --\"", "\"9lives\"", "\"a-b\"", "\"\"", "\"c;DROP\""})
        EXPECT_TRUE(engine.AnyLogContains(std::string("field name ") + name + " is not a plain column name"))
            << name << "\n"
            << engine.AllLogs();
}

// A plain name is not empty, starts with an ASCII letter or an underscore, and goes on with
// letters, digits and underscores.
TEST_F(ExpEngineFillersTest, PlainIdentifiers)
{
    for (const char* name : {"a", "_", "cBusRoute", "A_9", "_x9"})
        EXPECT_TRUE(ExpEngine::IsPlainIdentifier(name)) << name;
    // The last sample holds bytes above ASCII, which must be refused even where a locale counts
    // them as letters. Its first hex escape ends at the t, which is no hex digit.
    for (const char* name : {"", "9a", "a b", "a-b", "a.b", "[a]", "\"a\"", "a;", "x FROM y --", "\xe9t\xe9"})
        EXPECT_FALSE(ExpEngine::IsPlainIdentifier(name)) << name;
}

// User-defined fields are optional, so a source without Fields must not end the run.
TEST_F(ExpEngineFillersTest, WithoutAFieldsTableBothCustomFieldListsStayEmpty)
{
    WriteSqliteSource("CREATE TABLE DataTypes (idatatypesid INTEGER, ctype TEXT);");
    FillerEngine engine;
    // One cache of each list is seeded, so a count of zero shows that old entries are cleared even
    // when the list is skipped.
    engine.Store(engine.m_studentFieldNameCache, "old", "cOld");
    engine.Store(engine.m_contactFieldTypeCache, "old", "C");
    engine.LoadStudentCustomFieldList();
    engine.LoadContactCustomFieldList();
    EXPECT_EQ(engine.m_studentFieldNameCache.Count(), 0);
    EXPECT_EQ(engine.m_studentFieldTypeCache.Count(), 0);
    EXPECT_EQ(engine.m_contactFieldNameCache.Count(), 0);
    EXPECT_EQ(engine.m_contactFieldTypeCache.Count(), 0);
    // The two lists log under different names, so both lines are needed to show that each was
    // skipped.
    EXPECT_TRUE(engine.HasLog("7|Skipping Student Custom Field List because Fields does not exist.|"));
    EXPECT_TRUE(engine.HasLog("7|Skipping Field List because Fields does not exist.|"));
}

// ---- entry and leave dates

TEST_F(ExpEngineFillersTest, BuildingDatesKeepTheStatusRowsInForceTodayOfCurrentStudents)
{
    // Both ends of a status period count as in force. Student 2 leaves on 2024-03-15 and student 6
    // enters on that day, so both stay, while a NULL leave date leaves the period open. Student 6
    // also shows that school 0 counts as the run's school. Student 9 has two rows in force and
    // keeps both.
    WriteSqliteSource(R"sql(
CREATE TABLE Student (iStudentID INTEGER, lCurrent BIT, iSchoolID INTEGER);
INSERT INTO Student VALUES (1, 1, 12), (2, 1, 12), (3, 1, 12), (4, 1, 12), (5, 0, 12), (6, 1, 0), (7, 1, 99),
  (9, 1, 12);
CREATE TABLE StudentStatus (iStudentID INTEGER, dInDate DATE, dOutDate DATE);
INSERT INTO StudentStatus VALUES
  (1, '2023-09-01', NULL),
  (2, '2023-09-01', '2024-03-15'),
  (3, '2023-09-01', '2024-03-14'),
  (4, '2024-03-16', NULL),
  (5, '2023-09-01', NULL),
  (6, '2024-03-15', '2024-06-30'),
  (7, '2023-09-01', NULL),
  (9, '2023-01-01', NULL),
  (9, '2023-09-01', '2024-06-30');
)sql");
    FillerEngine engine;
    // One call fills two caches under the student id: the entry dates in the status cache and the
    // leave dates in the status date cache.
    engine.LoadBuildingDates();
    // 3 left yesterday, 4 enters tomorrow, 5 is not current, 7 is of another school.
    EXPECT_EQ(Pairs(engine.m_studentStatusCache),
              Strings({"1=20230901", "2=20230901", "6=20240315", "9=20230101", "9=20230901"}))
        << engine.AllLogs();
    // The leave dates are sorted here before comparing, so the check does not depend on the order
    // the cache gives the two rows of student 9. An open period is stored as an empty value, hence
    // "1=" and "9=".
    Strings leave = Pairs(engine.m_studentStatusDateCache);
    std::sort(leave.begin(), leave.end());
    EXPECT_EQ(leave, Strings({"1=", "2=20240315", "6=20240630", "9=", "9=20240630"}));
}

// StudentStatus lacks dOutDate here. Student 1 would otherwise qualify, so the empty caches come
// from the missing column, and no exception may escape.
TEST_F(ExpEngineFillersTest, BuildingDatesWithoutADateColumnLeaveTheCachesAlone)
{
    WriteSqliteSource(R"sql(
CREATE TABLE Student (iStudentID INTEGER, lCurrent BIT, iSchoolID INTEGER);
INSERT INTO Student VALUES (1, 1, 12);
CREATE TABLE StudentStatus (iStudentID INTEGER, dInDate DATE);
INSERT INTO StudentStatus VALUES (1, '2023-09-01');
)sql");
    FillerEngine engine;
    engine.LoadBuildingDates();
    EXPECT_EQ(engine.m_studentStatusCache.Count(), 0);
    EXPECT_EQ(engine.m_studentStatusDateCache.Count(), 0);
}

// Unlike LoadBuildingDates, which keeps two rows for one student, StoreLatestDate keeps one entry
// per key.
TEST_F(ExpEngineFillersTest, TheFoxProStatusFormKeepsTheLatestDateOfEachStudent)
{
    const XDate earlier = Ymd(2012, 9, 1);
    const XDate later = Ymd(2013, 9, 3);
    // Both arrival orders must end the same: student 5 has 20130903 whether that date comes first
    // or second.
    for (const bool laterFirst : {false, true}) {
        FillerEngine engine;
        engine.StoreLatestDate(&engine.m_studentStatusCache, "5", laterFirst ? later : earlier);
        engine.StoreLatestDate(&engine.m_studentStatusCache, "5", laterFirst ? earlier : later);
        // The unset date comes before every date.
        engine.StoreLatestDate(&engine.m_studentStatusCache, "6", XDate());
        engine.StoreLatestDate(&engine.m_studentStatusCache, "6", earlier);
        // The reverse of student 6: an unset date that arrives later must not wipe out a date
        // already held.
        engine.StoreLatestDate(&engine.m_studentStatusCache, "7", earlier);
        engine.StoreLatestDate(&engine.m_studentStatusCache, "7", XDate());
        EXPECT_EQ(Pairs(engine.m_studentStatusCache), Strings({"5=20130903", "6=20120901", "7=20120901"}));
    }
}

// ---- inclusion sets

TEST_F(ExpEngineFillersTest, StudentInclusionSkipsNamelessRowsAndWithdrawnStudentsPastTheCutoff)
{
    // A row needs a first or a last name that is not blank after trimming, so 2 and 21 drop out
    // and 8 stays. Status type 3 marks the withdrawn students here, and the cutoff applies to them
    // alone: student 1 has no leave date and is still included. The repeated row of student 10
    // gives two entries.
    WriteSqliteSource(R"sql(
CREATE TABLE Student (iStudentID INTEGER, cFirstName TEXT, cLastName TEXT, iStatusType INTEGER, lCurrent BIT,
  iSchoolID INTEGER);
INSERT INTO Student VALUES
  (1, 'Ann', 'Lee', 1, 1, 12),
  (2, '', NULL, 1, 1, 12),
  (21, '  ', ' ', 1, 1, 12),
  (3, 'Withdrawn', 'On cutoff', 3, 1, 12),
  (4, 'Withdrawn', 'After cutoff', 3, 1, 12),
  (5, 'Withdrawn', 'No date', 3, 1, 12),
  (6, 'Withdrawn', 'Empty date', 3, 1, 12),
  (7, 'Withdrawn', 'Two dates', 3, 1, 12),
  (8, NULL, 'Only last', 2, 1, 12),
  (9, 'Not', 'Current', 1, 0, 12),
  (10, 'School', 'Zero', 1, 1, 0),
  (11, 'Other', 'School', 1, 1, 99),
  (10, 'School', 'Zero', 1, 1, 0);
)sql");
    FillerEngine engine;
    // A withdrawn student stays when a leave date is later than the cutoff, not equal to it:
    // 20240320 drops student 3 and 20240321 keeps student 4. A missing or empty date drops 5 and
    // 6. For student 7 one late date is enough, despite the empty one beside it.
    engine.m_inactiveCutoffDate = Ymd(2024, 3, 20);
    // The leave dates are seeded by hand; in a run they must be loaded before the students, or
    // withdrawn students would find no date and drop out.
    engine.Store(engine.m_studentStatusDateCache, "3", "20240320");
    engine.Store(engine.m_studentStatusDateCache, "4", "20240321");
    engine.Store(engine.m_studentStatusDateCache, "6", "");
    engine.Store(engine.m_studentStatusDateCache, "7", "20240401");
    engine.Store(engine.m_studentStatusDateCache, "7", "");
    engine.LoadStudentInclusion();
    EXPECT_EQ(Pairs(engine.m_includedStudentCache), Strings({"1=", "10=", "10=", "4=", "7=", "8="}))
        << engine.AllLogs();
}

TEST_F(ExpEngineFillersTest, StaffInclusionNeedsANameButEveryRowGetsOne)
{
    // Each name part is trimmed, then joined with one blank. Staff 4 becomes "Cy " and staff 3,
    // with no name at all, becomes a single blank.
    WriteSqliteSource(R"sql(
CREATE TABLE Staff (iStaffID INTEGER, cFirstName TEXT, cLastName TEXT, lInactive BIT, iSchoolID INTEGER);
INSERT INTO Staff VALUES
  (1, 'Ann', 'Lee', 0, 12),
  (2, 'Bob', 'Ray', 1, 12),
  (3, '', NULL, 0, 12),
  (4, ' Cy ', NULL, 0, 0),
  (5, 'Other', 'School', 0, 99);
)sql");
    FillerEngine engine;
    // An inactive member is kept: every run has a cutoff date.
    engine.m_inactiveCutoffDate = Ymd(2024, 3, 15);
    // This call fills both caches, and they differ on purpose: staff 3 has an entry in the name
    // cache but is not included. School 99 keeps staff 5 out of both.
    engine.LoadStaffInclusion();
    EXPECT_EQ(Pairs(engine.m_includedStaffCache), Strings({"1=", "2=", "4="})) << engine.AllLogs();
    EXPECT_EQ(Pairs(engine.m_staffNameCache), Strings({"1=Ann Lee", "2=Bob Ray", "3= ", "4=Cy "}));
    EXPECT_EQ(std::string(engine.LookupStaffName("3")), " ");
}

TEST_F(ExpEngineFillersTest, IncludedTracksAreTheTracksOfIncludedCurrentStudentsOnce)
{
    // Each row that must stay out fails one condition alone, so a lost condition shows up as one
    // extra track. Track 10 is reached through students 1 and 2 and must appear once; track 11
    // counts through school 0.
    WriteSqliteSource(R"sql(
CREATE TABLE student (istudentid INTEGER, iTrackID INTEGER, lCurrent BIT, iSchoolID INTEGER);
INSERT INTO student VALUES (1, 10, 1, 12), (2, 10, 1, 12), (3, 11, 1, 12), (4, 12, 1, 12), (5, 13, 1, 12),
  (6, 14, 0, 12), (7, 15, 1, 99);
CREATE TABLE Track (iTrackID INTEGER, iSchoolID INTEGER);
INSERT INTO Track VALUES (10, 12), (11, 0), (12, 12), (13, 99), (14, 12), (15, 12);
)sql");
    FillerEngine engine;
    // Student 4 is left out on purpose. In a run this cache comes from LoadStudentInclusion, which
    // therefore has to precede LoadIncludedTracks.
    for (const char* id : {"1", "2", "3", "5", "6", "7"})
        engine.Store(engine.m_includedStudentCache, id, "");
    engine.LoadIncludedTracks();
    // 12: student 4 is not included; 13: another school's track; 14: student
    // 6 is not current; 15: student 7 is of another school.
    EXPECT_EQ(Pairs(engine.m_includedTrackCache), Strings({"10=", "11="})) << engine.AllLogs();
}

// ---- the FoxPro form

// What each filler a FoxPro run calls asks the source, in either FoxPro form:
// the FoxPro names of the code tables and their columns, the current flag as
// the logical .T., the status dates from the status values; a table whose
// alias is its name is written once, a raw condition with its blank. Linux
// cannot open such a source; the text is built all the same and pinned here.
TEST_F(ExpEngineFillersTest, TheFoxProFormOfEachFiller)
{
    // The condition starts with AND because it follows others, and its parentheses keep the OR
    // from swallowing them. LoadStaffInclusion has no other condition and so goes without both.
    const std::string school = " AND ( STU.iSchoolID = 12 OR STU.iSchoolID = 0)";
    // The entries stand in the order of CacheFillers, since they are compared by position. The
    // texts are matched exactly, including the double blank before WHERE.
    const std::vector<std::pair<void (ExpEngine::*)(), std::string>> expected = {
        {&ExpEngine::LoadValueLookupList, "SELECT T.iDataTypeID, T.iValueID, T.ccode, T.cname FROM values T "},
        {&ExpEngine::LoadSalutationList,
         "SELECT T.iValueID, T.cname, T.iDataTypeID FROM values T  WHERE T.iDataTypeID = 40"},
        {&ExpEngine::LoadCountryList, "SELECT T.iCountryValueID, T.cname FROM countryvalues T "},
        {&ExpEngine::LoadDataTypeList, "SELECT DataTypes.iDataTypeID, DataTypes.ctype FROM DataTypes "},
        {&ExpEngine::LoadEffortLegendList, "SELECT EFF.ieffortlegendid, EFF.cefflegname FROM effortlegend EFF "},
        {&ExpEngine::LoadStudentCustomFieldList,
         "SELECT FLDS.cCaption, FLDS.cFieldName, FLDS.iDataTypeID FROM Fields FLDS  WHERE "
         "UPPER(FLDS.cAlias) = 'USERSTUDENT' "},
        {&ExpEngine::LoadContactCustomFieldList,
         "SELECT FLDS.cCaption, FLDS.cFieldName, FLDS.iDataTypeID, FLDS.cAlias FROM Fields FLDS  WHERE "
         "UPPER(FLDS.cAlias) = 'USERCONTACT' "},
        {&ExpEngine::LoadStudentStatus,
         "SELECT STAT.iStudentID, STAT.dDateEffective, VAL.iSystemType, STU.lCurrent, STU.iStudentID, "
         "STAT.iStudentID, STAT.iStudentStatusValueID, VAL.iStudentStatusValueID FROM Student STU, StudentStatus "
         "STAT, StudentStatusValues VAL  WHERE STU.lCurrent = .T. AND STU.iStudentID = STAT.iStudentID AND "
         "STAT.iStudentStatusValueID = VAL.iStudentStatusValueID" + school},
        {&ExpEngine::LoadStudentInclusion,
         "SELECT STU.iStudentID, STU.cFirstName, STU.cLastName, STU.iStatusType, STU.lCurrent FROM Student STU  "
         "WHERE STU.lCurrent = .T." + school},
        {&ExpEngine::LoadStaffInclusion,
         "SELECT Staff.iStaffID, Staff.cFirstName, Staff.cLastName, Staff.lInactive FROM Staff  WHERE "
         "Staff.iSchoolID = 12 OR Staff.iSchoolID = 0"},
        {&ExpEngine::LoadIncludedTracks,
         "SELECT STU.istudentid, TRK.iTrackID, STU.iTrackID, STU.lCurrent FROM student STU, Track TRK  WHERE "
         "STU.iTrackID = TRK.iTrackID AND STU.lCurrent = .T." + school +
         " AND ( TRK.iSchoolID = 12 OR TRK.iSchoolID = 0)"},
    };
    const auto& fillers = FillerEngine::CacheFillers();
    // Fatal, because the loop below indexes both lists with one counter and a longer filler list
    // would read past the end of expected.
    ASSERT_EQ(fillers.size(), expected.size());
    for (const int type : {DbFoxProOdbc, DbFoxProDbf}) {
        for (size_t i = 0; i < fillers.size(); ++i) {
            // The filler a FoxPro run calls.
            EXPECT_TRUE(fillers[i].run == expected[i].first) << i;
            // A new engine for each filler, so lastSql cannot be left over from the one before.
            SqlCaptureEngine engine(folder_.Path(), type);
            (engine.*fillers[i].run)();
            EXPECT_EQ(engine.lastSql, expected[i].second) << type << ", filler " << i << "\n" << engine.AllLogs();
        }
    }
}

// ---- the run's order

TEST_F(ExpEngineFillersTest, TheRunCallsTheFillersInTheirDependencyOrder)
{
    using Filler = void (ExpEngine::*)();
    // The first pointer is the general filler, the second its SQL Server replacement, or null
    // where there is none. Order matters: data types come before the custom fields that look them
    // up, status dates before student inclusion, and student inclusion before the tracks.
    const std::vector<std::pair<Filler, Filler>> expected = {
        {&ExpEngine::LoadValueLookupList, nullptr},
        {&ExpEngine::LoadSalutationList, nullptr},
        {&ExpEngine::LoadCountryList, nullptr},
        {&ExpEngine::LoadDataTypeList, nullptr},
        {&ExpEngine::LoadEffortLegendList, nullptr},
        {&ExpEngine::LoadStudentCustomFieldList, nullptr},
        {&ExpEngine::LoadContactCustomFieldList, nullptr},
        {&ExpEngine::LoadStudentStatus, &ExpEngine::LoadBuildingDates},
        {&ExpEngine::LoadStudentInclusion, nullptr},
        {&ExpEngine::LoadStaffInclusion, nullptr},
        {&ExpEngine::LoadIncludedTracks, nullptr},
    };
    const auto& fillers = FillerEngine::CacheFillers();
    ASSERT_EQ(fillers.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_TRUE(fillers[i].run == expected[i].first) << i;
        // A replacement set where none is expected fails as well, because null is compared like
        // any other value.
        EXPECT_TRUE(fillers[i].sqlServerRun == expected[i].second) << i;
    }
}

}  // namespace
