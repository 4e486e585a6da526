// The program as a hostile user tries it: folders named in any script or in
// bytes that are not UTF-8, numbers beyond 32 bits on SQLite and PostgreSQL,
// a data source named with an umlaut, a folder where the run-state file
// belongs, a host configuration nested without end and a status file the run
// cannot rewrite. Each runs the real program as the host does.

#include "ExportRunFixture.h"
#include "HostEncoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>

#include <sys/stat.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FileBytes.h"
#include "PostgresSource.h"
#include "PostgresTestServer.h"
#include "QtTestText.h"

namespace fs = std::filesystem;

namespace {

const QString SchoolDsn = QStringLiteral("vesk_school");
// The school with student 3 moved to a key beyond 32 bits, and student 1 in
// a status whose code is beyond 32 bits too.
const QString BigKeyDsn = QStringLiteral("vesk_bigkey");
// The school under a name odbc.ini holds in UTF-8.
const QString UmlautDsn = QStringLiteral("Sm\u00e4ll");
// Named in no odbc.ini: a run on it fails.
const QString NowhereDsn = QStringLiteral("vesk_nowhere");

const QString MovedStudent = QStringLiteral("3");
// 2^32 + 2: its low 32 bits are student 2's key.
const QString BigKey = QStringLiteral("4294967298");
// 2^32 + 3: its low 32 bits are the status of a withdrawn student, whom the
// export leaves out.
const QString BigStatus = QStringLiteral("UPDATE Student SET iStatusType = 4294967299 WHERE iStudentID = 1;");

const QString UpdateFile = QStringLiteral("Update 20260310090000.QMV");
const QString StudentsFile = QStringLiteral("Students.qtb");

using Sqlite = std::unique_ptr<sqlite3, decltype(&sqlite3_close)>;

Sqlite OpenSqlite(const QString& path, int flags)
{
    sqlite3* raw = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &raw, flags, nullptr);
    return Sqlite(raw, &sqlite3_close);
}

QString Text(sqlite3_stmt* statement, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)));
}

void ForEachRow(sqlite3* db, const QString& sql, const std::function<void(sqlite3_stmt*)>& row)
{
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr), SQLITE_OK)
        << sql.toStdString();
    while (statement && sqlite3_step(statement) == SQLITE_ROW)
        row(statement);
    sqlite3_finalize(statement);
}

