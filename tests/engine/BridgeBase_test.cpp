// The Vesk bridge as the host sees it: the real program runs as a child
// process against a small SQLite source reached through a private ODBC data
// source, and its host lines, exit codes and log files are checked. A few
// in-process tests reach what the command line cannot (the requirement check
// stands in front of the group tests).

#include "BridgeBase.h"

#include "ChildProcess.h"
#include "HostEncoding.h"

#include "ExpEngine.h"
#include "MavoMessageWriter.h"
#include "OdbcTestEnvironment.h"
#include "SharedConstants.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "QtTestText.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace {

// VESK_BRIDGE has to be defined by the build as a string literal. The folder of this path is also
// where the version answer expects the help file.
const QString Program = QStringLiteral(VESK_BRIDGE);
// SuiteFiles ties this name to source.db, the database filled by SourceScript.
const QString SourceDsn = QStringLiteral("vesk_source");
// An existing SQLite file without the source system's tables.
const QString EmptyDsn = QStringLiteral("vesk_empty");
// A data source whose file does not exist (NoCreat=1 keeps it so).
const QString MissingFileDsn = QStringLiteral("vesk_missing");
// Named in no odbc.ini.
const QString UnknownDsn = QStringLiteral("vesk_unknown");
const QString User = QStringLiteral("reader");
// Distinctive enough that finding it anywhere in a log means it leaked.
const QString Password = QStringLiteral("Zq8#secretPw");

// The source tables the school and teacher lists read, in the SQL Server
// spelling of a Vesk data source (an ODBC data source is taken for SQL
// Server); the existence checks read the driver's own catalogue.
const char SourceScript[] = R"sql(
CREATE TABLE School (ischoolid INTEGER, cname TEXT);
INSERT INTO School VALUES (12, 'North'), (7, ''), (3, '3');
CREATE TABLE Staff (iStaffID INTEGER, cLastName TEXT, cFirstName TEXT, iSchoolID INTEGER);
INSERT INTO Staff VALUES
  (3, '', 'Cleo', 12),
  (1, 'Adams', 'Ann', 12),
  (5, 'Other', 'Oscar', 7),
  (2, 'Baker', '', 12),
  (4, 'Zed', 'Zoe', 0);
)sql";

// Makes the parent folders first, because QFile::open does not create them. An existing file is
// truncated. The result is false if the file cannot be opened or if write takes fewer bytes than
// content holds.
bool writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Runs the script on the database at path and throws on failure, so that a broken source ends the
// suite's setup instead of showing up later as wrong answers of the bridge.
void createSqlite(const QString& path, const char* script)
{
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open(path.toUtf8().constData(), &raw);
    // SQLite can hand back a handle even when opening fails, so the handle gets its owner before
    // the code is looked at. It is then closed on the throwing paths too.
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
    if (opened != SQLITE_OK)
        throw std::runtime_error("cannot create " + path.toStdString());
    char* error = nullptr;
    if (sqlite3_exec(db.get(), script, nullptr, nullptr, &error) != SQLITE_OK) {
        // The message belongs to SQLite and must go back through sqlite3_free, so it is copied
        // first and freed before the throw. The pointer can be null, which a std::string must not
        // be built from.
        const std::string text = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error(text);
    }
}

// One folder for the suite: the source database, the ODBC ini files and a
// folder of free tables.
class SuiteFiles
{
public:
    SuiteFiles()
    {
        // QTemporaryDir reports a failure only through isValid. Without this check the paths below
        // would be built on an empty folder name.
        if (!dir_.isValid())
            throw std::runtime_error("no temporary folder");
        createSqlite(path("source.db"), SourceScript);
        createSqlite(path("empty.db"), "CREATE TABLE Unrelated (x INTEGER);");
        // The ini files go into the folder that run() hands to each child process, so the four DSN
        // names mean the same to all tests of the suite. Only three are listed here; UnknownDsn is
        // left out on purpose. No missing.db is created either.
        WriteSqliteDataSources(folder(), {{SourceDsn, path("source.db")},
                                          {EmptyDsn, path("empty.db")},
                                          {MissingFileDsn, path("missing.db")}});
        // No Vesk.dbc is written beside this table. ConnectionTest names one in this folder as the
        // master file, so the site can be recognised only by its free table.
        writeFile(path("freetables/School.dbf"), "free table");
        // A database container with its tables beside it, named as Windows
        // copies them.
        writeFile(path("container/School.dbc"), "container");
        writeFile(path("container/school.DBF"), "free table");
    }

    // The name is relative to the suite's folder and may hold subfolders, as in
    // "container/School.dbc". The file need not exist; "nowhere/Vesk.dbc" is asked for because it
    // does not.
    QString path(const char* name) const { return dir_.path() + QLatin1Char('/') + name; }
    QString folder() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};

