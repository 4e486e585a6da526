#pragma once

#include <memory>
#include <string>

// A PostgreSQL server of the test process's own: initdb into a temporary
// folder, a free loopback port, the socket in that folder, stopped and removed
// when the process ends (also after failed tests). The superuser logs in over
// the socket without a password, every other login with its password over the
// socket and over TCP. Prepared transactions are on: one holds its locks with
// no session open, so a test can make a query wait and let it go on later.
// Run as root (CI), the server runs as the "postgres" system user, since
// initdb refuses root; run as any other user, as that user. Uses the
// distribution's binaries under /usr/lib/postgresql/<version>/bin.
class PostgresTestServer {
public:
    // A login role with a password, for connections over TCP (scram-sha-256).
    static constexpr const char* kUser = "vesk";
    static constexpr const char* kPassword = "Pa;ss}w{ord=1";

    // The running server, started on first use; null when it cannot run here,
    // with the reason in whyNot.
    static PostgresTestServer* Get(std::string& whyNot);

    ~PostgresTestServer();

    int Port() const { return port_; }
    // The folder of the server's Unix socket: a client's host name for it.
    const std::string& SocketFolder() const { return folder_; }
    // A driver connection string for the ODBC driver (kPostgresDriver of the
    // test environment) as kUser, the password in ODBC braces.
    std::string OdbcConnectionString() const;
    // Runs SQL as the superuser through psql over the socket; the output of
    // the last statement (unaligned, tuples only) goes to output.
    bool RunSql(const std::string& sql, std::string* output = nullptr);
    // What the server has logged so far.
    std::string ServerLog() const;

private:
    PostgresTestServer() = default;
    bool Start(std::string& whyNot);
    void Stop();
    // A command line of the server's binaries, run as the server's user.
    int Run(const std::string& command);

    std::string folder_;
    std::string bin_;
    int port_ = 0;
    bool asPostgresUser_ = false;
    bool running_ = false;
};
