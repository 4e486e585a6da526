/*
 * Tests the application frame and its MavoConfig driver through their tab-separated console
 * output, return codes and the files they write. TestApp declares a small set of parameters and
 * requirements, and the fixture builds a new one for each of its tests. A test typically sets
 * values, runs one call inside capture and compares the host lines, error lines and log lines it
 * gets back. The larger tables pair parameter values with the exact expected text, so a change of
 * wording, line order or declaration order in the frame shows up here.
 */
#include "AppBase.h"

#include "LogManager.h"
#include "MavoConfig.h"
#include "SharedConstants.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <QStringList>

#include <gtest/gtest.h>

#include "QtTestText.h"

#include <functional>
#include <string>

namespace {

// Output of one captured call, split by destination. Order is kept within each string but not
// between them, so a test cannot tell whether an error line came before a host line.
struct Captured
{
    std::string out; // host lines only; console log lines are left out
    std::string err;
    std::string log; // console log lines
};

// Runs act with both standard streams redirected. GoogleTest allows one capture per stream at a
// time, so calls must not be nested, and act has to return normally because the captures are ended
// after it.
Captured capture(const std::function<void()>& act)
{
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    act();
    Captured c;
    c.err = ::testing::internal::GetCapturedStderr();
    // Blank lines are dropped here and every kept line gets its newline back below, so expected
    // host text ends in a newline even if the last line was written without one. Error text is
    // compared as written.
    const QStringList lines = QString::fromStdString(::testing::internal::GetCapturedStdout())
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        std::string& target = line.startsWith(QStringLiteral("log\t")) ? c.log : c.out;
        target += line.toStdString() + "\n";
    }
    return c;
}

// Concrete application under test. It replaces the connection check with a fixed success, so no
// database is needed, and can make the bridge list fail on demand.
class TestApp : public MavoConfig
{
public:
    TestApp()
        : MavoConfig(nullptr)
    {
    }

    void declareAll()
    {
        // Set before initApplication, because the identity test expects to find this name among
        // the published values.
        appFinishedFile_ = QStringLiteral("finished_bridge.tmp");
        initApplication();
        const QString none;
        addParam(QStringLiteral("connection"), QStringLiteral("dsn"), QStringLiteral("ODBC DSN"),
                 ParamType::Edit, none, none);
        addParam(QStringLiteral("connection"), QStringLiteral("user"), QStringLiteral("Username"),
                 ParamType::Edit, none, none);
        // Declared under its encoded key, while the requirement set below asks for the plain key
        // "pwd". The frame has to match the two, and its missing line names "pwdencode".
        addParam(QStringLiteral("connection"), QStringLiteral("pwdencode"),
                 QStringLiteral("Password"), ParamType::Password, none, none);
        addParam(QStringLiteral("connection"), QStringLiteral("masterfile"),
                 QStringLiteral("Master File"), ParamType::File, none, none);
        addParam(QStringLiteral("school"), QStringLiteral("school"), QStringLiteral("Vesk School"),
                 ParamType::SchoolList, none, none);
        addRequirementSet(QStringLiteral("school"), {QStringLiteral("school")});
        // Makes the school group depend on the connection group: asking for the school list
        // without connection values fails on the connection, as the schoolNeedsConnection row
        // shows.
        addRequiredGroup(QStringLiteral("school"), QStringLiteral("connection"));
        // Two sets for one group are alternatives. Either all of dsn, user and pwd are given, or
        // the master file alone is enough.
        addRequirementSet(QStringLiteral("connection"),
                          {QStringLiteral("dsn"), QStringLiteral("user"), QStringLiteral("pwd")});
        addRequirementSet(QStringLiteral("connection"), {QStringLiteral("masterfile")});
    }

    int testGroup(const QString&, QString&) override { return 0; }

    int loadBridgeList(const QString& paramkey) override
    {
        // Stands for a failure deep inside an answer, to show what commandParams does with an
        // exception it did not raise itself.
        if (throwFromList)
            throw std::runtime_error("list failure");
        return AppBase::loadBridgeList(paramkey);
    }

