/*
 * Checks what one run leaves in the import folder for the next and how the next run reacts to it.
 * SaveSchoolConfig writes SchoolConfig.xml, ConfigurationChanged compares that file with the
 * writer's current fields, Start throws the old state away when they differ, and End writes the
 * new state and reports completion. The remaining tests cover the clean-up of files, links and
 * staging tables, and a run that fails half way. Tests of the comparison start from SaveBaseline
 * and then alter single fields.
 */
#include "QMXWriterFixture.h"

#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>

#include "ImportFileNames.h"
#include "SchoolConfigFile.h"
#include "SqliteDatabase.h"
#include "SqliteQuery.h"

namespace {

namespace fs = std::filesystem;
using fixture::WriterTest;

class RunStateTest : public WriterTest
{
protected:
    // The settings of the previous run, saved as the end of that run saves them.
    void SaveBaseline()
    {
        // The fields keep these values after the save, so a test only has to alter the one it is
        // about.
        writer.m_schoolNumber = "12";
        writer.m_schoolYear = "2024";
        writer.m_district = "North";
        writer.dataSource = "VeskDSN";
        writer.m_masterFile = XFileSpec("/data/vesk/vesk.dbc");
        writer.m_masterFolder = XFileSpec("/data/vesk/");
        writer.m_securityFile = XFileSpec("/data/vesk/security.dbf");
        writer.m_creatorAlias = "";
        // SaveSchoolConfig writes both dates one day earlier, so the file then holds 9 March.
        writer.m_updateDate = Ymd(2024, 3, 10);
        writer.m_updateDateTime = XDateTime(Ymd(2024, 3, 10), Hms(14, 0, 0));
        writer.SaveSchoolConfig();
        // Drops what the save logged, so ChangeLines reports on later calls alone.
        writer.logs.clear();
    }

    std::vector<std::string> ChangeLines() const
    {
        std::vector<std::string> lines;
        for (const std::string& line : writer.logs)
            if (line.find("Changed. Old=") != std::string::npos)
                lines.push_back(line);
        return lines;
    }

