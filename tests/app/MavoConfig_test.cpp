// Process-level tests: the frame's test application runs as a child process,
// as the host runs the program, and its standard output, standard error, exit
// code and files are checked. In-process tests cover the dispatcher's helpers.

#include "MavoConfig.h"

#include "ChildProcess.h"
#include "HostEncoding.h"
#include "ParamCodec.h"
#include "SharedConstants.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <QStringList>

#include <gtest/gtest.h>

#include "QtTestText.h"

#include <string>

namespace {

// Pins down what the host sees of the program: tab-separated lines, exit codes, and the status,
// marker and log files. FrameProcess gives each test its own temporary folder, which also holds
// the child's home and data folders, then builds command lines and starts the child. Two
// parameterised fixtures derive from it and run tables of canned answers and of bad configuration
// files. DispatcherHelpers works differently: it builds a MavoConfig subclass inside the test
// process and calls the dispatcher's helpers directly. Expected lines are mostly compared whole,
// so a changed word or tab in the program fails a test.
const QString TestApp = QStringLiteral(FRAME_TEST_APP);
// The child writes this file and the marker below into the folder given by --path, so tests look
// for them under out_.
const QString StatusName = QStringLiteral("Data ExtractorStatus.tmp");
const QString MarkerName = QStringLiteral("finished_bridge.tmp");
// Known clear text, so that tests can pass it in encoded form and later search the output and the
// log for both forms.
const QString Password = QStringLiteral("Pw1!");

// Creates the parent folders first, so a test can name a file in a folder that does not exist yet.
// The file is closed when the QFile goes out of scope, so its content is on disk before a child
// process is started to read it. Returns false if the file cannot be opened, which callers turn
// into a fatal assertion.
bool writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(content);
    return true;
}

class FrameProcess : public ::testing::Test
{
protected:
    // QCoreApplication keeps references to argc and argv for its whole life, which is why they are
    // static rather than local. The check for an existing instance is needed because the derived
    // parameterised suites run this setup again, and Qt allows only one application object per
    // process.
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "frame_process_test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }

    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works with paths
        // built on an empty temporary folder name.
        ASSERT_TRUE(tmp_.isValid());
        // The output folder is named but not created. Several tests depend on this: they check
        // that the child left it absent, or that the child made it when it had a status to write.
        // Tests that need it beforehand create it themselves.
        out_ = tmp_.path() + QStringLiteral("/out");
        QDir().mkpath(home());
    }

    // The child treats this as the user's home, so the fallback log folder under Documents lands
    // inside the temporary tree and not in the real home of whoever runs the tests.
    QString home() const { return tmp_.path() + QStringLiteral("/home"); }
    QString dataHome() const { return tmp_.path() + QStringLiteral("/data"); }
    // Where the child looks for KQConfig.xml when defaults gets no --path. SetUp does not create
    // it, so a test begins with no host data at all.
    QString hostFolder() const { return dataHome() + QStringLiteral("/Quorvandel"); }

    // Runs the child to its end and returns its exit code and captured text. With merged set,
    // standard error goes into the same channel as standard output, which is the way to check the
    // order of lines across both streams. The child must be a fresh one for each call, and the
    // files it leaves in the temporary folder stay for the next call in the same test.
    ChildProcess::Result run(const QStringList& args, bool merged = false) const
    {
        ChildProcess child(TestApp, tmp_.path());
        if (merged)
            child.MergeChannels();
        return child.Run(args);
    }

    // A complete command line for run, with the required connection values present. The password
    // goes in encoded, and the school is passed as a separate argument after --school, so both
    // ways of giving a value are exercised. The default school holds a slash and a space on
    // purpose, since neither is kept in the log's file name.
    QStringList runArgs(const QString& school = QStringLiteral("Main/North 1")) const
    {
        return {QStringLiteral("run"), QStringLiteral("--path=") + out_,
                QStringLiteral("--dsn=Source"), QStringLiteral("--user=admin"),
                QStringLiteral("--pwdencode=") + EncodeForHost(Password), QStringLiteral("--school"),
                school};
    }

    // Expects the school in its file name form: "Main/North 1" becomes "Main_North_1", with the
    // slash and the space each replaced by an underscore. The date is today's, so runs on one day
    // share one log file.
    QString logName(const QString& school = QStringLiteral("Main_North_1")) const
    {
        return QStringLiteral("Vesk--") + school + QLatin1Char('-')
               + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))
               + QStringLiteral(".log");
    }

    bool noFilesIn(const QString& folder) const
    {
        return QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty();
    }

    // Removes its whole tree when the fixture is destroyed. Google Test builds a new fixture for
    // each test, so no files carry over from one test to another.
    QTemporaryDir tmp_;
    QString out_;
};

// ---------------------------------------------------------------- usage

