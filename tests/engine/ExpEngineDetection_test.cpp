// Detection of the source's form and the host's requests (connection test,
// school test, school and teacher lists) against a small SQLite source behind
// the private ODBC data source, and against folders standing in for FoxPro
// sites (which Linux cannot open).

#include "ExpEngine.h"

#include <QDir>

#include <string>

#include <gtest/gtest.h>

#include "DatabaseType.h"
#include "FileBytes.h"
#include "ParamKeys.h"
#include "TempFolder.h"
#include "TestEngine.h"

namespace {

// Checks how the engine finds out what form of source it faces and how it answers the host's
// requests. The fixture rewrites a small SQLite source before each test and offers Params, which
// builds the settings a host would pass. The tests call the engine with them and compare the
// return value, the detected type, the log lines and the messages. FoxPro sites are played by
// files in a temporary folder: they can be recognised, but opening them fails. The password below
// goes in with the settings, and ExpectNoPassword looks for it in the logs afterwards.
constexpr char kPassword[] = "Zq8#secretPw";
// Searched for as part of a log line, so the text around it is free to change.
constexpr char kProviderMissing[] = "Provider cannot be found";

// The rows hold the awkward cases: a school listed twice, one without a name and one without an
// id, staff lacking a first or last name, staff of another school and of school 0. The staff are
// not stored in name order, so a sorted list has to be the engine's work.
const char kSource[] = R"sql(
CREATE TABLE School (ischoolid INTEGER, cname TEXT);
INSERT INTO School VALUES (12, 'North'), (7, ''), (NULL, 'Nameless'), (3, '3'), (12, 'North');
CREATE TABLE Staff (iStaffID INTEGER, cLastName TEXT, cFirstName TEXT, iSchoolID INTEGER);
INSERT INTO Staff VALUES
  (3, '', 'Cleo', 12),
  (1, 'Adams', 'Ann', 12),
  (5, 'Other', 'Oscar', 7),
  (2, 'Baker', '', 12),
  (4, 'Zed', 'Zoe', 0);
)sql";

class ExpEngineDetectionTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { OdbcTestEnvironment::Instance(); }
    // Written again for each test, because some tests replace the source with tables of their own.
    void SetUp() override { WriteSqliteSource(kSource); }

    // An empty dsn or master file counts as not set. The default school 12 is the one most staff
    // rows of kSource belong to.
    static AppTaskBase::ParamMap Params(const char* dsn, const std::string& master, const char* school = "12")
    {
        AppTaskBase::ParamMap params;
        params.insert(Key::Dsn, QString::fromLatin1(dsn));
        params.insert(Key::Masterfile, QString::fromStdString(master));
        params.insert(Key::User, QStringLiteral("reader"));
        params.insert(Key::Pwd, QString::fromLatin1(kPassword));
        params.insert(Key::School, QString::fromLatin1(school));
        return params;
    }

    // On a failure all the logs are printed, to show which line carried the password.
    static void ExpectNoPassword(const TestEngine& engine)
    {
        EXPECT_FALSE(engine.AnyLogContains(kPassword)) << engine.AllLogs();
    }

    // gtest builds a new fixture object for each test, so each has its own TempFolder.
    TempFolder site_{"vesk-site"};
};

// ---- detection and the connection test

TEST_F(ExpEngineDetectionTest, AWorkingDataSourceIsSqlServer)
{
    TestEngine engine;
    EXPECT_TRUE(engine.TestConnection(Params(OdbcTestEnvironment::kSqliteDsn, "")));
    // SQLite stands behind the data source, yet the type is SQL Server: a data source that opens
    // is taken for one.
    EXPECT_EQ(engine.GetDatabaseType(), DbMsSql);
    EXPECT_TRUE(engine.IsConnected());
    EXPECT_LT(engine.LogIndex("7|Detecting Database Type|"), engine.LogIndex("7|Set Database type : M$ SQL Server|"));
    // The comparison above would also hold for a negative index, so the first line must be shown
    // to exist.
    EXPECT_GE(engine.LogIndex("7|Detecting Database Type|"), 0);
    ExpectNoPassword(engine);
}

