#pragma once

// The engine with its protected state in reach of the tests, every log line
// and host message it emits recorded, and a source database written through
// SQLite and reached through the private ODBC data source.

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <QDir>
#include <QObject>
#include <QString>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "DatabaseType.h"
#include "ExpEngine.h"
#include "FileBytes.h"
#include "MavoExpHeader.h"
#include "OdbcTestEnvironment.h"
#include "TempFolder.h"
#include "XClock.h"
#include "XStringPair.h"

class TestEngine : public ExpEngine
{
public:
    using ExpEngine::AddSchoolCondition;
    using ExpEngine::AttendanceSteps;
    using ExpEngine::CacheFillers;
    using ExpEngine::ExportSteps;
    using ExpEngine::ReadRunParams;
    using ExpEngine::m_filterClasses;
    using ExpEngine::m_filterLunchFees;
    using ExpEngine::m_filterStaff;
    using ExpEngine::m_filterStudent;
    using QMXWriter::m_customFields;

    std::vector<std::string> logs;     // "level|message|method"
    std::vector<std::string> messages; // "kind|key|text" of the host lines

    TestEngine()
    {
        QObject::connect(this, &AppTaskBase::writeLog, [this](int level, const QString& message, const QString& method) {
            logs.push_back(std::to_string(level) + "|" + message.toStdString() + "|" + method.toStdString());
        });
        QObject::connect(this, &AppTaskBase::writeMissing, [this](const QString& key, const QString& text) {
            messages.push_back("missing|" + key.toStdString() + "|" + text.toStdString());
        });
        QObject::connect(this, &AppTaskBase::writeProgress, [this](const QString& type, int) {
            messages.push_back("progress|" + type.toStdString() + "|");
        });
    }
    // The base destructors log after this object's members are gone.
    ~TestEngine() override { QObject::disconnect(this, nullptr, nullptr, nullptr); }

    bool HasLog(const std::string& line) const { return std::find(logs.begin(), logs.end(), line) != logs.end(); }
    // Index of the first log line that contains text, or -1.
    int LogIndex(const std::string& text) const
    {
        for (size_t i = 0; i < logs.size(); ++i)
            if (logs[i].find(text) != std::string::npos)
                return static_cast<int>(i);
        return -1;
    }
    std::string AllLogs() const
    {
        std::string all;
        for (const auto& line : logs)
            all += line + "\n";
        return all;
    }
    bool AnyLogContains(const std::string& text) const { return LogIndex(text) >= 0; }

    // The column names of the last table begun.
    std::vector<std::string> LastHeader() const
    {
        std::vector<std::string> names;
        const auto* header = static_cast<const MavoExpHeader*>(m_headers.At(m_headers.Count() - 1));
        for (int i = 0; i < header->FieldCount(); ++i)
            names.push_back(std::string(header->Field(i)->Name()));
        return names;
    }
    static bool HasCustomField(const MavoExpCustomFieldList& list, const char* name)
    {
        for (int i = 0; i < list.Count(); ++i)
            if (list.Field(i)->Name() == name)
                return true;
        return false;
    }

    XString& School() { return m_schoolNumber; }
    XFileSpec& MasterFile() { return m_masterFile; }
    const XString& DataSource() const { return m_dataSource; }
    const XDate& InactiveCutoff() const { return m_inactiveCutoffDate; }
    bool FilterFlag(bool ExpEngine::*flag) const { return this->*flag; }
    const XDate& SchoolStart() const { return m_schoolStartDate; }
    const XDate& SchoolEnd() const { return m_schoolEndDate; }
};

// The engine that keeps the text of the last query a step ran; with
// asSqlServer, in the form a SQL Server receives it when the type is 5 (with
// its table hints, whatever engine serves the test's data source). With
// sqlOnly the query is not sent: it counts as run, without a result, so its
// table is written without rows.
class SqlCaptureEngine : public TestEngine
{
public:
    std::string lastSql;
    bool sqlOnly = false;
    bool asSqlServer = true;