    void setValue(const char* key, const char* value)
    {
        setParamValue(QString::fromLatin1(key), QString::fromLatin1(value));
    }

    bool throwFromList = false;
};

class AppBaseTest : public ::testing::Test
{
protected:
    // A new application for each test keeps values, queued messages and declarations from leaking
    // into the next one.
    void SetUp() override
    {
        // Swallow whatever construction logs to the console.
        capture([this] {
            app_ = std::make_unique<TestApp>();
            app_->declareAll();
        });
    }

    std::unique_ptr<TestApp> app_;
};

// Uses an application on which declareAll has not run: the constructor creates the groups, but
// they hold no parameters until initApplication and the addParam calls fill them.
TEST(AppBaseConstruction, RegistersTheThreeGroups)
{
    std::unique_ptr<TestApp> app;
    capture([&] { app = std::make_unique<TestApp>(); });
    EXPECT_EQ(app->groupNames(), QStringList({QStringLiteral("connection"),
                                              QStringLiteral("global"), QStringLiteral("school")}));
    for (const QString& group : app->groupNames())
        EXPECT_TRUE(app->groupParams(group)->empty());
}

TEST_F(AppBaseTest, InitApplicationPublishesIdentity)
{
    const auto& values = app_->paramValues();
    EXPECT_EQ(values.value(QStringLiteral("appType_")), QStringLiteral("Data Extractor"));
    EXPECT_EQ(values.value(QStringLiteral("appShortName_")), QStringLiteral("Vesk"));
    EXPECT_EQ(values.value(QStringLiteral("appVersion_")), QStringLiteral("4.0.10.0"));
    EXPECT_EQ(values.value(QStringLiteral("appFrameworkVersion_")), QStringLiteral("1.0.0.2"));
    EXPECT_EQ(values.value(QStringLiteral("appAlias_")), QStringLiteral("vesk"));
    EXPECT_EQ(values.value(QStringLiteral("appFinishedFile_")), QStringLiteral("finished_bridge.tmp"));
    EXPECT_FALSE(values.contains(QStringLiteral("oldShortName_")));
    EXPECT_FALSE(values.contains(QStringLiteral("appMinVersion_")));
    // A one-digit day is padded with a space, as in "Mar  7 2024 08:15:00", which is why the first
    // day position accepts a blank.
    const QRegularExpression buildDate(
        QStringLiteral("^[A-Z][a-z]{2} [ 123]\\d \\d{4} \\d\\d:\\d\\d:\\d\\d$"));
    EXPECT_TRUE(buildDate.match(values.value(QStringLiteral("appBuildDate_"))).hasMatch());
}

// Lists the parameters that initApplication declares, since declareAll adds none to this group.
// The 13 after start_progress is the number of params lines that follow, so a new global parameter
// changes both the list and the count. Each line ends in a tab because its last field is empty.
TEST_F(AppBaseTest, ParamsOfTheGlobalGroup)
{
    app_->setValue("group", "global");
    QString message;
    // Starts at a value the handler is not expected to return, so a call that never assigned it
    // would fail the comparison.
    int code = -1;
    const Captured c = capture([&] { code = app_->commandParams(message); });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(c.out,
              "start_progress\t13\n"
              "params\tall\tswitch\tExtract All Data\tExtract all available data.\t\n"
              "params\tatt\tswitch\tExtract All Data\tExtract all available data.\t\n"
              "params\tdemo\tswitch\tExtract All Data\tExtract all available data.\t\n"
              "params\thelp\tswitch\tHelp\tShow command line usage.\t\n"
              "params\tgroup\tdefault\tGroup\tSet group.\t\n"
              "params\tparamkey\tdefault\tParam Key\tReturn parameter information\t\n"
              "params\tpath\tfolder\tQMX Folder\tSet the QMX Folder\t\n"
              "params\tlogpath\tfolder\tLog Folder\tSet the Log Folder\t\n"
              "params\tlog\tdefault\tLog\tSet the logging style.\t\n"
              "params\tvalidate\tdefault\tValidate\tValidate command line interface features.\t\n"
              "params\tinactivedate\tdefault\tInactive Date\tInclude Inactive Staff and Students "
              "after this date.\t\n"
              "params\tyear\tdefault\tSchoolYear\tSchool Year, hidden used for testing\t\n"
              "params\tteacher\tbridgelist\tTeacher\tList of teachers available in associated "
              "bridge\t\n"
              "end_progress\n");
    EXPECT_EQ(c.err, "");
}

