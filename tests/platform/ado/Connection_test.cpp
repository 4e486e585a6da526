/*
 * Exercises Connection and Recordset against real ODBC drivers. The SQLite tests cover opening and
 * closing, the Errors collection and schema queries, using a small database made anew for each
 * test. The PostgreSQL tests need a server and are skipped when none can be had. They cover a
 * password full of separators and the recovery from a session ended by the server, where the
 * error's RenewCode tells the caller to connect again.
 */
#include "ComError.h"
#include "Connection.h"
#include "PostgresTestServer.h"
#include "Recordset.h"
#include "SqliteSource.h"

#include <gtest/gtest.h>
#include <set>

using namespace ado;

namespace {

// Reads from the current row to the end and leaves the recordset there, so it can be used once per
// recordset. The set drops row order and duplicates, and comparisons depend on neither.
std::set<std::u16string> Column(Recordset& rs, const char* name) {
    std::set<std::u16string> values;
    for (; !rs.EndOfFile(); rs.MoveNext())
        values.insert(std::u16string(rs.GetFields().Item(W(name)).Value().TextValue()));
    return values;
}

class ConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The names are chosen to collide when treated as patterns: a_b would also match axb, c_d
        // would match cxd, and c% would match every column starting with c.
        CreateSqliteSource("CREATE TABLE a_b(c_d INTEGER, cxd INTEGER, \"c%\" INTEGER);"
                           "CREATE TABLE axb(x INTEGER);"
                           "CREATE VIEW v_a AS SELECT x FROM axb;");
    }
};

TEST_F(ConnectionTest, OpensADataSourceThroughTheProviderString) {
    Connection connection;
    EXPECT_EQ(connection.State(), adStateClosed);
    connection.PutMode(adModeRead);
    connection.Open(W(SqliteConnectionString()));
    EXPECT_EQ(connection.State(), adStateOpen);
    EXPECT_EQ(connection.DbmsName(), u"SQLite");
    Recordset rs;
    rs.Open(W("SELECT name FROM sqlite_master WHERE type = 'table'"), connection);
    EXPECT_FALSE(rs.EndOfFile());
    try {
        // Opening an open connection is refused without disturbing it: the Close that follows
        // still succeeds. A second Close throws, as the connection is no longer open.
        connection.Open(W(SqliteConnectionString()));
        ADD_FAILURE() << "opened twice";
    } catch (const ComError& e) {
        EXPECT_EQ(e.Hresult(), AdoErrorHresult(adErrObjectOpen));
    }
    connection.Close();
    EXPECT_EQ(connection.State(), adStateClosed);
    EXPECT_THROW(connection.Close(), ComError);
}

TEST_F(ConnectionTest, FailuresFillTheErrorsCollection) {
    struct Case {
        std::string text;
        HRESULT hresult;
    } cases[] = {
        // NoCreat: a database file that is not there is not made.
        {std::string("Provider=MSDASQL;Data Source=") + OdbcTestEnvironment::kMissingDsn, E_FAIL_HRESULT},
        {"Provider=MSDASQL;Data Source=no_such_dsn;User ID=u;Password=secret", E_FAIL_HRESULT},
        {"Provider=VFPOLEDB.1;Data Source=/v/a.dbc;Password=\"secret\"", AdoErrorHresult(adErrProviderNotFound)},
    };
    for (const Case& c : cases) {
        Connection connection;
        try {
            connection.Open(W(c.text.c_str()));
            ADD_FAILURE() << c.text;
        } catch (const ComError& e) {
            EXPECT_EQ(e.Hresult(), c.hresult) << c.text;
            EXPECT_FALSE(Contains(e.Description(), "secret"));
        }
        // A failed Open leaves the connection closed but its errors readable, even when the
        // provider is rejected before a driver is involved.
        EXPECT_EQ(connection.State(), adStateClosed);
        ASSERT_GE(connection.GetErrors().Count(), 1) << c.text;
        for (long i = 0; i < connection.GetErrors().Count(); ++i)
            EXPECT_FALSE(Contains(connection.GetErrors().Item(i).Description(), "secret"));
        // Items are numbered from 0, so the count itself is the first index out of range.
        EXPECT_THROW(connection.GetErrors().Item(connection.GetErrors().Count()), ComError);
    }
}

