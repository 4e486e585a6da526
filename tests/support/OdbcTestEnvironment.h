#pragma once

#include "TempFolder.h"

#include <string>

// A private odbcinst.ini and odbc.ini in a temporary folder, selected through
// ODBCSYSINI and ODBCINI. unixODBC reads both files once per process, so the
// first call of Instance() has to come before the first ODBC call, and the data
// sources below are all a test process gets. Every SQLite data source has
// NoCreat=1: a wrong path fails instead of creating an empty database.
class OdbcTestEnvironment {
public:
    // Driver names of odbcinst.ini.
    static constexpr const char* kSqliteDriver = "SQLite3";
    static constexpr const char* kPostgresDriver = "PostgreSQL";
    static constexpr const char* kSqliteDriverPath = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";
    static constexpr const char* kPostgresDriverPath = "/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so";

    // The SQLite data source whose file is SqlitePath(); the test creates it.
    static constexpr const char* kSqliteDsn = "vesk_sqlite";
    // A SQLite data source whose file never exists.
    static constexpr const char* kMissingDsn = "vesk_missing";

    static OdbcTestEnvironment& Instance();

    const std::string& Folder() const { return folder_.Path(); }
    std::string SqlitePath() const { return folder_ / "source.db"; }

private:
    OdbcTestEnvironment();

    TempFolder folder_;
};