// One row of the commandParams table: the values to set, then the return code, both output texts
// and the message handed back through the reference argument.
struct ParamsCase
{
    const char* name;
    std::vector<std::pair<const char*, const char*>> values;
    bool checkParamsFirst; // as the dispatcher does before the handler
    int code;
    std::string out;
    std::string err;
    const char* message;
};

// GoogleTest finds this overload by the argument's type and prints the row's name in a failure
// instead of its raw bytes.
void PrintTo(const ParamsCase& c, std::ostream* os)
{
    *os << c.name;
}

class ParamsAnswers : public AppBaseTest, public ::testing::WithParamInterface<ParamsCase>
{
};

// Sets the row's values, optionally runs the requirement check, then runs the handler. The code
// compared is the handler's; the result of the earlier check is dropped. clearMessages runs inside
// the capture, so whatever it writes counts as part of the output.
TEST_P(ParamsAnswers, Answer)
{
    const ParamsCase& p = GetParam();
    for (const auto& [key, value] : p.values)
        app_->setValue(key, value);
    QString message;
    int code = -1;
    const Captured c = capture([&] {
        // The check can leave lines behind even when it passes. In yearWithoutSchool the paramkey
        // meets the second alternative of "params", but the failed first one has already queued
        // "Group missing", which then appears ahead of the school line.
        if (p.checkParamsFirst)
            app_->checkRequirements(QStringLiteral("params"));
        code = app_->commandParams(message);
        app_->clearMessages();
    });
    EXPECT_EQ(code, p.code);
    EXPECT_EQ(c.out, p.out);
    EXPECT_EQ(c.err, p.err);
    EXPECT_EQ(message, QString::fromLatin1(p.message));
}

// Covers unknown names, unmet requirements, a type without an answer and the validation samples.
// Failures still print a start_progress and end_progress pair, so the host sees a complete answer.
// The validation rows print samples without that pair, and their code equals the number given for
// validate, 0 and 5. The school row of these sets masterfile to meet the connection requirement,
// and its lines start with year_list instead of the bridgelist used for teachers.
INSTANTIATE_TEST_SUITE_P(
    Table, ParamsAnswers,
    ::testing::Values(
        ParamsCase{"unknownGroup", {{"group", "nope"}}, false, 1,
                   "warning\tgroup\tNo parameters for this group\nstart_progress\t0\nend_progress\n",
                   "", "No parameters for this group"},
        ParamsCase{"unknownKey", {{"paramkey", "nope"}}, false, 1,
                   "warning\tparamkey\tnope does not exist in this Application.\nstart_progress\t0\n"
                   "end_progress\n",
                   "", "nope does not exist in this Application."},
        ParamsCase{"yearWithoutSchool", {{"paramkey", "year"}}, true, 1,
                   "warning\tparams\tRequired params missing.\nstart_progress\t0\nend_progress\n",
                   "missing\tgroup\tGroup missing or blank.\n"
                   "missing\tschool\tVesk School missing or blank.\n",
                   "Required params missing."},
        ParamsCase{"yearWithSchool", {{"paramkey", "year"}, {"school", "12"}}, true, 1,
                   "start_progress\t0\nend_progress\n",
                   "error\tNo Parameter Return Type Set\tNo parameter return set for type: default\n",
                   "No parameter return set for type: default"},
        ParamsCase{"schoolNeedsConnection", {{"paramkey", "school"}}, false, 1,
                   "warning\tconnection\tRequired parameter missing.\nstart_progress\t0\n"
                   "end_progress\n",
                   "missing\tdsn\tODBC DSN missing or blank.\nmissing\tuser\tUsername missing or "
                   "blank.\nmissing\tpwdencode\tPassword missing or blank.\n"
                   "missing\tmasterfile\tMaster File missing or blank.\n",
                   "Requirements for group were not met, ie missing/incorrect parameters."},
        ParamsCase{"teacherAnswer", {{"paramkey", "teacher"}}, false, 1,
                   "start_progress\t0\nwarning\tNot defined\tTried to call undefined method: "
                   "teacher\nend_progress\n",
                   "", ""},
        ParamsCase{"validationSamples", {{"paramkey", "teacher"}, {"validate", "0"}}, false, 0,
                   "bridgelist\tteacher\t1\tAlice\t\nbridgelist\tteacher\t2\tBruno\t\n"
                   "bridgelist\tteacher\t3\tChloe\t\n",
                   "", ""},
        ParamsCase{"validationSchoolSamplesCarryYearList",
                   {{"paramkey", "school"}, {"masterfile", "m"}, {"validate", "5"}}, false, 5,
                   "year_list\tschool\t1\tElementary (1)\t\nyear_list\tschool\t2\tMiddle (2)\t\n"
                   "year_list\tschool\t3\tHigh School (3)\t\n",
                   "", ""}),
    [](const ::testing::TestParamInfo<ParamsCase>& info) { return std::string(info.param.name); });