// Every column that holds a student's key (iStudentID, iClient_StudentID), in
// every table, now says key instead of old.
void MoveStudent(const QString& database, const QString& old, const QString& key)
{
    const Sqlite db = OpenSqlite(database, SQLITE_OPEN_READWRITE);
    QString updates;
    ForEachRow(db.get(),
               QStringLiteral("SELECT m.name, c.name FROM sqlite_master m JOIN pragma_table_info(m.name) c "
                              "WHERE m.type = 'table' AND lower(c.name) LIKE '%studentid'"),
               [&](sqlite3_stmt* s) {
                   updates += QStringLiteral("UPDATE %1 SET %2 = %3 WHERE %2 = %4;")
                                  .arg(Text(s, 0), Text(s, 1), key, old);
               });
    ASSERT_FALSE(updates.isEmpty());
    EXPECT_EQ(sqlite3_exec(db.get(), updates.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
}

bool WriteFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// The names in a folder, as the system holds them.
std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class ExportRunUnusualInput : public ExportRunFixture
{
protected:
    static void SetUpTestSuite()
    {
        built_ = BuildSources({{SchoolDsn, QString()}, {BigKeyDsn, BigStatus}, {UmlautDsn, QString()}});
        if (built_)
            MoveStudent(SourcePath(BigKeyDsn), MovedStudent, BigKey);
    }

    void SetUp() override
    {
        ASSERT_TRUE(built_);
        ExportRunFixture::SetUp();
    }

    // The program with the test's sandbox and data sources, its clock fixed.
    ChildProcess Program(const QString& program = QStringLiteral(VESK_BRIDGE)) const
    {
        ChildProcess child(program, sandbox_.path(), SourceFolder());
        child.FixClock(Clock);
        return child;
    }

    // The first field of every row of every data file in folder, by file name.
    static QMap<QString, QStringList> StudentKeys(const QString& folder)
    {
        QMap<QString, QStringList> keys;
        for (const QString& name : QDir(folder).entryList({QStringLiteral("*.qtb")}, QDir::Files)) {
            QStringList column;
            for (const QString& row : Rows(folder + QLatin1Char('/') + name))
                column.append(row.section(QLatin1Char('\t'), 0, 0));
            keys[name] = column;
        }
        return keys;
    }

    static bool built_;
};

bool ExportRunUnusualInput::built_ = false;

// ---------------------------------------------------------------- paths

// Every file of the run goes into the folders as they are named: the status
// files, the log and the whole import set, and no twin folder with '?' in
// place of the letters, or split at a '"', appears beside them.
TEST_F(ExportRunUnusualInput, FoldersNamedInAnyScriptReceiveEveryFile)
{
    const struct {
        QString path;
        QString logPath;
    } cases[] = {
        {QStringLiteral("Szko\u0142a Podstawowa"), QStringLiteral("Szko\u0142a Podstawowa")},
        {QStringLiteral("\u5b66\u6821"), QStringLiteral("Dziennik \u017c\u00f3\u0142w")},
        {QStringLiteral("school\"A"), QStringLiteral("logs\"B\"")},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const QString parent = sandbox_.filePath(QStringLiteral("case%1").arg(++n));
        out_ = parent + QLatin1Char('/') + c.path;
        const QString logFolder = parent + QLatin1Char('/') + c.logPath;
        const ChildProcess::Result r = Run(SchoolDsn, Clock, {QStringLiteral("--logpath=") + logFolder});
        ASSERT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();

        for (const QString& name : {MasterFile, StudentsFile, UpdateFile, RunStateFile, FinishedFile})
            EXPECT_TRUE(QFileInfo::exists(Out(name))) << name.toStdString();
        EXPECT_EQ(readAll(Out(StatusFile)), QStringLiteral("2026/03/10 09:00:00\tSucceeded\tSucceeded\r\n"));
        EXPECT_EQ(QDir(logFolder).entryList({QStringLiteral("*.log")}, QDir::Files).size(), 1);

        QStringList expected = {c.path, c.logPath};
        expected.removeDuplicates();
        expected.sort();
        EXPECT_EQ(QDir(parent).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name), expected);
    }
}

// A name the program cannot carry exactly fails the run there, before
// anything is written anywhere else. Arguments that are not UTF-8 can only
// be given through a shell: the test's own process hands text to the child.
TEST_F(ExportRunUnusualInput, AFolderNameThatIsNotUtf8FailsTheRunWhereItIsNamed)
{
    const std::string parent = sandbox_.filePath(QStringLiteral("raw")).toStdString();
    fs::create_directories(parent);
    const std::string folder = parent + "/Szko\xB3" "a";  // 'ł' in ISO-8859-2

    ChildProcess shell = Program(QStringLiteral("/bin/sh"));
    shell.SetEnv(QStringLiteral("VESK_RAW_PATH"), QString::fromStdString(parent) + QStringLiteral("/Szko\\0263a"));
    const QString passFolder = QStringLiteral("\"$(printf '%b' \"$VESK_RAW_PATH\")\"");
    const QString command =
        QStringLiteral("exec \"$0\" \"$@\" --path=") + passFolder + QStringLiteral(" --logpath=") + passFolder;
    const ChildProcess::Result r =
        shell.Run(QStringList{QStringLiteral("-c"), command, QStringLiteral(VESK_BRIDGE)} + RunArguments(SchoolDsn));

    EXPECT_EQ(r.code, 1) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("error\tPath Error\tThe value of --path is not valid UTF-8")))
        << r.err.toStdString();
    EXPECT_EQ(Entries(parent), std::vector<std::string>{"Szko\xB3" "a"});
    EXPECT_EQ(Entries(folder), (std::vector<std::string>{StatusFile.toStdString(), FinishedFile.toStdString()}));
    EXPECT_EQ(ReadBytes(folder + "/" + StatusFile.toStdString()).substr(19, 8), "\tFailed\t");
    // Qt, which removes the sandbox, cannot name this folder.
    fs::remove_all(parent);
}

