/*
 * Checks a wrapper around an SQLite connection: opening, running statements, closing, and the
 * exceptions raised when one of these fails. Each test works on files in a temporary folder owned
 * by the fixture. Failures found by SQLite carry its result code and message, while those found by
 * the wrapper itself carry -1 and an empty message. Several tests go on using the connection after
 * a failure to show that its state is intact.
 */
#include "SqliteDatabase.h"

#include "FileBytes.h"
#include "SqliteError.h"
#include "SqliteQuery.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

constexpr int kReadWriteCreate = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;

// GoogleTest builds a new fixture for each test, so no database file is carried over from one to
// the next. Connections are locals of the test body and are therefore closed before folder_ is
// destroyed.
class SqliteDatabaseTest : public ::testing::Test {
protected:
    std::string Path(const char* name = "test.db") const { return folder_ / name; }
    void OpenTest(sqlite::Database& db, const char* name = "test.db") const {
        db.Open(Path(name).c_str(), "", kReadWriteCreate);
    }
    // Returns the count as text, so callers compare with "0" or "3". The table name is joined into
    // the statement unquoted, so pass plain fixed names. A missing table raises SqlError.
    static std::string Count(sqlite::Database& db, const char* table) {
        sqlite::Query q(db, (std::string("SELECT count(*) AS n FROM ") + table).c_str());
        EXPECT_TRUE(q.Step());
        return q.StringColumn("n");
    }

    TempFolder folder_{"vesk-sqlite"};
};

TEST_F(SqliteDatabaseTest, OpenInAMissingFolderFailsWithCantOpen) {
    sqlite::Database db;
    const std::string path = Path("missing/test.db");
    try {
        db.Open(path.c_str(), "", kReadWriteCreate);
        FAIL() << "no exception";
    } catch (const sqlite::SqlError& e) {
        EXPECT_EQ(e.Code(), SQLITE_CANTOPEN);
        // The text is built as message, reason and place. The message is empty here, which leaves
        // two blanks after the colon, and the path serves as the reason.
        EXPECT_EQ(std::string(e.what()), "Sql Error:  (" + path + ") (sqlite::Database::Open)");
        EXPECT_STREQ(e.sqliteMessage(), "");
    }
    EXPECT_FALSE(db.IsOpen());
}

TEST_F(SqliteDatabaseTest, ExecuteOnAClosedDatabaseFails) {
    sqlite::Database never;
    sqlite::Database closed;
    OpenTest(closed);
    closed.Close();
    // A second Close must do nothing, so that callers needn't track whether they already closed.
    closed.Close();
    for (sqlite::Database* db : {&never, &closed}) {
        EXPECT_FALSE(db->IsOpen());
        try {
            db->Execute("CREATE TABLE t(a)");
            // Records the failure without leaving the test, so the second connection is still
            // checked.
            ADD_FAILURE() << "no exception";
        } catch (const sqlite::SqlError& e) {
            EXPECT_EQ(e.Code(), -1);
            EXPECT_STREQ(e.what(), "Sql Error:  (db not open) (sqlite::Database::Execute)");
        }
        EXPECT_THROW(db->Execute("INSERT INTO t VALUES(%d)", 1), sqlite::SqlError);
        EXPECT_THROW(db->SetBusyTimeout(10), sqlite::SqlError);
    }
}

TEST_F(SqliteDatabaseTest, CreatingATableTwiceReportsSqlitesText) {
    sqlite::Database db;
    OpenTest(db);
    db.Execute("CREATE TABLE t(a)");
    try {
        db.Execute("CREATE TABLE t(a)");
        FAIL() << "no exception";
    } catch (const sqlite::SqlError& e) {
        EXPECT_EQ(e.Code(), SQLITE_ERROR);
        EXPECT_STREQ(e.sqliteMessage(), "table t already exists");
        EXPECT_STREQ(e.reason(), "table t already exists");
        EXPECT_STREQ(e.what(),
                     "Sql Error: table t already exists (table t already exists) (sqlite::Database::Execute)");
    }
}

