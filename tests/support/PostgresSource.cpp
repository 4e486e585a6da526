/*
 * Copies a SQLite database into the PostgreSQL test server and writes the ini files through which
 * ODBC clients reach such a server. PostgresSourceScript reads the table and column names from
 * SQLite's catalogue, then appends the rows of each table as COPY data behind its CREATE TABLE.
 * LoadPostgresSource joins that script, the caller's SQL and the login script into one RunSql
 * call; the login comes last because its grants reach only tables that exist by then. PreparedLock
 * stands apart and uses the same server to keep a lock without a session.
 */
#include "PostgresSource.h"

#include "OdbcTestEnvironment.h"
#include "PostgresTestServer.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <memory>

namespace {

using Sqlite = std::unique_ptr<sqlite3, decltype(&sqlite3_close)>;

// The statement belongs to this function and is finalized after the last row, so a callback must
// not keep it or pointers taken from it. A query without rows never calls row and still gives
// true.
bool ForEachRow(sqlite3* db, const QString& sql, const std::function<void(sqlite3_stmt*)>& row)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sql.toStdString() << ": " << sqlite3_errmsg(db);
        return false;
    }
    while (sqlite3_step(statement) == SQLITE_ROW)
        row(statement);
    sqlite3_finalize(statement);
    return true;
}

// Copies the column, so the string outlives the next step of the statement.
QString Text(sqlite3_stmt* statement, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)));
}