// Shares one SuiteFiles among the tests of the suite, since the databases are only read, and gives
// each test a temporary folder of its own, so that the output and logs of one test cannot be found
// by another.
class VeskBridgeProcess : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so
        // both are static. The in-process fixture does the same; whichever suite runs first
        // creates the object and the other finds it through instance().
        static int argc = 1;
        static char name[] = "vesk_bridge_process_test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        files_ = new SuiteFiles();
    }

    static void TearDownTestSuite()
    {
        // Deleting the object also removes its temporary folder with the databases and ini files,
        // so no child process may be started after this.
        delete files_;
        files_ = nullptr;
    }

    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works with paths
        // under a folder that was never made.
        ASSERT_TRUE(tmp_.isValid());
        QDir().mkpath(home());
        QDir().mkpath(workDir());
    }

    QString home() const { return tmp_.path() + QStringLiteral("/home"); }
    QString workDir() const { return tmp_.path() + QStringLiteral("/work"); }

    // Starts a fresh process for each call, so nothing but files carries over from one run to the
    // next. It reads files_ and can be used only between the suite's setup and its teardown.
    ChildProcess::Result run(const QStringList& args)
    {
        return ChildProcess(Program, tmp_.path(), files_->folder()).Run(args);
    }

    // The arguments of a complete login: data source, user and password. The password goes out
    // encoded under pwdencode, never in its plain form, so the traces that print the arguments do
    // not show it plainly. Other data sources are tried with the same login.
    static QStringList source(const QString& dsn = SourceDsn)
    {
        return {QStringLiteral("--dsn=") + dsn, QStringLiteral("--user=") + User,
                QStringLiteral("--pwdencode=") + EncodeForHost(Password)};
    }

    // The answer of a group test: the bracket, the first increment, the test
    // line last; the engine may report progress in between.
    static void expectTestAnswer(const ChildProcess::Result& r, const QString& testLine)
    {
        // Four is the least a full answer can have: start, increment, test line, end. The check
        // guards the at() calls below, which must not go out of range. With four lines the test
        // line is at index 2, with six at index 4. A failed ASSERT returns from this helper only,
        // and the calling test goes on.
        const QStringList lines = r.HostLines();
        ASSERT_GE(lines.size(), 4) << r.out.toStdString() << r.err.toStdString();
        EXPECT_EQ(lines.at(0), QStringLiteral("start_progress\t0"));
        EXPECT_EQ(lines.at(1), QStringLiteral("inc_progress\tBeginning test..."));
        EXPECT_EQ(lines.at(lines.size() - 2), testLine) << r.out.toStdString();
        EXPECT_EQ(lines.last(), QStringLiteral("end_progress"));
    }

    static SuiteFiles* files_;
    QTemporaryDir tmp_;
};

// Null outside the suite's run; SetUpTestSuite fills it and TearDownTestSuite clears it again.
SuiteFiles* VeskBridgeProcess::files_ = nullptr;

// ---------------------------------------------------------------- version, params

TEST_F(VeskBridgeProcess, VersionAnswer)
{
    // No source is passed: the version answer has to work before anything is configured.
    const ChildProcess::Result r = run({QStringLiteral("version")});
    EXPECT_EQ(r.code, 0);
    const QString guide =
        QFileInfo(Program).absolutePath() + QStringLiteral("/help/VeskGuide.pdf");
    // The number after start_progress is the count of answer lines, here one. The guide's path is
    // built from the program's own folder, so the expected text holds wherever the build puts the
    // program.
    EXPECT_EQ(r.HostLines(),
              QStringList({QStringLiteral("start_progress\t1"),
                           QStringLiteral("version\tvesk\t4.0.10.0\t2.00.0046\tVesk (Data "
                                          "Extractor)\t")
                               + guide,
                           QStringLiteral("end_progress")}));
    // Nothing follows the last answer line, not even the task's farewell logs.
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("end_progress\n"))) << r.out.toStdString();
}

// The 9 in the first line is the number of params lines that follow, so a parameter added or
// removed changes it too. Split at tabs, a line holds the key, the kind of control, its label and
// its help text, and ends with an empty field. Headers and labels have no help text, hence their
// two tabs at the end.
const QStringList ConnectionParams = {
    QStringLiteral("start_progress\t9"),
    QStringLiteral("params\tfileheader\theader\tVesk Master File\t\t"),
    QStringLiteral("params\tfilelabel\tlabel\tThe Master File entered below will be used to "
                   "access Vesk information. This is a file with a .DBC extension in your "
                   "database folder.\t\t"),
    QStringLiteral("params\tmasterfile\tfile\tMaster File\tMaster File for the Vesk data "
                   "folder.  See User Guide for more info\t"),
    QStringLiteral("params\tdsnheader\theader\tData Source Name and Login Information\t\t"),
    QStringLiteral("params\tdsnlabel\tlabel\tPlease enter the Data Source Name of the ODBC Data "
                   "Source that you set up to connect to the Vorn Database\t\t"),
    QStringLiteral("params\tdsn\tedit\tODBC DSN\tName of DSN from existing Data Source\t"),
    QStringLiteral("params\tloginlabel\tlabel\tPlease enter the user name and password you use "
                   "to log into Vesk.\t\t"),
    QStringLiteral("params\tuser\tedit\tUsername\tUsername corresponding to Vesk Login\t"),
    QStringLiteral(
        "params\tpwdencode\tpassword\tPassword\tPassword  corresponding to Vesk Login\t"),
    QStringLiteral("end_progress")};

