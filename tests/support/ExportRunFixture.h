#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "ChildProcess.h"

class PostgresTestServer;

// A whole export as the host runs it: the real program (VESK_BRIDGE), started
// as a child process with its clock fixed, reads a generated school database
// through the SQLite ODBC driver and writes the import-file set into a fresh
// folder of the test. A suite derives from it, builds its source databases
// once in SetUpTestSuite with BuildSources and runs the program per test.
class ExportRunFixture : public ::testing::Test
{
public:
    // The day the generated school is written for, and the run's clock on it.
    static const QString Today;
    static const QString Clock;
    static constexpr int Students = 20;
    // Distinctive enough that finding it anywhere means it leaked.
    static const QString Password;

    static const QString MasterFile;
    static const QString StatusFile;
    static const QString FinishedFile;
    static const QString RunStateFile;

    // The rows of a file, CR LF taken off; none when it is missing. The
    // import files are Windows-1252, read here as Latin-1, which agrees with
    // it outside 0x80-0x9F.
    static QStringList Rows(const QString& path);
    // The fields of a row.
    static QStringList Fields(const QString& row);

protected:
    // One source database per entry (data source name, SQL run on the
    // generated school after it is built, empty for none), each in a file of
    // its own, registered as SQLite data sources. False when one failed.
    static bool BuildSources(const QList<QPair<QString, QString>>& sources, int students = Students,
                             const QString& today = Today);
    static void TearDownTestSuite();
    static QString SourceFolder();
    // The database file behind a data source of BuildSources.
    static QString SourcePath(const QString& dsn);
    // Runs SQL on that database, as a school changes its source between two
    // runs; false, and a test failure, when it fails.
    static bool RunSourceSql(const QString& dsn, const QString& sql);

    void SetUp() override;

    // vesk-bridge run into Out() for school 1, with the login the host
    // passes (user_, password_); extra arguments go after the usual ones.
    ChildProcess::Result Run(const QString& dsn, const QString& clock = Clock,
                             const QStringList& extra = QStringList()) const;
    // The same run, started without waiting for it.
    std::unique_ptr<ChildProcess::Running> Start(const QString& dsn, const QString& clock = Clock,
                                                 const QStringList& extra = QStringList()) const;
    // The child process of such a run, to be set up further before it runs;
    // an empty clock leaves the child's clock running.
    ChildProcess Child(const QString& clock = Clock) const;
    // The arguments of that run, from the command word on.
    QStringList RunArguments(const QString& dsn) const;
    // The entry of env_ that turns the leak checker off, for tests that run
    // the program many times: the other process tests look for leaks in the
    // same code, and the full unwinding the checker needs at every allocation
    // makes each run several times slower.
    static QPair<QString, QString> LeakCheckOff();

    // server := the PostgreSQL test server with a copy of dsn's source loaded
    // into it (and tables, SQL of the test's own); none when the test is
    // skipped (no server here) or has failed, and its SetUp then returns (the
    // test body does not run).
    void MakePostgresCopy(const QString& dsn, PostgresTestServer*& server,
                          const std::string& tables = std::string()) const;
    // The runs read that copy through folder's data sources, as the reader
    // the copy was made for.
    void ReadPostgresCopy(PostgresTestServer& server, const QString& dsn, const QString& folder);

    QString Out(const QString& name) const { return out_ + QLatin1Char('/') + name; }
    QStringList OutFiles(const QString& mask) const;
    // Every log line of the run, from the dated log files in the folder.
    QString LogText() const;
    // The master file's header line of a data file (the line above its
    // include), split into column names; empty when the master file does not
    // include it.
    QStringList Header(const QString& dataFile) const;
    // The data rows of a file in the output folder.
    QStringList OutRows(const QString& name) const { return Rows(Out(name)); }

    QTemporaryDir sandbox_;
    QString out_;
    // The folder of the odbcinst.ini and odbc.ini the runs read; empty for
    // the data sources of BuildSources.
    QString odbcFolder_;
    QString user_ = QStringLiteral("reader");
    QString password_ = Password;
    // Libraries preloaded into the program and variables of its environment,
    // for the runs after they are set.
    QStringList preload_;
    QList<QPair<QString, QString>> env_;

private:
    static QTemporaryDir* source_;
    // Whether the last BuildSources built every source; SetUp stops a test
    // that would run on a missing one.
    static bool built_;
};