    void MakeFile(const std::string& name, const std::string& bytes = "x")
    {
        // The name may contain folders, as PAT/inner/file.txt does; they have to exist before the
        // file can be written.
        fs::create_directories(fs::path(folder + name).parent_path());
        WriteBytes(folder + name, bytes);
    }
};

TEST_F(RunStateTest, EveryComparedKeyReportsItsChange)
{
    struct Case {
        const char* line;
        std::function<void(FixtureWriter&, AppTaskBase::ParamMap&)> change;
    } cases[] = {
        {"7|Version Changed. Old=4.0.10.0 new=4.1.0.0|",
         [](FixtureWriter&, AppTaskBase::ParamMap& p) { p[QStringLiteral("appVersion_")] = QStringLiteral("4.1.0.0"); }},
        {"7|DSN Changed. Old=VeskDSN new=OtherDSN|", [](FixtureWriter& w, auto&) { w.dataSource = "OtherDSN"; }},
        {"7|District Changed. Old=North new=South|", [](FixtureWriter& w, auto&) { w.m_district = "South"; }},
        {"7|MasterFile Changed. Old=/data/vesk/vesk.dbc new=/data/other.dbc|",
         [](FixtureWriter& w, auto&) { w.m_masterFile = XFileSpec("/data/other.dbc"); }},
        {"7|MasterFolder Changed. Old=/data/vesk/ new=|",
         [](FixtureWriter& w, auto&) { w.m_masterFolder = XFileSpec(); }},
        {"7|School Changed. Old=12 new=15|", [](FixtureWriter& w, auto&) { w.m_schoolNumber = "15"; }},
        {"7|Year Changed. Old=2024 new=2025|", [](FixtureWriter& w, auto&) { w.m_schoolYear = "2025"; }},
        {"7|Security File Changed. Old=/data/vesk/security.dbf new=/data/s.dbf|",
         [](FixtureWriter& w, auto&) { w.m_securityFile = XFileSpec("/data/s.dbf"); }},
        {"7|Mavo Changed. Old= new=partner|", [](FixtureWriter& w, auto&) { w.m_creatorAlias = "partner"; }},
    };
    for (const Case& c : cases) {
        params = fixture::IdentityParams(dir.path());
        SaveBaseline();
        c.change(writer, params);
        EXPECT_TRUE(writer.ConfigurationChanged()) << c.line;
        // One altered field must give one line. An emptied field shows nothing after new=, as in
        // the MasterFolder case; the last bar only separates the method.
        EXPECT_EQ(ChangeLines(), std::vector<std::string>{c.line});
    }
}

TEST_F(RunStateTest, SameSettingsIgnoringCaseAndUncomparedKeysAreNoChange)
{
    SaveBaseline();
    // Differs from the saved North in case alone, as veskdsn does from VeskDSN.
    writer.m_district = "NORTH";
    writer.dataSource = "veskdsn";
    writer.m_updateDate = Ymd(2020, 1, 1);  // neither dates nor the overlap are compared
    writer.m_overlap = "21";
    EXPECT_FALSE(writer.ConfigurationChanged());
    EXPECT_TRUE(ChangeLines().empty());
}

TEST_F(RunStateTest, MissingOrIncompleteFileIsAChangeWithoutALine)
{
    // The temporary folder is still empty here, so there is no saved file to compare with.
    EXPECT_TRUE(writer.ConfigurationChanged());
    EXPECT_TRUE(ChangeLines().empty());

    SaveBaseline();
    std::string bytes = File("SchoolConfig.xml");
    const std::size_t line = bytes.find("<LastDistrict ");
    ASSERT_NE(line, std::string::npos);
    // Cuts the element's whole line; the added 2 takes its CR LF along, so the rest stays
    // well-formed.
    bytes.erase(line, bytes.find("\r\n", line) + 2 - line);
    WriteBytes(folder + "SchoolConfig.xml", bytes);
    writer.m_schoolNumber = "99";  // differs, but an incomplete file is not compared at all
    EXPECT_TRUE(writer.ConfigurationChanged());
    EXPECT_TRUE(ChangeLines().empty());
}

TEST_F(RunStateTest, EndSavesTheRunStateMovedBackOneDayAndReportsCompletion)
{
    // The dates move back twice: 10 March is saved as 9 March, read back below, and saved by End
    // as 08-Mar-2024. The time 14:00:00 stays.
    SaveBaseline();
    // A run without attendance: the dates read at its start are saved moved back a day.
    writer.m_updateDate = ReadSchoolConfigUpdateDate(writer.ImportFolder());
    writer.m_updateDateTime = ReadSchoolConfigUpdateDateTime(writer.ImportFolder());
    writer.Start();
    EXPECT_TRUE(writer.HasLog("7|Bridge Configuration Did Not Change.|"));
    writer.m_globalFolder = XFileSpec("/srv/shared/");
    writer.BeginTable("Students", ImportFileNames::Students, false);
    // Leaves only what End emits for the comparison of the progress entries.
    writer.progress.clear();
    writer.End();

    // The file is compared whole, so the order of the elements and the CR LF endings count too.
    // Attribute names are the element name plus Value, except that OverlapInDays has OverlapValue.
    EXPECT_EQ(File("SchoolConfig.xml"),
              "<SchoolConfig>\r\n"
              "<GlobalFolder GlobalFolderValue=\"/srv/shared/\"/>\r\n"
              "<LastBridgeLogLevel LastBridgeLogLevelValue=\"7\"/>\r\n"
              "<LastBridgeVersion LastBridgeVersionValue=\"4.0.10.0\"/>\r\n"
              "<LastDSN LastDSNValue=\"VeskDSN\"/>\r\n"
              "<LastDistrict LastDistrictValue=\"North\"/>\r\n"
              "<LastMasterFile LastMasterFileValue=\"/data/vesk/vesk.dbc\"/>\r\n"
              "<LastMasterFolder LastMasterFolderValue=\"/data/vesk/\"/>\r\n"
              "<LastSchoolNumber LastSchoolNumberValue=\"12\"/>\r\n"
              "<LastSchoolYear LastSchoolYearValue=\"2024\"/>\r\n"
              "<LastSecurityFile LastSecurityFileValue=\"/data/vesk/security.dbf\"/>\r\n"
              "<Mavo MavoValue=\"\"/>\r\n"
              "<OverlapInDays OverlapValue=\"\"/>\r\n"
              "<UpdateDate UpdateDateValue=\"08-Mar-2024\"/>\r\n"
              "<UpdateDateTime UpdateDateTimeValue=\"08-Mar-2024 14:00:00\"/>\r\n"
              "</SchoolConfig>\r\n");
    EXPECT_EQ(writer.progress, std::vector<std::string>{"bridge_complete|-1"});
    EXPECT_TRUE(writer.HasLog("5|Export complete.|"));

    // The saved date reads back unchanged.
    EXPECT_EQ(ReadSchoolConfigUpdateDate(writer.ImportFolder()), Ymd(2024, 3, 8));
}

TEST_F(RunStateTest, UnsetUpdateDateTakesTheDatePartOfTheDateTime)
{
    // Only the date-time is set. Its date part fills in for the missing date and both are then
    // moved back, from 10 to 9 March.
    writer.m_updateDate = XDate();
    writer.m_updateDateTime = XDateTime(Ymd(2024, 3, 10), Hms(14, 0, 0));
    writer.SaveSchoolConfig();
    EXPECT_NE(File("SchoolConfig.xml").find("<UpdateDate UpdateDateValue=\"09-Mar-2024\"/>"), std::string::npos);
    EXPECT_NE(File("SchoolConfig.xml").find("<UpdateDateTime UpdateDateTimeValue=\"09-Mar-2024 14:00:00\"/>"),
              std::string::npos);
}

TEST_F(RunStateTest, ConfigurationChangeForgetsBothUpdateDateAndDateTime)
{
    SaveBaseline();
    writer.m_updateDate = ReadSchoolConfigUpdateDate(writer.ImportFolder());
    writer.m_updateDateTime = ReadSchoolConfigUpdateDateTime(writer.ImportFolder());
    // Makes sure there is a date to forget; otherwise the checks after Start would pass without
    // Start doing anything.
    ASSERT_EQ(writer.m_updateDate, Ymd(2024, 3, 9));
    writer.m_schoolNumber = "15";

    writer.Start();
    EXPECT_TRUE(writer.HasLog("7|Bridge Configuration Changed.|"));
    EXPECT_FALSE(Exists("SchoolConfig.xml"));
    EXPECT_TRUE(writer.m_updateDate == XDate());
    EXPECT_TRUE(writer.m_updateDateTime.IsUnset());

    // A run without attendance then saves no date, so the next run is a full
    // one again instead of an incremental one on the staging database just deleted.
    writer.End();
    // End writes a new file after Start deleted the old one. Unset dates become empty values,
    // which read back as an unset XDate.
    EXPECT_NE(File("SchoolConfig.xml").find("<UpdateDate UpdateDateValue=\"\"/>"), std::string::npos);
    EXPECT_NE(File("SchoolConfig.xml").find("<UpdateDateTime UpdateDateTimeValue=\"\"/>"), std::string::npos);
    EXPECT_TRUE(ReadSchoolConfigUpdateDate(writer.ImportFolder()) == XDate());
}

TEST_F(RunStateTest, CleanUpDeletesUpdateFilesStateAndStagingButNeverFollowsLinks)
{
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const std::string outsidePath = outside.path().toStdString();
    WriteBytes(outsidePath + "/precious.txt", "keep me");

    MakeFile("Update 20240301101010.QMV");
    MakeFile("Update 20240302101010.qmv");
    // The extension alone selects these files, in whatever case; the name need not begin with
    // Update.
    MakeFile("notes.Qmv");
    MakeFile("Students.qtb");
    MakeFile("Vesk.QMX");
    MakeFile("SchoolConfig.xml");
    MakeFile("PAT/inner/file.txt");
    MakeFile("AATP1.txt");
    MakeFile("aatp_folder/deep/file.txt");
    MakeFile("AATD2/file.txt");
    // Stays, because AATP has to stand at the start of the name; aatp_folder above shows that case
    // is ignored.
    MakeFile("KeepAATP.txt");
    // Both links bear names the clean-up deletes. It has to remove the link itself and leave the
    // target's contents alone.
    fs::create_directory_symlink(outsidePath, folder + "DAT");
    fs::create_directory_symlink(outsidePath, folder + "AATDlink");
    ASSERT_TRUE(writer.SetAttendanceDatabase(writer.ImportFolder().Path()));
    // Leaves the staging database open with a table in it, so the clean-up has to close it as well
    // as delete it.
    writer.m_attendanceDb.Execute("CREATE TABLE DAILY_ATT (stdkey VARCHAR(100))");
    ASSERT_TRUE(Exists("Attendance/Attendance.db"));

    writer.DeleteUpdateFiles(writer.ImportFolder());

    std::vector<std::string> left;
    // The iterator does not enter linked folders, but it would list a link that was left behind.
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        left.push_back(fs::relative(entry.path(), folder).string());
    // The iterator gives entries in no fixed order, so they are sorted before the comparison.
    std::sort(left.begin(), left.end());
    // The Attendance folder itself remains, emptied of its database; data and master files are not
    // update files.
    EXPECT_EQ(left, (std::vector<std::string>{"Attendance", "KeepAATP.txt", "Students.qtb", "Vesk.QMX"}));
    EXPECT_FALSE(writer.m_attendanceDb.IsOpen());
    EXPECT_EQ(ReadBytes(outsidePath + "/precious.txt"), "keep me");

    const std::vector<std::string> expectedStart = {
        "8|DeleteUpdateFiles: Assigned import folder|", "8|Deleted qmv files|",
        "8|Changed FileName to SchoolConfig|",          "8|Deleted SchoolConfig|",
        "8|Got Parent Folder|",                         "8|Appended PAT|",
        "8|Found PAT Folder|",                          "8|Deleted PAT Folder|",
        "8|Reset QMX Folder|",                          "8|Appended DAT Folder|",
        "8|Found DAT Folder|",                          "8|Deleted DAT Folder|",
        "8|Assigned AATP Iterator|",
    };
    // Guards the range below: begin plus the expected size must not pass the end of the log. Only
    // the opening lines are compared.
    ASSERT_GE(writer.logs.size(), expectedStart.size());
    EXPECT_EQ(std::vector<std::string>(writer.logs.begin(), writer.logs.begin() + expectedStart.size()), expectedStart);

    // On a folder with nothing to delete the clean-up is no error.
    writer.DeleteUpdateFiles(writer.ImportFolder());
}

TEST_F(RunStateTest, CleanUpDropsStaleTablesOfTheSharedDatabase)
{
    QTemporaryDir global;
    ASSERT_TRUE(global.isValid());
    const std::string globalDb = global.path().toStdString() + "/Attendance/Attendance.db";
    // SQLite creates a missing database file but not its folder.
    fs::create_directories(global.path().toStdString() + "/Attendance");
    {
        // The block closes this connection before the writer opens the same file.
        sqlite::Database db;
        db.Open(globalDb.c_str(), "", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        db.Execute("CREATE TABLE DAILY_ATT (stdkey VARCHAR(100));"
                   "CREATE TABLE PERIOD_ATT (stdkey VARCHAR(100));"
                   "CREATE TABLE UPDATECONFIG (ELEMENT VARCHAR(20), UPDATED VARCHAR(30));"
                   "INSERT INTO UPDATECONFIG VALUES ('DAILY_ATT', '2024-03-15 08:00:00.000');");
    }
    writer.m_globalFolder = XFileSpec((global.path().toStdString() + "/").c_str());

    writer.DeleteUpdateFiles(writer.ImportFolder());

    // PERIOD_ATT has no entry (stale); DAILY_ATT was updated an hour ago.
    sqlite::Database db;
    db.Open(globalDb.c_str(), "", SQLITE_OPEN_READONLY);
    sqlite::Query query(db, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name");
    std::vector<std::string> tables;
    while (query.Step())
        tables.push_back(query.StringColumn("name"));
    EXPECT_EQ(tables, (std::vector<std::string>{"DAILY_ATT", "UPDATECONFIG"}));
    EXPECT_TRUE(writer.m_attendanceDb.IsOpen());  // the run stages into the shared database

    // An entry goes stale after more than 12 hours: updated at 08:00, it is still good at
    // 20:00:00.000 and stale, so true, one millisecond later.
    XClock::SetFixed(XDateTime(Ymd(2024, 3, 15), XTime(20 * XTime::kMsPerHour)));
    EXPECT_FALSE(writer.CheckSQLiteUpdateDate("DAILY_ATT"));
    XClock::SetFixed(XDateTime(Ymd(2024, 3, 15), XTime(20 * XTime::kMsPerHour + 1)));
    EXPECT_TRUE(writer.CheckSQLiteUpdateDate("DAILY_ATT"));
    // The log names the element the query asked for.
    EXPECT_TRUE(writer.HasLog("9|UpdateConfig Query: SELECT UPDATED FROM UPDATECONFIG WHERE ELEMENT='DAILY_ATT'|"));
}

TEST_F(RunStateTest, DeleteQMXFilesKeepsTheCustomFieldConfiguration)
{
    MakeFile("Vesk.QMX");
    MakeFile("old.qmx");
    // Has the same extension as the two above and is spared by its name.
    MakeFile("CustomFieldConfig.qmx");
    MakeFile("Students.qtb");
    writer.DeleteQMXFiles(writer.ImportFolder());
    EXPECT_FALSE(Exists("Vesk.QMX"));
    EXPECT_FALSE(Exists("old.qmx"));
    EXPECT_TRUE(Exists("CustomFieldConfig.qmx"));
    EXPECT_TRUE(Exists("Students.qtb"));
}

TEST_F(RunStateTest, FailedRunKeepsDataFilesButWritesNoMasterFileAndNoState)
{
    // Execute is handed the map itself, so the fixture's pointer is taken away first.
    writer.UseParams(nullptr);
    writer.hook = [this](const AppTaskBase::ParamMap&, int) {
        writer.Start();
        writer.StartImport();
        writer.rows = {{"S1"}};
        writer.BeginTable("Students", ImportFileNames::Students, false);
        writer.AddColumn(nullptr, XString(), QMXWriter::Getter(&FixtureWriter::Column<0>), 0);
        writer.WriteTable(nullptr, XString());
        writer.ResetTable();
        writer.BeginTable("Staff", ImportFileNames::Staff, false);
        writer.AddColumn(nullptr, XString(), QMXWriter::Getter(&FixtureWriter::Throwing), 0);
        // Throws out of the hook, so FinishImport and End below are not reached and neither the
        // master file nor the state is written.
        writer.WriteTable(nullptr, XString());
        writer.FinishImport();
        writer.End();
        return true;
    };
    // Execute turns the exception into false.
    EXPECT_FALSE(writer.Execute(params, BridgeTaskBase::kRunModeTables));

    EXPECT_EQ(File("Students.qtb"), "S1\r\n");
    EXPECT_FALSE(Exists("Vesk.QMX"));
    EXPECT_FALSE(Exists("SchoolConfig.xml"));
    // WriteTable on its own logs this text at level 2; the level 3 line appears when the failure
    // ends a run.
    EXPECT_TRUE(writer.HasLog("3|Failed with error [disk gone] while writing file [Staff.qtb] with query: "
                              "SELECT * FROM Fixture|"));
    for (const std::string& line : writer.progress)
        EXPECT_EQ(line.find("bridge_complete"), std::string::npos);

    // The same run without the failure completes.
    writer.hook = [this](const AppTaskBase::ParamMap&, int) {
        writer.Start();
        writer.StartImport();
        writer.FinishImport();
        writer.End();
        return true;
    };
    writer.progress.clear();
    EXPECT_TRUE(writer.Execute(params, BridgeTaskBase::kRunModeTables));
    EXPECT_TRUE(Exists("Vesk.QMX"));
    EXPECT_TRUE(Exists("SchoolConfig.xml"));
    EXPECT_EQ(writer.progress.back(), "bridge_complete|-1");
}

}  // namespace