// Eighteen lines: three for the school, two that introduce the filters and thirteen flags. The
// lists are compared as whole strings in order, so a changed wording, double space or position in
// the program's answer fails the test until this list is changed with it.
const QStringList SchoolParams = {
    QStringLiteral("start_progress\t18"),
    QStringLiteral("params\tschoolheader\theader\tSchool Information\t\t"),
    QStringLiteral(
        "params\tschoollabel\tlabel\tPlease select the School Number of this school:\t\t"),
    QStringLiteral("params\tschool\tschool_list\tVesk School\tChoose the School or Building "
                   "number for your school\t"),
    QStringLiteral("params\tconfigheader\theader\tFilter Export\t\t"),
    QStringLiteral("params\tconfiglabel\tlabel\tYou can remove the types of data that are "
                   "exported from Vesk by selecting the the checkboxes below\t\t"),
    QStringLiteral("params\tfilterstudent\tflag\tExtra Std Demo\tExclude extra student "
                   "demographics information.\t"),
    QStringLiteral("params\tfiltercontact\tflag\tExtra Contacts\tExclude extra student contacts "
                   "information.\t"),
    QStringLiteral(
        "params\tfilterclasses\tflag\tInactive Class\tExclude inactive class information.\t"),
    QStringLiteral("params\tfiltergrades\tflag\tMarks\tExclude marks information.\t"),
    QStringLiteral("params\tfilterhealthcond\tflag\tHealth Conditns\tExclude health conditions "
                   "information.\t"),
    QStringLiteral(
        "params\tfilterhealthhist\tflag\tHealth Hist.\tExclude health history information.\t"),
    QStringLiteral("params\tfilterhealth\tflag\tHealth Care #\tExclude Health Care Number\t"),
    QStringLiteral("params\tfilterconduct\tflag\tConduct\tExclude conduct information.\t"),
    QStringLiteral("params\tfilterschoolfees\tflag\tSchl Fee\tExclude School Fee information.\t"),
    QStringLiteral("params\tfilterlunchfees\tflag\tLunch Fee\tExclude Lunch Fee information.\t"),
    QStringLiteral("params\tfilterstaff\tflag\tExtra Staff\tExclude extra staff information.\t"),
    QStringLiteral(
        "params\tfilterperiod\tflag\tPeriod Attend\tExclude period attendance information.\t"),
    QStringLiteral(
        "params\tfilterdaily\tflag\tDaily Attend\tExclude daily attendance information.\t"),
    QStringLiteral("end_progress")};

TEST_F(VeskBridgeProcess, ParamsOfTheSourceGroups)
{
    const struct
    {
        QString group;
        // Refers to the lists above rather than copying them; they live as long as the program, so
        // the reference stays good.
        const QStringList& answer;
    } cases[] = {{QStringLiteral("connection"), ConnectionParams},
                 {QStringLiteral("school"), SchoolParams}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.group.toStdString());
        // Describing the parameters takes only the group's name. A failure here therefore cannot
        // come from the data source.
        const ChildProcess::Result r = run({QStringLiteral("params"), QStringLiteral("--group=") + c.group});
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.HostLines(), c.answer);
    }
}

TEST_F(VeskBridgeProcess, MasterFileOffersItsMasks)
{
    // Asked for by its key instead of its group, the parameter answers with its choices and not
    // with its description.
    const ChildProcess::Result r = run({QStringLiteral("params"), QStringLiteral("--paramkey=masterfile")});
    EXPECT_EQ(r.code, 0);
    // The count after start_progress is 0 although two lines follow; unlike the group answers,
    // this one does not announce its length.
    EXPECT_EQ(r.HostLines(),
              QStringList({QStringLiteral("start_progress\t0"),
                           QStringLiteral("file\tmasterfile\t*.dbc\t"),
                           QStringLiteral("file\tmasterfile\t*.dbf\t"),
                           QStringLiteral("end_progress")}));
}

// ---------------------------------------------------------------- group tests

