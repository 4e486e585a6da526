/*
 * Runs the real QMXWriter against a vector of text rows instead of a database. FixtureWriter
 * overrides the query methods with a cursor over its rows, and the base class's table loop moves
 * that cursor while the getters and filters read the row under it. Tests steer a run by filling
 * the rows and replacing the function members, then compare the files, the recorded log lines and
 * the progress entries. WriterTest supplies the surroundings: a temporary import folder, a fixed
 * clock and a parameter map the writer points to.
 */
#pragma once

// A writer with an in-memory row source: fixed rows of text, column getters
// and row filters of its own, and a record of everything it logs and emits.

#include <gtest/gtest.h>

#include <QObject>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "AttendanceTable.h"
#include "FileBytes.h"
#include "QMXWriter.h"
#include "SharedConstants.h"
#include "TestDates.h"
#include "XClock.h"
#include "XException.h"
#include "XTextFile.h"

class FixtureWriter : public QMXWriter
{
public:
    using Row = std::vector<std::string>;

    std::vector<Row> rows;
    // The cursor shared by GetFirstRecord, GetNextRecord, the getters and Accept. It is an
    // unchecked index, so a getter needs a current row with enough fields.
    std::size_t row = 0;
    // Rows of the current table that the getters have been asked for, 0-based.
    std::function<bool(std::size_t)> accept = [](std::size_t) { return true; };
    // Body of RunTask: a test puts a whole run in here and starts it through Execute.
    std::function<bool(const ParamMap&, int)> hook = [](const ParamMap&, int) { return true; };
    // Whether the query of the next OpenTable runs.
    std::function<bool()> open = [] { return true; };
    std::string dataSource = "VeskDSN";
    // The students the export includes, by the staged key.
    std::function<bool(const char*)> included = [](const char*) { return true; };
    // Called on the staging thread for every row it stages; may throw.
    std::function<void(const AttendanceRow&)> staging = [](const AttendanceRow&) {};
    int clearQueryCalls = 0;

    // A message without a method still gets the second bar, so expected lines end in one, such as
    // 5|Export complete.|
    std::vector<std::string> logs;      // "level|message|method"
    std::vector<std::string> progress;  // "type|total"

    // The lambdas have no receiver object, so Qt calls them directly in the thread that emits the
    // signal.
    FixtureWriter()
    {
        QObject::connect(this, &AppTaskBase::writeLog,
                         [this](int level, const QString& message, const QString& method) {
                             logs.push_back(std::to_string(level) + "|" + message.toStdString() + "|" +
                                            method.toStdString());
                         });
        QObject::connect(this, &AppTaskBase::writeProgress, [this](const QString& type, int total) {
            progress.push_back(type.toStdString() + "|" + std::to_string(total));
        });
    }

    // The writer's destructor logs after this object's members are gone.
    ~FixtureWriter() override { QObject::disconnect(this, nullptr, nullptr, nullptr); }

    // ---- row source
    void FilterAttendance(const XDate&, const XDate&) override {}
    void ClearAttendanceFilter() override {}
    void WriteAttendanceTables() override {}
    bool OpenTable(bool) override { return open(); }
    bool GetFirstRecord() override
    {
        row = 0;
        return !rows.empty();
    }
    // Steps first and compares afterwards: with two rows the cursor goes to 1 and gives true, then
    // to 2 and gives false.
    bool GetNextRecord() override { return ++row < rows.size(); }
    void ClearQuery() override { ++clearQueryCalls; }
    XString BuildQuery() override { return "SELECT * FROM Fixture"; }
    XString GetDataSource() override { return dataSource.c_str(); }
    bool RunTask(ParamMap params, int runMode) override { return hook(params, runMode); }
    bool IsStagedStudentIncluded(const char* studentKey) override { return included(studentKey); }
    int StageAttendanceRow(const AttendanceTable& table, const AttendanceRow& row, StagingFailure& failure) override
    {
        // Runs before the base class stages the row, so a hook that throws keeps that row from
        // being staged. The parameter row hides the cursor of the same name here.
        staging(row);
        return QMXWriter::StageAttendanceRow(table, row, failure);
    }