// The free tables of a master file in a folder named in another script, or
// with a '"' in its name, are found there.
TEST_F(ExportRunUnusualInput, AMasterFileInAFolderOfAnyNameIsFound)
{
    for (const QString& name : {QStringLiteral("\u5b66\u6821 Szko\u0142a"), QStringLiteral("site\"C")}) {
        SCOPED_TRACE(name.toStdString());
        const QString folder = sandbox_.filePath(name);
        ASSERT_TRUE(WriteFile(folder + QStringLiteral("/School.dbf"), "free table"));
        const ChildProcess::Result r =
            Program().Run({QStringLiteral("test"), QStringLiteral("--group=connection"),
                           QStringLiteral("--masterfile=") + folder + QStringLiteral("/Szko\u0142a.dbc")});
        // Found; then, with no FoxPro provider on Linux, the test fails.
        bool found = false;
        for (const QString& line : r.LogLines())
            found |= line.endsWith(QStringLiteral("\tSet Database Type : FoxPro DBF"));
        EXPECT_TRUE(found) << r.out.toStdString();
        EXPECT_EQ(r.code, 1) << r.out.toStdString();
    }
}

// The folder the run-state file names is used as written: as the system's
// bytes, or, in a file written as Windows-1252 text, as those letters.
TEST_F(ExportRunUnusualInput, TheGlobalFolderOfTheRunStateFileIsTheOneItNames)
{
    const struct {
        QByteArray stored;  // after the sandbox path
        QString folder;
    } cases[] = {
        {"/Szko\xC5\x82" "a/global", QStringLiteral("Szko\u0142a/global")},
        {"/Caf\xE9/global", QStringLiteral("Caf\u00e9/global")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        const QString global = sandbox_.filePath(c.folder);
        ASSERT_TRUE(QDir().mkpath(global));
        ASSERT_TRUE(WriteFile(Out(RunStateFile), "<SchoolConfig>\r\n<GlobalFolder GlobalFolderValue=\"" +
                                                     sandbox_.path().toUtf8() + c.stored +
                                                     "\"/>\r\n</SchoolConfig>\r\n"));
        const ChildProcess::Result r = Run(SchoolDsn);
        ASSERT_EQ(r.code, 0) << r.out.toStdString();
        // The clean-up of the changed configuration reached its staging folder.
        EXPECT_TRUE(QFileInfo(global + QStringLiteral("/Attendance")).isDir());
        EXPECT_TRUE(ReadBytes(Out(RunStateFile).toStdString())
                        .find("GlobalFolderValue=\"" + global.toStdString() + "\"") != std::string::npos);
        QDir(out_).removeRecursively();
    }
}

// The host's configuration file in a folder of another script, naming an
// import folder of another script.
TEST_F(ExportRunUnusualInput, TheHostConfigurationNamesFoldersOfAnyScript)
{
    const QString config = sandbox_.filePath(QStringLiteral("\u5b66\u6821/KQConfig.xml"));
    ASSERT_TRUE(WriteFile(config, QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KQSchoolConfFile>\n"
                                                 "  <KQSchoolConf SchoolNumber=\"1\" "
                                                 "MavoImportFolder=\"/srv/Szko\u0142a/\u5b66\u6821\"/>\n"
                                                 "</KQSchoolConfFile>\n")
                                      .toUtf8()));
    const ChildProcess::Result r = Program().Run({QStringLiteral("defaults"), QStringLiteral("--path=") + config});
    EXPECT_EQ(r.code, 0) << r.out.toStdString();
    EXPECT_TRUE(r.HostLines().contains(QStringLiteral("setting\tdefault\tpath\t/srv/Szko\u0142a/\u5b66\u6821")))
        << r.out.toStdString();
}

// ---------------------------------------------------------------- keys

// A key beyond 32 bits keeps all its digits in every student file: cut to
// its low bits it would be student 2's key. A status code beyond 32 bits is
// no withdrawn student's: cut, it would leave student 1 out.
TEST_F(ExportRunUnusualInput, NumbersBeyond32BitsAreNeverCutToTheirLowBits)
{
    const QString reference = sandbox_.filePath(QStringLiteral("reference"));
    out_ = reference;
    ASSERT_EQ(Run(SchoolDsn).code, 0);
    out_ = sandbox_.filePath(QStringLiteral("bigkey"));
    const ChildProcess::Result r = Run(BigKeyDsn);
    ASSERT_EQ(r.code, 0) << r.out.toStdString();

    QMap<QString, QStringList> expected = StudentKeys(reference);
    ASSERT_TRUE(expected.value(StudentsFile).contains(MovedStudent));
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        // Only the student files: their headers name the student key first.
        const QString first = Header(it.key()).value(0);
        if (first != QStringLiteral("StdKey") && first != QStringLiteral("NoteStdRef"))
            continue;
        it->replaceInStrings(QRegularExpression(QStringLiteral("^3$")), BigKey);
        QStringList actual = StudentKeys(out_).value(it.key());
        QStringList wanted = *it;
        actual.sort();
        wanted.sort();
        EXPECT_EQ(actual, wanted) << it.key().toStdString();
    }
    EXPECT_TRUE(StudentKeys(out_).value(StudentsFile).contains(BigKey));
}

