/*
 * Checks how a Recordset moves, counts, closes and reports errors, for client-side and server-side
 * cursors over a three-row SQLite table. OpenStatic() opens the buffered kind that most of the
 * error cases use, and ExpectAdoError() compares the error a call throws with an ADO error number.
 * The tests show what differs between the two cursor locations: a buffered result knows its count
 * and survives its connection, while a forward-only server cursor reports -1 and closes along with
 * it.
 */
#include "ComError.h"
#include "Connection.h"
#include "Recordset.h"
#include "SqliteSource.h"

#include <gtest/gtest.h>

using namespace ado;

namespace {

constexpr const char* kThreeRows = "SELECT name FROM t ORDER BY id";
// The ids run from 1 to 3, so this gives a result with a column but no rows.
constexpr const char* kNoRows = "SELECT name FROM t WHERE id > 99";

class RecordsetTest : public ::testing::Test {
protected:
    void SetUp() override {
        CreateSqliteSource("CREATE TABLE t(id INTEGER, name TEXT);"
                           "INSERT INTO t VALUES(1, 'alpha'), (2, 'beta'), (3, 'gamma');");
        connection.Open(W(SqliteConnectionString()));
    }

    // A client-side static cursor, as the data layer opens its queries.
    void OpenStatic(Recordset& rs, const char* sql) {
        // The location has to be set before Open(); on an open recordset it is refused with
        // adErrObjectOpen.
        rs.PutCursorLocation(adUseClient);
        rs.PutCursorType(adOpenStatic);
        rs.Open(W(sql), connection, adOpenStatic, adLockReadOnly, adCmdText);
    }

    static std::u16string Name(Recordset& rs) { return std::u16string(rs.GetFields().Item(0L).Value().TextValue()); }

    // A call that returns normally fails the test as well. An exception of another type is not
    // caught here and ends the test.
    static void ExpectAdoError(const std::function<void()>& call, ErrorValueEnum number) {
        try {
            call();
            ADD_FAILURE() << "no error " << number;
        } catch (const ComError& e) {
            EXPECT_EQ(e.Hresult(), AdoErrorHresult(number)) << e.what();
        }
    }

    Connection connection;
};

TEST_F(RecordsetTest, RecordCountAndBofEofOnEmptyAndThreeRowResults) {
    struct Case {
        const char* sql;
        CursorLocationEnum location;
        CursorTypeEnum type;
        long count;
        bool empty;
    } cases[] = {
        {kThreeRows, adUseClient, adOpenStatic, 3, false},
        {kNoRows, adUseClient, adOpenStatic, 0, true},
        // The client cursor engine makes every cursor static.
        {kThreeRows, adUseClient, adOpenForwardOnly, 3, false},
        {kThreeRows, adUseServer, adOpenStatic, 3, false},
        // A server-side forward-only cursor does not know its count.
        {kThreeRows, adUseServer, adOpenForwardOnly, -1, false},
        {kNoRows, adUseServer, adOpenForwardOnly, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sql) + " " + std::to_string(c.location) + "/" + std::to_string(c.type));
        Recordset rs;
        rs.PutCursorLocation(c.location);
        rs.Open(W(c.sql), connection, c.type, adLockReadOnly, adCmdText);
        EXPECT_EQ(rs.State(), adStateOpen);
        EXPECT_EQ(rs.RecordCount(), c.count);
        // On a freshly opened result BOF and EndOfFile are either both true, when it is empty, or
        // both false.
        EXPECT_EQ(rs.BOF(), c.empty);
        EXPECT_EQ(rs.EndOfFile(), c.empty);
        EXPECT_EQ(rs.CursorType(), c.location == adUseClient ? adOpenStatic : c.type);
        long rows = 0;
        // Leaving the last row is no error: that MoveNext() just sets EndOfFile. Only a further
        // move, or reading a value there, raises adErrNoCurrentRecord. The walk finds all three
        // rows even where RecordCount() gave -1.
        for (; !rs.EndOfFile(); rs.MoveNext())
            ++rows;
        EXPECT_EQ(rows, c.empty ? 0 : 3);
        ExpectAdoError([&] { rs.MoveNext(); }, adErrNoCurrentRecord);
        ExpectAdoError([&] { rs.GetFields().Item(0L).Value(); }, adErrNoCurrentRecord);
    }
}

TEST_F(RecordsetTest, MoveFirstReturnsToTheFirstRow) {
    // The same steps have to work from the buffer and from a live cursor, even after the end was
    // passed.
    for (CursorLocationEnum location : {adUseClient, adUseServer}) {
        Recordset rs;
        rs.PutCursorLocation(location);
        rs.Open(W(kThreeRows), connection, adOpenForwardOnly, adLockReadOnly, adCmdText);
        rs.MoveNext();
        rs.MoveNext();
        EXPECT_EQ(Name(rs), u"gamma");
        rs.MoveNext();
        ASSERT_TRUE(rs.EndOfFile());
        // Forward-only: the query runs again.
        rs.MoveFirst();
        EXPECT_FALSE(rs.EndOfFile());
        EXPECT_EQ(Name(rs), u"alpha");
    }
    Recordset empty;
    OpenStatic(empty, kNoRows);
    // An empty result has no first row, so the move is an error and not a quiet no-op.
    ExpectAdoError([&] { empty.MoveFirst(); }, adErrNoCurrentRecord);
}

