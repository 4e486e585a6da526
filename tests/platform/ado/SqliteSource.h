#pragma once

#include "Connection.h"
#include "OdbcTestEnvironment.h"
#include "Utf.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>

// Writes the SQLite database behind the test data source from a script (the
// file is made afresh) and opens a connection to it through the stand-in.
inline void CreateSqliteSource(const std::string& script) {
    std::string path = OdbcTestEnvironment::Instance().SqlitePath();
    std::remove(path.c_str());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    int rc = sqlite3_exec(db, script.c_str(), nullptr, nullptr, &message);
    std::string error = message ? message : "";
    sqlite3_free(message);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << error;
}

inline std::string SqliteConnectionString() {
    return std::string("Provider=MSDASQL;Persist Security Info=False;Data Source=") + OdbcTestEnvironment::kSqliteDsn +
           ";";
}

// The stand-in's strings are UTF-16; the tests write theirs in UTF-8.
inline std::u16string W(const std::string& utf8) { return ado::Utf::ToUtf16(utf8); }

inline bool Contains(const std::u16string& text, const char* part) { return text.find(W(part)) != std::u16string::npos; }