// The same on PostgreSQL, where the key columns are bigint: the generated
// school copied into the test's own server, typed as the source's server
// types it (flags as smallint, which the export compares with 1).
TEST_F(ExportRunUnusualInput, NumbersBeyond32BitsAreNeverCutToTheirLowBitsOnPostgres)
{
    std::string whyNot;
    PostgresTestServer* server = PostgresTestServer::Get(whyNot);
    if (!server)
        GTEST_SKIP() << "PostgreSQL tests skipped: " << whyNot;
    const std::string script = PostgresSourceScript(SourcePath(BigKeyDsn), PostgresIntegers::Bigint);
    ASSERT_FALSE(script.empty());
    ASSERT_TRUE(server->RunSql(script));

    odbcFolder_ = sandbox_.filePath(QStringLiteral("odbc"));
    WritePostgresDataSources(odbcFolder_, *server, {{BigKeyDsn, QByteArray()}});
    user_ = QString::fromLatin1(PostgresTestServer::kUser);
    password_ = QString::fromLatin1(PostgresTestServer::kPassword);
    const ChildProcess::Result r = Run(BigKeyDsn);
    ASSERT_EQ(r.code, 0) << r.out.toStdString() << LogText().toStdString();

    QStringList keys = StudentKeys(out_).value(StudentsFile);
    keys.sort();
    EXPECT_EQ(keys, QStringLiteral("1 12 13 14 15 16 17 19 2 4294967298 7 8 9").split(QLatin1Char(' ')));
}

// ---------------------------------------------------------------- data source

// A data source whose name odbc.ini holds in UTF-8 is found, as unixODBC's
// own isql finds it.
TEST_F(ExportRunUnusualInput, ADataSourceNamedWithAnUmlautIsFound)
{
    const ChildProcess::Result test = Program().Run(
        {QStringLiteral("test"), QStringLiteral("--group=connection"), QStringLiteral("--dsn=") + UmlautDsn,
         QStringLiteral("--user=reader"), QStringLiteral("--pwdencode=") + EncodeForHost(Password)});
    EXPECT_TRUE(test.HostLines().contains(QStringLiteral("test\tconnection\tsuccess\tConnection Successful.")))
        << test.out.toStdString();

    const ChildProcess::Result run = Run(UmlautDsn);
    EXPECT_EQ(run.code, 0) << run.out.toStdString();
    EXPECT_TRUE(QFileInfo::exists(Out(StudentsFile)));
}

