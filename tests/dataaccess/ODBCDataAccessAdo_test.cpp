/*
 * Runs ODBCDataAccess against real ODBC drivers: SQLite for most tests, PostgreSQL where the
 * server itself has to end a session. An AdoTest starts from a source holding the rows of
 * kThreeRows, connects a SourceDataAccess to it, and compares results, exact log lines and the
 * bytes of written table files. Failures are injected through OdbcFaults, which makes the nth call
 * of one kind fail with a given SQLSTATE and message. The tests separate errors that renew the
 * connection and repeat the query from errors that end the run.
 */
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>

#include "../platform/ado/OdbcFaults.h"
#include "AdoText.h"
#include "ComError.h"
#include "Connection.h"
#include "FileBytes.h"
#include "ODBCTable.h"
#include "PostgresTestServer.h"
#include "SourceDataAccess.h"

namespace {

// The second row carries the awkward values: a tab inside the name, a blank at its end and no
// date. The table file tests depend on all three.
constexpr char kThreeRows[] =
    "CREATE TABLE t(id INTEGER, name VARCHAR(20), born DATE);"
    "INSERT INTO t VALUES(1, 'alpha', '2001-02-03'), (2, 'b' || char(9) || 'eta ', NULL), (3, 'gamma', '1999-12-31');";
// The ORDER BY fixes the row order, which SQL otherwise leaves open.
constexpr char kSelectThree[] = "SELECT id, name FROM t ORDER BY id";
// The ids stop at 3, so this gives an empty result that still has its two columns.
constexpr char kSelectNone[] = "SELECT id, name FROM t WHERE id > 99";
// Holds a semicolon and a closing brace, both of which mean something in connection strings, so
// the password has to be quoted wherever it is put into one.
constexpr char kSecret[] = "s3cr;et}";

// The log line of a level 8 message without a method name: "Disconnecting" becomes
// "8|Disconnecting|".
std::string Level8(const char* text)
{
    return std::string("8|") + text + "|";
}

class AdoTest : public ::testing::Test
{
protected:
    // Runs before each test of the fixture, so no test depends on what another left in the table.
    void SetUp() override { CreateSqliteSource(kThreeRows); }

