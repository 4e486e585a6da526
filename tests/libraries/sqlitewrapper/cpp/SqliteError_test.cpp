/*
 * Checks how a failed SQLite call becomes an exception. Check does nothing on success; otherwise
 * it picks the class from the primary result code and stores the code, place, reason and
 * connection message. The last test takes a real error from a database and makes sure that copies
 * of it own their text.
 */
#include "SqliteError.h"

#include "SqliteDatabase.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>

namespace {

TEST(SqliteError, CheckDoesNothingWhenOk) {
    // The first argument decides: when it is true, the error code beside it is ignored.
    EXPECT_NO_THROW(sqlite::Check(true, SQLITE_BUSY, nullptr, "here", "why"));
}

TEST(SqliteError, CheckChoosesTheClassByThePrimaryCode) {
    struct Case {
        int rc;
        std::type_index type;
    };
    // Extended codes must give the same class as their primary code: SQLITE_BUSY_SNAPSHOT is 517,
    // and 517 & 0xFF is 5, SQLITE_BUSY. Codes without a class of their own fall back to SqlError.
    const Case cases[] = {
        {SQLITE_PERM, typeid(sqlite::PermError)},
        {SQLITE_ABORT, typeid(sqlite::AbortError)},
        {SQLITE_ABORT_ROLLBACK, typeid(sqlite::AbortError)},
        {SQLITE_BUSY, typeid(sqlite::BusyError)},
        {SQLITE_BUSY_SNAPSHOT, typeid(sqlite::BusyError)},
        {SQLITE_IOERR, typeid(sqlite::IOError)},
        {SQLITE_IOERR_READ, typeid(sqlite::IOError)},
        {SQLITE_MISMATCH, typeid(sqlite::DataTypeMismatchError)},
        {SQLITE_ERROR, typeid(sqlite::SqlError)},
        {SQLITE_CONSTRAINT_UNIQUE, typeid(sqlite::SqlError)},
        {SQLITE_NOTADB, typeid(sqlite::SqlError)},
        {SQLITE_DONE, typeid(sqlite::SqlError)},
        {sqlite::kWrapperError, typeid(sqlite::SqlError)},
    };
    for (const Case& c : cases) {
        try {
            sqlite::Check(false, c.rc, nullptr, "sqlite::Test::Where", "the reason");
            ADD_FAILURE() << "no exception for rc " << c.rc;
        } catch (const XException& e) {
            // Caught by base reference, yet typeid still gives the class that was thrown. The code
            // itself must stay unmasked.
            EXPECT_EQ(std::type_index(typeid(e)), c.type) << "rc " << c.rc;
            EXPECT_EQ(e.Code(), c.rc);
            EXPECT_STREQ(e.what(), "Sql Error:  (the reason) (sqlite::Test::Where)");
            const auto* sql = dynamic_cast<const sqlite::SqlError*>(&e);
            ASSERT_NE(sql, nullptr);
            EXPECT_STREQ(sql->where(), "sqlite::Test::Where");
            EXPECT_STREQ(sql->reason(), "the reason");
            // No connection was passed, so there is no SQLite message to carry.
            EXPECT_STREQ(sql->sqliteMessage(), "");
        }
    }
}

TEST(SqliteError, CarriesTheConnectionMessageAndCopiesKeepTheirOwnDetail) {
    TempFolder folder("vesk-sqlite");
    sqlite::Database db;
    db.Open((folder / "e.db").c_str(), "", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);

    std::unique_ptr<sqlite::SqlError> original;
    try {
        db.Execute("SELEC 1");
        FAIL() << "no exception";
    } catch (const sqlite::SqlError& e) {
        original = std::make_unique<sqlite::SqlError>(e);
    }
    const std::string message = original->sqliteMessage();
    EXPECT_NE(message.find("syntax error"), std::string::npos) << message;
    // Compares addresses: Detail must point to the message held by this same object.
    EXPECT_EQ(original->Detail(), original->sqliteMessage());
    EXPECT_EQ(std::string(original->what()), "Sql Error: " + message + " (" + message + ") (sqlite::Database::Execute)");

    sqlite::SqlError copy(*original);
    // Starts with different text, so the assignment has to replace its detail and not just fill an
    // empty one.
    sqlite::SqlError assigned("other", 0, "w", "m", "r");
    assigned = *original;
    // Destroyed before the checks, so a copy that still pointed into the source's text would be
    // reading freed memory.
    original.reset();
    for (const sqlite::SqlError* e : {&copy, &assigned}) {
        ASSERT_NE(e->Detail(), nullptr);
        EXPECT_EQ(e->Detail(), e->sqliteMessage());
        EXPECT_EQ(std::string(e->Detail()), message);
        EXPECT_STREQ(e->where(), "sqlite::Database::Execute");
        EXPECT_EQ(e->Code(), SQLITE_ERROR);
    }
}

} // namespace