TEST_F(FrameProcess, HelpWritesUsageAndExitsWithOne)
{
    // Help can be asked for as a command or as a switch beside another command. In the second list
    // the version command must not run: the expected answer is the usage text and exit code 1,
    // with no version line.
    for (const QStringList& args :
         {QStringList{QStringLiteral("help"), QStringLiteral("--path=") + out_},
          QStringList{QStringLiteral("version"), QStringLiteral("--help"),
                      QStringLiteral("--path=") + out_}}) {
        const ChildProcess::Result r = run(args);
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("Usage: \nframe_test_app\n [command]\n"
                                                     "  [--all]\n  [--att]\n  [--demo]\n  [--help]\n"
                                                     "   [--group=value]\n")))
            << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("   [--pwdencode=value]\n   [--pwd=value]\n")));
        EXPECT_TRUE(r.err.contains(QStringLiteral("   [--teacher=value]\n")));
        EXPECT_TRUE(r.err.endsWith(QStringLiteral("=value]\n\n")));
        // The usage text goes to standard error, while the host still gets a closed progress block
        // on standard output, with a step count of 0.
        EXPECT_EQ(r.HostLines(), QStringList({QStringLiteral("start_progress\t0"),
                                              QStringLiteral("end_progress")}));
        EXPECT_FALSE(QFileInfo::exists(out_)) << "usage writes no status file";
    }
}

TEST_F(FrameProcess, ParseFailureWarnsAndShowsUsage)
{
    // With no arguments at all the program warns and prints its usage, instead of running some
    // default command.
    const ChildProcess::Result none = run({});
    EXPECT_EQ(none.code, 1);
    EXPECT_TRUE(none.HostLines().contains(QStringLiteral("warning\toptions\tLacking required argument")));
    EXPECT_TRUE(none.err.startsWith(QStringLiteral("Usage: \n")));

    // Option names are case sensitive: --path is known, --Path is not, and the warning repeats the
    // name as it was typed.
    const ChildProcess::Result unknown = run({QStringLiteral("run"), QStringLiteral("--Path=X")});
    EXPECT_EQ(unknown.code, 1);
    EXPECT_TRUE(unknown.HostLines().contains(QStringLiteral("warning\toptions\tUnknown option --Path")));
}

TEST_F(FrameProcess, BareDashesExitWithTwo)
{
    // A lone "--" is refused with its own exit code 2. Unlike other parse failures it prints no
    // usage, so standard error stays empty and the warning is the only line for the host.
    const ChildProcess::Result r = run({QStringLiteral("run"), QStringLiteral("--path=") + out_,
                       QStringLiteral("--")});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.HostLines(),
              QStringList{QStringLiteral("warning\toptions\t'--' feature not supported, yet")});
    EXPECT_EQ(r.err, QString());
    EXPECT_FALSE(QFileInfo::exists(out_));
}

// ---------------------------------------------------------------- dispatch

TEST_F(FrameProcess, UnknownCommandIsNotDefined)
{
    // Command names are case sensitive too, so "Run" is unknown although "run" exists.
    const ChildProcess::Result r = run({QStringLiteral("Run"), QStringLiteral("--path=") + out_});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.ErrLines(),
              QStringList{QStringLiteral("error\tApp Problem\tThis command has not been defined: Run")});
    // The output folder did not exist before this call, so the child has to create it even for a
    // command it rejects. The host then still finds a failed status and the finished marker.
    EXPECT_TRUE(readAll(out_ + QLatin1Char('/') + StatusName)
                    .endsWith(QStringLiteral("\tFailed\tCommand not defined.\r\n")));
    EXPECT_EQ(readAll(out_ + QLatin1Char('/') + MarkerName), QStringLiteral("finished\r\n"));
}

TEST_F(FrameProcess, VersionAnswer)
{
    const ChildProcess::Result r = run({QStringLiteral("version"), QStringLiteral("--path=") + out_});
    EXPECT_EQ(r.code, 0);
    // The guide's path is expected beside the executable, in its help folder, and does not depend
    // on the working folder or on --path.
    const QString guide = QFileInfo(TestApp).absolutePath() + QStringLiteral("/help/VeskGuide.pdf");
    EXPECT_EQ(r.HostLines(),
              QStringList({QStringLiteral("start_progress\t1"),
                           QStringLiteral("version\tvesk\t4.0.10.0\t2.00.0046\tVesk (Data Extractor)\t")
                               + guide,
                           QStringLiteral("end_progress")}));
    EXPECT_TRUE(readAll(out_ + QLatin1Char('/') + StatusName)
                    .endsWith(QStringLiteral("\tSucceeded\tSucceeded\r\n")));
}

TEST_F(FrameProcess, VersionWithNonNumericValidateIsNormal)
{
    // Only a numeric --validate selects a canned answer. "abc" is not a number, so the usual three
    // lines come back with exit code 0, whereas --validate=1 would give a single line and exit
    // code 1.
    const ChildProcess::Result r = run({QStringLiteral("version"), QStringLiteral("--validate=abc")});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.HostLines().size(), 3);
}

// One canned answer, requested with --validate. The exit code equals the number given there in
// each row of the table, and lines holds the complete host output, so an empty list means that
// nothing may be printed.
struct VariantCase
{
    const char* name;
    QStringList args;
    int code;
    QStringList lines;
    const char* failure; // status text, nullptr for success
};

// Google Test finds this through argument-dependent lookup, so it must stay in the same namespace
// as VariantCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const VariantCase& c, std::ostream* os)
{
    *os << c.name;
}

class FrameVariants : public FrameProcess, public ::testing::WithParamInterface<VariantCase>
{
};