    // kSelectThree as the current result, read through a forward-only cursor
    // that fetches each row from the driver as it is reached.
    static void OpenServerSide(SourceDataAccess& db)
    {
        // The recordset is opened on the connection of db, which must therefore be connected
        // already. SwapResult then takes it over as the current result, in place of the buffered
        // one RunQuery would leave.
        auto serverSide = std::make_unique<ado::Recordset>();
        serverSide->Open(AdoText::Wide(kSelectThree), db.AdoConnection(), ado::adOpenForwardOnly, ado::adLockReadOnly);
        db.SwapResult(std::move(serverSide));
    }
};

// ---- connection

TEST_F(AdoTest, ConnectNamesTheDbmsAndLogsNoConnectionString)
{
    SourceDataAccess db(DbMsSql);
    // The SQLite driver ignores the login; the password must reach no log line.
    const std::string text = std::string("Provider=MSDASQL;Data Source=") + OdbcTestEnvironment::kSqliteDsn +
                             ";User ID=admin;Password=\"" + kSecret + "\";";
    db.Connect(text.c_str());
    EXPECT_TRUE(db.IsConnected());
    EXPECT_STREQ(db.ConnectedDbms(), "SQLite");
    // A type-5 source served by SQLite: no SQL Server table hints.
    EXPECT_FALSE(db.UsesSqlServerHints());
    // The whole log is compared, so an additional line, such as one showing the connection string,
    // fails the test as well.
    const std::vector<std::string> expected = {Level8("Open in Read Only Access Mode."),
                                               Level8("Connected to data source.")};
    EXPECT_EQ(db.logs, expected);

    // Connecting again closes the open connection first.
    db.Reconnect();
    EXPECT_TRUE(db.IsConnected());
    // One line from Connect and one from Reconnect.
    EXPECT_EQ(db.CountLogs(Level8("Connected to data source.")), 2);

    db.Disconnect();
    EXPECT_FALSE(db.IsConnected());
    EXPECT_STREQ(db.ConnectedDbms(), "");
    // With the connection gone its DBMS name is empty, and the declared type decides again:
    // DbMsSql means hints.
    EXPECT_TRUE(db.UsesSqlServerHints());
    // Disconnecting a closed connection is no error.
    db.Disconnect();

    // Exclusive access asks for the other mode.
    SourceDataAccess exclusive(DbMsSql, AccessExclusive);
    exclusive.ConnectSqlite();
    EXPECT_TRUE(exclusive.HasLog(Level8("Open in Exclusive Access Mode.")));
    // The log of db was not cleared on the way, so this covers both of its connections and the
    // disconnects.
    EXPECT_FALSE(db.LogsContain(kSecret) || db.LogsContain("admin"));
}

TEST_F(AdoTest, FailedConnectionsThrowTheDriversTextWithoutThePassword)
{
    // The first case gets as far as looking up a data source that does not exist; the second stops
    // earlier, at the provider.
    struct Case {
        std::string text;
        const char* expected;
    } cases[] = {
        {std::string("Provider=MSDASQL;Data Source=") + OdbcTestEnvironment::kMissingDsn + ";User ID=u;Password=" +
             "\"" + kSecret + "\";",
         "COM Error Code = 80004005"},
        // FoxPro has no provider on Linux.
        {std::string("Provider=VFPOLEDB.1;Data Source=/data/School.dbc;Password=\"") + kSecret +
             "\";Collating Sequence=MACHINE;",
         "Provider cannot be found. It may not be properly installed."},
    };
    for (const Case& c : cases) {
        SourceDataAccess db(DbMsSql);
        try {
            db.Connect(c.text.c_str());
            // ADD_FAILURE records the missing exception and lets the loop go on to the next case,
            // where FAIL would leave the test.
            ADD_FAILURE() << c.text;
        } catch (const XException& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(c.expected), std::string::npos) << what;
            EXPECT_EQ(what.find(kSecret), std::string::npos) << what;
        }
        // A failed attempt must leave the object as if it had never connected, with no DBMS name
        // kept from it.
        EXPECT_FALSE(db.IsConnected());
        EXPECT_FALSE(db.LogsContain(kSecret));
        EXPECT_STREQ(db.ConnectedDbms(), "");
    }
}

TEST_F(AdoTest, TheXBaseTypeTouchesNoDatabase)
{
    // For this type Connect logs a line and returns instead of throwing, so callers carry on and
    // the calls below must all cope without a connection.
    SourceDataAccess db(DbDBaseXBase);
    db.ConnectSqlite();
    EXPECT_FALSE(db.IsConnected());
    EXPECT_TRUE(db.HasLog("7|Connect - Could not connect need to define USE_XBASE|"));
    // 0 is the success code although nothing ran; the caller then finds no rows.
    EXPECT_EQ(db.RunQuery(kSelectThree), 0);
    EXPECT_TRUE(db.HasLog("8|Running Query|ODBCDataAccess::RunQuery"));
    EXPECT_FALSE(db.GetFirstRecord());
    EXPECT_FALSE(db.GetNextRecord());
    EXPECT_EQ(db.GetRecordCount(), 0);
    EXPECT_EQ(db.GetFieldCount(), 0);
    EXPECT_STREQ(db.GetFieldName(0), "");
    EXPECT_STREQ(db.GetValue(db.Column(0)), "");
    // Not null, although the same column reads as an empty text just above.
    EXPECT_FALSE(db.IsNull(db.Column(0)));
    db.Disconnect();
    EXPECT_TRUE(db.HasLog("7|Disconnect: Xbase not defined!|"));
}

// ---- queries and rows