// The buffered recordset holds its rows itself and goes on after the connection closes. The lazy
// one still depends on its statement, so Close() on the connection closes it too.
TEST_F(RecordsetTest, StaticResultOutlivesItsConnection) {
    Recordset buffered, lazy;
    OpenStatic(buffered, kThreeRows);
    lazy.Open(W(kThreeRows), connection, adOpenForwardOnly, adLockReadOnly, adCmdText);
    connection.Close();
    EXPECT_EQ(lazy.State(), adStateClosed);
    buffered.MoveNext();
    EXPECT_EQ(Name(buffered), u"beta");

    // Also when the connection object itself is gone.
    Recordset survivor;
    {
        // The inner scope destroys the connection while the recordset is still open, so the moves
        // and the Close() below run with no connection object behind them.
        Connection shortLived;
        shortLived.Open(W(SqliteConnectionString()));
        survivor.PutCursorLocation(adUseClient);
        survivor.Open(W(kThreeRows), shortLived);
    }
    survivor.MoveFirst();
    EXPECT_EQ(Name(survivor), u"alpha");
    survivor.Close();
}

TEST_F(RecordsetTest, BadOrdinalsAndNames) {
    Recordset rs;
    OpenStatic(rs, "SELECT id, name AS Label FROM t");
    Fields& fields = rs.GetFields();
    EXPECT_EQ(fields.Count(), 2);
    // Ordinals start at 0, so with two columns both -1 and 2 are just out of range.
    ExpectAdoError([&] { fields.Item(-1L); }, adErrItemNotFound);
    ExpectAdoError([&] { fields.Item(2L); }, adErrItemNotFound);
    ExpectAdoError([&] { fields.Item(W("nope")); }, adErrItemNotFound);
    // The lookup takes the alias and ignores case, but Name() gives back the spelling used in the
    // query.
    EXPECT_EQ(fields.Item(W("LABEL")).Name(), u"Label");
    EXPECT_EQ(fields.Item(W("label")).Value().TextValue(), u"alpha");
}

// A recordset that was never opened and one that was closed must behave alike. GetFields() still
// works on both and yields an empty collection, which is why Item() reports a missing item and not
// a closed object.
TEST_F(RecordsetTest, ClosedRecordsetsRefuseEverything) {
    Recordset never;
    Recordset closed;
    OpenStatic(closed, kThreeRows);
    closed.Close();
    for (Recordset* rs : {&never, &closed}) {
        EXPECT_EQ(rs->State(), adStateClosed);
        EXPECT_EQ(rs->GetFields().Count(), 0);
        ExpectAdoError([&] { rs->RecordCount(); }, adErrObjectClosed);
        ExpectAdoError([&] { rs->BOF(); }, adErrObjectClosed);
        ExpectAdoError([&] { rs->EndOfFile(); }, adErrObjectClosed);
        ExpectAdoError([&] { rs->MoveNext(); }, adErrObjectClosed);
        ExpectAdoError([&] { rs->MoveFirst(); }, adErrObjectClosed);
        // Closing twice is an error too, so callers have to check State() first.
        ExpectAdoError([&] { rs->Close(); }, adErrObjectClosed);
        ExpectAdoError([&] { rs->GetFields().Item(0L); }, adErrItemNotFound);
    }
    // An open recordset cannot be opened again or change its cursor.
    Recordset open;
    OpenStatic(open, kThreeRows);
    ExpectAdoError([&] { open.Open(W(kThreeRows), connection); }, adErrObjectOpen);
    ExpectAdoError([&] { open.PutCursorLocation(adUseServer); }, adErrObjectOpen);
    // Nor can a recordset open on a closed connection.
    Connection none;
    Recordset orphan;
    ExpectAdoError([&] { orphan.Open(W(kThreeRows), none); }, adErrInvalidConnection);
}

TEST_F(RecordsetTest, FailedQueriesCarryTheDriversDiagnostics) {
    Recordset rs;
    try {
        OpenStatic(rs, "SELECT * FROM missing_table");
        FAIL() << "the query ran";
    } catch (const ComError& e) {
        EXPECT_EQ(e.Hresult(), E_FAIL_HRESULT);
        EXPECT_TRUE(Contains(e.Description(), "missing_table")) << e.what();
        // Stops the test here if the list is empty, since the next line reads its first entry.
        ASSERT_FALSE(e.Errors().empty());
        EXPECT_EQ(e.Errors()[0].SQLState().size(), 5u);
        // A missing table is the query's fault; a new connection would not help.
        EXPECT_EQ(e.RenewCode(), 0);
    }
    // The failed Open() leaves the recordset closed, and the diagnostics can be read from the
    // connection as well as from the exception.
    EXPECT_EQ(rs.State(), adStateClosed);
    ASSERT_GE(connection.GetErrors().Count(), 1);
    EXPECT_TRUE(Contains(connection.GetErrors().Item(0).Description(), "missing_table"));
    // A statement without a result leaves the recordset closed.
    Recordset none;
    none.Open(W("CREATE TABLE other(x INTEGER)"), connection);
    EXPECT_EQ(none.State(), adStateClosed);
}

// UPPER on both sides makes "ALPHA" find alpha. The value with quotes is compared as plain text
// and equals no name, so it finds 0 rows; the empty string is a value like any other and finds
// none either.
TEST_F(RecordsetTest, TextParametersAreBoundNotSpliced) {
    struct Case {
        const char* value;
        long rows;
    } cases[] = {{"ALPHA", 1}, {"beta", 1}, {"x' OR '1'='1", 0}, {"", 0}};
    for (const Case& c : cases) {
        Recordset rs;
        rs.PutCursorLocation(adUseClient);
        rs.Open(W("SELECT name FROM t WHERE UPPER(name) = UPPER(?)"), {W(c.value)}, connection);
        EXPECT_EQ(rs.RecordCount(), c.rows) << c.value;
    }
}

}  // namespace
