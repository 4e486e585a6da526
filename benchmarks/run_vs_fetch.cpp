// A whole export against the least any program must do to read the same rows:
// a bare ODBC loop (SQLExecDirect, SQLFetch, SQLGetData of every column as
// text, one tab-separated line per row into a file) over the very SELECTs the
// export ran, taken from the export's own log, where every query text is
// written (Base64-encoded, on the line after "Running Query").
//
//   run_vs_fetch compare [--pairs=N] [--postgres [--delay-ms=D]] <program> <work-folder> <dsn>:<students> ...
//       For each data source: one export and one bare loop to warm up and to
//       capture the SELECTs, then N pairs (default 7) of an export and a bare
//       loop, interleaved, the first of a pair taking turns. Prints each
//       side's median wall time and peak resident memory, the ratio
//       bare/export, the largest single result as TSV, the spread of the
//       pairs, and across the sizes the growth of peak memory per 1,000
//       students.
//       --postgres: the sources are PostgreSQL schools of postgres_school,
//       which sets PGPORT and VESK_PROXY_PORT. A proxy (delay_proxy.h) listens
//       on the latter and passes on to the server; the warm-up export and loop
//       go through it as <dsn>_proxy, which counts the statements and messages
//       each side sends (their texts go to statements-<dsn>-run.txt and
//       -bare.txt in the work folder). The timed pairs read <dsn> over the
//       server's Unix socket, or with --delay-ms=D through the proxy, which
//       holds back each piece a client sends by D ms; prints the export's
//       time minus the loop's as well.
//   run_vs_fetch capture <log-file> <sql-file>
//       Writes the SELECTs of an export's log, each ended by a NUL byte.
//   run_vs_fetch fetch [--timings] <connection-string> <sql-file> <tsv-file>
//       The bare loop; prints the rows, bytes and the largest result's bytes,
//       with --timings also each query's time on standard error.
//
// Only the C library, the C++ library and unixODBC: nothing of the program.
#include "delay_proxy.h"

#include <sql.h>
#include <sqlext.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kDefaultPairs = 7;
constexpr const char* kRunMarker = "ODBCDataAccess::RunQuery: Running Query";
constexpr const char* kEncodedPrefix = "proprietary:";
// The part of a decoded log line in front of the message: "<app>:hh:mm:ss: Proprietary   : ".
constexpr const char* kMessageSeparator = ": Proprietary   : ";
constexpr const char* kUser = "bench";
// "pw" in the host's encoding of option values.
constexpr const char* kEncodedPassword = "WKWW";
constexpr const char* kPassword = "pw";
// A text value is read into a buffer of the column's size (within these
// bounds), longer ones in further parts: the SQLite driver fills the whole
// buffer it is given (strncpy), so one large buffer for all costs more than the
// query.
constexpr size_t kMinChunk = 64;
constexpr size_t kMaxChunk = 8192;
constexpr double kMiB = 1024.0 * 1024.0;

[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "run_vs_fetch: %s\n", message.c_str());
    std::exit(1);
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        Fail("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ---- capture

std::string Base64Decode(const std::string& text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 26;
        if (c >= '0' && c <= '9')
            return c - '0' + 52;
        if (c == '+')
            return 62;
        if (c == '/')
            return 63;
        return -1;
    };
    std::string out;
    int bits = 0;
    unsigned buffer = 0;
    for (char c : text) {
        const int v = value(c);
        if (v < 0)
            continue;
        buffer = (buffer << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    return out;
}

// The log's lines, the encoded ones decoded; a decoded line may hold line breaks.
std::vector<std::string> LogLines(const fs::path& log) {
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(log));
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind(kEncodedPrefix, 0) == 0)
            line = Base64Decode(line.substr(std::strlen(kEncodedPrefix)));
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> CaptureSelects(const fs::path& log) {
    const std::vector<std::string> lines = LogLines(log);
    std::vector<std::string> selects;
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].find(kRunMarker) == std::string::npos)
            continue;
        const std::string& next = lines[i + 1];
        const size_t at = next.find(kMessageSeparator);
        if (at != std::string::npos)
            selects.push_back(next.substr(at + std::strlen(kMessageSeparator)));
    }
    return selects;
}

