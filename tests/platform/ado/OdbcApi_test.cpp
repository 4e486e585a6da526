/*
 * Runs queries against a three-row SQLite table while OdbcFaults makes chosen ODBC calls fail, and
 * checks how each failure surfaces: as a ComError with a renew code, as an entry in the
 * connection's error list, or as the status of a single field. The fixture opens a fresh
 * connection for each test, and Run() turns one buffered query into a single number. A fault
 * counts calls from the moment it is armed, so the expected results depend on how many executes,
 * fetches and reads come before it.
 */
#include "ComError.h"
#include "Connection.h"
#include "OdbcFaults.h"
#include "Recordset.h"
#include "SqliteSource.h"

#include <gtest/gtest.h>

using namespace ado;

namespace {

class OdbcApiTest : public ::testing::Test {
protected:
    void SetUp() override {
        CreateSqliteSource("CREATE TABLE t(id INTEGER, name TEXT);"
                           "INSERT INTO t VALUES(1, 'alpha'), (2, 'beta'), (3, 'gamma');");
        connection.Open(W(SqliteConnectionString()));
    }

    // Opens a client-side query; the renew code of its failure, or -1 when it ran.
    int Run(const char* sql = "SELECT id, name FROM t") {
        Recordset rs;
        rs.PutCursorLocation(adUseClient);
        try {
            rs.Open(W(sql), connection);
        } catch (const ComError& e) {
            lastError = e.Description();
            return e.RenewCode();
        }
        // -1 stays apart from 0, which is the renew code of a query that failed but needs no new
        // connection.
        return -1;
    }

    Connection connection;
    std::u16string lastError;
};

TEST_F(OdbcApiTest, FailuresOnExecuteAskForRenewalOnlyWhenTheConnectionIsGone) {
    struct Case {
        const char* state;
        const char* message;
        int code;
    } cases[] = {
        {"08S01", "Communication link failure", kRenewLostConnection},
        {"57P01", "terminating connection due to administrator command", kRenewLostConnection},
        {"HY000", "ORA-03113: end-of-file on communication channel", kRenewLostConnection},
        {"HYT01", "Connection timeout expired", kRenewConnectTimeout},
        {"HYT00", "Query timeout expired", 0},
        {"42000", "syntax error", 0},
    };
    for (const Case& c : cases) {
        OdbcFaults faults;
        // A count of 2 lets the first Run() through and fails the second; the third passes because
        // the countdown is spent. That is why Failures() ends at 1 and the same connection works
        // again.
        faults.Fail(OdbcFaults::Call::kExecDirect, 2, c.state, c.message);
        EXPECT_EQ(Run(), -1) << c.state;
        EXPECT_EQ(Run(), c.code) << c.state;
        EXPECT_EQ(lastError, W(c.message));
        ASSERT_EQ(connection.GetErrors().Count(), 1);
        EXPECT_EQ(connection.GetErrors().Item(0).SQLState(), W(c.state));
        EXPECT_EQ(Run(), -1) << c.state;
        EXPECT_EQ(faults.Failures(), 1);
    }
    // The data layer's renewal: close (quietly) and open again.
    EXPECT_NO_THROW(connection.Close());
    connection.Open(W(SqliteConnectionString()));
    EXPECT_EQ(Run(), -1);
}

TEST_F(OdbcApiTest, AFetchFailureWhileBufferingFailsTheOpen) {
    OdbcFaults faults;
    // Two rows are already buffered when the third fetch fails, yet the open throws instead of
    // handing back a short result.
    faults.Fail(OdbcFaults::Call::kFetch, 3, "08S01", "Communication link failure");
    EXPECT_EQ(Run(), kRenewLostConnection);
    // Forward-only: the failure surfaces on the move that fetches.
    faults.Fail(OdbcFaults::Call::kFetch, 2, "HY000", "disk I/O error");
    Recordset rs;
    // Open() itself fetches row 1, so the id can be read before any move and the second fetch
    // belongs to MoveNext().
    rs.Open(W("SELECT id FROM t"), connection, adOpenForwardOnly, adLockReadOnly, adCmdText);
    EXPECT_EQ(rs.GetFields().Item(0L).Value().IntegerValue(), 1);
    EXPECT_THROW(rs.MoveNext(), ComError);
}

TEST_F(OdbcApiTest, AValueOutOfRangeMarksOnlyItsField) {
    OdbcFaults faults;
    // Row 1 reads id, then name; the third read is row 2's id.
    faults.Fail(OdbcFaults::Call::kGetData, 3, "22003", "Numeric value out of range");
    Recordset rs;
    rs.PutCursorLocation(adUseClient);
    rs.Open(W("SELECT id, name FROM t ORDER BY id"), connection);
    rs.MoveNext();
    EXPECT_EQ(rs.GetFields().Item(0L).Status(), adFieldDataOverflow);
    // The status guards the value: reading it throws, while the name in the same row stays
    // readable.
    EXPECT_THROW(rs.GetFields().Item(0L).Value(), ComError);
    EXPECT_EQ(rs.GetFields().Item(1L).Value().TextValue(), u"beta");
    rs.MoveNext();
    EXPECT_EQ(rs.GetFields().Item(0L).Value().IntegerValue(), 3);
    // A failure that is not about the value ends the read.
    faults.Fail(OdbcFaults::Call::kGetData, 2, "HY000", "general error");
    // The second read is row 1's name. The result is 0 rather than -1: the open failed, but
    // nothing in the diagnostic points to a lost connection.
    EXPECT_EQ(Run(), 0);
}

}  // namespace
