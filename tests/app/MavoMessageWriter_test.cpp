/*
 * Runs a table of calls on MavoMessageWriter and compares the exact text that reaches standard
 * output and standard error. A row pairs an action with both expected texts, and one parameterized
 * test runs it on a new writer while the streams are captured. Ordinary messages and warnings are
 * expected as tab-separated lines on standard output, errors and missing entries on standard
 * error. Missing entries are held until a warning or an error is written, so several rows chain
 * calls whose order decides the result.
 */
#include "MavoMessageWriter.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>

#include <functional>
#include <string>

namespace {

struct WriterCase
{
    // Also becomes the suffix of the generated test's name, so it must be unique in the table and
    // hold only characters GoogleTest accepts there.
    const char* name;
    std::function<void(MavoMessageWriter&)> act;
    std::string out;
    std::string err;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the short name instead of
// the raw bytes of the struct.
void PrintTo(const WriterCase& c, std::ostream* os)
{
    *os << c.name;
}

class WriterLines : public ::testing::TestWithParam<WriterCase>
{
};

TEST_P(WriterLines, WritesTheHostLine)
{
    const WriterCase& c = GetParam();
    // A writer per case means the expected texts need not allow for missing entries that an
    // earlier case left held.
    MavoMessageWriter writer;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    c.act(writer);
    // Both captures end before the first comparison, so a failure report goes to the real streams
    // and not into the captured text.
    const std::string err = ::testing::internal::GetCapturedStderr();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(err, c.err);
}

// Five different letters, so that a swapped, dropped or repeated field changes the expected line.
const QString A = QStringLiteral("a");
const QString B = QStringLiteral("b");
const QString C = QStringLiteral("c");
const QString D = QStringLiteral("d");
const QString E = QStringLiteral("e");

// The progress and setting rows fix when the number is left out: -1 gives the tag alone, while a
// progress value of 0 or -5 is written as it is. An empty increment likewise gives its tag without
// a trailing tab. outSetting_increment puts no tag of its own in front: its line is just the four
// fields, or five when the last argument is given.
INSTANTIATE_TEST_SUITE_P(
    LineTable, WriterLines,
    ::testing::Values(
        WriterCase{"version", [](MavoMessageWriter& w) { w.outVersion(A, B, C, D, E); },
                   "version\ta\tb\tc\td\te\n", ""},
        WriterCase{"params", [](MavoMessageWriter& w) { w.outParams(A, B, C, D, E); },
                   "params\ta\tb\tc\td\te\n", ""},
        WriterCase{"hiddenParam", [](MavoMessageWriter& w) { w.outHiddenParam(A, B, C); },
                   "hidden_param\ta\tb\tc\n", ""},
        WriterCase{"yearList",
                   [](MavoMessageWriter& w) { w.outList(QStringLiteral("year_list"), A, B, C, D); },
                   "year_list\ta\tb\tc\td\n", ""},
        WriterCase{"bridgeList",
                   [](MavoMessageWriter& w) { w.outList(QStringLiteral("bridgelist"), A, B, C, D); },
                   "bridgelist\ta\tb\tc\td\n", ""},
        WriterCase{"unknownListType",
                   [](MavoMessageWriter& w) {
                       // Held first to show that the error raised by an unknown list type releases
                       // missing entries just as outError does.
                       w.outMissing(A, B);
                       // With a type that is not accepted, none of the four values is written; the
                       // fixed error line takes the place of the list line.
                       w.outList(QStringLiteral("filter_list"), A, B, C, D);
                   },
                   "", "missing\ta\tb\nerror\tlist\tList type not set up.\n"},
        WriterCase{"listTypeIsCaseSensitive",
                   [](MavoMessageWriter& w) { w.outList(QStringLiteral("List"), A, B, C, D); },
                   "", "error\tlist\tList type not set up.\n"},
        WriterCase{"tree", [](MavoMessageWriter& w) { w.outTree(A, B, C, D, E); },
                   "tree\ta\tb\tc\td\te\n", ""},
        WriterCase{"hidden", [](MavoMessageWriter& w) { w.outHidden(A, B, C, D, E); },
                   "hidden\ta\tb\tc\td\te\n", ""},
        WriterCase{"file", [](MavoMessageWriter& w) { w.outFile(A, B, C); }, "file\ta\tb\tc\n", ""},
        WriterCase{"number", [](MavoMessageWriter& w) { w.outNumber(A, B, C); },
                   "number\ta\tb\tc\n", ""},
        WriterCase{"date", [](MavoMessageWriter& w) { w.outDate(A, B, C, D); },
                   "date\ta\tb\tc\td\n", ""},
        WriterCase{"testGroupBeforeResult",
                   [](MavoMessageWriter& w) {
                       // The result is passed first and the group second, but the line carries
                       // them the other way round: test, connection, success.
                       w.outTest(QStringLiteral("success"), QStringLiteral("connection"), C);
                   },
                   "test\tconnection\tsuccess\tc\n", ""},
        WriterCase{"status", [](MavoMessageWriter& w) { w.outStatus(A, B, C); },
                   "status\ta\tb\tc\n", ""},
        WriterCase{"manage", [](MavoMessageWriter& w) { w.outManage(A, B); }, "manage\ta\tb\n", ""},
        WriterCase{"progressZero",
                   [](MavoMessageWriter& w) { w.outProgress(QStringLiteral("start_progress"), 0); },
                   "start_progress\t0\n", ""},
        WriterCase{"progressWithoutTotal",
                   [](MavoMessageWriter& w) { w.outProgress(QStringLiteral("end_progress"), -1); },
                   "end_progress\n", ""},
        WriterCase{"progressNegative",
                   [](MavoMessageWriter& w) { w.outProgress(QStringLiteral("start_progress"), -5); },
                   "start_progress\t-5\n", ""},
        WriterCase{"incrementEmpty", [](MavoMessageWriter& w) { w.outProgress_increment({}); },
                   "inc_progress\n", ""},
        WriterCase{"increment", [](MavoMessageWriter& w) { w.outProgress_increment(A); },
                   "inc_progress\ta\n", ""},
        WriterCase{"progressWarning", [](MavoMessageWriter& w) { w.outProgress_warning(A); },
                   "warn_progress\ta\n", ""},
        WriterCase{"settingAlone",
                   [](MavoMessageWriter& w) { w.outSetting(QStringLiteral("start_setting"), -1); },
                   "start_setting\n", ""},
        WriterCase{"settingTotal",
                   [](MavoMessageWriter& w) { w.outSetting(QStringLiteral("setting"), 4); },
                   "setting\t4\n", ""},
        WriterCase{"settingIncrement",
                   [](MavoMessageWriter& w) { w.outSetting_increment(A, B, C, D); },
                   "a\tb\tc\td\n", ""},
        WriterCase{"settingIncrementGrouping",
                   [](MavoMessageWriter& w) { w.outSetting_increment(A, B, C, D, E); },
                   "a\tb\tc\td\te\n", ""},
        WriterCase{"missingAloneIsHeld", [](MavoMessageWriter& w) { w.outMissing(A, B); }, "", ""},
        WriterCase{"missingOnceBeforeWarning",
                   [](MavoMessageWriter& w) {
                       w.outMissing(A, B);
                       // An exact repeat of a held entry adds nothing: three calls with two
                       // different pairs give two missing lines, in the order first seen.
                       w.outMissing(A, B);
                       w.outMissing(C, D);
                       // The warning releases the held entries, yet the two kinds part ways:
                       // missing lines go to standard error, the warning itself to standard
                       // output.
                       w.outWarning(E, A);
                   },
                   "warning\te\ta\n", "missing\ta\tb\nmissing\tc\td\n"},
        WriterCase{"missingBeforeError",
                   [](MavoMessageWriter& w) {
                       w.outMissing(A, B);
                       w.outError(C, D);
                       // The second identical error is written again, since only missing entries
                       // are merged, and it brings no missing line because the first error already
                       // emptied the held list.
                       w.outError(C, D);
                   },
                   "", "missing\ta\tb\nerror\tc\td\nerror\tc\td\n"},
        WriterCase{"clearDropsMissing",
                   [](MavoMessageWriter& w) {
                       w.outMissing(A, B);
                       // Clearing discards the held entry without writing it, so the warning that
                       // follows has nothing to release.
                       w.clearMessages();
                       w.outWarning(C, D);
                   },
                   "warning\tc\td\n", ""},
        WriterCase{"fieldsUnchanged",
                   [](MavoMessageWriter& w) {
                       // Tabs and line breaks inside a value pass through unescaped, so this
                       // two-field message reads as three fields spread over two lines.
                       w.outManage(QStringLiteral("x\ty"), QStringLiteral("line\nbreak"));
                   },
                   "manage\tx\ty\tline\nbreak\n", ""}),
    [](const ::testing::TestParamInfo<WriterCase>& info) { return std::string(info.param.name); });

TEST(MavoMessageWriter, InstanceIsProcessWide)
{
    EXPECT_EQ(MavoMessageWriter::instance(), MavoMessageWriter::instance());
}

} // namespace