void WriteSelects(const std::vector<std::string>& selects, const fs::path& path) {
    std::ofstream out(path, std::ios::binary);
    for (const std::string& sql : selects)
        out << sql << '\0';
    if (!out)
        Fail("cannot write " + path.string());
}

std::vector<std::string> ReadSelects(const fs::path& path) {
    std::vector<std::string> selects;
    std::istringstream in(ReadFile(path));
    std::string sql;
    while (std::getline(in, sql, '\0'))
        selects.push_back(sql);
    return selects;
}

fs::path TheLog(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".log")
            return entry.path();
    Fail("no log file in " + folder.string());
}

// ---- the bare loop

struct FetchTotals {
    long rows = 0;
    long long bytes = 0;
    long long largest = 0;
};

double PeakMiB() {
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

void Check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle, const char* what) {
    if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA)
        return;
    SQLCHAR state[6] = {}, message[1024] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLGetDiagRec(type, handle, 1, state, &native, message, sizeof message, &length);
    Fail(std::string(what) + ": " + reinterpret_cast<char*>(state) + " " + reinterpret_cast<char*>(message));
}

FetchTotals Fetch(const std::string& connection, const std::vector<std::string>& selects, const fs::path& tsv,
                  bool timings = false) {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    std::string text = connection;
    Check(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS, nullptr, 0, nullptr,
                           SQL_DRIVER_NOPROMPT),
          SQL_HANDLE_DBC, dbc, "connect");
    std::FILE* out = std::fopen(tsv.c_str(), "wb");
    if (!out)
        Fail("cannot write " + tsv.string());
    std::vector<char> buffer(kMaxChunk);
    FetchTotals totals;
    for (const std::string& sql : selects) {
        const auto start = std::chrono::steady_clock::now();
        const long rowsBefore = totals.rows;
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
        std::string query = sql;
        Check(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(query.data()), SQL_NTS), SQL_HANDLE_STMT, stmt, sql.c_str());
        SQLSMALLINT columns = 0;
        SQLNumResultCols(stmt, &columns);
        std::vector<SQLLEN> chunks(static_cast<size_t>(columns) + 1, kMinChunk);
        for (SQLSMALLINT c = 1; c <= columns; ++c) {
            SQLSMALLINT type = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            SQLDescribeCol(stmt, static_cast<SQLUSMALLINT>(c), nullptr, 0, nullptr, &type, &size, &digits, &nullable);
            chunks[c] = static_cast<SQLLEN>(std::clamp<SQLULEN>(size + 1, kMinChunk, kMaxChunk));
        }
        long long bytes = 0;
        while (SQL_SUCCEEDED(SQLFetch(stmt))) {
            ++totals.rows;
            for (SQLSMALLINT c = 1; c <= columns; ++c) {
                if (c > 1) {
                    std::fputc('\t', out);
                    ++bytes;
                }
                SQLLEN indicator = 0;
                SQLLEN chunk = chunks[c];
                SQLRETURN rc =
                    SQLGetData(stmt, static_cast<SQLUSMALLINT>(c), SQL_C_CHAR, buffer.data(), chunk, &indicator);
                while (rc == SQL_SUCCESS_WITH_INFO && (indicator == SQL_NO_TOTAL || indicator >= chunk)) {
                    const size_t part = static_cast<size_t>(chunk) - 1;
                    std::fwrite(buffer.data(), 1, part, out);
                    bytes += static_cast<long long>(part);
                    chunk = static_cast<SQLLEN>(buffer.size());
                    rc = SQLGetData(stmt, static_cast<SQLUSMALLINT>(c), SQL_C_CHAR, buffer.data(), chunk, &indicator);
                }
                Check(rc, SQL_HANDLE_STMT, stmt, "SQLGetData");
                if (rc != SQL_NO_DATA && indicator > 0) {
                    std::fwrite(buffer.data(), 1, static_cast<size_t>(indicator), out);
                    bytes += indicator;
                }
            }
            std::fputc('\n', out);
            ++bytes;
        }
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        totals.bytes += bytes;
        totals.largest = std::max(totals.largest, bytes);
        if (timings)
            std::fprintf(stderr, "%8.4f s %8ld rows %10lld bytes %7.1f MiB peak  %.100s\n",
                         std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                         totals.rows - rowsBefore, bytes, PeakMiB(), sql.c_str());
    }
    std::fclose(out);
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return totals;
}