TEST_F(SqliteDatabaseTest, ExecuteRunsEveryStatementAndCountsTheLastOnesChanges) {
    sqlite::Database db;
    OpenTest(db);
    // The update changes the rows 2 and 3 to 12 and 13, so the result is 2, not the 5 changes of
    // all the statements together.
    EXPECT_EQ(db.Execute("CREATE TABLE t(a); INSERT INTO t VALUES(1); INSERT INTO t VALUES(2);"
                         "INSERT INTO t VALUES(3); UPDATE t SET a = a + 10 WHERE a > 1"),
              2);
    EXPECT_EQ(Count(db, "t"), "3");
    // SQLite's %q doubles quotes, so a quote in a formatted constant stays text.
    EXPECT_EQ(db.Execute("INSERT INTO t VALUES('%q')", "O'Brien; DROP TABLE t"), 1);
    sqlite::Query q(db, "SELECT a FROM t WHERE a LIKE 'O%'");
    ASSERT_TRUE(q.Step());
    EXPECT_STREQ(q.StringColumn("a"), "O'Brien; DROP TABLE t");
}

TEST_F(SqliteDatabaseTest, OpeningAnOpenDatabaseFailsAndKeepsTheFirstConnection) {
    sqlite::Database db;
    OpenTest(db, "first.db");
    db.Execute("CREATE TABLE first(a)");
    try {
        db.Open(Path("second.db").c_str(), "", kReadWriteCreate);
        FAIL() << "no exception";
    } catch (const sqlite::SqlError& e) {
        EXPECT_EQ(e.Code(), -1);
        EXPECT_STREQ(e.what(), "Sql Error:  (database already open) (sqlite::Database::Open)");
    }
    EXPECT_TRUE(db.IsOpen());
    EXPECT_EQ(Count(db, "first"), "0");
    // The refusal must come before SQLite is called with the new path, as opening with the create
    // flag could leave a file behind.
    EXPECT_FALSE(std::filesystem::exists(Path("second.db")));
}

TEST_F(SqliteDatabaseTest, APassPhraseIsRefusedWithoutOpeningTheFile) {
    sqlite::Key key;
    sqlite::MakeKey("secret", key);
    sqlite::Database db;
    auto openWithPhrase = [&] { db.Open(Path().c_str(), "secret", kReadWriteCreate); };
    auto openWithKey = [&] { db.Open(Path().c_str(), key, kReadWriteCreate); };
    // The two lambdas have different types, so both are wrapped in std::function to fit in one
    // list. They cover the overloads for a text phrase and for a prepared key.
    for (const auto& open : {std::function<void()>(openWithPhrase), std::function<void()>(openWithKey)}) {
        try {
            open();
            ADD_FAILURE() << "no exception";
        } catch (const sqlite::SqlError& e) {
            EXPECT_STREQ(e.what(), "Sql Error:  (encryption is not available) (sqlite::Database::Open)");
        }
        EXPECT_FALSE(db.IsOpen());
        EXPECT_FALSE(std::filesystem::exists(Path()));
    }
}

TEST_F(SqliteDatabaseTest, NoPassPhraseGivesAPlainSqliteFile) {
    {
        sqlite::Database db;
        // The cast selects the overload that takes text; a null phrase there means no encryption,
        // just as an empty one does.
        db.Open(Path().c_str(), static_cast<const char*>(nullptr), kReadWriteCreate);
        db.Execute("CREATE TABLE t(a)");
    }
    // The length is given because the 16-byte SQLite header ends in a zero byte, which a plain C
    // string would lose. The block above has closed the connection before the file is read.
    EXPECT_EQ(ReadBytes(Path()).substr(0, 16), std::string("SQLite format 3\0", 16));
}

TEST_F(SqliteDatabaseTest, CloseAndOpenAnotherFile) {
    sqlite::Database db;
    OpenTest(db, "one.db");
    db.Execute("CREATE TABLE one(a)");
    db.Close();
    OpenTest(db, "two.db");
    // Table one belongs to the first file, so this failure proves that the second Open really
    // switched files.
    EXPECT_THROW(Count(db, "one"), sqlite::SqlError);
    db.Execute("CREATE TABLE two(a)");
    EXPECT_EQ(Count(db, "two"), "0");
}