// An exception thrown while answering must not leave commandParams. The progress pair is still
// closed, the code is 1, and the host gets a general error line; the exception's own text, "list
// failure", appears in neither stream.
TEST_F(AppBaseTest, ExceptionInAnswerBecomesAppProblem)
{
    app_->throwFromList = true;
    app_->setValue("paramkey", "teacher");
    QString message;
    int code = -1;
    const Captured c = capture([&] { code = app_->commandParams(message); });
    EXPECT_EQ(code, 1);
    EXPECT_EQ(c.out, "start_progress\t0\nend_progress\n");
    EXPECT_EQ(c.err, "error\tApp Problem\tApplication threw an uncaught exception, please contact "
                     "Velmora Software Support to fix this issue.\n");
}

// One row of the requirement table. Warnings go to out and missing lines to err; err leaves out
// the closing error line that the test adds to each row itself.
struct RequirementCase
{
    const char* name;
    const char* requirement;
    std::vector<std::pair<const char*, const char*>> values;
    int code;
    std::string out;
    std::string err;
};

void PrintTo(const RequirementCase& c, std::ostream* os)
{
    *os << c.name;
}

class Requirements : public AppBaseTest, public ::testing::WithParamInterface<RequirementCase>
{
};

// Checks one requirement after setting the row's values. The return code alone would not be
// enough, since a check that passes can still leave missing lines from an alternative that failed.
TEST_P(Requirements, Check)
{
    const RequirementCase& r = GetParam();
    for (const auto& [key, value] : r.values)
        app_->setValue(key, value);
    int code = -1;
    // An error line afterwards releases whatever missing lines stay queued.
    const Captured c = capture([&] {
        code = app_->checkRequirements(QString::fromLatin1(r.requirement));
        app_->reportProblem(QStringLiteral("end"));
    });
    EXPECT_EQ(code, r.code);
    EXPECT_EQ(c.out, r.out);
    // The closing line comes from the reportProblem call above and is the same for each row. It
    // must come last, which also shows that queued missing lines are written before an error.
    EXPECT_EQ(c.err, r.err + "error\tApp Problem\tend\n");
}

