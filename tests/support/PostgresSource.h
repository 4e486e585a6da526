#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <string>

class PostgresTestServer;

// The source database of a test (a SQLite file, as scripts/make-source builds
// it) as a PostgreSQL script that builds its tables afresh in the public
// schema and fills them with the same rows. Columns are typed the way the
// source system's server types them, by the first letter of their names:
// l smallint (0/1), d date, t time, i integer, n numeric (the scale the
// SQLite file declares, 38 digits: SQLite never held a value to the declared
// precision), c varchar, m text. Names stay unquoted, so the
// server folds them to lower case. A column of another letter, or a file that
// cannot be read, is a test failure and gives an empty script.
enum class PostgresIntegers {
    Integer,
    // For a source holding keys beyond 32 bits.
    Bigint,
};

std::string PostgresSourceScript(const QString& sqlitePath, PostgresIntegers integers = PostgresIntegers::Integer);

// SQL that creates a login anew, with its password, that reads every table
// and view of the public schema as they are when it runs.
std::string PostgresLoginScript(const std::string& user, const std::string& password);
// SQL that lets an existing login read every table and view of the public
// schema of the database it runs in, as they are when it runs.
std::string PostgresGrantScript(const std::string& user);

// The login a school gives the program on its PostgreSQL copy of the source,
// its password holding what a connection string has to quote.
extern const QString PostgresReader;
extern const QString PostgresReaderPassword;

// Builds the source at sqlitePath afresh in the server (PostgresSourceScript),
// runs tables (SQL of the test's own tables) and creates PostgresReader, who
// reads them all. False, after a test failure, when any of it failed.
bool LoadPostgresSource(PostgresTestServer& server, const QString& sqlitePath, const std::string& tables = {});

// Writes odbcinst.ini with the PostgreSQL driver (its Unicode variant) and
// odbc.ini with one data source per entry (name, further "Key=Value" lines)
// into folder: the server's database "postgres" over its Unix socket, as the
// README tells a school to set one up: LFConversion=0, ReadOnly=1.
void WritePostgresDataSources(const QString& folder, const PostgresTestServer& server,
                              const QList<QPair<QString, QByteArray>>& sources);

// A data source of the overload below: a server's database reached at host (a
// socket folder or an address) and port, with further "Key=Value" lines.
struct PostgresDataSource {
    QString name;
    QByteArray host;
    int port = 0;
    QByteArray database;
    QByteArray extra;
};
void WritePostgresDataSources(const QString& folder, const QList<PostgresDataSource>& sources);

// A lock held by a prepared transaction (lock: the statement that takes it):
// no session of the test stays open, and a query of the program waits on it
// until the lock is let go, by Release or at the end of the object. A failure
// to take or let go of it fails the test.
class PreparedLock
{
public:
    PreparedLock(PostgresTestServer& server, const std::string& lock);
    ~PreparedLock();
    PreparedLock(const PreparedLock&) = delete;
    PreparedLock& operator=(const PreparedLock&) = delete;

    void Release();

private:
    PostgresTestServer& server_;
    bool held_ = false;
};