// Runs one row and compares the exit code, all host lines and the end of the status file. The
// start of the status line is left out of the comparison because only its result and message are
// fixed by the table.
TEST_P(FrameVariants, CannedAnswers)
{
    const VariantCase& c = GetParam();
    QDir().mkpath(out_);
    QStringList args = c.args;
    args.append(QStringLiteral("--path=") + out_);
    // Run checks its connection parameters, so the rows for it need a full set besides --validate.
    // They are added here to keep the table short. The call to first() requires each row to start
    // with its command name.
    if (c.args.first() == QStringLiteral("run"))
        args << QStringLiteral("--dsn=d") << QStringLiteral("--user=u")
             << QStringLiteral("--pwdencode=") + EncodeForHost(Password) << QStringLiteral("--school=1");
    const ChildProcess::Result r = run(args);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.HostLines(), c.lines) << r.out.toStdString();
    const QString status = readAll(out_ + QLatin1Char('/') + StatusName);
    // Failed rows carry their message in the status file, and successful ones repeat the word
    // Succeeded in both fields. A null pointer, not an empty string, marks success.
    if (c.failure) {
        EXPECT_TRUE(status.endsWith(QStringLiteral("\tFailed\t") + QString::fromLatin1(c.failure)
                                    + QStringLiteral("\r\n")))
            << status.toStdString();
    } else {
        EXPECT_TRUE(status.endsWith(QStringLiteral("\tSucceeded\tSucceeded\r\n")));
    }
}

// The rows cover both outcomes. In runZero the step count of 10 matches the ten inc_progress lines
// after it. The two params rows differ in the message that reaches the status file: asking by
// group reports the missing group, asking by key reports a failed retrieval. The lambda at the end
// names each test after its row, so row names must be unique and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Table, FrameVariants,
    ::testing::Values(
        VariantCase{"versionOne",
                    {QStringLiteral("version"), QStringLiteral("--validate=1")},
                    1,
                    {QStringLiteral("start_progress\t1")},
                    "Failed retrieving version."},
        VariantCase{"versionTwo",
                    {QStringLiteral("version"), QStringLiteral("--validate=2")},
                    2,
                    {},
                    "Failed retrieving version."},
        VariantCase{"testZero",
                    {QStringLiteral("test"), QStringLiteral("--group=connection"),
                     QStringLiteral("--validate=0")},
                    0,
                    {QStringLiteral("start_progress\t0"), QStringLiteral("inc_progress\tBeginning test..."),
                     QStringLiteral("test\tconnection\tsuccess\tConnection Successful."),
                     QStringLiteral("end_progress")},
                    nullptr},
        VariantCase{"testOne",
                    {QStringLiteral("test"), QStringLiteral("--group=school"),
                     QStringLiteral("--validate=1")},
                    1,
                    {QStringLiteral("start_progress\t0"),
                     QStringLiteral("test\tschool\tfail\tParameter not valid."),
                     QStringLiteral("end_progress")},
                    "Parameter not valid."},
        VariantCase{"runZero",
                    {QStringLiteral("run"), QStringLiteral("--validate=0")},
                    0,
                    {QStringLiteral("start_progress\t10"),
                     QStringLiteral("inc_progress\tStart Extraction..."),
                     QStringLiteral("inc_progress\tValidate Connection Successful, using Oracle "
                                    "(ODBC) with prefix."),
                     QStringLiteral("inc_progress\tReading Look up Tables"),
                     QStringLiteral("inc_progress\tReading Custom Field List..."),
                     QStringLiteral("inc_progress\tReading Student Transportation..."),
                     QStringLiteral("inc_progress\tReading Student Demographics..."),
                     QStringLiteral("inc_progress\tReading Student Grades..."),
                     QStringLiteral("inc_progress\tReading Student Period Attendance (08/25/2008 "
                                    "to 08/31/2008)..."),
                     QStringLiteral("inc_progress\tReading Cached Period Attendance..."),
                     QStringLiteral("inc_progress\tExport complete."), QStringLiteral("end_progress")},
                    nullptr},
        VariantCase{"runThree",
                    {QStringLiteral("run"), QStringLiteral("--validate=3")},
                    3,
                    {QStringLiteral("start_progress\t0")},
                    "Failed on extraction."},
        VariantCase{"defaultsTwo",
                    {QStringLiteral("defaults"), QStringLiteral("--validate=2")},
                    2,
                    {},
                    "Failed retrieving default settings."},
        VariantCase{"paramsFourGroup",
                    {QStringLiteral("params"), QStringLiteral("--group=global"),
                     QStringLiteral("--validate=4")},
                    4,
                    {QStringLiteral("warning\tgroup\tNo parameters for this group"),
                     QStringLiteral("start_progress\t0"), QStringLiteral("end_progress")},
                    "No parameters for this group"},
        VariantCase{"paramsOneKey",
                    {QStringLiteral("params"), QStringLiteral("--paramkey=school"),
                     QStringLiteral("--validate=1")},
                    1,
                    {QStringLiteral("warning\tconnection\tRequired parameter missing."),
                     QStringLiteral("start_progress\t0"), QStringLiteral("end_progress")},
                    "Failed retrieving parameters."}),
    [](const ::testing::TestParamInfo<VariantCase>& info) { return std::string(info.param.name); });

