// Generated schools on a private PostgreSQL server, for as long as a command
// runs: the server as the tests start it (tests/support/PostgresTestServer),
// each school loaded into a database of its own by the tests' loader
// (tests/support/PostgresSource), typed as the source's server types it.
//
//   postgres_school <work-folder> <sqlite-file>:<dsn> ... -- <command> [argument ...]
//
// Writes odbcinst.ini (the Unicode driver) and odbc.ini into the work folder,
// two data sources per school, as the README tells a school to set one up
// (LFConversion=0, ReadOnly=1): <dsn> over the server's Unix socket, and
// <dsn>_proxy at 127.0.0.1 on a free port where run_vs_fetch's proxy listens
// and passes on to the server's TCP port. The login "bench" (password "pw",
// run_vs_fetch's) reads every school. Then runs the command with ODBCSYSINI
// and ODBCINI set to those files, PGHOST and PGPORT to the server's socket
// folder and port (psql reaches it as "postgres" without more), and
// VESK_PROXY_PORT to the proxy's port; exits with the command's exit code,
// the server stopped and removed.
#include "PostgresSource.h"
#include "PostgresTestServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QRegularExpression>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kLogin = "bench";
constexpr const char* kPassword = "pw";
// A school's server has its statistics: without them the first queries after
// the load are planned blind and take many times as long, until the server's
// own analysis comes round a minute later.
constexpr const char* kStatistics = "ANALYZE;\n";

[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "postgres_school: %s\n", message.c_str());
    std::exit(1);
}

// A port free on the loopback now; the proxy takes it moments later.
int FreeLoopbackPort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (s >= 0)
        close(s);
    if (port == 0)
        Fail("no free port on the loopback");
    return port;
}

int RunCommand(char** argv) {
    // Ctrl-C reaches the command; this process stays to stop the server.
    signal(SIGINT, SIG_IGN);
    signal(SIGTERM, SIG_IGN);
    const pid_t pid = fork();
    if (pid < 0)
        Fail("fork failed");
    if (pid == 0) {
        signal(SIGINT, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        execvp(argv[0], argv);
        std::fprintf(stderr, "postgres_school: cannot run %s: %s\n", argv[0], std::strerror(errno));
        _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            Fail("waitpid failed");
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

int main(int argc, char** argv) {
    int separator = 1;
    while (separator < argc && std::strcmp(argv[separator], "--") != 0)
        ++separator;
    if (separator < 3 || separator + 1 >= argc)
        Fail("usage: postgres_school <work-folder> <sqlite-file>:<dsn> ... -- <command> [argument ...]");
    const QString work = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(work);

    std::string whyNot;
    PostgresTestServer* server = PostgresTestServer::Get(whyNot);
    if (!server)
        Fail(whyNot);
    if (!server->RunSql(std::string("CREATE ROLE ") + kLogin + " LOGIN PASSWORD '" + kPassword + "';"))
        Fail("the login could not be created");
    const int proxyPort = FreeLoopbackPort();
    QList<PostgresDataSource> sources;
    for (int i = 2; i < separator; ++i) {
        const QString spec = QString::fromLocal8Bit(argv[i]);
        const qsizetype colon = spec.lastIndexOf(QLatin1Char(':'));
        const QString file = spec.left(colon);
        const QString dsn = spec.mid(colon + 1);
        if (colon < 0 || !QFileInfo::exists(file) || dsn.isEmpty() ||
            dsn.contains(QRegularExpression(QStringLiteral("[^A-Za-z0-9_]"))))
            Fail("a school is <sqlite-file>:<dsn>, the name of letters, digits and _: " + spec.toStdString());
        // The server folds unquoted names to lower case.
        const QByteArray database = dsn.toLower().toUtf8();
        std::printf("loading %s into database %s\n", file.toLocal8Bit().constData(), database.constData());
        std::fflush(stdout);
        const std::string script = PostgresSourceScript(file);
        if (script.empty() || !server->RunSql("CREATE DATABASE " + database.toStdString() + ";") ||
            !server->RunSql("\\connect " + database.toStdString() + "\n" + script + PostgresGrantScript(kLogin) +
                            kStatistics))
            Fail("the school " + file.toStdString() + " did not load");
        sources.append({dsn, QByteArray::fromStdString(server->SocketFolder()), server->Port(), database, {}});
        sources.append({dsn + QStringLiteral("_proxy"), "127.0.0.1", proxyPort, database, "SSLmode=disable\n"});
    }
    WritePostgresDataSources(work, sources);

    setenv("ODBCSYSINI", QFile::encodeName(work).constData(), 1);
    setenv("ODBCINI", QFile::encodeName(work + QStringLiteral("/odbc.ini")).constData(), 1);
    setenv("PGHOST", server->SocketFolder().c_str(), 1);
    setenv("PGPORT", std::to_string(server->Port()).c_str(), 1);
    setenv("VESK_PROXY_PORT", std::to_string(proxyPort).c_str(), 1);
    const int code = RunCommand(argv + separator + 1);
    std::fflush(stdout);
    return code;
}