TEST_F(AdoTest, RecordCountsAndFirstRecordOnThreeAndEmptyResults)
{
    SourceDataAccess db;
    db.ConnectSqlite();
    struct Case {
        const char* sql;
        int count;
    } cases[] = {{kSelectThree, 3}, {kSelectNone, 0}};
    for (const Case& c : cases) {
        // Drops the connection's lines, and on the second pass those of the first case, so that
        // the exact comparison below sees one query only.
        db.logs.clear();
        EXPECT_EQ(db.RunQuery(c.sql), 0);
        EXPECT_EQ(db.GetRecordCount(), c.count);
        // The SQL itself is logged at level 9 and the steps around it at level 8; the order of the
        // lines is checked too.
        const std::vector<std::string> expected = {
            "8|Running Query|ODBCDataAccess::RunQuery",
            std::string("9|") + c.sql + "|",
            Level8("GetRecordCount: Finishing Getting Record Count."),
            Level8("GetRecordCount: Validating RecordCount."),
            Level8("GetRecordCount: Driver supports RecordCount"),
            "8|GetRecordCount: Found Record Count of " + std::to_string(c.count) + "|",
        };
        EXPECT_EQ(db.logs, expected);
        EXPECT_EQ(db.GetFirstRecord(), c.count > 0);
        // GetFirstRecord already stands on row 1, so counting starts there: for three rows, 1 plus
        // two successful GetNextRecord calls.
        int rows = c.count > 0 ? 1 : 0;
        while (rows > 0 && db.GetNextRecord())
            ++rows;
        EXPECT_EQ(rows, c.count);
        // The buffered result starts again at any time.
        EXPECT_EQ(db.GetFirstRecord(), c.count > 0);
    }
    // Forward-only asked for, the client cursor still counts exactly.
    SourceDataAccess forward(DbMsSql, AccessForwardOnly);
    forward.ConnectSqlite();
    forward.Run(kSelectThree);
    EXPECT_EQ(forward.GetRecordCount(), 3);
}

TEST_F(AdoTest, AResultThatDoesNotKnowItsCountIsCountedByHand)
{
    SourceDataAccess db;
    db.ConnectSqlite();
    // A buffered result knows its count, so only this cursor reaches the branch that counts row by
    // row.
    OpenServerSide(db);
    // The count is found by walking the rows, and that uses up a forward-only result:
    // GetNextRecord has nothing left afterwards.
    EXPECT_EQ(db.GetRecordCount(), 3);
    EXPECT_TRUE(db.HasLog(Level8("GetRecordCount: Lets determine record count manually.")));
    EXPECT_TRUE(db.HasLog(Level8("GetRecordCount: Found Record Count of 3")));
    // Left at its end.
    EXPECT_FALSE(db.GetNextRecord());
}

TEST_F(AdoTest, ResultColumnsAndClosingTheQuery)
{
    SourceDataAccess db;
    db.ConnectSqlite();
    // The alias makes sure that GetFieldName reports the name in the result, "label", and not the
    // column's name in the table.
    db.Run("SELECT id, name AS label, born FROM t");
    ASSERT_EQ(db.GetFieldCount(), 3);
    EXPECT_STREQ(db.GetFieldName(1), "label");
    EXPECT_STREQ(db.GetFieldTypeName(0), "Integer");
    EXPECT_STREQ(db.GetFieldTypeName(2), "DBDate");
    // A code without a name gets a fixed text rather than an error. 8192 is ADO's adArray flag
    // standing alone, which does have a name.
    EXPECT_STREQ(ODBCDataAccess::FieldTypeName(12345), "UNKNOWN!");
    EXPECT_STREQ(ODBCDataAccess::FieldTypeName(8192), "Array");

    // CloseQuery empties the query model first.
    ODBCTable* table = db.AddTable("t", "t", false, XString());
    db.AddFieldUnchecked(table, "id");
    // Shows that the field is in the SQL before closing; without this the search after CloseQuery
    // would pass even if the field had never been there.
    ASSERT_NE(std::string(db.BuildQuery().Buffer()).find("t.id"), std::string::npos);
    db.CloseQuery();
    EXPECT_EQ(std::string(db.BuildQuery().Buffer()).find("t.id"), std::string::npos);
    EXPECT_EQ(db.GetFieldCount(), 0);
    EXPECT_FALSE(db.GetFirstRecord());
    // Closing again is no error.
    db.CloseQuery();
}