    // ---- getters and filters
    template <int N>
    XString Column()
    {
        return rows[row][N].c_str();
    }
    XString Throwing() { throw XException("disk gone"); }
    XString ThrowingOnSecondRow()
    {
        // The cursor is 0-based: row 0 comes out normally and row 1 throws, which leaves a table
        // broken off part way.
        if (row == 1)
            throw XException("disk gone");
        return rows[row][0].c_str();
    }
    bool Accept() { return accept(row); }
    bool RejectAll() { return false; }

    // ---- access for the tests
    void UseParams(const ParamMap* params) { setRunParams(params); }
    // A failed ASSERT only returns from this method; the calling test goes on.
    void SetFolder(const QString& path) { ASSERT_TRUE(SetQMXFolder(path)); }
    // The engine's pragma settings.
    void UseEngineSettings()
    {
        SetDateFormat("YYYYMMDD");
        SetTimeFormat("HHNN");
        m_gradesDontCreateSections = true;
        m_minVersion.Parse("7.5.0");
    }
    bool HasLog(const std::string& line) const
    {
        return std::find(logs.begin(), logs.end(), line) != logs.end();
    }

    using QMXWriter::m_attendanceDb;
    using QMXWriter::m_dailyHeaderNames;
    using QMXWriter::m_periodHeaderNames;
    using QMXWriter::m_creatorAlias;
    using QMXWriter::m_crsKeyInSecKey;
    using QMXWriter::m_district;
    using QMXWriter::m_globalFolder;
    using QMXWriter::m_masterFile;
    using QMXWriter::m_masterFolder;
    using QMXWriter::m_maxExpectedBins;
    using QMXWriter::m_maxExpectedDays;
    using QMXWriter::m_maxExpectedPeriods;
    using QMXWriter::m_maxExpectedTerms;
    using QMXWriter::m_maxExpectedTimeSlots;
    using QMXWriter::m_nameFormat;
    using QMXWriter::m_overlap;
    using QMXWriter::m_quotes;
    using QMXWriter::m_schoolName;
    using QMXWriter::m_schoolNumber;
    using QMXWriter::m_schoolYear;
    using QMXWriter::m_securityFile;
    using QMXWriter::m_showInfo;
    using QMXWriter::m_startTime;
    using QMXWriter::m_updateDate;
    using QMXWriter::m_updateDateTime;
    using QMXWriter::m_updateMode;
    using QMXWriter::m_verify;
};

namespace fixture {

// The application identity a run carries in its parameter map.
inline AppTaskBase::ParamMap IdentityParams(const QString& folder)
{
    AppTaskBase::ParamMap params;
    params[QStringLiteral("appTitle_")] = QStringLiteral("Velmora Data Extractor for Vesk");
    params[QStringLiteral("appType_")] = QStringLiteral("Data Extractor");
    params[QStringLiteral("appShortName_")] = QStringLiteral("Vesk");
    params[QStringLiteral("appVersion_")] = QStringLiteral("4.0.10.0");
    params[QStringLiteral("appAlias_")] = QStringLiteral("vesk");
    // The two spaces pad a one-digit day, as the compiler's __DATE__ does.
    params[QStringLiteral("appBuildDate_")] = QStringLiteral("Feb  3 2025 10:20:30");
    params[QStringLiteral("path")] = folder;
    return params;
}

// A fixed clock and a temporary import folder for every test.
class WriterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        folder = dir.path().toStdString() + "/";
        // Generated names and ages depend on this moment; the update file, for one, is named
        // Update 20240315090507.QMV.
        XClock::SetFixed(XDateTime(Ymd(2024, 3, 15), Hms(9, 5, 7)));
        params = IdentityParams(dir.path());
        // The writer keeps this address, so later changes to params reach it without another call.
        writer.UseParams(&params);
        writer.SetFolder(dir.path());
    }
    void TearDown() override
    {
        writer.UseParams(nullptr);
        XClock::UseSystem();
    }

    std::string File(const std::string& name) const { return ReadBytes(folder + name); }
    bool Exists(const std::string& name) const { return XFileSpec::Exists((folder + name).c_str()); }

    // Declared first and so destroyed last: the folder is removed after the writer is gone.
    QTemporaryDir dir;
    std::string folder;
    AppTaskBase::ParamMap params;
    FixtureWriter writer;
};

}  // namespace fixture