TEST_F(ConnectionTest, SchemaRestrictionsMatchNamesLiterally) {
    Connection connection;
    connection.Open(W(SqliteConnectionString()));
    // '_' would match any character in a catalogue pattern: "a_b" must not find "axb".
    auto tables = connection.OpenSchema(adSchemaTables, {W(""), W(""), W("a_b")});
    EXPECT_EQ(Column(*tables, "TABLE_NAME"), std::set<std::u16string>({u"a_b"}));
    auto all = connection.OpenSchema(adSchemaTables);
    EXPECT_EQ(Column(*all, "TABLE_NAME"), std::set<std::u16string>({u"a_b", u"axb", u"v_a"}));

    // The restrictions are given in the order catalogue, schema, table, column. Leaving off the
    // last one, as done below, returns all three columns of a_b.
    auto columns = connection.OpenSchema(adSchemaColumns, {W(""), W(""), W("a_b"), W("c_d")});
    EXPECT_EQ(Column(*columns, "COLUMN_NAME"), std::set<std::u16string>({u"c_d"}));
    auto percent = connection.OpenSchema(adSchemaColumns, {W(""), W(""), W("a_b"), W("c%")});
    EXPECT_EQ(Column(*percent, "COLUMN_NAME"), std::set<std::u16string>({u"c%"}));
    auto every = connection.OpenSchema(adSchemaColumns, {W(""), W(""), W("a_b")});
    EXPECT_EQ(every->RecordCount(), 3);
}

class PostgresConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string whyNot;
        server = PostgresTestServer::Get(whyNot);
        // GTEST_SKIP returns from SetUp and keeps the test body from running, so the bodies can
        // use server without checking it for null.
        if (!server)
            GTEST_SKIP() << "PostgreSQL tests skipped: " << whyNot;
        OdbcTestEnvironment::Instance();
    }

    PostgresTestServer* server = nullptr;
};

TEST_F(PostgresConnectionTest, APasswordWithSeparatorsAndBracesLogsIn) {
    // The provider form the data layer writes: the password quoted, with its ';', '{', '}' and '='.
    std::string password;
    // A double quote inside a quoted value is written twice, so each one in the password is
    // doubled before the whole is put between quotes.
    for (char c : std::string(PostgresTestServer::kPassword)) {
        password += c;
        if (c == '"')
            password += c;
    }
    std::string text = "Provider=MSDASQL;Driver=" + std::string(OdbcTestEnvironment::kPostgresDriver) +
                       ";Servername=127.0.0.1;Port=" + std::to_string(server->Port()) +
                       ";Database=postgres;SSLmode=disable;User ID=" + PostgresTestServer::kUser + ";Password=\"" +
                       password + "\"";
    Connection connection;
    connection.Open(W(text.c_str()));
    EXPECT_EQ(connection.DbmsName(), u"PostgreSQL");

    // The same string with a wrong password must fail. This shows that the server really checks
    // passwords, without which the login above would prove nothing.
    Connection wrong;
    std::string bad = text.substr(0, text.find("Password=")) + "Password=\"nope\"";
    EXPECT_THROW(wrong.Open(W(bad.c_str())), ComError);
}

TEST_F(PostgresConnectionTest, ATerminatedSessionAsksForANewConnection) {
    Connection connection;
    connection.Open(W(server->OdbcConnectionString()));
    Recordset pid;
    pid.PutCursorLocation(adUseClient);
    // The id is cast to text so that it can be read with TextValue. It has only digits, so
    // narrowing each UTF-16 unit to a char below loses nothing.
    pid.Open(W("SELECT pg_backend_pid()::text"), connection);
    std::string backend;
    for (char16_t c : pid.GetFields().Item(0L).Value().TextValue())
        backend += static_cast<char>(c);
    ASSERT_TRUE(server->RunSql("SELECT pg_terminate_backend(" + backend + ");"));

    Recordset next;
    next.PutCursorLocation(adUseClient);
    try {
        // The client learns that the session is gone only when it next uses it, so the error comes
        // from this query and not from the termination.
        next.Open(W("SELECT 1"), connection);
        FAIL() << "the query ran on a terminated session";
    } catch (const ComError& e) {
        EXPECT_EQ(e.RenewCode(), kRenewLostConnection) << e.what();
    }
    // The dead connection still counts as open and closes quietly.
    EXPECT_EQ(connection.State(), adStateOpen);
    EXPECT_NO_THROW(connection.Close());
    // After Close the same Connection object can be opened again, and gets a new session that
    // answers queries.
    connection.Open(W(server->OdbcConnectionString()));
    Recordset again;
    again.PutCursorLocation(adUseClient);
    again.Open(W("SELECT 1"), connection);
    EXPECT_EQ(again.RecordCount(), 1);
}

}  // namespace