TEST_F(AdoTest, TrialQueriesTellWhetherAQueryRuns)
{
    SourceDataAccess db;
    db.ConnectSqlite();
    db.logs.clear();
    EXPECT_TRUE(db.TrialQuery(kSelectThree));
    // A query the driver rejects gives false here, where RunQuery throws.
    EXPECT_FALSE(db.TrialQuery("SELECT missing FROM nowhere"));
    // The current result is not touched, and nothing is logged.
    EXPECT_EQ(db.GetFieldCount(), 0);
    EXPECT_TRUE(db.logs.empty());
    db.Disconnect();
    // No connection also counts as "does not run", not as an exception.
    EXPECT_FALSE(db.TrialQuery(kSelectThree));
}

TEST_F(AdoTest, AFailingQueryEndsWithTheDriversText)
{
    SourceDataAccess db;
    db.ConnectSqlite();
    const char* sql = "SELECT missing FROM nowhere";
    try {
        db.RunQuery(sql);
        ADD_FAILURE() << "no error";
    } catch (const XException& e) {
        // rfind with position 0 looks at the start of the text only, so this checks a prefix; the
        // driver's own words follow it.
        EXPECT_EQ(std::string(e.what()).rfind("While executing query: ", 0), 0u) << e.what();
        EXPECT_NE(std::string(e.what()).find("nowhere"), std::string::npos) << e.what();
    }
    // The log line also names the SQL, which helps to find the query later. Only its start is
    // compared, because the driver's text comes after the tab.
    EXPECT_TRUE(db.LogsContain(std::string("9|RunQuery: While executing: ") + sql + ", Error number: 80004005\t"));
    // The next query runs on the same connection.
    EXPECT_EQ(db.RunQuery(kSelectThree), 0);
}

// ---- errors

TEST(ODBCDataAccessErrors, DescribeComErrorListsTheConnectionsErrorsFirst)
{
    // Never connected: describing an error needs only the connection object and its error list,
    // which is still empty for the first part.
    SourceDataAccess db;
    const ado::ComError error(ado::E_FAIL_HRESULT, u"ODBC", u"it broke");
    const std::string bare = db.DescribeComError(&db.AdoConnection(), error).Buffer();
    EXPECT_EQ(bare, "COM Error Code = 80004005, Code Meaning = Unspecified error\r\nSource = ODBC, Description = it broke");
    EXPECT_TRUE(db.HasLog("8|" + bare + "|"));

    // Two errors with codes of different length show the number format: lower-case hex without
    // padding, so 0x1f appears as "1f".
    db.AdoConnection().GetErrors().Assign(
        {ado::Error(static_cast<ado::HRESULT>(0x80040E14u), u"42000", 1, u"ODBC", u"first"),
         ado::Error(0x1f, u"HY000", 2, u"ODBC", u"second")});
    // Each driver error takes a line of its own, in list order, and the COM error's description
    // closes the text.
    const std::string full = db.ComErrorToException(&db.AdoConnection(), error).what();
    EXPECT_EQ(full, "Error number: 80040e14\tfirst\r\nError number: 1f\tsecond\r\n" + bare);
    // The two errors are still in the connection's list, but with a null connection they are left
    // out and only the COM error is described.
    EXPECT_EQ(std::string(db.DescribeComError(nullptr, error).Buffer()), bare);
}