// The Error lines of the console log, from the method field on (the time
// left out).
QStringList errorLines(const ChildProcess::Result& r)
{
    // Split at tabs, field 0 is "log", field 1 is "Error" and field 2 is the time; section from 3
    // on keeps the rest with its inner tabs. Without the time, the lines of two different runs can
    // be compared for equality, which AFoxProRunFailsWithTheReasonItsTestGave relies on.
    QStringList lines;
    for (const QString& line : r.LogLines())
        if (line.startsWith(QStringLiteral("log\tError")))
            lines.append(line.section(QLatin1Char('\t'), 3));
    return lines;
}

// FoxPro sources cannot be read on Linux: a site of free tables is
// recognised, but its test fails with the reason its runs fail with.
TEST_F(VeskBridgeProcess, ConnectionTest)
{
    // Only School.dbf lies in this folder, so the named master file itself does not exist. In the
    // container folder it does, and for nowhere even the folder is missing. The three paths thus
    // tell apart a master file with tables beside it, one replaced by free tables, and nothing at
    // all.
    const QString freeTables = files_->path("freetables/Vesk.dbc");
    const QString container = files_->path("container/School.dbc");
    const QString nowhere = files_->path("nowhere/Vesk.dbc");
    const QString noProvider = QStringLiteral("Provider cannot be found. It may not be properly installed. (VFPOLEDB.1)");
    const struct
    {
        const char* name;
        QStringList args;
        // Serves as the expected exit code and also picks the expected answer line: 0 means
        // success, 1 a failed connection.
        int code;
        QString reason;  // in an Error line of the test's log; empty: none
    } cases[] = {
        {"a working data source", source(), 0, QString()},
        {"a data source named in no odbc.ini", source(UnknownDsn), 1, QString()},
        {"a data source whose database file is missing", source(MissingFileDsn), 1, QString()},
        {"an unreachable master file", {QStringLiteral("--masterfile=") + nowhere}, 1, QString()},
        {"a master file beside free tables", {QStringLiteral("--masterfile=") + freeTables}, 1, noProvider},
        {"a database container beside its tables", {QStringLiteral("--masterfile=") + container}, 1, noProvider},
        {"a missing data source and an unreachable master file",
         source(UnknownDsn) + QStringList{QStringLiteral("--masterfile=") + nowhere}, 1, QString()},
    };
    // The working folder holds free tables too: a missing master file must not
    // send the free-table probe there.
    ASSERT_TRUE(writeFile(workDir() + QStringLiteral("/School.dbf"), "free table"));
    // Each case runs in its own process. The last one gives both kinds of source, neither of them
    // usable, and must fail just like each of them alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ChildProcess::Result r =
            run(QStringList{QStringLiteral("test"), QStringLiteral("--group=connection")}
                + c.args);
        EXPECT_EQ(r.code, c.code);
        expectTestAnswer(r, c.code == 0
                                ? QStringLiteral("test\tconnection\tsuccess\tConnection Successful.")
                                : QStringLiteral("test\tconnection\tfail\tConnection Failed."));
        const QStringList errors = errorLines(r);
        // An empty reason stands for no Error line at all: a failing data source or an unreachable
        // master file gives the failed answer without one, and only the two sites with tables log
        // the missing provider. ASSERT is needed because first() below must not be called on an
        // empty list.
        ASSERT_EQ(errors.size(), c.reason.isEmpty() ? 0 : 1) << r.out.toStdString();
        if (!c.reason.isEmpty()) {
            EXPECT_TRUE(errors.first().contains(c.reason)) << r.out.toStdString();
        }
    }
}

// A run on a data source that cannot be reached, with no master file,
// reports the data source's own error, not the FoxPro provider's.
TEST_F(VeskBridgeProcess, ARunOnAnUnreachableDataSourceReportsItsOwnError)
{
    // Both data sources fail, but at different stages: the first name is not found at all, while
    // the second is found and its database cannot be opened. Each must come through with its own
    // message.
    const struct
    {
        QString dsn;
        QString reason;
    } cases[] = {
        {UnknownDsn, QStringLiteral("Data source name not found")},
        {MissingFileDsn, QStringLiteral("[SQLite]connect failed")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dsn.toStdString());
        // The name of the data source is part of the folder, so the second run does not find what
        // the first one left.
        const QString out = tmp_.path() + QStringLiteral("/out-") + c.dsn;
        const ChildProcess::Result r =
            run(QStringList{QStringLiteral("run"), QStringLiteral("--path=") + out, QStringLiteral("--school=12")}
                + source(c.dsn));
        EXPECT_EQ(r.code, 1);
        const QStringList errors = errorLines(r);
        // Exactly one line: a fallback to the master file would add the provider's error as a
        // second one.
        ASSERT_EQ(errors.size(), 1) << r.out.toStdString();
        EXPECT_TRUE(errors.first().contains(c.reason)) << r.out.toStdString();
        // Looks through the whole standard output and not just the Error lines, so a mention of
        // the provider in any other log line fails as well.
        EXPECT_FALSE(r.out.contains(QStringLiteral("VFPOLEDB"))) << r.out.toStdString();
    }
}