TEST_F(FrameProcess, ParamsForAGroup)
{
    // The number after start_progress is the number of params lines that follow: 3 for the
    // connection group. Each line ends with a tab because its last field is empty.
    const ChildProcess::Result r = run({QStringLiteral("params"), QStringLiteral("--group=connection"),
                       QStringLiteral("--path=") + out_});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.HostLines(),
              QStringList({QStringLiteral("start_progress\t3"),
                           QStringLiteral("params\tdsn\tedit\tODBC DSN\tName of DSN\t"),
                           QStringLiteral("params\tuser\tedit\tUsername\tLogin\t"),
                           QStringLiteral("params\tpwdencode\tpassword\tPassword\tPassword\t"),
                           QStringLiteral("end_progress")}));

    const ChildProcess::Result global = run({QStringLiteral("params"), QStringLiteral("--group=global")});
    EXPECT_EQ(global.code, 0);
    // Thirteen parameters plus the opening and closing progress lines make 15.
    EXPECT_EQ(global.HostLines().size(), 15);
    EXPECT_EQ(global.HostLines().first(), QStringLiteral("start_progress\t13"));
}

TEST_F(FrameProcess, ParamsForAnUnknownGroupFails)
{
    // A real unknown group exits with 1 and puts the general retrieval message into the status
    // file. The canned answer for --validate=4 prints the same host lines, but has exit code 4 and
    // the group message as its status.
    const ChildProcess::Result r = run({QStringLiteral("params"), QStringLiteral("--group=nope"),
                       QStringLiteral("--path=") + out_});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.HostLines(), QStringList({QStringLiteral("warning\tgroup\tNo parameters for this group"),
                                          QStringLiteral("start_progress\t0"),
                                          QStringLiteral("end_progress")}));
    EXPECT_TRUE(readAll(out_ + QLatin1Char('/') + StatusName)
                    .endsWith(QStringLiteral("\tFailed\tFailed retrieving parameters.\r\n")));
}

TEST_F(FrameProcess, MissingRequiredParametersComeBeforeTheWarning)
{
    // Both streams in one channel, so the order the host reads is visible.
    const ChildProcess::Result r = run({QStringLiteral("run"), QStringLiteral("--path=") + out_,
                       QStringLiteral("--dsn=d")},
                      true);
    EXPECT_EQ(r.code, 1);
    // Both absent values are reported in one run; the check does not stop at the first. The
    // missing lines normally go to standard error and the warning to standard output, and separate
    // pipes would lose their relative order.
    EXPECT_EQ(r.HostLines(),
              QStringList({QStringLiteral("missing\tuser\tUsername missing or blank."),
                           QStringLiteral("missing\tpwdencode\tPassword missing or blank."),
                           QStringLiteral("warning\tconnection\tRequired parameter missing."),
                           QStringLiteral("start_progress\t0"), QStringLiteral("end_progress")}));
    // Although --path was given, a run refused for missing parameters leaves no status file.
    EXPECT_FALSE(QFileInfo::exists(out_ + QLatin1Char('/') + StatusName));
}

TEST_F(FrameProcess, TestWithoutGroup)
{
    // Without merging, the split between the streams shows: the missing line is on standard error,
    // the warning and the progress block on standard output.
    const ChildProcess::Result r = run({QStringLiteral("test")});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.ErrLines(), QStringList{QStringLiteral("missing\tgroup\tGroup missing or blank.")});
    EXPECT_EQ(r.HostLines(), QStringList({QStringLiteral("warning\ttest\tRequired parameter missing."),
                                          QStringLiteral("start_progress\t0"),
                                          QStringLiteral("end_progress")}));
}

TEST_F(FrameProcess, TestGroupThatThrows)
{
    // The group "boom" makes the test application throw. The dispatcher has to catch that and turn
    // it into exit code 1, an error line and a failed status with the same text, so the host is
    // not left with a crashed process and no status.
    const ChildProcess::Result r = run({QStringLiteral("test"), QStringLiteral("--group=boom"),
                       QStringLiteral("--path=") + out_});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.ErrLines(),
              QStringList{QStringLiteral("error\tData Extractor Problem\tData Extractor threw an "
                                         "uncaught exception, please contact Velmora Software "
                                         "Support to fix this issue.")});
    EXPECT_TRUE(readAll(out_ + QLatin1Char('/') + StatusName)
                    .endsWith(QStringLiteral("\tFailed\tData Extractor threw an uncaught exception, "
                                             "please contact Velmora Software Support to fix this "
                                             "issue.\r\n")));
}

// ---------------------------------------------------------------- defaults

const QByteArray HostConfig =
    "<?xml version=\"1.0\"?>\n"
    "<KQSchoolConfFile>\n"
    "  <KQSchoolConf SchoolNumber=\"101\" MavoDSN=\"d\"/>\n"
    "  <Group><KQSchoolConf SchoolNumber=\"202\"/></Group>\n"
    "</KQSchoolConfFile>\n";

// Two schools are found although the second element sits inside a Group, so the search is not
// limited to direct children of the root. Each school gives its own start_setting and end_setting
// block, in document order, and the step count is the number of schools. The MavoDSN attribute
// does not show up in the answer.
const QStringList HostConfigAnswer = {
    QStringLiteral("start_progress\t2"), QStringLiteral("start_setting"),
    QStringLiteral("setting\tschool\tschool\t101"), QStringLiteral("end_setting"),
    QStringLiteral("start_setting"), QStringLiteral("setting\tschool\tschool\t202"),
    QStringLiteral("end_setting"), QStringLiteral("end_progress")};