TEST(ODBCDataAccessErrors, FieldStatusTexts)
{
    SourceDataAccess db;
    EXPECT_STREQ(ODBCDataAccess::FieldStatusText(0), "adFieldOK - OK.");
    EXPECT_EQ(std::string(ODBCDataAccess::FieldStatusText(6)).rfind("adFieldDataOverflow - ", 0), 0u);
    EXPECT_EQ(std::string(ODBCDataAccess::FieldStatusText(0x100000)).rfind("adFieldPendingUnknownDelete - ", 0), 0u);
    // Codes are matched whole, not bit by bit: 0x10001 combines two bits and so finds no text.
    for (int status : {1, 14, 27, 0x10001})
        EXPECT_STREQ(ODBCDataAccess::FieldStatusText(status), "Undefined field status.") << status;
    // Neither a connection nor a field is given; the text still comes out, with the status
    // reported as undefined.
    const XException e = db.FieldStatusToException(nullptr, ado::ComError(ado::E_FAIL_HRESULT, u"x", u"y"), nullptr);
    EXPECT_NE(std::string(e.what()).find("Description = y Field Status: Undefined field status."), std::string::npos);
}

// ---- lost connections through the fault seam

struct FaultCase {
    // The SQLSTATE the driver call is made to fail with.
    const char* state;
    const char* message;
    int code;  // 0: the run ends
};

TEST_F(AdoTest, ExecuteFailuresThatAskForANewConnection)
{
    // HY000 is the general error state, so for those cases the ORA number in the message has to
    // decide. HYT01, a connection timeout, asks for a new connection, while HYT00, a query
    // timeout, ends the run: repeating a slow query would not make it faster.
    const FaultCase cases[] = {
        {"08S01", "Communication link failure", DataAccessBase::kLostConnection},
        {"08003", "Connection not open", DataAccessBase::kLostConnection},
        {"57P01", "terminating connection due to administrator command", DataAccessBase::kLostConnection},
        {"HY000", "ORA-03113: end-of-file on communication channel", DataAccessBase::kLostConnection},
        {"HY000", "ORA-03135: connection lost contact", DataAccessBase::kLostConnection},
        {"HY000", "ORA-12170: TNS:Connect timeout occurred", DataAccessBase::kConnectTimeout},
        {"HYT01", "Connection timeout expired", DataAccessBase::kConnectTimeout},
        {"HYT00", "Query timeout expired", 0},
        {"HY000", "ORA-00942: table or view does not exist", 0},
    };
    // One connection serves all cases, because RunQuery only reports the loss through its code and
    // leaves the renewal to its callers.
    SourceDataAccess db;
    db.ConnectSqlite();
    for (const FaultCase& c : cases) {
        OdbcFaults faults;
        faults.Fail(OdbcFaults::Call::kExecDirect, 1, c.state, c.message);
        if (c.code) {
            EXPECT_EQ(db.RunQuery(kSelectThree), c.code) << c.message;
        } else {
            try {
                db.RunQuery(kSelectThree);
                ADD_FAILURE() << c.message;
            } catch (const XException& e) {
                EXPECT_EQ(std::string(e.what()), std::string("While executing query: ") + c.message);
            }
        }
        // Proves that the injected fault was really met; otherwise a case could pass or fail for
        // another reason.
        EXPECT_EQ(faults.Failures(), 1);
        EXPECT_FALSE(db.GetFirstRecord()) << c.message;
    }
}

// The Students step, written through the table writer.
void BeginNames(SourceDataAccess& db, const char* title, const char* file)
{
    // Opens the table and fills the query model; the caller then runs WriteTable or ExecuteQuery
    // on it.
    db.BeginTable(title, file, false);
    ODBCTable* t = db.AddTable("t", "t", true, XString());
    db.AddColumn(t, "name", SourceDataAccess::Getter(&DataAccessBase::ColumnText), "Name", true, 0);
    db.AddColumn(t, "born", SourceDataAccess::Getter(&DataAccessBase::ColumnDate), "Born", true, 0);
    // The id only sorts the rows. It is not added as a column, so the file holds just name and
    // date.
    db.AddOrder(db.AddFieldUnchecked(t, "id"), false);
}