// A run of such a site fails with the same reason the test gave.
TEST_F(VeskBridgeProcess, AFoxProRunFailsWithTheReasonItsTestGave)
{
    const QString out = tmp_.path() + QStringLiteral("/out");
    // One list of settings for both commands, so a difference in their errors cannot come from the
    // arguments.
    const QStringList settings = {QStringLiteral("--masterfile=") + files_->path("container/School.dbc")};
    const ChildProcess::Result test =
        run(QStringList{QStringLiteral("test"), QStringLiteral("--group=connection")} + settings);
    const ChildProcess::Result runResult =
        run(QStringList{QStringLiteral("run"), QStringLiteral("--path=") + out, QStringLiteral("--school=12")}
            + settings);
    EXPECT_EQ(test.code, 1);
    EXPECT_EQ(runResult.code, 1);
    // Two empty lists would be equal too. Without this count the comparison below could pass
    // although neither command gave a reason.
    EXPECT_EQ(errorLines(test).size(), 1) << test.out.toStdString();
    EXPECT_EQ(errorLines(test), errorLines(runResult)) << runResult.out.toStdString();
}

TEST_F(VeskBridgeProcess, ConnectionTestWithoutAnySourceFailsTheRequirements)
{
    const ChildProcess::Result r = run({QStringLiteral("test"), QStringLiteral("--group=connection")});
    EXPECT_EQ(r.code, 1);
    // There is no "Beginning test..." line: the requirement check ends the command before the
    // group test starts. That is why the whole answer is compared here and expectTestAnswer is not
    // used.
    EXPECT_EQ(r.HostLines(),
              QStringList({QStringLiteral("start_progress\t0"),
                           QStringLiteral("warning\tconnection\tRequired parameter missing."),
                           QStringLiteral("test\tconnection\tfail\tParameter not valid."),
                           QStringLiteral("end_progress")}));
    // Either source would do, so with neither given the keys of both are listed. The password is
    // named by pwdencode, the key the host passes it under.
    EXPECT_EQ(r.ErrLines(),
              QStringList({QStringLiteral("missing\tdsn\tODBC DSN missing or blank."),
                           QStringLiteral("missing\tuser\tUsername missing or blank."),
                           QStringLiteral("missing\tpwdencode\tPassword missing or blank."),
                           QStringLiteral("missing\tmasterfile\tMaster File missing or blank.")}));
}

TEST_F(VeskBridgeProcess, SchoolTestAcceptsDigitsOnly)
{
    const struct
    {
        const char* school;
        int code;
    } cases[] = {{"12", 0}, {"0", 0}, {"12a", 1}, {"1 2", 1}, {"+1", 1}, {"x", 1}};
    // The source holds the schools 12, 7 and 3, yet 0 is accepted: the test looks at the form of
    // the number and not at whether the school exists. "+1" and "1 2" are there because a lenient
    // conversion to a number could let them through.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.school);
        const ChildProcess::Result r = run(QStringList{QStringLiteral("test"), QStringLiteral("--group=school"),
                                           QStringLiteral("--school=") + QLatin1String(c.school)}
                               + source());
        EXPECT_EQ(r.code, c.code);
        expectTestAnswer(r, c.code == 0
                                ? QStringLiteral("test\tschool\tsuccess\tSchool Validated.")
                                : QStringLiteral("test\tschool\tfail\tSchool Not Valid."));
    }
}

TEST_F(VeskBridgeProcess, UndefinedGroupIsAnError)
{
    const ChildProcess::Result r = run({QStringLiteral("test"), QStringLiteral("--group=foo")});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.ErrLines(),
              QStringList({QStringLiteral(
                  "error\tGroup Undefined\tGroup is undefined, there is a problem with the "
                  "bridge, please report this problem to Velmora Support.")}));
    // An unknown group gets the error on the other stream, with no test line among the host lines
    // that could be taken for a verdict.
    EXPECT_TRUE(r.HostLinesStartingWith(QStringLiteral("test\t")).isEmpty());
}

// ---------------------------------------------------------------- lists

TEST_F(VeskBridgeProcess, SchoolList)
{
    const ChildProcess::Result r =
        run(QStringList{QStringLiteral("params"), QStringLiteral("--paramkey=school")} + source());
    EXPECT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    // Traced from the School rows: (12, 'North') gives "North (12)", (7, '') has no name and shows
    // its number, and (3, '3') shows 3 once since name and number are the same. They come in the
    // order in which the script inserts them.
    EXPECT_EQ(r.HostLinesStartingWith(QStringLiteral("school_list\t")),
              QStringList({QStringLiteral("school_list\tschool\t12\tNorth (12)\t"),
                           QStringLiteral("school_list\tschool\t7\t7\t"),
                           QStringLiteral("school_list\tschool\t3\t3\t")}));
    EXPECT_EQ(r.HostLines().first(), QStringLiteral("start_progress\t0"));
    EXPECT_EQ(r.HostLines().last(), QStringLiteral("end_progress"));
}

