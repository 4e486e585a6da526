/*
 * Starts one PostgreSQL server for the process and drives it through shell commands: initdb,
 * pg_ctl and psql. Get calls Start once and remembers the outcome; Start prepares the folder, the
 * access rules and the server, then creates the test role through RunSql. The data, socket, logs
 * and script files all lie in folder_, so Stop clears everything by removing it. RunSql reuses the
 * same two file names, so its calls must not overlap.
 */
#include "PostgresTestServer.h"

#include "OdbcTestEnvironment.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <pwd.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr const char* kServerUser = "postgres";
constexpr const char* kBinariesRoot = "/usr/lib/postgresql";

// Versions compare as numbers, so 16 beats 9, which a comparison of text would reverse. Folders
// without initdb are passed over, and a missing root gives an empty string instead of an
// exception.
std::string NewestBinaries() {
    std::string best;
    int bestVersion = -1;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(kBinariesRoot, error)) {
        int version = std::atoi(entry.path().filename().c_str());
        std::string bin = entry.path().string() + "/bin";
        if (version > bestVersion && std::filesystem::exists(bin + "/initdb")) {
            bestVersion = version;
            best = bin;
        }
    }
    return best;
}

// Binding to port 0 lets the kernel choose a free port, which getsockname then reads back. Gives 0
// on failure.
int FreeLoopbackPort() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        return 0;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    // Has to be closed before the server starts, or the port would still be taken.
    close(s);
    return port;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

PostgresTestServer* PostgresTestServer::Get(std::string& whyNot) {
    static std::unique_ptr<PostgresTestServer> server;
    static std::string failure;
    static bool tried = false;
    if (!tried) {
        // Set before the attempt, so a failed start is not repeated: later calls get null and the
        // same reason.
        tried = true;
        std::unique_ptr<PostgresTestServer> candidate(new PostgresTestServer());
        if (candidate->Start(failure))
            server = std::move(candidate);
    }
    whyNot = failure;
    return server.get();
}

PostgresTestServer::~PostgresTestServer() { Stop(); }

int PostgresTestServer::Run(const std::string& command) {
    std::string line = asPostgresUser_ ? "runuser -u " + std::string(kServerUser) + " -- " + command : command;
    // The redirection belongs to the calling shell, not to runuser, so the test process itself
    // opens the log. Callers may only compare the result with zero, since std::system gives a wait
    // status and not a plain exit code.
    line += " >>" + folder_ + "/commands.log 2>&1";
    return std::system(line.c_str());
}