TEST_F(FrameProcess, DefaultsFromTheHostDataFolder)
{
    // No --path is given, so the file has to be found in the program's own folder below the host
    // folder.
    ASSERT_TRUE(writeFile(hostFolder() + QStringLiteral("/Vesk/KQConfig.xml"), HostConfig));
    const ChildProcess::Result r = run({QStringLiteral("defaults")});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.HostLines(), HostConfigAnswer);
}

TEST_F(FrameProcess, DefaultsFromASiblingProductFolder)
{
    // The program's own folder exists but is empty, which forces the search on to the folders next
    // to it. The answer must be the same as if the file had been its own.
    QDir().mkpath(hostFolder() + QStringLiteral("/Vesk"));
    ASSERT_TRUE(writeFile(hostFolder() + QStringLiteral("/Other/KQConfig.xml"), HostConfig));
    const ChildProcess::Result r = run({QStringLiteral("defaults")});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.HostLines(), HostConfigAnswer);
}

TEST_F(FrameProcess, DefaultsFromAGivenFile)
{
    // For defaults, --path may name the configuration file itself, whereas other commands take it
    // as the output folder.
    const QString file = tmp_.path() + QStringLiteral("/conf/KQConfig.xml");
    ASSERT_TRUE(writeFile(file, HostConfig));
    const ChildProcess::Result r = run({QStringLiteral("defaults"), QStringLiteral("--path=") + file});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.HostLines(), HostConfigAnswer);
}

// A configuration file that must be refused, with the start of the reason expected in the log.
struct BadConfigCase
{
    const char* name;
    QByteArray content;
    const char* logText;
    // Whether the reason reaches the console (at error level); a file of
    // another kind is only a debug line, which the console does not show.
    bool onConsole;
};

void PrintTo(const BadConfigCase& c, std::ostream* os)
{
    *os << c.name;
}

class DefaultsFailures : public FrameProcess, public ::testing::WithParamInterface<BadConfigCase>
{
};

// Each bad file gives the same host answer, an empty progress block with exit code 1 and nothing
// on standard error. Only the log line tells the cases apart.
TEST_P(DefaultsFailures, FailCleanly)
{
    const QString file = tmp_.path() + QStringLiteral("/conf/KQConfig.xml");
    ASSERT_TRUE(writeFile(file, GetParam().content));
    const ChildProcess::Result r = run({QStringLiteral("defaults"), QStringLiteral("--path=") + file});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.HostLines(),
              QStringList({QStringLiteral("start_progress\t0"), QStringLiteral("end_progress")}));
    EXPECT_EQ(r.err, QString());
    // Because --path usually names a folder to create, this makes sure the given file was neither
    // removed nor replaced by a folder.
    EXPECT_TRUE(QFileInfo(file).isFile());
    // The console cannot show the debug line, so here only its absence is checked. Its text is
    // checked in process by the test for a host file of another kind.
    if (!GetParam().onConsole) {
        EXPECT_EQ(r.LogLines(), QStringList());
        return;
    }
    ASSERT_EQ(r.LogLines().size(), 1) << r.out.toStdString();
    // Level names are padded with spaces to 13 characters before the tab, so the blanks in this
    // literal are part of the format.
    EXPECT_TRUE(r.LogLines().first().startsWith(QStringLiteral("log\tError        \t")));
    EXPECT_TRUE(r.LogLines().first().contains(QStringLiteral("\tMavoConfig::commandDefaults\t")
                                              + QString::fromLatin1(GetParam().logText)))
        << r.LogLines().first().toStdString();
}

// An empty file counts as malformed XML. The wrongRoot row is well-formed and differs from the
// real root element only in case, so it shows that element names are compared case sensitively.
INSTANTIATE_TEST_SUITE_P(
    Table, DefaultsFailures,
    ::testing::Values(
        BadConfigCase{"malformed", "<KQSchoolConfFile><KQSchoolConf", "XML parse error at line ", true},
        BadConfigCase{"empty", "", "XML parse error at line ", true},
        BadConfigCase{"wrongRoot", "<kqschoolconffile/>",
                      "The file is not a valid KQConfig.xml file.  May be empty.", false}),
    [](const ::testing::TestParamInfo<BadConfigCase>& info) { return std::string(info.param.name); });

TEST_F(FrameProcess, DefaultsWithAFolderOrNoFile)
{
    // The folder has to exist, so that the failure comes from trying to open a folder as a file
    // and not from a missing path.
    QDir().mkpath(out_);
    const ChildProcess::Result folder = run({QStringLiteral("defaults"), QStringLiteral("--path=") + out_});
    EXPECT_EQ(folder.code, 1);
    ASSERT_EQ(folder.LogLines().size(), 1);
    EXPECT_TRUE(folder.LogLines().first().endsWith(QStringLiteral("\tCould not open: ") + out_));

    // A missing file stays missing: no folder appears in its place.
    const QString missing = tmp_.path() + QStringLiteral("/absent/KQConfig.xml");
    const ChildProcess::Result absent = run({QStringLiteral("defaults"), QStringLiteral("--path=") + missing});
    EXPECT_EQ(absent.code, 1);
    EXPECT_FALSE(QFileInfo::exists(missing));

    // No host folder at all.
    const ChildProcess::Result none = run({QStringLiteral("defaults")});
    EXPECT_EQ(none.code, 1);
    EXPECT_EQ(none.HostLines(),
              QStringList({QStringLiteral("start_progress\t0"), QStringLiteral("end_progress")}));

    // A host folder without any configuration file.
    QDir().mkpath(hostFolder() + QStringLiteral("/Vesk"));
    const ChildProcess::Result empty = run({QStringLiteral("defaults")});
    EXPECT_EQ(empty.code, 1);
    // Here the path that was tried and the number of log lines are left open; it is enough that
    // one line says a file could not be opened.
    bool couldNotOpen = false;
    for (const QString& line : empty.LogLines())
        couldNotOpen |= line.contains(QStringLiteral("\tCould not open: "));
    EXPECT_TRUE(couldNotOpen) << empty.out.toStdString();
}