TEST_F(VeskBridgeProcess, SchoolListWithoutTheSchoolTableWarns)
{
    // The empty database can be opened, so the failure comes from the absent School table and not
    // from the connection.
    const ChildProcess::Result r = run(QStringList{QStringLiteral("params"), QStringLiteral("--paramkey=school")}
                           + source(EmptyDsn));
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.HostLinesStartingWith(QStringLiteral("school_list\t")).isEmpty());
    EXPECT_EQ(r.HostLinesStartingWith(QStringLiteral("warning\t")),
              QStringList({QStringLiteral("warning\tLoading Schools Failed\tLoading Schools "
                                          "failed.  Consult the logs to discover what the "
                                          "problem is.")}));
}

TEST_F(VeskBridgeProcess, TeacherListOfTheSchoolAndSchoolZero)
{
    // Staff has three rows for school 12 and one, Zed, for school 0, which belongs in the list of
    // every school asked for here. Oscar of school 7 must stay out. A missing first name leaves no
    // comma behind, as in "Baker", and a missing last name leaves the first name alone, as in
    // "Cleo".
    const ChildProcess::Result r = run(QStringList{QStringLiteral("params"), QStringLiteral("--paramkey=teacher"),
                                       QStringLiteral("--school=12")}
                           + source());
    EXPECT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    // Named teachers by last and first name; one without a last name comes last.
    EXPECT_EQ(r.HostLinesStartingWith(QStringLiteral("bridgelist\t")),
              QStringList({QStringLiteral("bridgelist\tteacher\t1\tAdams, Ann\t"),
                           QStringLiteral("bridgelist\tteacher\t2\tBaker\t"),
                           QStringLiteral("bridgelist\tteacher\t4\tZed, Zoe\t"),
                           QStringLiteral("bridgelist\tteacher\t3\tCleo\t")}));
}

TEST_F(VeskBridgeProcess, TeacherListRefusesASchoolNumberThatIsNotDigits)
{
    // A blank inside, no digit at all, and a number with text behind it. The last one begins with
    // valid digits, so a check that stops at the first other character would not be enough.
    for (const char* school : {"1 2", "x", "12;--"}) {
        SCOPED_TRACE(school);
        const ChildProcess::Result r =
            run(QStringList{QStringLiteral("params"), QStringLiteral("--paramkey=teacher"),
                            QStringLiteral("--school=") + QLatin1String(school)}
                + source());
        EXPECT_EQ(r.code, 1);
        // The source itself is good and has teachers for school 12, so an empty list shows that
        // the number was refused and not cut down to its leading digits.
        EXPECT_TRUE(r.HostLinesStartingWith(QStringLiteral("bridgelist\t")).isEmpty());
        EXPECT_EQ(r.HostLinesStartingWith(QStringLiteral("warning\t")),
                  QStringList({QStringLiteral("warning\tteacher\tLoading Bridgelist failed.  "
                                              "Consult the logs to discover what the problem "
                                              "is.")}));
    }
}

TEST_F(VeskBridgeProcess, TeacherListWithoutAnySourceNamesBothMissingKeys)
{
    const ChildProcess::Result r = run({QStringLiteral("params"), QStringLiteral("--paramkey=teacher"),
                            QStringLiteral("--school=12")});
    EXPECT_EQ(r.code, 1);
    // Only the key that stands for each kind of source is named. The user and password, which the
    // requirement check of the group test lists as well, do not appear.
    EXPECT_EQ(r.ErrLines(),
              QStringList({QStringLiteral(
                               "missing\tdsn\tdsn is blank or missing, cannot export staff"),
                           QStringLiteral("missing\tmasterfile\tmasterfile is blank or missing, "
                                          "cannot export staff")}));
    // Two missing keys still make one warning; its text is checked in the test before this one.
    EXPECT_EQ(r.HostLinesStartingWith(QStringLiteral("warning\t")).size(), 1);
}

// ---------------------------------------------------------------- defaults

