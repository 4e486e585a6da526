/*
 * Checks the part of XLog that does not depend on where the text goes: which levels are passed to
 * Write, which throw, how Logf formats and how levels are named. RecordingLog stands in for a real
 * log by overriding Write and IsOpen and keeping each line with its level.
 */
#include "XLog.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "XException.h"

namespace {

class RecordingLog : public XLog {
public:
    void Write(int level, const char* text) override { lines.emplace_back(level, text); }
    bool IsOpen() override { return true; }
    std::vector<std::pair<int, std::string>> lines;
};

}  // namespace

// Levels below Info are dropped without reaching Write, yet Log still returns the text, so a
// caller can use the result whatever the level.
TEST(XLog, WritesFromTheInfoLevelAndReturnsTheText)
{
    RecordingLog log;
    for (int level = kXLogProprietary; level < kXLogFatal; ++level) {
        const char* text = "message";
        EXPECT_EQ(log.Log(level, text), text) << level;
    }
    const std::vector<std::pair<int, std::string>> expected = {
        {kXLogInfo, "message"}, {kXLogProgress, "message"}, {kXLogNote, "message"},
        {kXLogWarning, "message"}, {kXLogError, "message"},
    };
    EXPECT_EQ(log.lines, expected);
}

TEST(XLog, FatalLevelsAreWrittenThenThrown)
{
    // Fatal is a threshold, not a single value: None and the unknown level 42 lie above it and
    // throw as well. The casts give the list one element type.
    for (int level : {int(kXLogFatal), int(kXLogNone), 42}) {
        RecordingLog log;
        try {
            log.Log(level, "disk full");
            ADD_FAILURE() << "no exception at level " << level;
        } catch (const XException& e) {
            EXPECT_STREQ(e.what(), "disk full");
            EXPECT_EQ(e.Code(), 0);
        }
        ASSERT_EQ(log.lines.size(), 1u) << level;
        EXPECT_EQ(log.lines[0].second, "disk full");
    }
}

TEST(XLog, LogfFormatsAndCutsLongText)
{
    RecordingLog log;
    EXPECT_STREQ(log.Logf(kXLogWarning, "%s %d %.2f", "rows", 12, 1.5), "rows 12 1.50");
    const std::string longText(3000, 'x');
    const std::string logged = log.Logf(kXLogWarning, "%s", longText.c_str());
    // Of the 3000 characters, the first kMaxFormattedLength are kept, both in the returned text
    // and in the line written.
    EXPECT_EQ(logged, longText.substr(0, XLog::kMaxFormattedLength));
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[1].second.size(), std::size_t(XLog::kMaxFormattedLength));
    EXPECT_THROW(log.Logf(kXLogFatal, "%d", 9), XException);
}

// The table is indexed by level number, so a level added or moved in the enumeration must change
// here too. Values 0 to 10 have names; -1 and 11, just outside, give "Unknown" instead of reading
// past a table.
TEST(XLog, LevelNames)
{
    const char* names[] = {"Proprietary", "Verbose", "Debug", "Time", "Info", "Progress",
                           "Note", "Warning", "Error", "Fatal", "None"};
    for (int level = 0; level <= kXLogNone; ++level)
        EXPECT_STREQ(XLog::LevelName(level), names[level]);
    EXPECT_STREQ(XLog::LevelName(-1), "Unknown");
    EXPECT_STREQ(XLog::LevelName(11), "Unknown");
}
