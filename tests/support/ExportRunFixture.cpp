/*
 * Builds SQLite source databases, runs the bridge program on one of them as a child process and
 * reads back what the run wrote. BuildSources must come first: it fills the static folder the
 * tests of a suite share, and SetUp stops a test when that folder or its databases are not there.
 * Run and Start both go through Child and RunArguments, which read odbcFolder_, user_, password_,
 * preload_ and env_ at the time of the call, so a test sets those members before it starts the
 * program. The output is then read from out_, a folder inside the sandbox of the single test.
 */
#include "ExportRunFixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <sqlite3.h>

#include <memory>

#include "HostEncoding.h"
#include "PostgresSource.h"
#include "PostgresTestServer.h"
#include "QtTestText.h"
#include "SourceDatabaseBuilder.h"

const QString ExportRunFixture::Today = QStringLiteral("2026-03-10");
const QString ExportRunFixture::Clock = QStringLiteral("2026-03-10 09:00:00");
const QString ExportRunFixture::Password = QStringLiteral("Zq8#secretPw");
const QString ExportRunFixture::MasterFile = QStringLiteral("Vesk.QMX");
const QString ExportRunFixture::StatusFile = QStringLiteral("Data ExtractorStatus.tmp");
const QString ExportRunFixture::FinishedFile = QStringLiteral("finished_bridge.tmp");
const QString ExportRunFixture::RunStateFile = QStringLiteral("SchoolConfig.xml");

QTemporaryDir* ExportRunFixture::source_ = nullptr;
bool ExportRunFixture::built_ = false;

namespace {

bool RunSql(const QString& path, const QString& sql)
{
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open(path.toUtf8().constData(), &raw);
    // sqlite3_open can hand back a handle even when it fails, so the handle gets its owner before
    // the result is looked at.
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
    char* error = nullptr;
    // sqlite3_exec takes several statements separated by semicolons and stops at the first that
    // fails. When the open already failed it is not called, and error stays null.
    const bool ok = opened == SQLITE_OK
                    && sqlite3_exec(db.get(), sql.toUtf8().constData(), nullptr, nullptr, &error) == SQLITE_OK;
    if (!ok)
        ADD_FAILURE() << "SQL on " << path.toStdString() << " failed: " << (error ? error : "cannot open");
    sqlite3_free(error);
    return ok;
}

}  // namespace

QStringList ExportRunFixture::Rows(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringList();
    QStringList rows = QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"));
    // A text that ends in CR LF splits into one string too many: "a", CR LF, "b", CR LF gives "a",
    // "b" and "". Only that last one goes, so empty rows before it still count; an empty file
    // gives no rows.
    if (!rows.isEmpty() && rows.last().isEmpty())
        rows.removeLast();
    return rows;
}

QStringList ExportRunFixture::Fields(const QString& row)
{
    return row.split(QLatin1Char('\t'));
}

bool ExportRunFixture::BuildSources(const QList<QPair<QString, QString>>& sources, int students,
                                    const QString& today)
{
    // A second call starts over: deleting the QTemporaryDir removes its folder with the earlier
    // databases.
    delete source_;
    source_ = new QTemporaryDir();
    const QString school = source_->filePath(QStringLiteral("school.db"));
    // Cleared before the early return, so that a failed build is not hidden by the success of an
    // earlier one.
    built_ = false;
    if (!source_->isValid() || !MakeSourceDatabase(school, students, today))
        return false;
    QList<QPair<QString, QString>> dataSources;
    bool built = true;
    for (const auto& [dsn, sql] : sources) {
        const QString path = SourcePath(dsn);
        // After the first failure built skips further copies, though each name still gets its data
        // source entry. QFile::copy does not overwrite, so a name given twice, or the name
        // "school", makes the build fail.
        built = built && QFile::copy(school, path) && (sql.isEmpty() || RunSql(path, sql));
        dataSources.append({dsn, path});
    }
    WriteSqliteDataSources(source_->path(), dataSources);
    built_ = built;
    return built;
}

void ExportRunFixture::TearDownTestSuite()
{
    delete source_;
    // Back to null, so that SetUp stops a later suite that did not call BuildSources.
    source_ = nullptr;
}

QString ExportRunFixture::SourceFolder()
{
    return source_ ? source_->path() : QString();
}

QString ExportRunFixture::SourcePath(const QString& dsn)
{
    return source_ ? source_->filePath(dsn + QStringLiteral(".db")) : QString();
}

bool ExportRunFixture::RunSourceSql(const QString& dsn, const QString& sql)
{
    return RunSql(SourcePath(dsn), sql);
}

