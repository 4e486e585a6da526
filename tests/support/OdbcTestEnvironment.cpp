#include "OdbcTestEnvironment.h"

#include <cstdlib>
#include <dlfcn.h>
#include <fstream>

// unixODBC keeps the ini files it read, and the PostgreSQL driver's Kerberos
// libraries their key rings, until the process ends without freeing them.
// Those are the only leaks LeakSanitizer is told to overlook, and only in test
// processes that talk ODBC (this file is linked into those alone). The
// libraries are pinned in memory (unixODBC unloads them with the driver), so
// the report at exit can still tell whose allocations they were.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libodbcinst.so\n"
           "leak:libkeyutils.so\n";
}

OdbcTestEnvironment& OdbcTestEnvironment::Instance() {
    static OdbcTestEnvironment environment;
    return environment;
}

OdbcTestEnvironment::OdbcTestEnvironment() : folder_("vesk-odbc") {
    {
        std::ofstream drivers(folder_ / "odbcinst.ini");
        drivers << "[" << kSqliteDriver << "]\nDriver=" << kSqliteDriverPath << "\n\n"
                << "[" << kPostgresDriver << "]\nDriver=" << kPostgresDriverPath << "\n";
    }
    {
        std::ofstream sources(folder_ / "odbc.ini");
        sources << "[" << kSqliteDsn << "]\nDriver=" << kSqliteDriver << "\nDatabase=" << SqlitePath()
                << "\nNoCreat=1\n\n"
                << "[" << kMissingDsn << "]\nDriver=" << kSqliteDriver << "\nDatabase=" << (folder_ / "missing.db")
                << "\nNoCreat=1\n";
    }
    for (const char* library : {"libodbcinst.so.2", "libkeyutils.so.1"})
        dlopen(library, RTLD_NOW | RTLD_NODELETE);
    setenv("ODBCSYSINI", folder_.Path().c_str(), 1);
    setenv("ODBCINI", (folder_ / "odbc.ini").c_str(), 1);
}