TEST_F(VeskBridgeProcess, DefaultsReportTheHostsSettingsOfEachSchool)
{
    // Encoded once and used for both the file and the expected answer, so the two sides hold the
    // same text.
    const QString storedPassword = EncodeForHost(Password);
    const QString config = tmp_.path() + QStringLiteral("/conf/KQConfig.xml");
    ASSERT_TRUE(writeFile(
        config, "<?xml version=\"1.0\"?>\n<KQSchoolConfFile>\n"
                "  <KQSchoolConf SchoolNumber=\"12\" MavoImportFolder=\"/srv/import\" "
                "MavoUserName=\"reader\" MavoPassword=\""
                    + storedPassword.toUtf8() + "\"/>\n</KQSchoolConfFile>\n"));
    // Here path names the configuration file itself, while for a run it names the output folder.
    const ChildProcess::Result r = run({QStringLiteral("defaults"), QStringLiteral("--path=") + config});
    EXPECT_EQ(r.code, 0);
    // The password goes back in the form the host stored it, under the
    // encoded key; an absent attribute gives an empty value.
    EXPECT_EQ(r.HostLines(),
              QStringList({QStringLiteral("start_progress\t1"), QStringLiteral("start_setting"),
                           QStringLiteral("setting\tdefault\tpath\t/srv/import"),
                           QStringLiteral("setting\tconnection\tdsn\t"),
                           QStringLiteral("setting\tconnection\tuser\treader"),
                           QStringLiteral("setting\tconnection\tpwdencode\t") + storedPassword,
                           QStringLiteral("setting\tschool\tschool\t12"),
                           QStringLiteral("end_setting"), QStringLiteral("end_progress")}));
    // The setting line has to carry the stored password, so the whole output cannot be searched
    // for it. Only the log lines are held to leaving it out.
    for (const QString& line : r.out.split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("log\t"))) {
            EXPECT_FALSE(line.contains(storedPassword)) << line.toStdString();
        }
    }
}

// ---------------------------------------------------------------- secrets

// Every text a run leaves behind: its host lines and every file in its
// folders, with the log file's encoded lines decoded.
QString everythingWritten(const ChildProcess::Result& r, const QStringList& folders)
{
    // Starts with both output streams of the process. The folders may be missing, as out and logs
    // are before the first run; the iterator then yields no files.
    QString text = r.out + r.err;
    for (const QString& folder : folders) {
        QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray& line : file.readAll().split('\n')) {
                // The line is kept as it stands and, if encoded, added again in decoded form, so a
                // search finds a text written either way.
                text += QString::fromUtf8(line) + QLatin1Char('\n');
                // The prefix with its colon is twelve characters long, so mid(12) starts at the
                // first character of the Base64 text.
                if (line.startsWith("proprietary:"))
                    text += QString::fromUtf8(QByteArray::fromBase64(line.mid(12)))
                            + QLatin1Char('\n');
            }
        }
    }
    return text;
}

TEST_F(VeskBridgeProcess, ThePasswordReachesNoLog)
{
    const QString out = tmp_.path() + QStringLiteral("/out");
    const QString logs = tmp_.path() + QStringLiteral("/logs");
    // Covers a test that succeeds, one that fails on its connection, a list read from the source,
    // and a full run with its own log folder. Error paths matter here because they are where a
    // connection string is most easily quoted.
    const QStringList runs[] = {
        QStringList{QStringLiteral("test"), QStringLiteral("--group=connection")} + source(),
        QStringList{QStringLiteral("test"), QStringLiteral("--group=connection")}
            + source(UnknownDsn),
        QStringList{QStringLiteral("params"), QStringLiteral("--paramkey=teacher"),
                    QStringLiteral("--school=12")}
            + source(),
        QStringList{QStringLiteral("run"), QStringLiteral("--path=") + out,
                    QStringLiteral("--logpath=") + logs, QStringLiteral("--school=12")}
            + source(),
    };
    for (const QStringList& args : runs) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        const ChildProcess::Result r = run(args);
        // home() is included because a program may write below its user's home without being told
        // to.
        const QString written = everythingWritten(r, {out, logs, home()});
        EXPECT_FALSE(written.contains(Password));
        // The encoded form counts as the password too, since it is what the host passes back to
        // log in.
        EXPECT_FALSE(written.contains(EncodeForHost(Password)));
    }
    // The run's log names the data source and the user instead.
    const QString runLog = everythingWritten(ChildProcess::Result(), {logs});
    // The empty Result adds no text, so both names must come from the files under logs. This also
    // shows that the search above had something to look through; with no log written, its checks
    // would pass on nothing.
    EXPECT_TRUE(runLog.contains(SourceDsn));
    EXPECT_TRUE(runLog.contains(User));
}

// ---------------------------------------------------------------- in process

class BridgeBaseInProcess : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "bridge_base_test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        // The engine's data layer talks ODBC; keep it to the test's own files.
        OdbcTestEnvironment::Instance();
    }

    // The writer is one object for the whole process. Clearing it before and after each test keeps
    // the messages of one from reaching the next, whatever suite ran before.
    void SetUp() override { MavoMessageWriter::instance()->clearMessages(); }
    void TearDown() override { MavoMessageWriter::instance()->clearMessages(); }
};