    // For school 12, writing into folder. Connected to the test's source
    // unless a type is given: then no source is asked anything (every table
    // and column counts as existing) and no query is sent.
    explicit SqlCaptureEngine(const std::string& folder, int type = DbUnknown)
    {
        School() = "12";
        SetQMXFolder(QString::fromStdString(folder));
        if (type == DbUnknown) {
            EXPECT_TRUE(DetectDatabaseType(OdbcTestEnvironment::kSqliteDsn, XFileSpec(), "reader", "pw"));
            return;
        }
        SetDatabaseType(type);
        m_accessFlags &= ~AccessCheckExistence;
        sqlOnly = true;
    }
    static void Store(XVector& cache, const char* key, const char* value) { cache.Add(new XStringPair(key, value)); }

    int ExecuteQueryCode() override
    {
        const XString connected = ConnectedDbms();
        if (asSqlServer)
            SetConnectedDbms("Microsoft SQL Server");
        lastSql = std::string(BuildQuery());
        SetConnectedDbms(connected);
        return sqlOnly ? 0 : TestEngine::ExecuteQueryCode();
    }
};

// The lines of a data file in the order written; every line must end in CR LF.
inline std::vector<std::string> DataLines(const std::string& path)
{
    const std::string bytes = ReadBytes(path);
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        const size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) {
            ADD_FAILURE() << path << ": a line without CR LF";
            break;
        }
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// The lines of a data file, sorted (the steps set no order).
inline std::vector<std::string> SortedRows(const std::string& path)
{
    std::vector<std::string> rows = DataLines(path);
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Writes the SQLite file behind OdbcTestEnvironment::kSqliteDsn afresh.
inline void WriteSqliteSource(const std::string& script)
{
    const std::string path = OdbcTestEnvironment::Instance().SqlitePath();
    std::remove(path.c_str());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    const int rc = sqlite3_exec(db, script.c_str(), nullptr, nullptr, &message);
    const std::string error = message ? message : "";
    sqlite3_free(message);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << error;
}

// The tables the calendar, section, schedule, grade and conduct steps read,
// empty and with only the columns those steps cannot do without, for runs
// over sources made for the other steps.
inline constexpr char kStructureAndScheduleTables[] = R"sql(
-- The calendar and section steps read these.
CREATE TABLE Term (iTermID INTEGER, iTrackID INTEGER, iSchoolID INTEGER);
CREATE TABLE ReportPeriod (iReportPeriodID INTEGER, iTermID INTEGER, iSchoolID INTEGER);
CREATE TABLE Days (iDayNumber INTEGER, iTrackID INTEGER, iSchoolID INTEGER);
CREATE TABLE Blocks (iBlockNumber INTEGER, iTrackID INTEGER, iSchoolID INTEGER);
CREATE TABLE Course (iCourseID INTEGER, iSchoolID INTEGER);
CREATE TABLE Class (iClassID INTEGER, iCourseID INTEGER, imaster_classid INTEGER, iTrackID INTEGER, iSchoolID INTEGER);
CREATE TABLE ClassResource (iClassResourceID INTEGER, iClassID INTEGER, iStaffID INTEGER, iRoomID INTEGER,
  iSchoolID INTEGER);
CREATE TABLE ClassSchedule (iClassResourceID INTEGER, iTermID INTEGER, iSchoolID INTEGER);
CREATE TABLE Room (iRoomID INTEGER, iSchoolID INTEGER);
CREATE TABLE Enrollment (iStudentID INTEGER, iClassID INTEGER);
CREATE TABLE Marks (iStudentID INTEGER, iClassID INTEGER, iMarksHistoryID INTEGER);
CREATE TABLE MarksHistory (iMarksHistoryID INTEGER);
CREATE TABLE DisciplineReasons (iDisciplineReasonsID INTEGER, iSchoolID INTEGER);
CREATE TABLE Discipline (iDisciplineID INTEGER, iStudentID INTEGER, lPrivate BIT);
CREATE TABLE DisciplineOffence (iDisciplineID INTEGER);
CREATE TABLE DisciplineAction (iDisciplineActionID INTEGER, iDisciplineID INTEGER);
CREATE TABLE Suspensions (iSuspensionsID INTEGER, iStudentID INTEGER, lPrivate BIT);
)sql";