// Alternatives are tried in the order they were added, and the search stops at the first that is
// met: with group set nothing is reported, while with paramkey alone the group line remains
// although the code is 0. Required groups come before the command's own parameters.
// runNeedsConnectionFirst lacks both the connection and the school, yet just the connection is
// reported, so checking ends at the first unmet group. The warning names that group, not the
// command that was asked for.
INSTANTIATE_TEST_SUITE_P(
    Table, Requirements,
    ::testing::Values(
        RequirementCase{"paramsNeitherAlternative", "params", {}, 1,
                        "warning\tparams\tRequired parameter missing.\n",
                        "missing\tgroup\tGroup missing or blank.\n"
                        "missing\tparamkey\tParam Key missing or blank.\n"},
        RequirementCase{"paramsSecondAlternative", "params", {{"paramkey", "x"}}, 0, "",
                        "missing\tgroup\tGroup missing or blank.\n"},
        RequirementCase{"paramsFirstAlternative", "params", {{"group", "x"}}, 0, "", ""},
        RequirementCase{"noRequirements", "version", {}, 0, "", ""},
        RequirementCase{"runNeedsConnectionFirst", "run", {{"path", "/tmp"}}, 1,
                        "warning\tconnection\tRequired parameter missing.\n",
                        "missing\tdsn\tODBC DSN missing or blank.\n"
                        "missing\tuser\tUsername missing or blank.\n"
                        "missing\tpwdencode\tPassword missing or blank.\n"
                        "missing\tmasterfile\tMaster File missing or blank.\n"},
        RequirementCase{"runMasterFileAlternative", "run",
                        {{"path", "/tmp"}, {"masterfile", "m"}, {"school", "1"}}, 0, "",
                        "missing\tdsn\tODBC DSN missing or blank.\n"
                        "missing\tuser\tUsername missing or blank.\n"
                        "missing\tpwdencode\tPassword missing or blank.\n"},
        RequirementCase{"runDsnAlternative", "run",
                        {{"path", "/tmp"}, {"dsn", "d"}, {"user", "u"}, {"pwd", "p"}, {"school", "1"}},
                        0, "", ""},
        RequirementCase{"runNeedsSchool", "run",
                        {{"path", "/tmp"}, {"dsn", "d"}, {"user", "u"}, {"pwd", "p"}}, 1,
                        "warning\tschool\tRequired parameter missing.\n",
                        "missing\tschool\tVesk School missing or blank.\n"},
        RequirementCase{"runNeedsPath", "run",
                        {{"dsn", "d"}, {"user", "u"}, {"pwd", "p"}, {"school", "1"}}, 1,
                        "warning\trun\tRequired parameter missing.\n",
                        "missing\tpath\tQMX Folder missing or blank.\n"}),
    [](const ::testing::TestParamInfo<RequirementCase>& info) {
        // Becomes the last part of the test's name, so row names must be unique and made of
        // letters, digits or underscores.
        return std::string(info.param.name);
    });

// An empty key counts as present and an undeclared one as missing, reported without a display
// name. checkParams returns 1 although two keys are missing, so its result is a flag and not a
// count. The lines follow the order asked for, with the password ahead of the DSN, rather than the
// order of declaration.
TEST_F(AppBaseTest, CheckParamMessages)
{
    const Captured c = capture([&] {
        EXPECT_EQ(app_->checkParam(QString()), 0);
        EXPECT_EQ(app_->checkParam(QStringLiteral("unknown")), 1);
        EXPECT_EQ(app_->checkParams({QStringLiteral("pwd"), QStringLiteral("dsn")}), 1);
        app_->reportProblem(QStringLiteral("end"));
    });
    EXPECT_EQ(c.err, "missing\tunknown\tMissing or blank.\n"
                     "missing\tpwdencode\tPassword missing or blank.\n"
                     "missing\tdsn\tODBC DSN missing or blank.\n"
                     "error\tApp Problem\tend\n");
}

