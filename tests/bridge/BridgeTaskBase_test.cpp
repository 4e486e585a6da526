/*
 * Drives BridgeTaskBase through TestTask, whose RunTask passes on to a hook set by the test, and
 * records the signals in a Capture. Execute logs the start, prepares the import folder, reads the
 * update date from SchoolConfig.xml there, announces the progress size and then runs the hook; a
 * false return or an exception becomes log lines and a false result. CalculateProgressSize, the
 * log methods and LoadList are also called on their own. The fixture supplies a temporary folder
 * and a fixed clock, since the size of an attendance run depends on today.
 */
#include <gtest/gtest.h>

#include <QObject>
#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "BridgeTaskBase.h"
#include "LogManager.h"
#include "TestDates.h"
#include "XClock.h"
#include "XException.h"

namespace {

// A task whose run hook the test chooses.
class TestTask : public BridgeTaskBase
{
public:
    std::function<bool(const ParamMap&, int)> hook = [](const ParamMap&, int) { return true; };
    bool RunTask(ParamMap params, int runMode) override { return hook(params, runMode); }

    void SetParams(const ParamMap* params) { setRunParams(params); }
    XString Param(const QString& key) const { return RunParam(key); }
    ProgressTotals& Totals() { return totals_; }
};

// Everything the task emits, as "kind|fields" lines in emission order.
struct Capture {
    std::vector<std::string> lines;
    std::vector<std::string> logs;  // "level|message|method"

    // The connected lambdas hold this object's address, so a Capture must stay where it was built
    // and be alive whenever the task emits.
    explicit Capture(TestTask& task)
    {
        auto add = [this](const std::string& line) { lines.push_back(line); };
        // A log line goes into both vectors: logs serves tests that compare log output alone,
        // lines shows its place among the other signals.
        QObject::connect(&task, &AppTaskBase::writeLog,
                         [this, add](int level, const QString& message, const QString& method) {
                             const std::string line = std::to_string(level) + "|" +
                                                      message.toStdString() + "|" +
                                                      method.toStdString();
                             logs.push_back(line);
                             add("log|" + line);
                         });
        QObject::connect(&task, &AppTaskBase::writeProgress, [add](const QString& type, int total) {
            add(type.toStdString() + "|" + std::to_string(total));
        });
        QObject::connect(&task, &AppTaskBase::writeProgressIncrement,
                         [add](const QString& text) { add("inc_progress|" + text.toStdString()); });
        QObject::connect(&task, &AppTaskBase::writeProgressWarning,
                         [add](const QString& text) { add("warn_progress|" + text.toStdString()); });
        QObject::connect(&task, &AppTaskBase::writeError, [add](const QString& key, const QString& text) {
            add("error|" + key.toStdString() + "|" + text.toStdString());
        });
    }
    bool Has(const std::string& line) const
    {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

class BridgeTaskBaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, so no test works with a folder that was not
        // created.
        ASSERT_TRUE(dir_.isValid());
        XClock::SetFixed(XDateTime(Ymd(2024, 3, 15), XTime(9 * XTime::kMsPerHour)));
    }
    void TearDown() override { XClock::UseSystem(); }

    XFileSpec Folder() const
    {
        XFileSpec folder;
        folder.SetPath(dir_.path().toUtf8().constData());
        folder.MakeFolder();
        return folder;
    }
    // Writes the run-state file into the same directory that Folder() names, so a following
    // CalculateProgressSize or Execute on that directory finds the date. Binary mode keeps the CR
    // LF pairs as written on every platform.
    void SaveUpdateDate(const XDate& date) const
    {
        std::ofstream out((dir_.path() + "/SchoolConfig.xml").toStdString(), std::ios::binary);
        out << "<SchoolConfig>\r\n<UpdateDate UpdateDateValue=\"" << date.Format("dd-mmm-yyyy").Buffer()
            << "\"/>\r\n</SchoolConfig>\r\n";
    }