// Covers two names that cannot be opened. With no master file there is no folder to search, so
// detection ends after the data source has failed.
TEST_F(ExpEngineDetectionTest, AnUnreachableSourceWithoutMasterFileFailsWithoutLookingForFreeTables)
{
    for (const char* dsn : {OdbcTestEnvironment::kMissingDsn, "vesk_named_nowhere"}) {
        TestEngine engine;
        EXPECT_FALSE(engine.TestConnection(Params(dsn, ""))) << dsn;
        // The summary line says "FoxPro DBC/DBF", which does not contain this text, so only a line
        // about the free tables themselves would match.
        EXPECT_FALSE(engine.AnyLogContains("FoxPro DBF"));
        EXPECT_TRUE(engine.HasLog("7|Could not set database type since neither SQL Server or FoxPro DBC/DBF worked.|"));
        EXPECT_TRUE(engine.HasLog("4|masterfile|Could not set database type, check Source settings"));
        // The data source is the only form named: a run opens it and reports its error.
        EXPECT_EQ(engine.GetDatabaseType(), DbMsSql);
        EXPECT_TRUE(engine.messages.empty());
        ExpectNoPassword(engine);
    }
}

// With a master file given, the engine first tries to open it as a container. Only when that fails
// does it look for a School table in the same folder, and finding one makes the site a free-table
// source.
TEST_F(ExpEngineDetectionTest, AMasterFileTheContainerCannotOpenCountsOnlyWithASchoolTableBesideIt)
{
    const std::string master = site_ / "Vesk.dbc";
    // The content is no real container; the file only has to exist beside the table.
    WriteBytes(master, "container");
    const std::string folder = site_.Folder();

    // No School.dbf: the container attempt fails with the provider error,
    // which is logged, and the free-table probe finds nothing.
    {
        TestEngine engine;
        EXPECT_FALSE(engine.TestConnection(Params("", master)));
        EXPECT_TRUE(engine.AnyLogContains(kProviderMissing)) << engine.AllLogs();
        // After the probe the master file setting names the folder, since free tables are opened
        // by folder and not by file.
        EXPECT_EQ(std::string(engine.MasterFile().Path()), folder);
        EXPECT_TRUE(engine.messages.empty());
    }
    // A folder named like the table is not the table.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(site_ / "School.dbf")));
    {
        TestEngine engine;
        EXPECT_FALSE(engine.TestConnection(Params("", master)));
    }
    // The folder has to go before the loop below, which writes a file of the same name.
    ASSERT_TRUE(QDir().rmdir(QString::fromStdString(site_ / "School.dbf")));

    // The table in any spelling, also behind an unreachable data source.
    for (const char* name : {"School.dbf", "SCHOOL.DBF", "school.Dbf"}) {
        const std::string table = site_ / name;
        WriteBytes(table, "table");
        TestEngine engine;
        // Detection alone succeeds although nothing can be opened here: the table's presence is
        // enough, and the engine stays unconnected. TestConnection goes further and does try to
        // open the source.
        EXPECT_TRUE(engine.DetectDatabaseType(OdbcTestEnvironment::kMissingDsn, XFileSpec(master.c_str()), "reader",
                                              kPassword))
            << name;
        EXPECT_EQ(engine.GetDatabaseType(), DbFoxProDbf);
        EXPECT_TRUE(engine.HasLog("7|Set Database Type : FoxPro DBF|"));
        EXPECT_EQ(std::string(engine.MasterFile().Path()), folder);
        EXPECT_FALSE(engine.IsConnected());
        ExpectNoPassword(engine);
        // Where file names respect case the three spellings are three files, so each is removed to
        // let the next one be found by itself.
        std::remove(table.c_str());
    }
}

// Linux has no FoxPro provider: the test of a free-table site fails as its
// run does, with the provider's error at the level a run reports it.
TEST_F(ExpEngineDetectionTest, AFreeTableSiteFailsItsConnectionTestWithTheProviderError)
{
    const std::string master = site_ / "School.dbc";
    WriteBytes(master, "container");
    WriteBytes(site_ / "school.DBF", "table");
    TestEngine engine;
    // Here detection and opening are both run: the type is recognised and kept, and the request
    // still fails because the opening does.
    EXPECT_FALSE(engine.TestConnection(Params(OdbcTestEnvironment::kMissingDsn, master)));
    EXPECT_EQ(engine.GetDatabaseType(), DbFoxProDbf);
    EXPECT_FALSE(engine.IsConnected());
    // Recognised, then opened, and the reason is the last line.
    EXPECT_GE(engine.LogIndex("7|Set Database Type : FoxPro DBF|"), 0) << engine.AllLogs();
    ASSERT_FALSE(engine.logs.empty());
    // A search that starts at position 0 and must end there is a test for the start of the line,
    // here the level.
    EXPECT_EQ(engine.logs.back().rfind("3|", 0), 0u) << engine.AllLogs();
    EXPECT_NE(engine.logs.back().find(kProviderMissing), std::string::npos) << engine.AllLogs();
    ExpectNoPassword(engine);
}