// Pins down what repeated, overlong and misplaced declarations do. The same key in the same group
// updates the existing item, the same key in another group makes a separate one, and an unknown
// group gives null.
TEST_F(AppBaseTest, DeclarationRules)
{
    const QString none;
    ParamItem* first = nullptr;
    ParamItem* second = nullptr;
    ParamItem* flag = nullptr;
    ParamItem* lost = nullptr;
    const Captured c = capture([&] {
        first = app_->addParam(QStringLiteral("school"), QStringLiteral("filterx"),
                               QStringLiteral("First"), ParamType::Edit, QStringLiteral("h1"),
                               QStringLiteral("d1"));
        second = app_->addParam(QStringLiteral("global"), QStringLiteral("filterx"),
                                QStringLiteral("Second"), ParamType::Edit, QStringLiteral("h2"),
                                QStringLiteral("d2"));
        ParamItem* again = app_->addParam(QStringLiteral("school"), QStringLiteral("filterx"),
                                          QStringLiteral("Third"), ParamType::Number,
                                          QStringLiteral("h3"), QStringLiteral("d3"));
        EXPECT_EQ(again, first);
        flag = app_->addParam(QStringLiteral("school"), QStringLiteral("filterlong"),
                              QStringLiteral("Health Conditns X"), ParamType::Flag, none, none);
        app_->addParam(QStringLiteral("school"), QStringLiteral("secret"),
                       QStringLiteral("Secret"), ParamType::Password, none, none);
        lost = app_->addParam(QStringLiteral("nosuchgroup"), QStringLiteral("orphan"),
                              QStringLiteral("Orphan"), ParamType::Edit, none, none);
    });
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->paramname, QStringLiteral("Third"));
    EXPECT_EQ(first->type, ParamType::Number);
    // Declaring again replaced the name and the type, but the default of the first declaration
    // stays: "d1", not "d3".
    EXPECT_EQ(first->defaultValue, QStringLiteral("d1"));
    EXPECT_NE(second, first);
    // Each of the three calls added its key, so the option list keeps duplicates even where no new
    // item was made.
    EXPECT_EQ(app_->optionKeys().count(QStringLiteral("filterx")), 3);
    ASSERT_NE(flag, nullptr);
    // The 17 characters of "Health Conditns X" are cut to 15. The log line checked below still
    // carries the full name.
    EXPECT_EQ(flag->paramname, QStringLiteral("Health Conditns"));
    EXPECT_EQ(lost, nullptr);
    // The key is accepted as an option even though no item was created for it.
    EXPECT_TRUE(app_->optionKeys().contains(QStringLiteral("orphan")));
    // The plain key of an encoded password is accepted as an option too.
    EXPECT_EQ(app_->optionKeys().indexOf(QStringLiteral("pwd")),
              app_->optionKeys().indexOf(QStringLiteral("pwdencode")) + 1);

    const QString log = QString::fromStdString(c.log);
    // Searched by fragment because each log line also holds a time that changes from run to run.
    EXPECT_TRUE(log.contains(QStringLiteral(
        "Parameter: filterlong has a paramname that is too long: Health Conditns X")));
    EXPECT_TRUE(log.contains(QStringLiteral("Parameter: secret is a Password style parameter, but "
                                            "does not use 'encode' this means it will not be "
                                            "encoded.")));
    EXPECT_TRUE(log.contains(QStringLiteral("Tried to set a parameter for a non-existant group")));
}