TEST_F(SqliteDatabaseTest, ClosingWithALiveQueryReleasesEverything) {
    // The query outlives the open connection; the leak checker verifies that
    // the connection is released once the statement goes.
    sqlite::Database db;
    OpenTest(db);
    // Declared after db and so destroyed before it, but only after the explicit Close below.
    sqlite::Query q(db, "SELECT 1");
    db.Close();
    EXPECT_FALSE(db.IsOpen());
}

TEST_F(SqliteDatabaseTest, AWriteLockHeldElsewhereRaisesBusyError) {
    sqlite::Database db;
    sqlite::Database other;
    OpenTest(db);
    OpenTest(other);
    db.Execute("CREATE TABLE t(a)");
    other.Execute("BEGIN EXCLUSIVE");
    // Without a waiting time the insert fails at once instead of retrying while the other
    // connection holds its lock.
    db.SetBusyTimeout(0);
    try {
        db.Execute("INSERT INTO t VALUES(1)");
        FAIL() << "no exception";
    } catch (const sqlite::BusyError& e) {
        // SQLite keeps the primary code in the low byte, so the mask accepts extended busy codes
        // too.
        EXPECT_EQ(e.Code() & 0xFF, SQLITE_BUSY);
        EXPECT_STREQ(e.sqliteMessage(), "database is locked");
    }
    other.Execute("COMMIT");
    // The same statement now succeeds, which shows that the busy error left the connection usable.
    EXPECT_EQ(db.Execute("INSERT INTO t VALUES(1)"), 1);
}

TEST_F(SqliteDatabaseTest, ConstraintAndMismatchFailuresCarryTheirCodes) {
    sqlite::Database db;
    OpenTest(db);
    db.Execute("CREATE TABLE u(a UNIQUE); CREATE TABLE k(id INTEGER PRIMARY KEY); INSERT INTO u VALUES(1)");
    try {
        db.Execute("INSERT INTO u VALUES(1)");
        FAIL() << "no exception";
    } catch (const sqlite::SqlError& e) {
        // A catch by base class would also accept derived errors; typeid requires exactly
        // SqlError. The code stays extended: 2067 & 0xFF gives 19, the primary constraint code.
        EXPECT_EQ(typeid(e), typeid(sqlite::SqlError));
        EXPECT_EQ(e.Code(), SQLITE_CONSTRAINT_UNIQUE);
        EXPECT_EQ(e.Code() & 0xFF, SQLITE_CONSTRAINT);
        EXPECT_STREQ(e.sqliteMessage(), "UNIQUE constraint failed: u.a");
    }
    try {
        // An INTEGER PRIMARY KEY column takes only integers, whereas other columns of an ordinary
        // table would store the text.
        db.Execute("INSERT INTO k VALUES('abc')");
        FAIL() << "no exception";
    } catch (const sqlite::DataTypeMismatchError& e) {
        EXPECT_EQ(e.Code(), SQLITE_MISMATCH);
    }
}

TEST_F(SqliteDatabaseTest, AnUnreadableJournalRaisesIOError) {
    {
        sqlite::Database db;
        OpenTest(db);
        db.Execute("CREATE TABLE t(a)");
    }
    // A folder where SQLite looks for a hot journal cannot be read as one.
    std::filesystem::create_directory(Path() + "-journal");
    sqlite::Database db;
    // Stays outside the try block because opening must succeed: SQLite first reads the file when a
    // statement needs it.
    OpenTest(db);
    try {
        db.Execute("SELECT * FROM t");
        FAIL() << "no exception";
    } catch (const sqlite::IOError& e) {
        EXPECT_EQ(e.Code() & 0xFF, SQLITE_IOERR);
    }
}

TEST_F(SqliteDatabaseTest, AFileThatIsNotADatabaseIsAnSqlError) {
    WriteBytes(Path(), std::string(4096, 'x'));
    sqlite::Database db;
    OpenTest(db);
    try {
        db.Execute("SELECT * FROM sqlite_master");
        FAIL() << "no exception";
    } catch (const sqlite::SqlError& e) {
        EXPECT_EQ(typeid(e), typeid(sqlite::SqlError));
        EXPECT_EQ(e.Code(), SQLITE_NOTADB);
    }
}

} // namespace