// With neither setting there is nothing to try, so the type stays unknown, whereas a data source
// that fails to open leaves it at SQL Server. One message is sent for each missing setting, dsn
// first.
TEST_F(ExpEngineDetectionTest, NoSourceAtAllReportsBothMissingSettings)
{
    TestEngine engine;
    EXPECT_FALSE(engine.TestConnection(Params("", "")));
    // An ASSERT and not an EXPECT, because the next lines index into the messages.
    ASSERT_EQ(engine.messages.size(), 2u);
    EXPECT_EQ(engine.messages[0], "missing|dsn|dsn is blank or missing, cannot export staff");
    EXPECT_EQ(engine.messages[1], "missing|masterfile|masterfile is blank or missing, cannot export staff");
    EXPECT_TRUE(engine.HasLog("7|Cannot set database type because dsn and masterfolder are not set!|"));
    EXPECT_EQ(engine.GetDatabaseType(), DbUnknown);
}

// Which string to build depends on the detected type, so without one the call logs an error and
// throws. Once the type is set, the string can be made without a connection.
TEST_F(ExpEngineDetectionTest, MakeConnectionStringNeedsADetectedType)
{
    TestEngine engine;
    EXPECT_THROW(engine.MakeConnectionString("", XFileSpec(), "", ""), XException);
    EXPECT_TRUE(engine.HasLog("2|Do not use MakeConnectionString until the db has been set!|"));

    // Free tables: the string names the master file's folder.
    engine.SetDatabaseType(DbFoxProDbf);
    // The file is never created: the string is made from the path alone, and the folder is what
    // remains of it.
    const std::string master = site_ / "Vesk.dbc";
    const std::string text(engine.MakeConnectionString("", XFileSpec(master.c_str()), "reader", kPassword));
    EXPECT_NE(text.find(site_.Folder()), std::string::npos) << text;
    EXPECT_EQ(text.find("Vesk.dbc"), std::string::npos) << text;
    EXPECT_EQ(text.find(kPassword), std::string::npos) << text;
}

// A whole run on a free-table site: the School table is found, opening fails, and Execute reports
// failure without leaving an output file in the import folder.
TEST_F(ExpEngineDetectionTest, AFreeTableRunFailsAtOpeningWithTheProviderError)
{
    WriteBytes(site_ / "School.dbf", "table");
    TempFolder import("vesk-import");
    AppTaskBase::ParamMap params = Params("", site_ / "Vesk.dbc");
    params.insert(Key::Path, QString::fromStdString(import.Path()));
    params.insert(QStringLiteral("appShortName_"), QStringLiteral("Vesk"));
    TestEngine engine;
    EXPECT_FALSE(engine.Execute(params, 3));
    EXPECT_TRUE(engine.AnyLogContains(kProviderMissing));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(import / "Vesk.QMX")));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(import / "SchoolConfig.xml")));
}

// ---- the school test

TEST_F(ExpEngineDetectionTest, TheSchoolTestAcceptsWhatTheRunAccepts)
{
    const struct {
        const char* school;
        bool valid;
    } cases[] = {{"0", true}, {"12", true}, {"007", true}, {"12a", false}, {" 12", false},
                 {"-1", false}, {"1.0", false}, {"12 OR 1=1", false}};
    // A school number has to consist of digits only; leading zeros are accepted, while blanks,
    // signs and points are not. The request and the static check must agree on each text, and a
    // malformed number is refused without a message. No data source is given, so none is needed
    // for the answer.
    for (const auto& c : cases) {
        TestEngine engine;
        EXPECT_EQ(engine.ValidateSchool(Params("", "", c.school)), c.valid) << c.school;
        EXPECT_EQ(ExpEngine::IsValidSchoolNumber(c.school), c.valid) << c.school;
        EXPECT_TRUE(engine.messages.empty());
    }
    // A blank school is a missing setting and not a malformed one, and is the case that sends a
    // message.
    TestEngine engine;
    EXPECT_FALSE(engine.ValidateSchool(Params("", "", "")));
    EXPECT_EQ(engine.messages, std::vector<std::string>({"missing|school|school missing or blank."}));
}

// ---- the lists

TEST_F(ExpEngineDetectionTest, TheSchoolListKeepsTheSourceOrderAndSkipsRowsWithoutAnId)
{
    TestEngine engine;
    ExpEngine::IdNameList list;
    ASSERT_TRUE(engine.LoadSchools(list, Params(OdbcTestEnvironment::kSqliteDsn, ""))) << engine.AllLogs();
    // School 12 stands twice in the table but once in the list. The school without a name is kept
    // with an empty one, and the row with a null id is gone.
    ExpEngine::IdNameList expected = {{"12", "North"}, {"7", ""}, {"3", "3"}};
    EXPECT_EQ(list, expected);
    EXPECT_TRUE(engine.HasLog("7|Finished Loading School List|"));
    ExpectNoPassword(engine);
}