// ---------------------------------------------------------------- run

TEST_F(FrameProcess, RunPreparesLogStatusAndMarker)
{
    // Leftovers of an earlier run. The first file must be gone afterwards and the second must hold
    // fresh content, so a host waiting for the marker is not misled by an old one.
    ASSERT_TRUE(writeFile(out_ + QStringLiteral("/finished.tmp"), "old"));
    ASSERT_TRUE(writeFile(out_ + QLatin1Char('/') + MarkerName, "old"));
    const ChildProcess::Result r = run(runArgs());
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // The first line shows that the encoded password was decoded on its way to the task. The
    // second is true here, where no earlier ViroduVtatus.tmp exists.
    EXPECT_EQ(r.HostLines(), QStringList({QStringLiteral("inc_progress\tPassword decoded"),
                                          QStringLiteral("inc_progress\tlogSchema true")}));

    EXPECT_FALSE(QFileInfo::exists(out_ + QStringLiteral("/finished.tmp")));
    EXPECT_EQ(readAll(out_ + QLatin1Char('/') + MarkerName), QStringLiteral("finished\r\n"));
    // A timestamp, a tab and the text, ended by a carriage return and line feed. The anchors make
    // sure the file holds this one line only.
    const QRegularExpression running(
        QStringLiteral("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d\\tExtract Running\\r\\n$"));
    EXPECT_TRUE(running.match(readAll(out_ + QStringLiteral("/ViroduVtatus.tmp"))).hasMatch());
    EXPECT_TRUE(readAll(out_ + QLatin1Char('/') + StatusName)
                    .endsWith(QStringLiteral("\tSucceeded\tSucceeded\r\n")));

    const QString log = readAll(out_ + QLatin1Char('/') + logName());
    EXPECT_TRUE(log.contains(QStringLiteral("\r\nVelmora Data Extractor for Vesk File\r\n")));
    EXPECT_TRUE(log.contains(QStringLiteral("AppBase::LogHeader: Command: run\r\n")));
    EXPECT_TRUE(log.contains(QStringLiteral("AppBase::LogHeader: dsn=Source\r\n")));
    // For the password parameters the log header gives the name and a fixed remark in place of the
    // value, unlike dsn above, which is written in full.
    EXPECT_TRUE(log.contains(QStringLiteral("AppBase::LogHeader: pwdencode is internal only.\r\n")));
    EXPECT_TRUE(log.contains(QStringLiteral("AppBase::LogHeader: pwd is internal only.\r\n")));
    // Mode -1 is what runMode gives when none of the switches all, demo and att is set.
    EXPECT_TRUE(log.contains(QStringLiteral("FrameTestTask::RunTask: Test task runs in mode -1")));
    // No secret anywhere the host or a reader of the log can see.
    for (const QString& text : {r.out, r.err, log}) {
        EXPECT_FALSE(text.contains(Password));
        // The encoded form is searched for as well, since it can be decoded back to the password.
        EXPECT_FALSE(text.contains(EncodeForHost(Password)));
    }
}

TEST_F(FrameProcess, RunFailureAndLogSchema)
{
    // Unlike the run above, this one starts with a status file left by an earlier success and uses
    // the school "fail". The task then reports logSchema false, and its failure becomes exit code
    // 1 and a failed status.
    ASSERT_TRUE(writeFile(out_ + QStringLiteral("/ViroduVtatus.tmp"), "2020/01/01 10:00:00\tSUCCEEDED\r\n"));
    const ChildProcess::Result r = run(runArgs(QStringLiteral("fail")));
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.HostLines().contains(QStringLiteral("inc_progress\tlogSchema false")));
    EXPECT_TRUE(readAll(out_ + QLatin1Char('/') + StatusName)
                    .endsWith(QStringLiteral("\tFailed\tFailed on extraction.\r\n")));
}

TEST_F(FrameProcess, RunCopiesTheLogFromTheLogFolderOnce)
{
    const QString logs = tmp_.path() + QStringLiteral("/logs");
    QStringList args = runArgs();
    // The log is now written to a folder of its own, and the output folder gets a copy. The
    // switches att and demo without all select mode 0, which is looked for in the copy below.
    args << QStringLiteral("--logpath=") + logs << QStringLiteral("--log=extract")
         << QStringLiteral("--att") << QStringLiteral("--demo");
    const ChildProcess::Result first = run(args);
    EXPECT_EQ(first.code, 0);
    const QString copy = out_ + QLatin1Char('/') + logName();
    ASSERT_TRUE(QFileInfo::exists(logs + QLatin1Char('/') + logName()));
    const QString copied = readAll(copy);
    // Finding the task's own line in the copy shows that the log is copied after the task has run,
    // not when the log is opened.
    EXPECT_TRUE(copied.contains(QStringLiteral("Test task runs in mode 0")));
    // With the log option "extract" the run's own lines stay off the console.
    for (const QString& line : first.LogLines())
        EXPECT_FALSE(line.contains(QStringLiteral("Test task runs"))) << line.toStdString();
    EXPECT_TRUE(copied.contains(QStringLiteral("Switches: att, demo")));

    // The same command on the same day appends to the same log file, so the file in the log folder
    // grows. The copy already in the output folder must keep its first content, hence the
    // comparison with the text read before.
    const ChildProcess::Result second = run(args);
    EXPECT_EQ(second.code, 0);
    EXPECT_EQ(readAll(copy), copied) << "an earlier copy of the day is kept";
    EXPECT_GT(readAll(logs + QLatin1Char('/') + logName()).size(), copied.size());
}