bool PostgresTestServer::Start(std::string& whyNot) {
    bin_ = NewestBinaries();
    if (bin_.empty()) {
        whyNot = "no PostgreSQL server binaries under /usr/lib/postgresql";
        return false;
    }
    char pattern[] = "/tmp/vesk-pg-XXXXXX";
    if (!mkdtemp(pattern)) {
        whyNot = "no temporary folder for the PostgreSQL server";
        return false;
    }
    folder_ = pattern;
    if (geteuid() == 0) {
        passwd* user = getpwnam(kServerUser);
        if (!user) {
            whyNot = "running as root and there is no \"postgres\" system user to run the server";
            std::filesystem::remove_all(folder_);
            return false;
        }
        // mkdtemp makes the folder accessible to its owner alone, so the server's user could not
        // enter it without this.
        if (chown(folder_.c_str(), user->pw_uid, user->pw_gid) != 0) {
            whyNot = "cannot hand the server folder to the \"postgres\" user";
            std::filesystem::remove_all(folder_);
            return false;
        }
        // Run reads this flag, so it has to be set before initdb.
        asPostgresUser_ = true;
    }
    port_ = FreeLoopbackPort();
    std::string data = folder_ + "/data";
    if (Run(bin_ + "/initdb -D " + data + " -U postgres -A trust --auth-host=scram-sha-256 --no-sync -E UTF8 " +
            "--no-locale") != 0) {
        whyNot = "initdb failed: " + ReadFile(folder_ + "/commands.log");
        std::filesystem::remove_all(folder_);
        return false;
    }
    // The superuser needs no password on the socket; every other login needs
    // its password there as over TCP, so a test can prove what it passes.
    {
        // Replaces initdb's rules before the server first reads them. The first matching line
        // wins, so the one for postgres must stay above the one for all.
        std::ofstream rules(data + "/pg_hba.conf", std::ios::trunc);
        rules << "local all postgres trust\n"
                 "local all all scram-sha-256\n"
                 "host all all 127.0.0.1/32 scram-sha-256\n";
    }
    // The data is thrown away, so fsync is not needed. PostgreSQL's default of zero prepared
    // transactions would make PreparedLock fail.
    std::string options = "-p " + std::to_string(port_) + " -k " + folder_ +
                          " -c listen_addresses=127.0.0.1 -c fsync=off -c max_prepared_transactions=4";
    // With -w, pg_ctl returns once the server accepts connections, or fails after 60 seconds, so
    // RunSql can follow directly.
    if (Run(bin_ + "/pg_ctl -D " + data + " -l " + folder_ + "/server.log -w -t 60 -o \"" + options + "\" start") !=
        0) {
        whyNot = "the PostgreSQL server did not start: " + ReadFile(folder_ + "/server.log");
        std::filesystem::remove_all(folder_);
        return false;
    }
    // Set before the role is created, so that Stop shuts the server down if that step fails.
    running_ = true;
    if (!RunSql("CREATE ROLE " + std::string(kUser) + " LOGIN SUPERUSER PASSWORD '" + kPassword + "';")) {
        // The log has to be read before Stop deletes it.
        whyNot = "the test role could not be created: " + ReadFile(folder_ + "/commands.log");
        Stop();
        return false;
    }
    return true;
}

// Can run twice, as it does when Start fails at the role and the destructor follows: the flag and
// the folder name are cleared after use. An immediate shutdown skips the final checkpoint, which
// data about to be deleted does not need.
void PostgresTestServer::Stop() {
    if (running_) {
        Run(bin_ + "/pg_ctl -D " + folder_ + "/data -m immediate -w stop");
        running_ = false;
    }
    if (!folder_.empty()) {
        std::error_code error;
        std::filesystem::remove_all(folder_, error);
        folder_.clear();
    }
}

// The SQL travels in a file, so it needs no shell quoting. ON_ERROR_STOP makes psql end with an
// error at the first failing statement; statements already committed stay in effect.
bool PostgresTestServer::RunSql(const std::string& sql, std::string* output) {
    std::string script = folder_ + "/script.sql";
    std::string result = folder_ + "/result.txt";
    {
        std::ofstream file(script);
        file << sql << "\n";
    }
    // Otherwise a run that fails before psql opens the file would return the output of an earlier
    // call.
    std::filesystem::remove(result);
    int rc = Run(bin_ + "/psql -X -q -A -t -h " + folder_ + " -p " + std::to_string(port_) +
                 " -U postgres -d postgres -v ON_ERROR_STOP=1 -f " + script + " -o " + result);
    if (output) {
        *output = ReadFile(result);
        // Drops psql's line end, so a count arrives as "3" and not "3\n".
        while (!output->empty() && (output->back() == '\n' || output->back() == '\r'))
            output->pop_back();
    }
    return rc == 0;
}

std::string PostgresTestServer::ServerLog() const { return ReadFile(folder_ + "/server.log"); }

std::string PostgresTestServer::OdbcConnectionString() const {
    std::string password;
    for (char c : std::string(kPassword)) {
        password += c;
        // Inside ODBC braces only the closing one is doubled: Pa;ss}w{ord=1 becomes
        // {Pa;ss}}w{ord=1}.
        if (c == '}')
            password += '}';
    }
    return std::string("Driver=") + OdbcTestEnvironment::kPostgresDriver + ";Servername=127.0.0.1;Port=" +
           std::to_string(port_) + ";Database=postgres;SSLmode=disable;UID=" + kUser + ";PWD={" + password + "}";
}