    QTemporaryDir dir_;
    TestTask task_;
};

// Today is fixed at 15 March 2024. Without a run-state file attendance is
// counted from 3 September 2023: 194 days, 32 steps of 6 days.
TEST_F(BridgeTaskBaseTest, ProgressTotal)
{
    const XDate today = Ymd(2024, 3, 15);
    const XDate none;
    // The fixed part is 3 + 2 + 2 = 7. Run mode 1 adds the import total, mode 2 the attendance and
    // mode 3 both. An attendance kind that is not filtered out adds steps * total + 1, where steps
    // is the number of days divided by 6, rounded down but at least 1. 13 days give 2 steps, so 2
    // * 5 + 1 = 11 and 2 * 4 + 1 = 9; 4 days, today and tomorrow give 1 step, so 6 and 5. A total
    // of 0 adds nothing, not even the 1. The filters match "true" by exact case.
    const struct {
        const char* name;
        int runMode;
        XDate saved;
        const char* filterDaily;
        const char* filterPeriod;
        int daily;
        int period;
        int expected;
    } cases[] = {
        {"tables only", 1, none, nullptr, nullptr, 5, 4, 3 + 2 + 2 + 10},
        {"no state file, period filtered", 2, none, nullptr, "true", 5, 4, 3 + 2 + 2 + 32 * 5 + 1},
        {"both, no state file", 3, none, nullptr, nullptr, 5, 4,
         3 + 2 + 2 + 10 + (32 * 5 + 1) + (32 * 4 + 1)},
        {"update date today", 2, today, nullptr, nullptr, 5, 4, 7 + 6 + 5},
        {"update date tomorrow", 2, today + 1, nullptr, nullptr, 5, 4, 7 + 6 + 5},
        {"update date 4 days ago", 2, today - 4, nullptr, nullptr, 5, 4, 7 + 6 + 5},
        {"update date 13 days ago", 2, today - 13, nullptr, nullptr, 5, 4, 7 + 11 + 9},
        {"daily filtered", 2, today, "true", nullptr, 5, 4, 7 + 5},
        {"TRUE is not true", 2, today, "TRUE", "TRUE", 5, 4, 7 + 6 + 5},
        {"no attendance totals", 2, today, nullptr, nullptr, 0, 0, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the file of the previous case; otherwise a case without a saved date would count
        // from that old date. Removing a file that does not exist is no error.
        std::filesystem::remove((dir_.path() + "/SchoolConfig.xml").toStdString());
        if (c.saved.day != XDate::kUnset)
            SaveUpdateDate(c.saved);
        AppTaskBase::ParamMap params;
        if (c.filterDaily)
            params.insert("filterdaily", c.filterDaily);
        if (c.filterPeriod)
            params.insert("filterperiod", c.filterPeriod);
        task_.SetParams(&params);
        Capture capture(task_);
        EXPECT_EQ(task_.CalculateProgressSize(c.runMode, 3, 2, 10, c.daily, c.period, Folder()),
                  c.expected);
        // The map ends with this iteration, so the pointer to it is taken back from the task
        // first.
        task_.SetParams(nullptr);
        // Setup, look-up and import are positive in all cases, so only the two attendance totals
        // can cause a note. The comparisons add up as 0 or 1 each.
        const size_t notes = (c.daily <= 0) + (c.period <= 0);
        EXPECT_EQ(capture.logs.size(), notes);
        // The task outlives this iteration's Capture. Without the disconnect, the next case would
        // still call lambdas that point to a destroyed object.
        task_.disconnect();
    }
}

TEST_F(BridgeTaskBaseTest, SchoolYearStartsInSeptember)
{
    // In October the count starts in September of the same year, while the March date of the
    // fixture leads back to the year before. The period total of 0 adds nothing, which leaves 7 +
    // 7 * 5 + 1 = 43.
    XClock::SetFixed(XDateTime(Ymd(2024, 10, 15), XTime(0)));
    // 3 September to 15 October 2024: 42 days, 7 steps.
    EXPECT_EQ(task_.CalculateProgressSize(2, 3, 2, 10, 5, 0, Folder()), 7 + 7 * 5 + 1);
}

TEST_F(BridgeTaskBaseTest, NonPositiveTotalsGiveNotesAndCountAsTheyAre)
{
    Capture capture(task_);
    // Negative totals are neither raised to 0 nor left out: -1 + 0 + 2 + 0 = 1. The attendance
    // totals get their notes although run mode 1 does not count them.
    EXPECT_EQ(task_.CalculateProgressSize(1, -1, 0, 0, 0, -3, Folder()), 1);
    const std::string prefix = "7|Calculating Progress Size: ";
    const std::string method = " total is 0 or less|BridgeTaskBase::CalculateProgressSize";
    const std::vector<std::string> expected = {
        prefix + "Setup" + method,     prefix + "LUT" + method,        prefix + "Import" + method,
        prefix + "Daily Att" + method, prefix + "Period Att" + method,
    };
    EXPECT_EQ(capture.logs, expected);
}

TEST_F(BridgeTaskBaseTest, LogSendsProgressLinesBeforeTheLogLine)
{
    // The level decides what goes out besides the log line: 5 also sends a progress step and 6 a
    // progress warning, both before the log signal, while 3 sends the log line alone. PutJobText
    // sends a progress step too but logs at level 7. The text arrives as Windows-1252 bytes and
    // leaves as Unicode, hence the UTF-8 bytes in the expected line.
    Capture capture(task_);
    task_.Log(5, "step", "M::a");
    task_.Log(6, "careful", "M::b");
    task_.Log(3, "Caf\xE9 \x80", "M::c");
    task_.PutJobText("Reading Students...");
    const std::vector<std::string> expected = {
        "inc_progress|step",
        "log|5|step|M::a",
        "warn_progress|careful",
        "log|6|careful|M::b",
        // Windows-1252: é and the euro sign.
        "log|3|Caf\xC3\xA9 \xE2\x82\xAC|M::c",
        "inc_progress|Reading Students...",
        "log|7|Reading Students...|BridgeTaskBase::PutJobText",
    };
    EXPECT_EQ(capture.lines, expected);
}

TEST_F(BridgeTaskBaseTest, LogAndThrowLogsFirst)
{
    Capture capture(task_);
    try {
        // The message goes out as a log line before the throw, so it is on record whatever the
        // catcher does. The exception carries the same text, and its code stays 0.
        task_.LogAndThrow(2, "broken", "");
        FAIL() << "no exception";
    } catch (const XException& error) {
        EXPECT_STREQ(error.what(), "broken");
        EXPECT_EQ(error.Code(), 0);
    }
    EXPECT_EQ(capture.logs, std::vector<std::string>{"2|broken|"});
}

TEST_F(BridgeTaskBaseTest, LoadListIsNotSetUp)
{
    Capture capture(task_);
    QStringList keys, names;
    EXPECT_FALSE(task_.LoadList("school", keys, names, {}));
    EXPECT_EQ(capture.logs, std::vector<std::string>{"3|Not set up yet.|BridgeTaskBase::LoadList"});
}

TEST_F(BridgeTaskBaseTest, ExecutePreparesTheFolderAndRunsTheHook)
{
    // This date lies in the parent folder on purpose: the run must look only in its own import
    // folder and so must end with an unset update date.
    SaveUpdateDate(Ymd(2024, 3, 9));
    const QString path = dir_.path() + "/import/sub";
    bool sawParams = false;
    // RunParam has to work while the hook runs, so the hook compares it with the map it was handed
    // and reports through sawParams.
    task_.hook = [&](const AppTaskBase::ParamMap& params, int runMode) {
        sawParams = task_.Param("path") == XString(path) && runMode == 1 &&
                    params.value("path") == path;
        return true;
    };
    // Run mode 1 gives 3 + 2 + 2 + 10 = 17. The attendance totals do not count here, but being
    // positive they keep notes out of the expected lines.
    task_.Totals().setup = 3;
    task_.Totals().lookUp = 2;
    task_.Totals().import = 10;
    task_.Totals().dailyAttendance = 5;
    task_.Totals().periodAttendance = 4;
    Capture capture(task_);
    EXPECT_TRUE(task_.Execute({{"path", path}}, 1));
    EXPECT_TRUE(sawParams);
    EXPECT_STREQ(task_.Param("path"), "");  // parameters are gone after the run

    // Two missing levels, import and sub, have to be created, and the stored path ends in a slash
    // although the parameter has none.
    const std::string folder = path.toStdString() + "/";
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_STREQ(task_.ImportFolder().Path(), folder.c_str());
    // The new folder holds no run-state file.
    EXPECT_EQ(task_.GetUpdateDate().day, XDate::kUnset);
    const std::vector<std::string> expected = {
        "inc_progress|Starting Execution...",
        "log|5|Starting Execution...|",
        "log|7|QMX Folder is: " + folder + "|",
        "log|7|Update Date is: |",
        "start_progress|17",
    };
    EXPECT_EQ(capture.lines, expected);
    EXPECT_EQ(task_.Totals().progressSize, 17);
}

TEST_F(BridgeTaskBaseTest, ExecuteReadsThePreviousUpdateDate)
{
    SaveUpdateDate(Ymd(2024, 3, 9));
    Capture capture(task_);
    EXPECT_TRUE(task_.Execute({{"path", dir_.path()}}, 1));
    EXPECT_EQ(task_.GetUpdateDate(), Ymd(2024, 3, 9));
    EXPECT_TRUE(capture.Has("log|7|Update Date is: Mar 09 2024|"));
}

TEST_F(BridgeTaskBaseTest, ExecuteTurnsFailuresIntoFalse)
{
    // A false return is reported at level 5 and so also as a progress step. An XException is
    // logged at level 3 with its own text; for other exceptions a general text replaces what() in
    // the log.
    const std::string failed = "Bridge execution failed, consult logs for more information.";
    const struct {
        const char* name;
        std::function<bool(const AppTaskBase::ParamMap&, int)> hook;
        std::vector<std::string> tail;
    } cases[] = {
        {"returns false", [](const AppTaskBase::ParamMap&, int) { return false; },
         {"inc_progress|" + failed, "log|5|" + failed + "|"}},
        {"throws XException",
         [](const AppTaskBase::ParamMap&, int) -> bool { throw XException("Failed with error [x]"); },
         {"log|3|Failed with error [x]|"}},
        {"throws something else",
         [](const AppTaskBase::ParamMap&, int) -> bool { throw std::runtime_error("other"); },
         {"log|3|Execute failed for an unkown reason, please consult Velmora support.|"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new task for each case keeps its totals at their defaults. They add nothing, so the
        // announced size is just the fixed 2.
        TestTask task;
        task.hook = c.hook;
        Capture capture(task);
        EXPECT_FALSE(task.Execute({{"path", dir_.path()}}, 1));
        // Makes sure that stepping back from the end by the tail's size stays inside the vector.
        ASSERT_GE(capture.lines.size(), c.tail.size());
        const std::vector<std::string> tail(capture.lines.end() - long(c.tail.size()),
                                            capture.lines.end());
        EXPECT_EQ(tail, c.tail);
        // Nothing after the start of the progress but the failure lines.
        EXPECT_EQ(capture.lines[capture.lines.size() - c.tail.size() - 1], "start_progress|2");
    }
}

TEST_F(BridgeTaskBaseTest, FolderThatCannotBeCreatedStopsTheRun)
{
    const std::string blocker = dir_.path().toStdString() + "/blocker";
    // The temporary stream creates the file and closes it at the end of the statement. A directory
    // cannot be made below a regular file, so creating the import folder has to fail.
    std::ofstream(blocker) << "a file";
    const std::string path = blocker + "/import";
    bool ran = false;
    task_.hook = [&](const AppTaskBase::ParamMap&, int) { return ran = true; };
    Capture capture(task_);
    EXPECT_FALSE(task_.Execute({{"path", QString::fromStdString(path)}}, 3));
    EXPECT_FALSE(ran);
    const std::string text = "Could not create qmx folder: " + path;
    // The run stops before the update date and the progress start: neither shows up here. The
    // failure goes out twice, as a log line and as an error signal with the key "file", and the
    // import folder is left empty.
    const std::vector<std::string> expected = {
        "inc_progress|Starting Execution...",
        "log|5|Starting Execution...|",
        "log|3|" + text + "|BridgeTaskBase::SetQMXFolder",
        "error|file|" + text,
    };
    EXPECT_EQ(capture.lines, expected);
    EXPECT_EQ(task_.ImportFolder().PathLength(), 0);
}

} // namespace