// The command line always checks the requirements first; the group test
// itself, reached without any source, names both missing keys and fails.
TEST_F(BridgeBaseInProcess, ConnectionTestWithoutAnySource)
{
    BridgeBase app;
    QStringList missing;
    QStringList tests;
    // The missing keys are reported by the task, the test's outcome by the application, hence two
    // connections to two objects. Without a receiver the lambdas run directly inside the emit, so
    // the lists are complete when testGroup returns.
    QObject::connect(app.task(), &AppTaskBase::writeMissing,
                     [&](const QString& key, const QString&) { missing.append(key); });
    QObject::connect(&app, &AppBase::writeTest,
                     [&](const QString& success, const QString& group, const QString& message) {
                         tests.append(QStringList{success, group, message}.join(QLatin1Char('|')));
                     });
    QString message;
    // Returns 1 for failure and puts the text for the user into message; the same text goes out
    // with the writeTest signal, once.
    EXPECT_EQ(app.testGroup(QStringLiteral("connection"), message), 1);
    EXPECT_EQ(message, QStringLiteral("Connection Failed."));
    EXPECT_EQ(missing, QStringList({QStringLiteral("dsn"), QStringLiteral("masterfile")}));
    EXPECT_EQ(tests, QStringList({QStringLiteral("fail|connection|Connection Failed.")}));
}

TEST_F(BridgeBaseInProcess, DistrictAndYearListsAlwaysWarn)
{
    BridgeBase app;
    // A school is set, yet both lists fail, so the warnings do not depend on that setting being
    // absent.
    app.setParamValue(QStringLiteral("school"), QStringLiteral("12"));
    QStringList warnings;
    QObject::connect(&app, &AppBase::writeWarning, [&](const QString& key, const QString& text) {
        warnings.append(key + QLatin1Char('|') + text);
    });
    EXPECT_EQ(app.loadDistrictList(QStringLiteral("district")), 1);
    EXPECT_EQ(app.loadYearList(QStringLiteral("year")), 1);
    // One warning per call, in the order of the two calls.
    EXPECT_EQ(warnings,
              QStringList({QStringLiteral("Loading District Failed|Loading Districts failed.  "
                                          "Consult the logs to discover what the problem is."),
                           QStringLiteral("Loading School Years Failed|Loading School Years "
                                          "failed.  Consult the logs to discover what the problem "
                                          "is.")}));
}

TEST_F(BridgeBaseInProcess, IdentityAndRequirements)
{
    BridgeBase app;
    const QMap<QString, QString>& values = app.paramValues();
    EXPECT_EQ(values.value(QStringLiteral("appTitle_")),
              QStringLiteral("Velmora Data Extractor for Vesk"));
    EXPECT_EQ(values.value(QStringLiteral("appFinishedFile_")),
              QStringLiteral("finished_bridge.tmp"));
    EXPECT_EQ(values.value(QStringLiteral("appCopyright_")), QStringLiteral("2006-2013"));

    // Either a data source with its login or a master file; a school on top.
    const struct
    {
        QStringList keys;
        int connection;
        int school;
    } cases[] = {
        {{}, 1, 1},
        {{QStringLiteral("dsn"), QStringLiteral("user"), QStringLiteral("pwd")}, 0, 1},
        {{QStringLiteral("dsn"), QStringLiteral("user")}, 1, 1},
        {{QStringLiteral("masterfile")}, 0, 1},
        {{QStringLiteral("masterfile"), QStringLiteral("school")}, 0, 0},
        {{QStringLiteral("school")}, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys.join(QLatin1Char(',')).toStdString());
        // A new application for each case, because values set for one would still be there for the
        // next.
        BridgeBase fresh;
        for (const QString& key : c.keys)
            fresh.setParamValue(key, QStringLiteral("x"));
        // 0 means the requirements are met, 1 that something is missing. With masterfile alone the
        // connection gives 0 and the school 1; adding school makes both 0. A school without a
        // source fails both, so the school group also asks for the connection. The value "x" is
        // enough, as only its presence is checked here.
        EXPECT_EQ(fresh.checkRequirements(QStringLiteral("connection")), c.connection);
        EXPECT_EQ(fresh.checkRequirements(QStringLiteral("school")), c.school);
        // Several cases fail by design; clearing here keeps their messages from piling up in the
        // shared writer within the one test.
        MavoMessageWriter::instance()->clearMessages();
    }
}

TEST(BridgeBaseDisplayName, NameAndId)
{
    const struct
    {
        const char* id;
        const char* name;
        const char* shown;
    } cases[] = {{"12", "North", "North (12)"}, {"7", "", "7"}, {"3", "3", "3"}};
    // The number is put in brackets behind the name only if there is a name and it differs from
    // the number; otherwise "3" would read "3 (3)". These are the same three pairs as in the
    // School table, so this test tells whether a wrong school list comes from the naming or from
    // the reading.
    for (const auto& c : cases) {
        EXPECT_EQ(BridgeBase::displayName(QLatin1String(c.id), QLatin1String(c.name)),
                  QLatin1String(c.shown));
    }
}

} // namespace
