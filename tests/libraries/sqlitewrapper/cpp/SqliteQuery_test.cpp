/*
 * Runs sqlite::Query against a real database file: preparing, binding, stepping, reading columns,
 * resetting and finalizing, along with the error each step raises when misused. Every test starts
 * from the fixture's fresh two-row table, so expected counts and ids build on rows 1 and 2. A
 * query goes from Prepare, or a constructor given SQL, through the Bind calls to Step. Reset comes
 * before new values are bound for another run. Errors are caught as SqlError and checked by code,
 * reason and the name of the method that raised them.
 */
#include "SqliteQuery.h"

#include "SqliteDatabase.h"
#include "SqliteError.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Row 1 has a NULL big and row 2 a NULL name, so both text and integer reads meet a NULL. The big
// value of row 2 is 2^40, which does not fit in 32 bits and so shows whether a read is truncated.
class SqliteQueryTest : public ::testing::Test {
protected:
    void SetUp() override {
        db_.Open((folder_ / "query.db").c_str(), "", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        db_.Execute("CREATE TABLE t(id INTEGER, name TEXT, big INTEGER);"
                    "INSERT INTO t VALUES(1, 'one', NULL);"
                    "INSERT INTO t VALUES(2, NULL, 1099511627776)");
    }

    // Runs the call and returns the SqlError it throws.
    template <typename Call>
    static sqlite::SqlError Failure(Call call) {
        // The error is returned by value, so callers can examine it after the handler has ended.
        // When nothing is thrown, the test is marked failed and a placeholder with code 0 is
        // returned. ADD_FAILURE is used because gtest's fatal FAIL cannot be used in a function
        // that returns a value.
        try {
            call();
        } catch (const sqlite::SqlError& e) {
            return e;
        }
        ADD_FAILURE() << "no exception";
        return sqlite::SqlError("", 0, "", "", "");
    }

    // Members are destroyed in reverse order, so db_ goes before the folder that holds its file.
    // Keep this order.
    TempFolder folder_{"vesk-sqlite"};
    sqlite::Database db_;
};

TEST_F(SqliteQueryTest, StepsThroughRowsAndReadsColumns) {
    sqlite::Query q(db_, "SELECT id, name, big FROM t ORDER BY id");
    EXPECT_STREQ(q.Sql(), "SELECT id, name, big FROM t ORDER BY id");
    ASSERT_TRUE(q.Step());
    // Column names match without regard to case, and column indexes start at 0, so "Big" is found
    // at 2. A NULL reads as a null pointer through StringColumn but as 0 through Int64Column, so
    // only the text read tells NULL from a stored zero.
    EXPECT_STREQ(q.StringColumn("name"), "one");
    EXPECT_STREQ(q.StringColumn("NAME"), "one");
    EXPECT_EQ(q.StringColumn("big"), nullptr);
    EXPECT_EQ(q.FindColumn("Big"), 2);
    EXPECT_EQ(q.IntColumn(0), 1);
    EXPECT_EQ(q.IntColumn("id"), 1);
    EXPECT_EQ(q.Int64Column("big"), 0);
    ASSERT_TRUE(q.Step());
    EXPECT_EQ(q.StringColumn("name"), nullptr);
    EXPECT_EQ(q.Int64Column(2), std::int64_t(1) << 40);
    EXPECT_EQ(q.Int64Column("BIG"), std::int64_t(1) << 40);
    EXPECT_FALSE(q.Step());
    q.Finalize();
}

TEST_F(SqliteQueryTest, UnknownColumnsAndIndexesFail) {
    sqlite::Query q(db_, "SELECT id FROM t");
    ASSERT_TRUE(q.Step());
    // The unary plus turns each lambda into a plain function pointer, giving the list a single
    // element type. All three calls expect the same message naming FindColumn, because the reads
    // by name look the column up there.
    for (auto call : {+[](sqlite::Query& q) { q.StringColumn("nope"); }, +[](sqlite::Query& q) { q.FindColumn("nope"); },
                      +[](sqlite::Query& q) { q.IntColumn("nope"); }}) {
        const sqlite::SqlError e = Failure([&] { call(q); });
        EXPECT_EQ(e.Code(), -1);
        EXPECT_STREQ(e.what(), "Sql Error:  (Request for non-existent column \"nope\") (sqlite::Query::FindColumn)");
    }
    // The result has one column, so index 1 is just past the end and -1 is just before the start.
    EXPECT_EQ(Failure([&] { q.IntColumn(1); }).Code(), -1);
    EXPECT_EQ(Failure([&] { q.Int64Column(-1); }).Code(), -1);
}

TEST_F(SqliteQueryTest, PrepareNeedsAStatement) {
    sqlite::Query q(db_, "");
    EXPECT_STREQ(q.Sql(), "");
    // SQL holding only blanks or a comment compiles to no statement. Prepare reports that as an
    // error with code SQLITE_DONE, while the constructor below accepts blanks and leaves the
    // failure to the first Step.
    for (const char* sql : {"", "   ", "-- only a comment"}) {
        const sqlite::SqlError e = Failure([&] { q.Prepare(sql); });
        EXPECT_EQ(e.Code(), SQLITE_DONE) << '"' << sql << '"';
        EXPECT_STREQ(e.what(), "Sql Error:  (no statement to prepare) (sqlite::Query::Prepare)");
    }
    // A constructor given only blanks prepares nothing and does not fail.
    sqlite::Query blanks(db_, "   ");
    EXPECT_STREQ(Failure([&] { blanks.Step(); }).what(),
                 "Sql Error:  (No prepared statement) (sqlite::Query::Step)");
}

TEST_F(SqliteQueryTest, OperationsWithoutAStatementFail) {
    sqlite::Query q(db_, nullptr);
    // Each case pairs a call with the method name expected in the error. StringColumn must report
    // itself here, though an unknown column is reported by FindColumn: the check for a statement
    // comes before the name lookup.
    struct Case {
        const char* where;
        void (*call)(sqlite::Query&);
    };
    const Case cases[] = {
        {"sqlite::Query::Step", [](sqlite::Query& q) { q.Step(); }},
        {"sqlite::Query::FindColumn", [](sqlite::Query& q) { q.FindColumn("id"); }},
        {"sqlite::Query::StringColumn", [](sqlite::Query& q) { q.StringColumn("id"); }},
        {"sqlite::Query::Finalize", [](sqlite::Query& q) { q.Finalize(); }},
        {"sqlite::Query::Reset", [](sqlite::Query& q) { q.Reset(); }},
        {"sqlite::Query::BindText", [](sqlite::Query& q) { q.BindText(1, "x"); }},
        {"sqlite::Query::IntColumn", [](sqlite::Query& q) { q.IntColumn(0); }},
    };
    for (const Case& c : cases) {
        const sqlite::SqlError e = Failure([&] { c.call(q); });
        EXPECT_EQ(e.Code(), -1) << c.where;
        EXPECT_STREQ(e.where(), c.where);
        EXPECT_STREQ(e.reason(), "No prepared statement");
    }
    // Finalize releases the statement; a second one has nothing to release.
    q.Prepare("SELECT 1");
    q.Finalize();
    EXPECT_STREQ(Failure([&] { q.Finalize(); }).where(), "sqlite::Query::Finalize");
}

TEST_F(SqliteQueryTest, AClosedDatabaseHasNoConnectionToPrepareOn) {
    db_.Close();
    // The query is built inside the lambda because the constructor itself throws. The error names
    // QueryImp::prepare, where the missing connection is noticed.
    const sqlite::SqlError e = Failure([&] { sqlite::Query q(db_, "SELECT 1"); });
    EXPECT_EQ(e.Code(), -1);
    EXPECT_STREQ(e.what(), "Sql Error:  (No database) (sqlite::QueryImp::prepare)");
}

TEST_F(SqliteQueryTest, BadSqlFailsToPrepare) {
    const sqlite::SqlError e = Failure([&] { sqlite::Query q(db_, "SELECT * FROM missing"); });
    EXPECT_EQ(e.Code(), SQLITE_ERROR);
    EXPECT_STREQ(e.sqliteMessage(), "no such table: missing");
    EXPECT_STREQ(e.where(), "sqlite::QueryImp::prepare");
}

TEST_F(SqliteQueryTest, FormattedPrepareUsesSqlitesPrintf) {
    sqlite::Query q(db_, nullptr);
    // %q doubles the quotes inside the text but adds none around it, so the SQL supplies them. %Q
    // adds its own quotes and writes NULL for a null pointer. The cast makes sure a const char*
    // goes through the variable arguments, as %Q expects.
    q.Prepare("SELECT %d AS n, '%q' AS quoted, %Q AS missing", 42, "it's", static_cast<const char*>(nullptr));
    EXPECT_STREQ(q.Sql(), "SELECT 42 AS n, 'it''s' AS quoted, NULL AS missing");
    ASSERT_TRUE(q.Step());
    EXPECT_EQ(q.IntColumn("n"), 42);
    EXPECT_STREQ(q.StringColumn("quoted"), "it's");
    EXPECT_EQ(q.StringColumn("missing"), nullptr);
}

TEST_F(SqliteQueryTest, BoundTextRoundTripsExactlyAndStaysData) {
    // The text has quotes and SQL that would drop the table if it were pasted into the statement,
    // followed by each byte value from 1 to 255. Zero is left out because BindText receives a C
    // string, which ends there.
    std::string awkward = "O'Brien'); DROP TABLE t; --";
    for (int byte = 1; byte <= 0xFF; ++byte)
        awkward += char(byte);

    sqlite::Query insert(db_, "INSERT INTO t(id, name) VALUES(?, ?)");
    insert.BindInt(1, 3);
    insert.BindText(2, awkward.c_str());
    // An INSERT yields no row, so Step returns false on success; failure is reported by an
    // exception.
    EXPECT_FALSE(insert.Step());

    // The cast to BLOB makes length() count bytes. On text it counts characters, which would
    // differ for the bytes above 0x7F. The expected size is 27 + 255 = 282.
    sqlite::Query select(db_, "SELECT name, length(CAST(name AS BLOB)) AS bytes FROM t WHERE name = ?");
    select.BindText(1, awkward.c_str());
    ASSERT_TRUE(select.Step());
    EXPECT_EQ(std::string(select.StringColumn("name")), awkward);
    EXPECT_EQ(select.IntColumn("bytes"), int(awkward.size()));
    EXPECT_FALSE(select.Step());

    sqlite::Query count(db_, "SELECT count(*) FROM t");
    ASSERT_TRUE(count.Step());
    // Two fixture rows and the new one: the DROP TABLE in the bound text was stored, not run.
    EXPECT_EQ(count.IntColumn(0), 3);
}

TEST_F(SqliteQueryTest, ResetStepsAgainAndKeepsBindings) {
    sqlite::Query insert(db_, "INSERT INTO t(id, name, big) VALUES(?, ?, ?)");
    insert.BindInt(1, 10);
    insert.BindText(2, "ten");
    // This is -(2^53 + 1), which a double cannot hold exactly, so a detour through floating point
    // on the way in or out would change it.
    insert.BindInt64(3, INT64_C(-9007199254740993));
    EXPECT_FALSE(insert.Step());
    insert.Reset();
    insert.BindInt(1, 11); // name and big stay bound
    EXPECT_FALSE(insert.Step());
    // Reset alone keeps the bound values, as row 11 shows by taking "ten" and the big value from
    // row 10. ClearBindings sets them all to NULL. BindText with a null pointer also binds NULL,
    // which the select below checks for row 12.
    insert.Reset();
    insert.ClearBindings();
    insert.BindInt(1, 12);
    insert.BindNull(2);
    insert.BindText(3, nullptr);
    EXPECT_FALSE(insert.Step());

    sqlite::Query select(db_, "SELECT id, name, big FROM t WHERE id >= ? ORDER BY id");
    select.BindInt(1, 10);
    // The second pass finds the same three rows without binding again, so Reset both rewinds the
    // select and keeps its lower bound of 10.
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_TRUE(select.Step());
        EXPECT_EQ(select.IntColumn("id"), 10);
        EXPECT_EQ(select.Int64Column("big"), INT64_C(-9007199254740993));
        ASSERT_TRUE(select.Step());
        EXPECT_EQ(select.IntColumn("id"), 11);
        EXPECT_STREQ(select.StringColumn("name"), "ten");
        EXPECT_EQ(select.Int64Column("big"), INT64_C(-9007199254740993));
        ASSERT_TRUE(select.Step());
        EXPECT_EQ(select.IntColumn("id"), 12);
        EXPECT_EQ(select.StringColumn("name"), nullptr);
        EXPECT_EQ(select.StringColumn("big"), nullptr);
        EXPECT_FALSE(select.Step());
        select.Reset();
    }
}