// The frame's own addParam and the driver's addParam and setParam share their
// steps but each logs under its own method text.
TEST_F(AppBaseTest, DeclarationLogsNameTheirMethod)
{
    const QString none;
    const Captured frame = capture([&] {
        // The qualified call runs the frame's version on the same object, bypassing the one in
        // MavoConfig. The two halves use different keys for the long name and the password, so
        // neither finds an item the other declared; "orphan" can be shared because it creates
        // none.
        app_->AppBase::addParam(QStringLiteral("school"), QStringLiteral("framelong"),
                                QStringLiteral("Health Conditns X"), ParamType::Flag, none, none);
        app_->AppBase::addParam(QStringLiteral("school"), QStringLiteral("framesecret"),
                                QStringLiteral("Secret"), ParamType::Password, none, none);
        EXPECT_EQ(app_->AppBase::addParam(QStringLiteral("nosuchgroup"), QStringLiteral("orphan"),
                                          QStringLiteral("Orphan"), ParamType::Edit, none, none),
                  nullptr);
    });
    const Captured driver = capture([&] {
        app_->addParam(QStringLiteral("school"), QStringLiteral("driverlong"),
                       QStringLiteral("Health Conditns X"), ParamType::Flag, none, none);
        app_->addParam(QStringLiteral("school"), QStringLiteral("driversecret"),
                       QStringLiteral("Secret"), ParamType::Password, none, none);
        EXPECT_EQ(app_->addParam(QStringLiteral("nosuchgroup"), QStringLiteral("orphan"),
                                 QStringLiteral("Orphan"), ParamType::Edit, none, none),
                  nullptr);
    });
    // Level, method and message of each console log line; the time is left out.
    const auto withoutTime = [](const std::string& log) {
        QStringList lines;
        for (const QString& line :
             QString::fromStdString(log).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            QStringList fields = line.split(QLatin1Char('\t'));
            // The time is the third field, after "log" and the level. Removing it leaves lines
            // such as "log|Error        |AppBase::addParam|..." that can be compared exactly.
            // Shorter lines are kept whole.
            if (fields.size() > 2)
                fields.removeAt(2);
            lines.append(fields.join(QLatin1Char('|')));
        }
        return lines;
    };
    const QString tooLong = QStringLiteral(" has a paramname that is too long: Health Conditns X");
    const QString plain = QStringLiteral(" is a Password style parameter, but does not use 'encode' "
                                         "this means it will not be encoded.");
    const QString noGroup = QStringLiteral(
        "Tried to set a parameter for a non-existant group, please contact Velmora Support.");
    EXPECT_EQ(withoutTime(frame.log),
              QStringList({QStringLiteral("log|Error        |AppBase::addParam|Parameter: framelong")
                               + tooLong,
                           QStringLiteral("log|Warning      |AppBase::addParam|Parameter: framesecret")
                               + plain,
                           QStringLiteral("log|Error        |AppBase::addParam|") + noGroup}));
    // The driver logs the unknown group from setParam and the other two problems from addParam,
    // whereas the frame logs all three under addParam.
    EXPECT_EQ(withoutTime(driver.log),
              QStringList({QStringLiteral("log|Error        |MavoConfig::addParam|Parameter: driverlong")
                               + tooLong,
                           QStringLiteral("log|Warning      |MavoConfig::addParam|Parameter: driversecret")
                               + plain,
                           QStringLiteral("log|Error        |MavoConfig::setParam|") + noGroup}));
    // The frame's version cuts the name and registers the keys the same way.
    ASSERT_NE(app_->paramItem(QStringLiteral("framelong")), nullptr);
    EXPECT_EQ(app_->paramItem(QStringLiteral("framelong"))->paramname,
              QStringLiteral("Health Conditns"));
    EXPECT_TRUE(app_->optionKeys().contains(QStringLiteral("orphan")));
}

// findParamItem accepts the plain key for an encoded password, but paramItem needs the exact
// declared key. A caller holding a key typed as an option should therefore use findParamItem.
// isSecretKey has to say yes to both spellings, or one of them would not be treated as a password.
TEST_F(AppBaseTest, FindParamItemByEncodedOrPlainKey)
{
    ASSERT_NE(app_->findParamItem(QStringLiteral("pwd")), nullptr);
    EXPECT_EQ(app_->findParamItem(QStringLiteral("pwd"))->paramkey, QStringLiteral("pwdencode"));
    EXPECT_EQ(app_->paramItem(QStringLiteral("pwd")), nullptr);
    EXPECT_TRUE(app_->isSecretKey(QStringLiteral("pwd")));
    EXPECT_TRUE(app_->isSecretKey(QStringLiteral("pwdencode")));
    EXPECT_FALSE(app_->isSecretKey(QStringLiteral("dsn")));
}

// The number of values decides the answer: none prints nothing and succeeds, one is an error, and
// two or three give a date line. The item is a local that was never declared to the application,
// so the answer depends on what is passed in.
TEST_F(AppBaseTest, DateAnswersByNumberOfValues)
{
    ParamItem item(QStringLiteral("when"), QStringLiteral("When"), QStringLiteral("global"),
                   ParamType::Date, QString(), QString());
    int code = -1;
    Captured c = capture([&] { code = app_->dateParamReturn(&item); });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(c.out + c.err, "");

    item.values = {QStringLiteral("2020-01-01")};
    c = capture([&] { code = app_->dateParamReturn(&item); });
    EXPECT_EQ(code, 1);
    EXPECT_EQ(c.err, "error\tDate Settings Incorrect\tIncorrect application settings for this "
                     "date parameter: when\n");

    // With two values the third field is still written, empty, so the line ends in a tab and keeps
    // the same number of fields as with three.
    item.values = {QStringLiteral("a"), QStringLiteral("b")};
    c = capture([&] { code = app_->dateParamReturn(&item); });
    EXPECT_EQ(c.out, "date\twhen\ta\tb\t\n");

    item.values = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    c = capture([&] { code = app_->dateParamReturn(&item); });
    EXPECT_EQ(c.out, "date\twhen\ta\tb\tc\n");
}