TEST_F(AdoTest, WriteTableGivesTheDataFileOfAWholeTable)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SourceDataAccess db;
    ASSERT_TRUE(db.SetQMXFolder(dir.path()));
    // Has to be set before writing: 2001-02-03 goes out as 20010203.
    db.SetDateFormat("YYYYMMDD");
    db.ConnectSqlite();
    BeginNames(db, "Names", "Names.qtb");
    EXPECT_EQ(db.WriteTable(nullptr, XString()), 3);
    db.EndTable();
    // In the second row the tab inside the name and the blank at its end are gone, leaving "beta",
    // and the missing date is an empty field. Columns are split by tabs, so a tab left in a value
    // would shift the ones after it.
    EXPECT_EQ(ReadBytes(dir.filePath("Names.qtb").toStdString()),
              "alpha\t20010203\r\nbeta\t\r\ngamma\t19991231\r\n");
    // No result is left open between tables.
    EXPECT_EQ(db.GetFieldCount(), 0);
}

// The connection lost as the query starts, or while its rows are fetched:
// renewed, and the query run again on the new connection.
TEST_F(AdoTest, ALostConnectionIsRenewedAndTheQueryRunAgain)
{
    // The first case fails before a row has arrived, the second at the second fetch, when the
    // result is already partly read.
    const std::pair<OdbcFaults::Call, int> failures[] = {{OdbcFaults::Call::kExecDirect, 1},
                                                         {OdbcFaults::Call::kFetch, 2}};
    for (const auto& [call, nth] : failures) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        SourceDataAccess db;
        ASSERT_TRUE(db.SetQMXFolder(dir.path()));
        db.SetDateFormat("YYYYMMDD");
        db.ConnectSqlite();
        {
            OdbcFaults faults;
            faults.Fail(call, nth, "08S01", "Communication link failure");
            BeginNames(db, "Names", "Names.qtb");
            // Three, not more: rows read before the loss must not be counted again when the query
            // is repeated.
            EXPECT_EQ(db.WriteTable(nullptr, XString()), 3);
            db.EndTable();
            EXPECT_EQ(faults.Failures(), 1);
        }
        EXPECT_FALSE(db.HasLog("7|Open table Names failed, skipping.|"));
        // Connected once at the start and once more by the renewal.
        EXPECT_EQ(db.CountLogs(Level8("Connected to data source.")), 2);
        // The same bytes as without a fault, so the repeated query neither doubles nor drops a
        // row.
        EXPECT_EQ(ReadBytes(dir.filePath("Names.qtb").toStdString()),
                  "alpha\t20010203\r\nbeta\t\r\ngamma\t19991231\r\n");
    }
}

// The school dates and the host's lists read their rows after ExecuteQuery
// without looking at its result.
TEST_F(AdoTest, ExecuteQueryRenewsALostConnectionAndRunsTheQueryAgain)
{
    SourceDataAccess db;
    db.ConnectSqlite();
    OdbcFaults faults;
    faults.Fail(OdbcFaults::Call::kExecDirect, 1, "57P01", "terminating connection due to administrator command");
    BeginNames(db, "Names", "Names.qtb");
    // True means that the repeated query worked; the renewal happened inside this call, without
    // help from the caller.
    ASSERT_TRUE(db.ExecuteQuery());
    EXPECT_EQ(faults.Failures(), 1);
    EXPECT_EQ(db.CountLogs(Level8("Connected to data source.")), 2);
    int rows = 0;
    // Reads the rows as such callers do, to show that the result belongs to the renewed connection
    // and is complete.
    for (bool more = db.GetFirstRecord(); more; more = db.GetNextRecord())
        ++rows;
    EXPECT_EQ(rows, 3);
}

// A row that cannot be read ends the rows with an error, not as if the result
// ended there.
TEST_F(AdoTest, ARowThatCannotBeReadIsAnErrorNotTheEnd)
{
    SourceDataAccess db;
    db.ConnectSqlite();
    // The rows must still be with the driver when the fault is set; a buffered result would have
    // fetched them already.
    OpenServerSide(db);
    OdbcFaults faults;
    faults.Fail(OdbcFaults::Call::kFetch, 1, "08S01", "Communication link failure");
    // This succeeds with the fault already set, because row 1 was fetched when the cursor opened.
    // The failing fetch is therefore the one for row 2.
    ASSERT_TRUE(db.GetFirstRecord());
    try {
        db.GetNextRecord();
        ADD_FAILURE() << "the rows end quietly";
    } catch (const XException& e) {
        EXPECT_NE(std::string(e.what()).find("Communication link failure"), std::string::npos) << e.what();
    }
}