TEST_F(ExpEngineDetectionTest, TheSchoolListFailsWithoutItsTable)
{
    WriteSqliteSource("CREATE TABLE Other (x INTEGER);");
    TestEngine engine;
    // The list starts with an old entry to show that a failed load still empties it.
    ExpEngine::IdNameList list = {{"stale", "entry"}};
    EXPECT_FALSE(engine.LoadSchools(list, Params(OdbcTestEnvironment::kSqliteDsn, "")));
    EXPECT_TRUE(list.isEmpty());
    EXPECT_TRUE(engine.HasLog("7|Error Loading School List|"));
    EXPECT_TRUE(engine.HasLog("4|school|School List Failed"));
}

// The list takes the staff of school 12 and of school 0 and leaves out Oscar of school 7. Last and
// first name are joined with a comma only when both are there, so Baker and Cleo stand alone.
TEST_F(ExpEngineDetectionTest, TheTeacherListNamesTheStaffOfTheSchoolAndOfSchoolZero)
{
    TestEngine engine;
    ExpEngine::IdNameList list;
    ASSERT_TRUE(engine.LoadBridgeList(list, QStringLiteral("teacher"), Params(OdbcTestEnvironment::kSqliteDsn, "")))
        << engine.AllLogs();
    // Named staff by last and first name, those without a last name last.
    ExpEngine::IdNameList expected = {{"1", "Adams, Ann"}, {"2", "Baker"}, {"4", "Zed, Zoe"}, {"3", "Cleo"}};
    EXPECT_EQ(list, expected);
    EXPECT_TRUE(engine.HasLog("5|Found Teachers...|ExpEngine::LoadBridgeList"));
    // The list request closes the connection it opened.
    EXPECT_FALSE(engine.IsConnected());
    ExpectNoPassword(engine);
}

// Each refusal has its own log line, so the host can tell an unsupported key, a bad school number,
// a school without staff and a source without a staff table apart.
TEST_F(ExpEngineDetectionTest, TheTeacherListRefusesWhatItCannotAnswer)
{
    {
        TestEngine engine;
        ExpEngine::IdNameList list;
        EXPECT_FALSE(engine.LoadBridgeList(list, QStringLiteral("district"), Params(OdbcTestEnvironment::kSqliteDsn, "")));
        EXPECT_TRUE(engine.HasLog("7|This bridge is not set up for this type of paramkey:  district|"));
        // An unknown kind of list is refused before the source is touched.
        EXPECT_FALSE(engine.AnyLogContains("Detecting Database Type"));
    }
    // A school number that is not digits never reaches a query.
    for (const char* school : {"1 2", "x", "", "12) OR (1=1"}) {
        TestEngine engine;
        ExpEngine::IdNameList list;
        EXPECT_FALSE(engine.LoadBridgeList(list, QStringLiteral("teacher"),
                                           Params(OdbcTestEnvironment::kSqliteDsn, "", school)));
        EXPECT_TRUE(engine.HasLog("4|teacher|Teacher List Failed, unknown reason")) << school;
        EXPECT_FALSE(engine.AnyLogContains("Running Query")) << school;
    }
    // A school without staff (and no shared staff of school 0).
    WriteSqliteSource("CREATE TABLE Staff (iStaffID INTEGER, cLastName TEXT, cFirstName TEXT, iSchoolID INTEGER);"
                      "INSERT INTO Staff VALUES (5, 'Other', 'Oscar', 7);");
    {
        TestEngine engine;
        ExpEngine::IdNameList list;
        // An empty result counts as a failure for the teacher list, even though the query itself
        // worked.
        EXPECT_FALSE(engine.LoadBridgeList(list, QStringLiteral("teacher"), Params(OdbcTestEnvironment::kSqliteDsn, "")));
        EXPECT_TRUE(list.isEmpty());
        EXPECT_TRUE(engine.HasLog("7|Bridge List Returned 0 Teachers.|ExpEngine::LoadBridgeList")) << engine.AllLogs();
    }
    // No staff table.
    WriteSqliteSource("CREATE TABLE School (ischoolid INTEGER, cname TEXT);");
    {
        TestEngine engine;
        ExpEngine::IdNameList list;
        EXPECT_FALSE(engine.LoadBridgeList(list, QStringLiteral("teacher"), Params(OdbcTestEnvironment::kSqliteDsn, "")));
        EXPECT_TRUE(engine.HasLog("7|Bridge List Failed, cannot find required staff tables|ExpEngine::LoadBridgeList"));
        EXPECT_TRUE(engine.HasLog("4|teacher|Teacher List Failed, can't find staff tables"));
    }
}

}  // namespace