TEST_F(AppBaseTest, FinishWritesStatusAndMarker)
{
    QTemporaryDir dir;
    // The file name is the application type, "Data Extractor", followed directly by "Status.tmp",
    // so a change of the type also moves the status file.
    const QString status = dir.path() + QStringLiteral("/Data ExtractorStatus.tmp");
    const QString marker = dir.path() + QStringLiteral("/finished_bridge.tmp");
    const QRegularExpression time(QStringLiteral("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d\\t"));

    // finish hands its code back unchanged, so a caller can return it directly. Any text passed
    // with a failure goes into the status line.
    EXPECT_EQ(app_->finish(1, dir.path(), QStringLiteral("Failed on extraction.")), 1);
    QString text = readAll(status);
    EXPECT_TRUE(time.match(text).hasMatch()) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("\tFailed\tFailed on extraction.\r\n")));
    EXPECT_EQ(readAll(marker), QStringLiteral("finished\r\n"));

    // With code 0 the passed text is dropped and the status line says "Succeeded" twice, once as
    // the state and once as the message.
    EXPECT_EQ(app_->finish(0, dir.path(), QStringLiteral("ignored")), 0);
    text = readAll(status);
    EXPECT_TRUE(text.endsWith(QStringLiteral("\tSucceeded\tSucceeded\r\n")));
    // One line ending means one line: the second call overwrote the failure written by the first.
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), 1) << "replaced, not appended";
}

TEST_F(AppBaseTest, FinishWithoutPathWritesNothing)
{
    QTemporaryDir home;
    // HOME points to an empty directory, so files written to the home folder for lack of a path
    // would be found by the check below. The code 7 also shows that values other than 0 and 1 pass
    // through.
    qputenv("HOME", home.path().toUtf8());
    EXPECT_EQ(app_->finish(7, QString(), QStringLiteral("x")), 7);
    EXPECT_TRUE(QDir(home.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

// A logging word, the style number it must set and whether it must also switch the log mode to
// "extract".
struct StyleCase
{
    const char* word;
    int style;
    bool extract;
};

// The quotes keep the row with the empty word readable in a failure.
void PrintTo(const StyleCase& c, std::ostream* os)
{
    *os << "word \"" << c.word << "\"";
}

class LogStyleWords : public AppBaseTest, public ::testing::WithParamInterface<StyleCase>
{
};

TEST_P(LogStyleWords, SetStyle)
{
    LogManager log(QStringLiteral("Vesk"), QString(), QString());
    // 5 is no expected result in the table, so a word that left the style untouched would fail.
    log.setStyle(5);
    app_->setLogStyle(&log, QString::fromLatin1(GetParam().word));
    EXPECT_EQ(log.style(), GetParam().style);
    EXPECT_EQ(app_->logMode() == QStringLiteral("extract"), GetParam().extract);
}

// Words are matched by exact case: "OFF" and "Extract" end up at -1 just like the empty word.
// Since "extract" gives -1 too, the log mode is what tells it apart from a word that was not
// recognised.
INSTANTIATE_TEST_SUITE_P(Table, LogStyleWords,
                         ::testing::Values(StyleCase{"off", 0, false},
                                           StyleCase{"consoleoff", -2, false},
                                           StyleCase{"fileoff", -3, false},
                                           StyleCase{"extract", -1, true},
                                           StyleCase{"Extract", -1, false},
                                           StyleCase{"", -1, false},
                                           StyleCase{"OFF", -1, false}));

} // namespace