TEST_F(AdoTest, AQueryTimeOutEndsTheRunWithTheSql)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SourceDataAccess db;
    ASSERT_TRUE(db.SetQMXFolder(dir.path()));
    db.ConnectSqlite();
    OdbcFaults faults;
    faults.Fail(OdbcFaults::Call::kExecDirect, 1, "HYT00", "Query timeout expired");
    BeginNames(db, "Names", "Names.qtb");
    // Built before the run, to compare with the SQL that the error message must quote.
    const std::string sql = db.BuildQuery().Buffer();
    try {
        db.WriteTable(nullptr, XString());
        ADD_FAILURE() << "the run goes on";
    } catch (const XException& e) {
        // The texts are nested: the driver's message, RunQuery's prefix around it, and the table
        // writer's sentence with the SQL outside.
        EXPECT_EQ(std::string(e.what()),
                  "Failed with error [While executing query: Query timeout expired] while parsing query: " + sql);
    }
    // Still the first connection, so a query timeout caused no renewal.
    EXPECT_EQ(db.CountLogs(Level8("Connected to data source.")), 1);
}

// The run's opening keeps the connection the database-type detection has
// just opened for the same connection string; for any other it connects.
TEST_F(AdoTest, OpenDatabaseKeepsTheDetectionsConnectionToTheSameSource)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SourceDataAccess db;
    ASSERT_TRUE(db.SetQMXFolder(dir.path()));
    db.Connect(SqliteConnectionString().c_str());
    db.OpenDatabase(SqliteConnectionString().c_str(), false);
    EXPECT_TRUE(db.IsConnected());
    EXPECT_EQ(db.CountLogs(Level8("Connected to data source.")), 1);
    EXPECT_TRUE(db.HasLog(Level8("Using the connection opened for the database type detection.")));

    // This leads to the same database, as SQLite ignores the login, but the strings differ, and
    // the string is what decides.
    const std::string other = SqliteConnectionString() + "User ID=someone;";
    db.OpenDatabase(other.c_str(), false);
    EXPECT_EQ(db.CountLogs(Level8("Connected to data source.")), 2);
    // Closed, the same text connects again.
    db.Disconnect();
    // The text equals that of the last connection, but a closed connection cannot be kept, hence
    // the third connect.
    db.OpenDatabase(other.c_str(), false);
    EXPECT_TRUE(db.IsConnected());
    EXPECT_EQ(db.CountLogs(Level8("Connected to data source.")), 3);
}

// ---- end of a run

TEST_F(AdoTest, EndDisconnectsUnlessKeptOpen)
{
    for (bool keepOpen : {false, true}) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        SourceDataAccess db;
        ASSERT_TRUE(db.SetQMXFolder(dir.path()));
        db.OpenDatabase(SqliteConnectionString().c_str(), keepOpen);
        ASSERT_TRUE(db.IsConnected());
        // Leaves only the lines of End itself for the checks below.
        db.logs.clear();
        db.End();
        EXPECT_EQ(db.IsConnected(), keepOpen);
        EXPECT_EQ(db.HasLog(Level8("Disconnecting")), !keepOpen);
        const std::vector<std::string> expected = {
            "7|Finished Extraction|",  Level8("Finishing Import"), Level8("Saving Bridge Config"),
            Level8("Clearing Run Data"), "5|Export complete.|",    Level8("End Extract Log"),
            Level8("Extract Log Ended"),
        };
        // Looks for each line on its own, so neither their order nor additional lines matter here.
        for (const std::string& line : expected)
            EXPECT_TRUE(db.HasLog(line)) << line;
        EXPECT_TRUE(QFileInfo(QDir(dir.path()).filePath("SchoolConfig.xml")).exists());
    }
}