TEST_F(SqliteQueryTest, BindingOutsideThePlaceholdersFails) {
    sqlite::Query q(db_, "SELECT ?");
    // Placeholders are numbered from 1, unlike columns. With a single one, 0 and 2 are the nearest
    // indexes outside the range.
    for (int index : {0, 2}) {
        const sqlite::SqlError e = Failure([&] { q.BindInt(index, 1); });
        EXPECT_EQ(e.Code(), SQLITE_RANGE) << index;
        EXPECT_STREQ(e.where(), "sqlite::Query::BindInt");
    }
}

TEST_F(SqliteQueryTest, AFailedStepLeavesTheQueryUsable) {
    db_.Execute("CREATE UNIQUE INDEX t_id ON t(id)");
    sqlite::Query q(db_, "INSERT INTO t(id) VALUES(?)");
    q.BindInt(1, 1);
    const sqlite::SqlError e = Failure([&] { q.Step(); });
    // This is SQLite's extended result code. The primary code, SQLITE_CONSTRAINT, would not say
    // which kind of constraint failed.
    EXPECT_EQ(e.Code(), SQLITE_CONSTRAINT_UNIQUE);
    EXPECT_STREQ(e.where(), "sqlite::Query::Step");

    // The same statement takes new values after a reset ...
    q.Reset();
    q.BindInt(1, 5);
    EXPECT_FALSE(q.Step());
    // ... and a new statement is not failed by the old step's error.
    q.Reset();
    EXPECT_THROW(q.Step(), sqlite::SqlError);
    q.Prepare("SELECT count(*) FROM t");
    ASSERT_TRUE(q.Step());
    EXPECT_EQ(q.IntColumn(0), 3);
}

} // namespace