TEST_F(FrameProcess, RunFallsBackToDocumentsWhenTheLogFolderFails)
{
    // A regular file stands where a parent folder would be needed, so the log folder cannot be
    // created under any user account. Taking away write permission would not stop a test run as
    // root.
    ASSERT_TRUE(writeFile(tmp_.path() + QStringLiteral("/blocker"), "file"));
    QStringList args = runArgs();
    args << QStringLiteral("--logpath=") + tmp_.path() + QStringLiteral("/blocker/logs");
    const ChildProcess::Result r = run(args);
    // An unusable log folder is reported on standard error but does not fail the run.
    EXPECT_EQ(r.code, 0);
    const QString fallback = home() + QStringLiteral("/Documents/Velmora Software/Logs");
    ASSERT_EQ(r.ErrLines().size(), 1);
    EXPECT_TRUE(r.ErrLines().first().startsWith(QStringLiteral("error\tLog File Error\tCould not write to: ")));
    // The message names the fallback file only up to the school, without the date and extension
    // that the real file name has.
    EXPECT_TRUE(r.ErrLines().first().endsWith(
        QStringLiteral(". Will now write to: ") + fallback + QStringLiteral("/Vesk--Main_North_1")));
    EXPECT_TRUE(QFileInfo::exists(fallback + QLatin1Char('/') + logName()));
}