// ---- a real lost connection

TEST(ODBCDataAccessPostgres, ASessionEndedBetweenTablesIsRenewedAndTheNextQueryRunOnTheNewOne)
{
    std::string whyNot;
    PostgresTestServer* server = PostgresTestServer::Get(whyNot);
    // Without a server the test is skipped with the reason in whyNot, not failed.
    if (!server)
        GTEST_SKIP() << "PostgreSQL tests skipped: " << whyNot;
    // These tests do not use the AdoTest fixture, so they bring up the ODBC environment themselves
    // before connecting.
    OdbcTestEnvironment::Instance();
    ASSERT_TRUE(server->RunSql("DROP TABLE IF EXISTS t;"
                               "CREATE TABLE t(id int, name varchar(20), born date);"
                               "INSERT INTO t VALUES(1, 'alpha', '2001-02-03'), (2, 'beta', NULL);"
                               "GRANT SELECT ON t TO vesk;"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Declared as SQL Server but served by PostgreSQL; what the connection reports overrides the
    // type, so no table hints are used.
    SourceDataAccess db(DbMsSql);
    ASSERT_TRUE(db.SetQMXFolder(dir.path()));
    db.SetDateFormat("YYYYMMDD");
    db.Connect(server->OdbcConnectionString().c_str());
    EXPECT_FALSE(db.UsesSqlServerHints());

    BeginNames(db, "First", "First.qtb");
    EXPECT_EQ(db.WriteTable(nullptr, XString()), 2);
    db.EndTable();

    // Between the tables the server ends the session.
    ASSERT_TRUE(db.RunQuery("SELECT pg_backend_pid()") == 0 && db.GetFirstRecord());
    // Copied into a string of its own, because the result it comes from is closed on the next
    // line.
    const std::string backend = db.GetValue(db.Column(0)).Buffer();
    db.CloseQuery();
    // Sent through the server helper and not through db, which learns of the loss only with its
    // next query.
    ASSERT_TRUE(server->RunSql("SELECT pg_terminate_backend(" + backend + ");"));

    BeginNames(db, "Second", "Second.qtb");
    EXPECT_EQ(db.WriteTable(nullptr, XString()), 2);
    db.EndTable();
    EXPECT_FALSE(db.HasLog("7|Open table Second failed, skipping.|"));
    // One connect at the start and one renewal; the first table needed none.
    EXPECT_EQ(db.CountLogs(Level8("Connected to data source.")), 2);
    EXPECT_EQ(ReadBytes(dir.filePath("Second.qtb").toStdString()), "alpha\t20010203\r\nbeta\t\r\n");
    EXPECT_FALSE(db.LogsContain(PostgresTestServer::kPassword));
}

TEST(ODBCDataAccessPostgres, ClosingADeadConnectionDoesNotThrow)
{
    std::string whyNot;
    PostgresTestServer* server = PostgresTestServer::Get(whyNot);
    if (!server)
        GTEST_SKIP() << "PostgreSQL tests skipped: " << whyNot;
    OdbcTestEnvironment::Instance();
    // The type matches the server this time, and the result is left open when the session ends.
    SourceDataAccess db(DbPostgres);
    db.Connect(server->OdbcConnectionString().c_str());
    ASSERT_TRUE(db.RunQuery("SELECT pg_backend_pid()") == 0 && db.GetFirstRecord());
    const std::string backend = db.GetValue(db.Column(0)).Buffer();
    ASSERT_TRUE(server->RunSql("SELECT pg_terminate_backend(" + backend + ");"));
    // The buffered result stays readable; the connection closes quietly.
    EXPECT_STREQ(db.GetValue(db.Column(0)), backend.c_str());
    // Both closing steps run on a connection whose server side is already gone. An exception here
    // would turn a finished run into a failed one.
    EXPECT_NO_THROW(db.CloseQuery());
    EXPECT_NO_THROW(db.Disconnect());
    EXPECT_FALSE(db.IsConnected());
}

}  // namespace