void ExportRunFixture::SetUp()
{
    ASSERT_NE(source_, nullptr) << "BuildSources was not called";
    ASSERT_TRUE(built_) << "a source database could not be built";
    ASSERT_TRUE(sandbox_.isValid());
    out_ = sandbox_.filePath(QStringLiteral("out"));
}

ChildProcess ExportRunFixture::Child(const QString& clock) const
{
    ChildProcess child(QStringLiteral(VESK_BRIDGE), sandbox_.path(),
                       odbcFolder_.isEmpty() ? SourceFolder() : odbcFolder_);
    // The clock library goes in before those of preload_, since Preload adds each library after
    // the ones loaded already.
    if (!clock.isEmpty())
        child.FixClock(clock);
    for (const QString& library : preload_)
        child.Preload(library);
    // Set last, so an entry of env_ replaces a variable of the same name set above.
    for (const auto& [key, value] : env_)
        child.SetEnv(key, value);
    return child;
}

ChildProcess::Result ExportRunFixture::Run(const QString& dsn, const QString& clock, const QStringList& extra) const
{
    return Child(clock).Run(RunArguments(dsn) + extra);
}

std::unique_ptr<ChildProcess::Running> ExportRunFixture::Start(const QString& dsn, const QString& clock,
                                                               const QStringList& extra) const
{
    return Child(clock).Start(RunArguments(dsn) + extra);
}

QStringList ExportRunFixture::RunArguments(const QString& dsn) const
{
    // Data and logs share one folder, which is where LogText looks for the logs. The password
    // passes through Latin-1 and takes two characters per byte, so twelve characters become 24.
    return {QStringLiteral("run"),
            QStringLiteral("--path=") + out_,
            QStringLiteral("--logpath=") + out_,
            QStringLiteral("--school=1"),
            QStringLiteral("--dsn=") + dsn,
            QStringLiteral("--user=") + user_,
            QStringLiteral("--pwdencode=") + EncodeForHost(password_)};
}

QPair<QString, QString> ExportRunFixture::LeakCheckOff()
{
    return {QStringLiteral("LSAN_OPTIONS"), QStringLiteral("detect_leaks=0")};
}

QStringList ExportRunFixture::OutFiles(const QString& mask) const
{
    return QDir(out_).entryList({mask}, QDir::Files, QDir::Name);
}

QString ExportRunFixture::LogText() const
{
    QString text;
    for (const QString& name : OutFiles(QStringLiteral("*.log")))
        text += readAll(Out(name));
    return text;
}

QStringList ExportRunFixture::Header(const QString& dataFile) const
{
    const QString include = QStringLiteral("#include \"%1\"").arg(dataFile);
    const QRegularExpression included(QStringLiteral("^#include \"(.+\\.(?:txt|QMX))\"$"));
    // A queue of files to scan, starting with the master file; each .txt or .QMX file that a
    // scanned one includes joins its end. A file that cannot be read has no rows and adds nothing.
    QStringList toScan = {MasterFile};
    while (!toScan.isEmpty()) {
        const QStringList lines = Rows(Out(toScan.takeFirst()));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // Tested before the pattern, because the include of the data file itself may match the
            // pattern too. An include on the first line has no header above it and gives an empty
            // list.
            if (lines.at(i) == include)
                return i > 0 ? Fields(lines.at(i - 1)) : QStringList();
            const QRegularExpressionMatch m = included.match(lines.at(i));
            if (m.hasMatch())
                toScan.append(m.captured(1));
        }
    }
    return QStringList();
}

void ExportRunFixture::MakePostgresCopy(const QString& dsn, PostgresTestServer*& server,
                                        const std::string& tables) const
{
    std::string whyNot;
    server = PostgresTestServer::Get(whyNot);
    if (!server)
        GTEST_SKIP() << "PostgreSQL tests skipped: " << whyNot;
    // The caller's pointer stays null during the load, because a failing ASSERT_TRUE returns from
    // here at once. The caller therefore sees a server only when the copy is complete.
    PostgresTestServer* const loading = server;
    server = nullptr;
    ASSERT_TRUE(LoadPostgresSource(*loading, SourcePath(dsn), tables));
    server = loading;
}

void ExportRunFixture::ReadPostgresCopy(PostgresTestServer& server, const QString& dsn, const QString& folder)
{
    // Changes only the runs started after this call; SourcePath still names the SQLite file the
    // copy was made from.
    odbcFolder_ = folder;
    WritePostgresDataSources(odbcFolder_, server, {{dsn, QByteArray()}});
    user_ = PostgresReader;
    password_ = PostgresReaderPassword;
}