TEST_F(SqliteQueryTest, ABoundStatementCountsItsChangesAndShowsItsValuesForTheLog) {
    sqlite::Query update(db_, "UPDATE t SET name = ? WHERE id >= ?");
    // Placeholders without a value are shown as NULL. Bound text is shown quoted and escaped, so
    // "it's" becomes 'it''s'.
    EXPECT_STREQ(update.ExpandedSql().Text(), "UPDATE t SET name = NULL WHERE id >= NULL");
    update.BindText(1, "it's");
    update.BindInt(2, 1);
    EXPECT_STREQ(update.ExpandedSql().Text(), "UPDATE t SET name = 'it''s' WHERE id >= 1");
    EXPECT_FALSE(update.Step());
    EXPECT_EQ(db_.Changes(), 2);
    // The name stays bound and only the lower bound changes. No id reaches 3, so the update
    // succeeds with 0 changes, replacing the earlier count of 2.
    update.Reset();
    update.BindInt(2, 3);
    EXPECT_FALSE(update.Step());
    EXPECT_EQ(db_.Changes(), 0);

    sqlite::Query select(db_, "SELECT id, name FROM t ORDER BY id");
    ASSERT_TRUE(select.Step());
    EXPECT_STREQ(select.StringColumn(1), "it's");
    EXPECT_THROW(select.StringColumn(2), sqlite::SqlError);
    select.Finalize();
    // Unlike Step or Finalize, ExpandedSql does not throw without a statement but gives an empty
    // text.
    EXPECT_STREQ(select.ExpandedSql().Text(), "");

    db_.Close();
    // Without a connection Changes answers 0, where preparing a query would throw.
    EXPECT_EQ(db_.Changes(), 0);
}