// SQLite keeps a column's declared precision as a word only: the generated
// school writes incomes past NUMERIC(9,2) from student 10,000 on. The scale is
// what the values are written and rounded to, so it stays; the precision is the
// widest the source's server keeps (38 digits), which holds every value a
// column of that scale can hold there and whatever the generator writes.
QString NumericType(const QString& declared)
{
    constexpr int kServerPrecision = 38;
    static const QRegularExpression scaled(
        QStringLiteral("^\\s*NUMERIC\\s*\\(\\s*\\d+\\s*(?:,\\s*(\\d+)\\s*)?\\)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    // NUMERIC(9,2) becomes numeric(38,2) and NUMERIC(5), which has no second group, numeric(38,0).
    // A declaration of another form, such as a bare NUMERIC, becomes numeric without limits, which
    // keeps the digits as written.
    const QRegularExpressionMatch match = scaled.match(declared);
    if (!match.hasMatch())
        return QStringLiteral("numeric");
    const int scale = match.captured(1).isEmpty() ? 0 : match.captured(1).toInt();
    return QStringLiteral("numeric(%1,%2)").arg(kServerPrecision).arg(scale);
}

// The server's type of a column, from the first letter of its name.
QString ServerType(const QString& column, const QString& declared, PostgresIntegers integers)
{
    // Needs a name of at least one character. The declared type matters to n columns alone and
    // integers to i columns alone.
    switch (column.at(0).toLower().unicode()) {
    case 'l':
        return QStringLiteral("smallint");
    case 'd':
        return QStringLiteral("date");
    case 't':
        return QStringLiteral("time");
    case 'i':
        return integers == PostgresIntegers::Bigint ? QStringLiteral("bigint") : QStringLiteral("integer");
    case 'n':
        return NumericType(declared);
    case 'c':
        return QStringLiteral("varchar");
    case 'm':
        return QStringLiteral("text");
    }
    // The empty string tells PostgresSourceScript to fail the test.
    return QString();
}

// A value in COPY's text format.
QByteArray CopyValue(sqlite3_stmt* statement, int column)
{
    // Has to come before the escaping: the bare \N is COPY's null, while a text of those two
    // characters leaves the loop below as \\N. An empty text gives an empty field, which COPY
    // keeps apart from null.
    if (sqlite3_column_type(statement, column) == SQLITE_NULL)
        return QByteArrayLiteral("\\N");
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    // Asked after the text, because sqlite3_column_text may convert the value and the length has
    // to be that of the converted bytes.
    const int length = sqlite3_column_bytes(statement, column);
    QByteArray value;
    value.reserve(length);
    for (int i = 0; i < length; ++i) {
        // A raw tab would start a new field and a raw line end a new row. UTF-8 letters pass
        // unchanged, since bytes of a multi-byte character never equal these ASCII ones.
        switch (text[i]) {
        case '\\':
            value += "\\\\";
            break;
        case '\t':
            value += "\\t";
            break;
        case '\n':
            value += "\\n";
            break;
        case '\r':
            value += "\\r";
            break;
        default:
            value += text[i];
        }
    }
    return value;
}

// The server log's last error with the lines that tell where it arose.
std::string LastServerError(const PostgresTestServer& server)
{
    const std::string log = server.ServerLog();
    const size_t at = log.rfind("ERROR:");
    if (at == std::string::npos)
        return "the server logged no error";
    // Goes back to the start of the line to keep the log's prefix; the 600 characters run on into
    // the lines after the error.
    const size_t start = log.rfind('\n', at);
    return log.substr(start == std::string::npos ? 0 : start + 1, 600);
}

}  // namespace

std::string PostgresSourceScript(const QString& sqlitePath, PostgresIntegers integers)
{
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(sqlitePath.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    // Takes the handle before the result is checked, because SQLite usually hands one out even
    // when opening fails, and it has to be closed then too.
    const Sqlite db(raw, &sqlite3_close);
    if (opened != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << sqlitePath.toStdString();
        return std::string();
    }
    QStringList tables;
    if (!ForEachRow(db.get(),
                    QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' "
                                   "ORDER BY name"),
                    [&](sqlite3_stmt* s) { tables.append(Text(s, 0)); }))
        return std::string();

    // Dropping the schema also removes the tables and grants of an earlier load, so loading twice
    // into one server starts afresh each time.
    QByteArray script("DROP SCHEMA public CASCADE; CREATE SCHEMA public;\n");
    // Cleared instead of returning at once, so a single run reports every column without a server
    // type; the script is thrown away at the end.
    bool typed = true;
    for (const QString& table : tables) {
        QStringList columns;
        QStringList names;
        // The columns arrive in table order, the same order SELECT * yields below, so the COPY
        // column list and the fields of each row line up.
        ForEachRow(db.get(), QStringLiteral("SELECT name, type FROM pragma_table_info('%1')").arg(table),
                   [&](sqlite3_stmt* s) {
                       const QString name = Text(s, 0);
                       const QString type = ServerType(name, Text(s, 1), integers);
                       if (type.isEmpty()) {
                           ADD_FAILURE() << table.toStdString() << "." << name.toStdString()
                                         << ": no server type for the name's first letter";
                           typed = false;
                       }
                       names.append(name);
                       columns.append(name + QLatin1Char(' ') + type);
                   });
        // A table T with columns iId and cName gives CREATE TABLE T (iId integer, cName varchar)
        // and then COPY T (iId, cName) FROM STDIN.
        script += QStringLiteral("CREATE TABLE %1 (%2);\n").arg(table, columns.join(QStringLiteral(", "))).toUtf8();
        script += QStringLiteral("COPY %1 (%2) FROM STDIN;\n").arg(table, names.join(QStringLiteral(", "))).toUtf8();
        ForEachRow(db.get(), QStringLiteral("SELECT * FROM \"%1\"").arg(table), [&](sqlite3_stmt* s) {
            for (int i = 0; i < sqlite3_column_count(s); ++i) {
                if (i > 0)
                    script += '\t';
                script += CopyValue(s, i);
            }
            script += '\n';
        });
        // Ends the COPY data, so that psql reads SQL again. A row holding just this text cannot
        // end it early, because CopyValue doubles the backslash.
        script += "\\.\n";
    }
    return typed ? script.toStdString() : std::string();
}

// PostgreSQL refuses to drop a role that still holds privileges, so a repeated run relies on the
// schema having been dropped before, as PostgresSourceScript does. Both strings go into the SQL
// unescaped: user must be a plain identifier and password free of single quotes.
std::string PostgresLoginScript(const std::string& user, const std::string& password)
{
    return "DROP ROLE IF EXISTS " + user + ";\nCREATE ROLE " + user + " LOGIN PASSWORD '" + password + "';\n" +
           PostgresGrantScript(user);
}

// USAGE on the schema is needed besides SELECT, since a schema created anew gives other roles no
// access to its tables.
std::string PostgresGrantScript(const std::string& user)
{
    return "GRANT USAGE ON SCHEMA public TO " + user + ";\nGRANT SELECT ON ALL TABLES IN SCHEMA public TO " + user +
           ";\n";
}

const QString PostgresReader = QStringLiteral("vesk_reader");
// Holds no single quote, which would end the SQL literal in PostgresLoginScript.
const QString PostgresReaderPassword = QStringLiteral("R;e{a}d\"er=1");

bool LoadPostgresSource(PostgresTestServer& server, const QString& sqlitePath, const std::string& tables)
{
    const std::string script = PostgresSourceScript(sqlitePath);
    // The test failure has already been recorded where the script was built.
    if (script.empty())
        return false;
    // psql stops at the first error, so the login is created only when the source and the test's
    // tables went in.
    const bool loaded = server.RunSql(script + tables +
                                      PostgresLoginScript(PostgresReader.toStdString(),
                                                          PostgresReaderPassword.toStdString()));
    EXPECT_TRUE(loaded) << "the source did not load into the PostgreSQL server: " << LastServerError(server);
    return loaded;
}

// Fills in the socket folder as host for each source and leaves the writing to the overload below.
void WritePostgresDataSources(const QString& folder, const PostgresTestServer& server,
                              const QList<QPair<QString, QByteArray>>& sources)
{
    QList<PostgresDataSource> entries;
    for (const auto& [name, extra] : sources)
        entries.append({name, QByteArray::fromStdString(server.SocketFolder()), server.Port(), "postgres", extra});
    WritePostgresDataSources(folder, entries);
}

// Replaces both files in full, so sources has to list every data source the folder is to offer.
void WritePostgresDataSources(const QString& folder, const QList<PostgresDataSource>& sources)
{
    QDir().mkpath(folder);
    QFile drivers(folder + QStringLiteral("/odbcinst.ini"));
    // The section name is what each Driver= line in odbc.ini refers to; the two have to stay
    // equal.
    const QByteArray driver = QByteArray("[PostgreSQL]\nDriver=") + OdbcTestEnvironment::kPostgresDriverPath + "\n";
    QByteArray text;
    for (const PostgresDataSource& source : sources)
        text += "[" + source.name.toUtf8() + "]\nDriver=PostgreSQL\nServername=" + source.host +
                "\nPort=" + QByteArray::number(source.port) + "\nDatabase=" + source.database +
                "\nLFConversion=0\nReadOnly=1\n" + source.extra + "\n";
    QFile sourcesFile(folder + QStringLiteral("/odbc.ini"));
    // The order of the conditions matters: each file is opened before it is written, and a short
    // write counts as a failure.
    if (!drivers.open(QIODevice::WriteOnly) || drivers.write(driver) != driver.size() ||
        !sourcesFile.open(QIODevice::WriteOnly) || sourcesFile.write(text) != text.size())
        ADD_FAILURE() << "cannot write the ODBC set-up into " << folder.toStdString();
}

// PREPARE TRANSACTION detaches the transaction from its session, so the lock stays when psql
// exits. The name vesk_hold is fixed, so a server can hold one such lock at a time. When this
// fails, held_ is false and Release does nothing.
PreparedLock::PreparedLock(PostgresTestServer& server, const std::string& lock) : server_(server)
{
    held_ = server_.RunSql("BEGIN; " + lock + "; PREPARE TRANSACTION 'vesk_hold';");
    EXPECT_TRUE(held_) << lock;
}

// The server is held by reference and has to outlive this object.
PreparedLock::~PreparedLock()
{
    Release();
}

void PreparedLock::Release()
{
    if (held_) {
        EXPECT_TRUE(server_.RunSql("COMMIT PREPARED 'vesk_hold';"));
    }
    // Cleared even when the commit failed, so the destructor does not try and report it a second
    // time.
    held_ = false;
}