// The host encodes the bytes of a password in Windows-1252, where 0x80-0x9F
// are the euro sign, the typographic quotes and dashes. The server compares
// passwords in its own encoding, UTF-8, so the role gets the characters those
// bytes stand for: only a value that keeps every byte on its way to the
// driver logs in. The same bytes with 0x80-0x9F lost to '?' must not.
TEST_F(ExportRunUnusualInput, AnEncodedPasswordKeepsEveryByteOnItsWayToAPostgresLogin)
{
    std::string whyNot;
    PostgresTestServer* server = PostgresTestServer::Get(whyNot);
    if (!server)
        GTEST_SKIP() << "PostgreSQL tests skipped: " << whyNot;
    // € “ ” – ™ é A, and 0x81, which Windows-1252 leaves undefined (U+0081).
    const QByteArray bytes("\x80\x93\x94\x96\x99\xE9" "A\x81");
    const QString characters = QStringLiteral("\u20ac\u201c\u201d\u2013\u2122\u00e9A\u0081");
    QByteArray lost = bytes;
    for (char& b : lost)
        if (static_cast<unsigned char>(b) >= 0x80 && static_cast<unsigned char>(b) <= 0x9F)
            b = '?';
    const std::string role = "vesk_cp1252";
    ASSERT_TRUE(server->RunSql("SET client_encoding = 'UTF8';\n" + PostgresSourceScript(SourcePath(SchoolDsn)) +
                               PostgresLoginScript(role, characters.toStdString())));
    odbcFolder_ = sandbox_.filePath(QStringLiteral("odbc"));
    WritePostgresDataSources(odbcFolder_, *server, {{SchoolDsn, QByteArray()}});
    user_ = QString::fromStdString(role);

    auto connectionTest = [&](const QByteArray& password) {
        ChildProcess child(QStringLiteral(VESK_BRIDGE), sandbox_.path(), odbcFolder_);
        return child.Run({QStringLiteral("test"), QStringLiteral("--group=connection"),
                          QStringLiteral("--dsn=") + SchoolDsn, QStringLiteral("--user=") + user_,
                          QStringLiteral("--pwdencode=") + EncodeForHost(password)});
    };
    const ChildProcess::Result refused = connectionTest(lost);
    EXPECT_TRUE(refused.HostLines().contains(QStringLiteral("test\tconnection\tfail\tConnection Failed.")))
        << refused.out.toStdString();
    const ChildProcess::Result test = connectionTest(bytes);
    EXPECT_TRUE(test.HostLines().contains(QStringLiteral("test\tconnection\tsuccess\tConnection Successful.")))
        << test.out.toStdString();

    password_ = QString::fromLatin1(bytes);
    const ChildProcess::Result run = Run(SchoolDsn);
    EXPECT_EQ(run.code, 0) << run.out.toStdString() << LogText().toStdString();
    EXPECT_TRUE(QFileInfo::exists(Out(StudentsFile)));

    // The password reaches no host line and no log line, SQL lines included.
    QString written = test.out + test.err + run.out + run.err;
    for (const QString& line : LogText().split(QStringLiteral("\r\n"))) {
        written += line + QLatin1Char('\n');
        if (line.startsWith(QStringLiteral("proprietary:")))
            written += QString::fromUtf8(QByteArray::fromBase64(line.mid(12).toLatin1())) + QLatin1Char('\n');
    }
    // The log was read, its SQL lines decoded.
    EXPECT_TRUE(written.contains(QStringLiteral("Set Database type : M$ SQL Server")));
    EXPECT_TRUE(written.contains(QStringLiteral("SELECT ")));
    for (const QString& secret : {characters, QString::fromLatin1(bytes), EncodeForHost(bytes)})
        EXPECT_FALSE(written.contains(secret)) << secret.toStdString();
}

// ---------------------------------------------------------------- run-state file

// The clean-up after a configuration change deletes the run-state file, not
// a folder of its name; the run then fails on saving its state, and says so.
TEST_F(ExportRunUnusualInput, AFolderNamedLikeTheRunStateFileIsLeftAndTheRunFails)
{
    ASSERT_TRUE(WriteFile(Out(RunStateFile + QStringLiteral("/keep.txt")), "mine"));
    const ChildProcess::Result r = Run(SchoolDsn);
    EXPECT_EQ(r.code, 1) << r.out.toStdString();
    EXPECT_EQ(readAll(Out(RunStateFile + QStringLiteral("/keep.txt"))), QStringLiteral("mine"));
    EXPECT_FALSE(r.HostLines().contains(QStringLiteral("bridge_complete")));
    EXPECT_TRUE(readAll(Out(StatusFile)).contains(QStringLiteral("\tFailed\t")));
    EXPECT_TRUE(LogText().contains(QStringLiteral("Could not replace file: ") + Out(RunStateFile)
                                   + QStringLiteral(": Is a directory")))
        << LogText().toStdString();
}

// ---------------------------------------------------------------- host configuration

// A configuration nested far deeper than the host writes is refused at once,
// not parsed for minutes (the child's own time-out is the only clock here).
TEST_F(ExportRunUnusualInput, ADeeplyNestedHostConfigurationIsRefused)
{
    constexpr int depth = 200000;
    QByteArray text = "<?xml version=\"1.0\"?>\n<KQSchoolConfFile>";
    text += QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth);
    text += "</KQSchoolConfFile>\n";
    const QString config = sandbox_.filePath(QStringLiteral("deep/KQConfig.xml"));
    ASSERT_TRUE(WriteFile(config, text));
    const ChildProcess::Result r = Program().Run({QStringLiteral("defaults"), QStringLiteral("--path=") + config});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.out.contains(QStringLiteral("The file nests elements deeper than 256 levels")))
        << r.out.toStdString();
}