// ---- timing child processes

struct Sample {
    double seconds = 0;
    long peakKiB = 0;
};

Sample Time(const std::vector<std::string>& arguments, const fs::path& stdoutFile) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        Fail("fork failed");
    if (pid == 0) {
        std::FILE* sink = std::fopen(stdoutFile.c_str(), "wb");
        if (sink)
            dup2(fileno(sink), STDOUT_FILENO);
        std::vector<char*> argv;
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage = {};
    if (wait4(pid, &status, 0, &usage) != pid)
        Fail("wait4 failed");
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        Fail(arguments[0] + " " + arguments[1] + " failed with status " + std::to_string(status));
    return {std::chrono::duration<double>(end - start).count(), usage.ru_maxrss};
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct SizeResult {
    std::string dsn;
    long students = 0;
    double runMedian = 0;
    double bareMedian = 0;
    double runPeakMiB = 0;
    double barePeakMiB = 0;
    double largestMiB = 0;
    long rows = 0;
};

// A PostgreSQL school's proxy and the delay the timed pairs go through it
// with; no proxy for SQLite.
struct Network {
    DelayProxy* proxy = nullptr;
    std::chrono::microseconds delay{0};
};

std::string Range(const std::vector<double>& values, const char* format) {
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    char text[64];
    std::snprintf(text, sizeof text, format, *low, *high);
    return text;
}

void WriteStatements(const std::vector<std::string>& texts, const fs::path& path) {
    std::ofstream out(path, std::ios::binary);
    for (const std::string& text : texts)
        out << text << '\n';
}

void PrintCounts(const DelayProxy::Counts& run, const DelayProxy::Counts& bare, std::chrono::microseconds delay) {
    auto pair = [](long a, long b) { return std::to_string(a) + " | " + std::to_string(b); };
    auto kind = [&](DelayProxy::Kind k) { return pair(run.statements[k], bare.statements[k]); };
    std::printf("  sent through the proxy (delay %.1f ms), run | bare: connections %s, statements %s "
                "(catalogue look-ups %s, result descriptions %s, set-up %s, data %s), messages %s, sends %s, "
                "%.1f | %.1f KiB\n",
                static_cast<double>(delay.count()) / 1000.0, pair(run.connections, bare.connections).c_str(),
                pair(run.AllStatements(), bare.AllStatements()).c_str(), kind(DelayProxy::kLookUp).c_str(),
                kind(DelayProxy::kDescribe).c_str(), kind(DelayProxy::kSetUp).c_str(), kind(DelayProxy::kData).c_str(),
                pair(run.messages, bare.messages).c_str(), pair(run.sends, bare.sends).c_str(),
                static_cast<double>(run.bytesSent) / 1024.0, static_cast<double>(bare.bytesSent) / 1024.0);
}

SizeResult Compare(const std::string& self, const std::string& program, const fs::path& work, const std::string& dsn,
                   long students, int pairs, const Network& network) {
    const fs::path out = work / ("out-" + dsn);
    const fs::path sqlFile = work / ("selects-" + dsn + ".sql");
    const fs::path tsv = work / ("bare-" + dsn + ".tsv");
    const fs::path host = work / "host.txt";
    // The warm-up goes through the proxy, where there is one, to count; the
    // timed pairs only with a delay.
    const std::string countedDsn = network.proxy ? dsn + "_proxy" : dsn;
    const std::string timedDsn = network.proxy && network.delay.count() > 0 ? countedDsn : dsn;
    auto connection = [](const std::string& name) {
        return "DSN=" + name + ";UID=" + kUser + ";PWD=" + kPassword;
    };
    auto runArguments = [&](const std::string& name) {
        fs::remove_all(out);
        fs::create_directories(out);
        return std::vector<std::string>{program,
                                        "run",
                                        "--path=" + out.string(),
                                        "--logpath=" + out.string(),
                                        "--log=consoleoff",
                                        "--school=1",
                                        "--dsn=" + name,
                                        std::string("--user=") + kUser,
                                        std::string("--pwdencode=") + kEncodedPassword};
    };
    const std::vector<std::string> bareArguments = {self, "fetch", connection(timedDsn), sqlFile.string(),
                                                    tsv.string()};

    // Warm-up, capture, the size of the results and what each side sends.
    if (network.proxy) {
        network.proxy->SetDelay(network.delay);
        network.proxy->Take();
    }
    Time(runArguments(countedDsn), host);
    const DelayProxy::Counts runCounts = network.proxy ? network.proxy->Take() : DelayProxy::Counts();
    const std::vector<std::string> selects = CaptureSelects(TheLog(out));
    if (selects.empty())
        Fail("no SELECT in the log of " + dsn);
    WriteSelects(selects, sqlFile);
    const FetchTotals totals = Fetch(connection(countedDsn), selects, tsv);
    const DelayProxy::Counts bareCounts = network.proxy ? network.proxy->Take() : DelayProxy::Counts();

    std::vector<double> runTimes, bareTimes, ratios, differences;
    long runPeak = 0, barePeak = 0;
    for (int i = 0; i < pairs; ++i) {
        for (int side = 0; side < 2; ++side) {
            const bool run = (side == 0) == (i % 2 == 0);
            const Sample s = run ? Time(runArguments(timedDsn), host) : Time(bareArguments, host);
            // The next sample starts once the proxy has let this one go.
            if (timedDsn == countedDsn && network.proxy)
                network.proxy->Take();
            (run ? runTimes : bareTimes).push_back(s.seconds);
            long& peak = run ? runPeak : barePeak;
            peak = std::max(peak, s.peakKiB);
        }
        ratios.push_back(bareTimes.back() / runTimes.back());
        differences.push_back(runTimes.back() - bareTimes.back());
    }
    SizeResult r;
    r.dsn = dsn;
    r.students = students;
    r.runMedian = Median(runTimes);
    r.bareMedian = Median(bareTimes);
    r.runPeakMiB = runPeak / 1024.0;
    r.barePeakMiB = barePeak / 1024.0;
    r.largestMiB = static_cast<double>(totals.largest) / kMiB;
    r.rows = totals.rows;
    std::printf("%-10s %8ld students %3zu SELECTs %9ld rows | run %6.3f s %7.1f MiB | bare %6.3f s %7.1f MiB | "
                "bare/run %.2f | largest result %.1f MiB\n",
                dsn.c_str(), students, selects.size(), r.rows, r.runMedian, r.runPeakMiB, r.bareMedian,
                r.barePeakMiB, r.bareMedian / r.runMedian, r.largestMiB);
    std::printf("  spread: run %s s, bare %s s; pair by pair bare/run %s (median %.2f), run - bare %s s "
                "(median %.3f s)\n",
                Range(runTimes, "%.3f-%.3f").c_str(), Range(bareTimes, "%.3f-%.3f").c_str(),
                Range(ratios, "%.2f-%.2f").c_str(), Median(ratios), Range(differences, "%.3f-%.3f").c_str(),
                Median(differences));
    if (network.proxy) {
        PrintCounts(runCounts, bareCounts, network.delay);
        WriteStatements(runCounts.texts, work / ("statements-" + dsn + "-run.txt"));
        WriteStatements(bareCounts.texts, work / ("statements-" + dsn + "-bare.txt"));
    }
    std::fflush(stdout);
    return r;
}

int EnvironmentPort(const char* name) {
    const char* value = std::getenv(name);
    const int port = value ? std::atoi(value) : 0;
    if (port <= 0)
        Fail(std::string("--postgres runs under postgres_school, which sets ") + name);
    return port;
}

int CompareCommand(int argc, char** argv) {
    constexpr const char* kUsage = "usage: run_vs_fetch compare [--pairs=N] [--postgres [--delay-ms=D]] <program> "
                                   "<work-folder> <dsn>:<students> ...";
    int pairs = kDefaultPairs;
    bool postgres = false;
    double delayMs = 0;
    int at = 2;
    for (; at < argc && std::strncmp(argv[at], "--", 2) == 0; ++at) {
        if (std::strncmp(argv[at], "--pairs=", 8) == 0)
            pairs = std::atoi(argv[at] + 8);
        else if (std::strcmp(argv[at], "--postgres") == 0)
            postgres = true;
        else if (std::strncmp(argv[at], "--delay-ms=", 11) == 0)
            delayMs = std::atof(argv[at] + 11);
        else
            Fail(kUsage);
    }
    if (argc - at < 3 || pairs < 1 || delayMs < 0 || (delayMs > 0 && !postgres))
        Fail(kUsage);
    const std::string self = fs::canonical("/proc/self/exe").string();
    const std::string program = fs::absolute(argv[at]).string();
    const fs::path work = fs::absolute(argv[at + 1]);
    fs::create_directories(work);
    std::unique_ptr<DelayProxy> proxy;
    Network network;
    if (postgres) {
        proxy = std::make_unique<DelayProxy>(EnvironmentPort("VESK_PROXY_PORT"), EnvironmentPort("PGPORT"));
        network.proxy = proxy.get();
        network.delay = std::chrono::microseconds(static_cast<long>(delayMs * 1000));
        if (delayMs > 0)
            std::printf("PostgreSQL, timed through the proxy, each piece a client sends held back %.1f ms\n", delayMs);
        else
            std::printf("PostgreSQL, timed over the server's Unix socket\n");
    }
    std::printf("median of %d interleaved pairs; peak = the highest peak RSS of the timed runs\n", pairs);
    std::vector<SizeResult> results;
    for (int i = at + 2; i < argc; ++i) {
        const std::string spec = argv[i];
        const size_t colon = spec.rfind(':');
        if (colon == std::string::npos)
            Fail("a source is <dsn>:<students>: " + spec);
        results.push_back(Compare(self, program, work, spec.substr(0, colon), std::atol(spec.c_str() + colon + 1),
                                  pairs, network));
    }
    if (results.size() >= 2) {
        const SizeResult& low = results.front();
        const SizeResult& high = results.back();
        const double thousands = static_cast<double>(high.students - low.students) / 1000.0;
        const double runGrowth = (high.runPeakMiB - low.runPeakMiB) / thousands;
        const double bareGrowth = (high.barePeakMiB - low.barePeakMiB) / thousands;
        std::printf("peak memory per 1,000 students (%ld to %ld): run %.3f MiB, bare %.3f MiB, run/bare %.2f\n",
                    low.students, high.students, runGrowth, bareGrowth, runGrowth / bareGrowth);
        std::printf("run peak at %ld students %.1f MiB; 2 x largest result + 64 MiB = %.1f MiB\n", high.students,
                    high.runPeakMiB, 2 * high.largestMiB + 64);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "compare")
        return CompareCommand(argc, argv);
    if (command == "capture" && argc == 4) {
        WriteSelects(CaptureSelects(argv[2]), argv[3]);
        return 0;
    }
    const bool timings = argc > 2 && std::strcmp(argv[2], "--timings") == 0;
    if (command == "fetch" && argc == 5 + timings) {
        const FetchTotals totals = Fetch(argv[2 + timings], ReadSelects(argv[3 + timings]), argv[4 + timings], timings);
        std::printf("%ld rows, %lld bytes, largest result %lld bytes\n", totals.rows, totals.bytes, totals.largest);
        return 0;
    }
    Fail("usage: run_vs_fetch compare|capture|fetch ... (see the top of run_vs_fetch.cpp)");
}
