/*
 * Checks where XLogFile sends its text as it is started, stopped or unable to open its file.
 * Before Start and after Stop, lines go to standard output with a level label; while started, they
 * are appended to the file without one and end in CRLF. When the file cannot be opened, the log
 * moves to a time-stamped name in the same folder and puts the reason on the first line. The clock
 * is fixed, so headers and stamped names can be compared literally.
 */
#include "XLogFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "FileBytes.h"
#include "TempFolder.h"
#include "TestDates.h"
#include "XClock.h"
#include "XException.h"
#include "XVersion.h"

namespace fs = std::filesystem;

namespace {

// 2024-01-05 (a Friday) at 14:03:09.
class XLogFileTest : public ::testing::Test {
protected:
    void SetUp() override { XClock::SetFixed(XDateTime(Ymd(2024, 1, 5), Hms(14, 3, 9))); }
    void TearDown() override { XClock::UseSystem(); }

    // Builds the expected header: the caller's first line, the fixed time on a 12-hour clock
    // (14:03:09 becomes 2:03:09 PM), the system name and a blank line.
    static std::string Header(const std::string& first)
    {
        return first + "\r\nFri, Jan 05, 2024: 2:03:09 PM\r\nOS: " + XGetWindowsVersionName() + "\r\n\r\n";
    }

    TempFolder temp;
};

// Captures around a single Write, because Google Test allows one standard output capture at a time
// and each must be fetched before the next begins.
std::string CaptureUnstarted(XLogFile& log, int level, const char* text)
{
    testing::internal::CaptureStdout();
    log.Write(level, text);
    return testing::internal::GetCapturedStdout();
}

}  // namespace

// Labels are padded to seven characters, so "Error" gets two spaces while the longer "Proprietary"
// is not cut. Notes go out bare, and a level outside the known range is labelled Unknown.
TEST_F(XLogFileTest, UnstartedWritesToStandardOutput)
{
    XLogFile log;
    EXPECT_EQ(CaptureUnstarted(log, kXLogError, "text"), "[Error  ] text\n");
    EXPECT_EQ(CaptureUnstarted(log, kXLogNote, "a note"), "a note\n");
    EXPECT_EQ(CaptureUnstarted(log, kXLogProprietary, "p"), "[Proprietary] p\n");
    EXPECT_EQ(CaptureUnstarted(log, 42, "odd"), "[Unknown] odd\n");

    testing::internal::CaptureStdout();
    EXPECT_THROW(log.Log(kXLogFatal, "the end"), XException);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Fatal  ] the end\n");

    log.SetDisabled(true);
    EXPECT_EQ(CaptureUnstarted(log, kXLogError, "text"), "");
}

TEST_F(XLogFileTest, StartWritesTheHeaderAndLinesAreAppended)
{
    const std::string path = temp / "logs/app.log";
    std::ofstream(temp / "stale.txt") << "x";
    XLogFile log;
    EXPECT_FALSE(log.IsOpen());
    log.SetLogFile(XFileSpec(path.c_str()));
    log.SetHeader("Vesk bridge 1.0.0");
    // IsOpen is already true once a log file has been set, before Start has written anything.
    EXPECT_TRUE(log.IsOpen());
    log.Start();
    EXPECT_EQ(ReadBytes(path), Header("Vesk bridge 1.0.0"));

    log.Log(kXLogInfo, "first");
    log.Log(kXLogDebug, "not written");
    // The fatal line has to reach the file before the exception leaves Log, as the next check
    // shows.
    EXPECT_THROW(log.Log(kXLogFatal, "fatal"), XException);
    EXPECT_EQ(ReadBytes(path), Header("Vesk bridge 1.0.0") + "first\r\nfatal\r\n");

    // A second start begins the file again.
    log.Start();
    EXPECT_EQ(ReadBytes(path), Header("Vesk bridge 1.0.0"));

    // Stopped, the log is back on standard output.
    log.Stop();
    EXPECT_EQ(CaptureUnstarted(log, kXLogWarning, "late"), "[Warning] late\n");
    EXPECT_EQ(ReadBytes(path), Header("Vesk bridge 1.0.0"));
}

TEST_F(XLogFileTest, StartFallsBackToTheDatedName)
{
    // A folder in the log file's place cannot be opened as a file.
    const std::string path = temp / "app.log";
    fs::create_directory(path);
    XLogFile log;
    log.SetLogFile(XFileSpec(path.c_str()));
    log.SetHeader("H");
    log.Start();

    const std::string dated = temp / "app_20240105140309.log";
    // LogFile() must name the file really in use, so anyone who looks for the log finds the
    // stamped one.
    EXPECT_STREQ(log.LogFile().Path(), dated.c_str());
    log.Log(kXLogWarning, "after");
    const std::string text = ReadBytes(dated);
    const std::string prefix = "XLogFile::Start(): Could not open file";
    ASSERT_EQ(text.compare(0, prefix.size(), prefix), 0) << text;
    const std::size_t firstLineEnd = text.find("\r\n");
    ASSERT_NE(firstLineEnd, std::string::npos);
    EXPECT_NE(text.substr(0, firstLineEnd).find(path), std::string::npos);
    // The order is reason, header, then lines: the fallback file still gets its full header when
    // Start itself falls back.
    EXPECT_EQ(text.substr(firstLineEnd + 2), Header("H") + "after\r\n");
}

TEST_F(XLogFileTest, WriteFallsBackToTheDatedNameWhenTheFileGoesAway)
{
    const std::string path = temp / "app.log";
    XLogFile log;
    log.SetLogFile(XFileSpec(path.c_str()));
    log.Start();
    fs::remove(path);
    // A folder takes the file's name after Start. The next line can fail only if writing opens the
    // path again; a descriptor kept open would go on writing to the removed file.
    fs::create_directory(path);
    log.Log(kXLogWarning, "moved");

    const std::string text = ReadBytes(temp / "app_20240105140309.log");
    const std::size_t firstLineEnd = text.find("\r\n");
    ASSERT_NE(firstLineEnd, std::string::npos);
    EXPECT_EQ(text.compare(0, 19, "XLogFile::Start(): "), 0) << text;
    // Unlike a fallback in Start, this one writes no header: the line that could not be written
    // follows directly after the reason.
    EXPECT_EQ(text.substr(firstLineEnd + 2), "moved\r\n");
}

// The stamped name lies in the same folder, so the fallback fails too and Start throws. The log
// must then still be usable on standard output.
TEST_F(XLogFileTest, AFailedStartLeavesTheLogOnStandardOutput)
{
    // The log's folder cannot be made: a file holds its name.
    std::ofstream(temp / "blocker") << "x";
    const std::string path = temp / "blocker/app.log";
    XLogFile log;
    log.SetLogFile(XFileSpec(path.c_str()));
    EXPECT_THROW(log.Start(), XException);
    EXPECT_EQ(CaptureUnstarted(log, kXLogError, "still here"), "[Error  ] still here\n");
}