// ---------------------------------------------------------------- status files

// A status file left read-only by another user, beside which a failed run
// would otherwise write its finished marker: the host would read the earlier
// run's "Succeeded" as this run's answer. Root writes any file, so as root
// the run goes as the unprivileged user "nobody".
TEST_F(ExportRunUnusualInput, AStaleStatusFileNeverSitsBesideAFreshFinishedMarker)
{
    constexpr uid_t kNobody = 65534;
    const bool asRoot = geteuid() == 0;
    const QString setpriv = QStringLiteral("/usr/bin/setpriv");
    if (asRoot && !QFileInfo::exists(setpriv))
        GTEST_SKIP() << "running as root without setpriv to drop to an ordinary user";
    // Every folder on the way must let the user in.
    for (const QString& folder : {sandbox_.path(), SourceFolder()})
        ASSERT_EQ(chmod(folder.toUtf8().constData(), 0755), 0);

    const struct {
        const char* what;
        bool folderWritable;
        QString status;  // what the status file holds afterwards
        QString marker;  // what the finished marker holds afterwards
        QString logLine;
    } cases[] = {
        // The stale file is removed and written anew.
        {"writable folder", true, QStringLiteral("\tFailed\t"), QStringLiteral("finished\r\n"),
         QStringLiteral(" could not be rewritten; the earlier one was removed and written anew.")},
        // Neither rewritten nor removed: the earlier marker is left as it was.
        {"read-only folder", false, QStringLiteral("\tSucceeded\t"), QStringLiteral("stale"),
         QStringLiteral(" of an earlier run can be neither rewritten nor removed; no finished marker is written.")},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        out_ = sandbox_.filePath(QStringLiteral("out%1").arg(++n));
        const QString logFolder = sandbox_.filePath(QStringLiteral("log%1").arg(n));
        ASSERT_TRUE(QDir().mkpath(logFolder));
        ASSERT_EQ(chmod(logFolder.toUtf8().constData(), 0777), 0);
        ASSERT_TRUE(WriteFile(Out(StatusFile), "2026/03/09 09:00:00\tSucceeded\tSucceeded\r\n"));
        ASSERT_TRUE(WriteFile(Out(FinishedFile), "stale"));
        ASSERT_EQ(chmod(Out(StatusFile).toUtf8().constData(), 0444), 0);
        ASSERT_EQ(chmod(Out(FinishedFile).toUtf8().constData(), 0666), 0);
        ASSERT_EQ(chmod(out_.toUtf8().constData(), c.folderWritable ? 0777 : 0555), 0);

        QStringList args = RunArguments(NowhereDsn) + QStringList{QStringLiteral("--logpath=") + logFolder};
        if (asRoot)
            args = QStringList{QStringLiteral("--reuid=%1").arg(kNobody), QStringLiteral("--regid=%1").arg(kNobody),
                               QStringLiteral("--clear-groups"), QStringLiteral(VESK_BRIDGE)} +
                   args;
        // The real clock: the clock library cannot share its state across users.
        const ChildProcess child(asRoot ? setpriv : QStringLiteral(VESK_BRIDGE), sandbox_.path(), SourceFolder());
        const ChildProcess::Result r = child.Run(args);
        chmod(out_.toUtf8().constData(), 0755);

        EXPECT_EQ(r.code, 1) << r.out.toStdString() << r.err.toStdString();
        EXPECT_TRUE(readAll(Out(StatusFile)).contains(c.status)) << r.out.toStdString() << r.err.toStdString();
        EXPECT_EQ(readAll(Out(FinishedFile)), c.marker);
        QString log;
        for (const QString& name : QDir(logFolder).entryList({QStringLiteral("*.log")}, QDir::Files))
            log += readAll(logFolder + QLatin1Char('/') + name);
        EXPECT_TRUE(log.contains(QStringLiteral("The status file ") + Out(StatusFile) + c.logLine))
            << log.toStdString();
    }
}

}  // namespace