// On Linux '"' is an ordinary character of a file name.
TEST_F(FrameProcess, AQuoteInAFolderValueIsPartOfTheName)
{
    const QString quoted = out_ + QLatin1Char('"');
    QDir().mkpath(quoted);
    // The folder without the quote exists as well. If the quote were stripped, the status file
    // would end up here unnoticed, so the last check wants this folder to stay empty.
    QDir().mkpath(out_);
    const ChildProcess::Result r = run({QStringLiteral("version"), QStringLiteral("--path=") + quoted});
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(QFileInfo::exists(quoted + QLatin1Char('/') + StatusName));
    EXPECT_EQ(QDir(out_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

TEST_F(FrameProcess, OddEncodedValueIsReportedWithoutItsValue)
{
    // Encoded values consist of character pairs. One more character from the code table keeps the
    // alphabet valid and makes only the length odd.
    const QString odd = EncodeForHost(Password) + QLatin1Char(ParamCodeTable[5]);
    QStringList args = runArgs();
    // Replaces the whole argument in place, so the order and the other values stay as runArgs
    // built them.
    args.replaceInStrings(QRegularExpression(QStringLiteral("^--pwdencode=.*$")),
                          QStringLiteral("--pwdencode=") + odd);
    const ChildProcess::Result r = run(args);
    // The odd length is only a warning; the run goes on with the pairs that are complete.
    EXPECT_EQ(r.code, 0);
    bool warned = false;
    for (const QString& line : r.LogLines()) {
        warned |= line.startsWith(QStringLiteral("log\tWarning      \t"))
                  && line.endsWith(QStringLiteral("\tThe encoded value of pwdencode has an odd "
                                                  "length; its last character was dropped."));
    }
    EXPECT_TRUE(warned) << r.out.toStdString();
    // The pairs before the unpaired character still decode.
    EXPECT_TRUE(r.HostLines().contains(QStringLiteral("inc_progress\tPassword decoded")));
    // The warning may name the parameter but must not show what was passed for it.
    EXPECT_FALSE(r.out.contains(odd));
}

// ---------------------------------------------------------------- in-process helpers

class InProcessApp : public MavoConfig
{
public:
    InProcessApp()
        : MavoConfig(nullptr)
    {
        // Initialisation comes first, then the one extra parameter. The Password type given to
        // pwdencode marks it as a value to be hidden, which the masking tests below rely on.
        initApplication();
        addParam(QStringLiteral("connection"), QStringLiteral("pwdencode"),
                 QStringLiteral("Password"), ParamType::Password, QString(), QString());
    }
    int testGroup(const QString&, QString&) override { return 0; }
};

class DispatcherHelpers : public ::testing::Test
{
protected:
    // Whatever the application prints while it is built is captured and thrown away, to keep the
    // test output readable. Google Test allows only one capture of standard output at a time, so
    // it is ended here before a test starts its own.
    void SetUp() override
    {
        ::testing::internal::CaptureStdout();
        app_ = std::make_unique<InProcessApp>();
        ::testing::internal::GetCapturedStdout();
    }
    std::unique_ptr<InProcessApp> app_;
};

// A well-formed file of another kind is told at debug level only.
TEST_F(DispatcherHelpers, AHostFileOfAnotherKindIsADebugLine)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("KQConfig.xml"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write("<Other><KQSchoolConf/></Other>") > 0);
    // Closing flushes the content to disk; the command below opens the file by name and would
    // otherwise see it empty.
    out.close();
    app_->setParamValue(QStringLiteral("path"), file);
    QStringList lines;
    // Records each message as level, text and method joined by bars, because the signal carries
    // debug lines that the console leaves out.
    QObject::connect(app_.get(), &AppBase::writeLog, [&lines](int level, const QString& message, const QString& method) {
        lines.append(QString::number(level) + QLatin1Char('|') + message + QLatin1Char('|') + method);
    });
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(app_->commandDefaults(), 1);
    ::testing::internal::GetCapturedStdout();
    // The reason has to be the last message, and level 8 is the debug level. The return value of 1
    // above is the same code the child process exits with for such a file.
    EXPECT_EQ(lines.last(), QStringLiteral("8|The file is not a valid KQConfig.xml file.  May be empty.|"
                                           "MavoConfig::commandDefaults"));
}

// The table gives the rule by example: demo with att gives 0, all with demo gives 1, att without
// demo gives 2 whether or not all is set, and no switch gives -1.
TEST_F(DispatcherHelpers, RunModeFromSwitches)
{
    struct Case
    {
        bool all, demo, att;
        int mode;
    };
    for (const Case& c : {Case{false, false, false, -1}, Case{true, false, true, 2},
                          Case{false, true, true, 0}, Case{true, true, false, 1},
                          Case{false, false, true, 2}}) {
        // One application object serves all rows, so each row sets all three switches; a value
        // left from the row before would change the mode.
        app_->setSwitchValue(QStringLiteral("all"), c.all);
        app_->setSwitchValue(QStringLiteral("demo"), c.demo);
        app_->setSwitchValue(QStringLiteral("att"), c.att);
        EXPECT_EQ(app_->runMode(), c.mode) << c.all << c.demo << c.att;
    }
}

// maskedArgument gets the whole list and an index, because whether an argument is secret can
// depend on the one before it. "plain" is hidden only because it follows --pwd, and "-dash" is
// hidden after --pwdencode although it begins with a dash. Option names stay readable, and "bob"
// after --user is left alone.
TEST_F(DispatcherHelpers, ArgumentsLogWithoutSecrets)
{
    const QStringList args = {QStringLiteral("/bin/app"),       QStringLiteral("run"),
                              QStringLiteral("--pwdencode=AB"), QStringLiteral("--pwd"),
                              QStringLiteral("plain"),          QStringLiteral("--path=/x"),
                              QStringLiteral("--pwdencode"),    QStringLiteral("-dash"),
                              QStringLiteral("--user"),         QStringLiteral("bob")};
    QStringList logged;
    for (int i = 0; i < args.size(); ++i)
        logged.append(app_->maskedArgument(args, i));
    EXPECT_EQ(logged, QStringList({QStringLiteral("/bin/app"), QStringLiteral("run"),
                                   QStringLiteral("--pwdencode=***"), QStringLiteral("--pwd"),
                                   QStringLiteral("***"), QStringLiteral("--path=/x"),
                                   QStringLiteral("--pwdencode"), QStringLiteral("***"),
                                   QStringLiteral("--user"), QStringLiteral("bob")}));
}

// A value that is itself a long option is read again as an option, so the
// password can sit behind another option's '=' (found by fuzzing).
TEST_F(DispatcherHelpers, ArgumentsLogWithoutSecretsBehindAnotherOption)
{
    struct Case
    {
        QStringList args;
        QStringList logged;
    };
    // In the first row the value of --user is --pwd, which is read as an option and takes Secret1
    // from the next argument. The third row shows that this holds through more than one '='. In
    // the last row the dashes stand in the middle of the value, so "--pwd" is plain text there and
    // "bob" stays visible.
    const Case cases[] = {
        {{QStringLiteral("--user=--pwd"), QStringLiteral("Secret1")},
         {QStringLiteral("--user=--pwd"), QStringLiteral("***")}},
        {{QStringLiteral("--user=--pwd=Secret1"), QStringLiteral("bob")},
         {QStringLiteral("--user=--pwd=***"), QStringLiteral("bob")}},
        {{QStringLiteral("--all=--path=--pwdencode"), QStringLiteral("AB")},
         {QStringLiteral("--all=--path=--pwdencode"), QStringLiteral("***")}},
        // The value of the password option is another option, whose own
        // value is not secret.
        {{QStringLiteral("--pwd=--user"), QStringLiteral("bob")},
         {QStringLiteral("--pwd=***"), QStringLiteral("bob")}},
        {{QStringLiteral("--user=plain--pwd"), QStringLiteral("bob")},
         {QStringLiteral("--user=plain--pwd"), QStringLiteral("bob")}},
    };
    for (const Case& c : cases) {
        // Each argument is masked by itself and the whole list is compared, so a row fails both
        // when a secret shows and when a harmless value is hidden.
        QStringList logged;
        for (int i = 0; i < c.args.size(); ++i)
            logged.append(app_->maskedArgument(c.args, i));
        EXPECT_EQ(logged, c.logged) << c.args.join(QLatin1Char(' ')).toStdString();
    }
}

} // namespace