// The tables the attendance steps read besides Class, empty.
inline constexpr char kAttendanceTables[] = R"sql(
CREATE TABLE AttendanceStatus (iattendancestatusid INTEGER, ccode TEXT, cname TEXT);
CREATE TABLE Attendance (istudentid INTEGER, iClassid INTEGER, ddate DATE, iblocknumber INTEGER,
  iattendancestatusid INTEGER, iSchoolID INTEGER);
CREATE TABLE AttendanceBlocks (iblocknumber INTEGER, cname TEXT, itrackid INTEGER, iSchoolID INTEGER);
)sql";

// The tables the contact and health steps read, empty and with only the
// columns those steps cannot do without: a run over a source made for the
// other steps gets through them. Location is the student steps' table.
inline constexpr char kContactAndHealthTables[] = R"sql(
CREATE TABLE Contact (iContactID INTEGER, iLocationID INTEGER);
CREATE TABLE ContactRelation (iStudentID INTEGER, iContactID INTEGER);
CREATE TABLE HealthDocumentation (iStudentID INTEGER, iSchoolID INTEGER, cPhysician TEXT, cPhysicianAddress TEXT,
  cPhysicianPhone TEXT);
CREATE TABLE HealthCondition (iHealthConditionID INTEGER, iStudentID INTEGER, dDate DATE, ilv_ConditionID INTEGER);
CREATE TABLE Medication (iMedicationID INTEGER, cName TEXT);
CREATE TABLE StudentMedication (iStudentMedicationID INTEGER, iStudentID INTEGER, iMedicationID INTEGER,
  dStartDate DATE);
CREATE TABLE HealthVisit (iStudentID INTEGER);
CREATE TABLE Immunization (iImmunizationID INTEGER);
CREATE TABLE StudentImmunization (iStudentImmunizationID INTEGER, iStudentID INTEGER, iImmunizationID INTEGER);
CREATE TABLE StudentImmunizationDate (iStudentImmunizationID INTEGER);
)sql";
// The fixture of the step tests: the private ODBC data source holding the
// tables each test starts from, "today" fixed at 2024-03-15 09:00, and a
// fresh folder the steps write into.
class EngineStepTest : public ::testing::Test
{
protected:
    explicit EngineStepTest(std::string source) : source_(std::move(source)) {}

    static void SetUpTestSuite() { OdbcTestEnvironment::Instance(); }
    void SetUp() override
    {
        XDateTime now;
        now.date.SetYMD(2024, 3, 15);
        now.time.ms = 9 * 3600 * 1000;
        XClock::SetFixed(now);
        WriteSqliteSource(source_);
    }
    void TearDown() override { XClock::UseSystem(); }

    bool Exists(const char* file) const { return QDir(QString::fromStdString(folder_.Path())).exists(file); }
    std::vector<std::string> Rows(const char* file) const { return SortedRows(folder_ / file); }

    // A step, the file it writes, and the columns and rows it must write.
    struct StepFile {
        void (ExpEngine::*step)();
        const char* file;
        std::vector<std::string> header;
        std::vector<std::string> rows;
    };
    void ExpectStepWrites(TestEngine& engine, const StepFile& expected)
    {
        (engine.*expected.step)();
        EXPECT_EQ(engine.LastHeader(), expected.header) << expected.file;
        EXPECT_EQ(Rows(expected.file), expected.rows) << expected.file << "\n" << engine.AllLogs();
    }

    TempFolder folder_{"vesk-steps"};

private:
    std::string source_;
};

