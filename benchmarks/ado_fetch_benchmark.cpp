// Fetch rate of the ADO stand-in against a bare ODBC loop (SQLFetch and
// SQLGetData) on the same SQLite driver and table: 1,000,000 rows of 8 mixed
// columns (VESK_BENCH_ROWS changes the count). Both loops get the same typed
// values; "as text" runs also turn every value into the text the data layer
// writes (the same conversion in both loops), "fetch only" runs stop at the
// values. Prints the rates and the stand-in's share of the bare loop's rate.
#include "Connection.h"
#include "OleDate.h"
#include "Recordset.h"
#include "XCodePage.h"
#include "XDateTime.h"
#include "XString.h"

#include <benchmark/benchmark.h>
#include <charconv>
#include <cstring>
#include <string_view>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr long kDefaultRows = 1000000;
constexpr const char* kDsn = "vesk_bench";
constexpr const char* kQuery = "SELECT id, quantity, name, city, amount, ratio, born, updated FROM big";
constexpr const char* kDateTimePattern = "YYYY/MM/DD HH:NN:SS";
constexpr int kRealDecimals = 4;

// atol gives 0 for text that is not a number, which leaves the table empty. Fill and main both
// call this, so the variable must not change in between.
long Rows() {
    const char* text = std::getenv("VESK_BENCH_ROWS");
    return text ? std::atol(text) : kDefaultRows;
}

// The temporary folder with the database and the ODBC configuration; made
// before the first ODBC call (unixODBC reads its ini files once).
class Source {
public:
    Source() {
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/vesk-bench-XXXXXX";
        folder_ = mkdtemp(pattern);
        std::ofstream(folder_ + "/odbcinst.ini") << "[SQLite3]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so\n";
        std::ofstream(folder_ + "/odbc.ini") << "[" << kDsn << "]\nDriver=SQLite3\nDatabase=" << folder_
                                             << "/bench.db\nNoCreat=1\n";
        // The two variables differ in kind: ODBCSYSINI names the folder that holds odbcinst.ini,
        // ODBCINI names the odbc.ini file itself.
        setenv("ODBCSYSINI", folder_.c_str(), 1);
        setenv("ODBCINI", (folder_ + "/odbc.ini").c_str(), 1);
        Fill();
    }
    // Runs at normal program exit, because the one instance is the static in TheSource.
    ~Source() { std::filesystem::remove_all(folder_); }

private:
    // Builds the table in one transaction without journal or syncing. The database is thrown away
    // afterwards, so durability is given up for speed; a commit for each row would make the
    // filling very slow.
    void Fill() {
        sqlite3* db = nullptr;
        sqlite3_open((folder_ + "/bench.db").c_str(), &db);
        // SQLite has no date type of its own and keeps born and updated as text. The declared
        // column types are what the driver can go by when it reports a type, and Bare picks its
        // branch by that report.
        sqlite3_exec(db,
                     "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN;"
                     "CREATE TABLE big(id INTEGER, quantity INTEGER, name TEXT, city VARCHAR(40), amount REAL, "
                     "ratio DOUBLE, born DATE, updated TIMESTAMP);",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO big VALUES(?, ?, ?, ?, ?, ?, ?, ?)", -1, &insert, nullptr);
        const long rows = Rows();
        char text[64];
        for (long i = 1; i <= rows; ++i) {
            sqlite3_bind_int64(insert, 1, i);
            // 7919 shares no factor with 100000, so 100000 consecutive rows give every value from
            // 0 to 99999 once, in scattered order. Row 13 gets 102947 % 100000 = 2947.
            sqlite3_bind_int64(insert, 2, (i * 7919) % 100000);
            std::snprintf(text, sizeof text, "Name %ld", i);
            // SQLITE_TRANSIENT makes SQLite copy the text at once. The same buffer is refilled for
            // the next column before the row is inserted, so a pointer kept to it would see the
            // later text.
            sqlite3_bind_text(insert, 3, text, -1, SQLITE_TRANSIENT);
            std::snprintf(text, sizeof text, "City%ld", i % 97);
            sqlite3_bind_text(insert, 4, text, -1, SQLITE_TRANSIENT);
            // Quarters are exact in binary and short as text, while the thirds in the next column
            // usually fill all four decimals: row 1 gives 0.25 and 0.3333.
            sqlite3_bind_double(insert, 5, static_cast<double>(i) * 0.25);
            sqlite3_bind_double(insert, 6, static_cast<double>(i) / 3.0);
            // The day stays within 1 to 28 and so is valid in every month. Row 100 gives
            // 1990-05-17.
            std::snprintf(text, sizeof text, "%04ld-%02ld-%02ld", 1950 + i % 60, 1 + i % 12, 1 + i % 28);
            sqlite3_bind_text(insert, 7, text, -1, SQLITE_TRANSIENT);
            // Row 100 gives 2014-05-17 04:40:01.100, so the timestamps carry milliseconds.
            std::snprintf(text, sizeof text, "2014-%02ld-%02ld %02ld:%02ld:%02ld.%03ld", 1 + i % 12, 1 + i % 28,
                          i % 24, i % 60, (i / 60) % 60, i % 1000);
            sqlite3_bind_text(insert, 8, text, -1, SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        // The statement must be finalized before the close, since sqlite3_close refuses a
        // connection that still has one.
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }

    std::string folder_;
};

// Widens byte by byte, which is right for ASCII alone; a UTF-8 sequence would become several wrong
// characters.
std::u16string Wide(const char* ascii) { return std::u16string(ascii, ascii + std::strlen(ascii)); }

// The first call creates the folder, the settings and the table; later calls return the same
// object.
Source& TheSource() {
    static Source source;
    return source;
}

// The text the data layer makes of a value (integers in decimal, reals with
// four decimals and no trailing zeros, dates by pattern, wide text in the
// ANSI code page), shared by both loops.
struct TextSink {
    XString text;
    // Adds up the text lengths. The benchmarks pass the sum to DoNotOptimize, so the compiler
    // cannot drop the conversions as unused.
    size_t bytes = 0;

    void Integer(long long value) {
        // The longest 64-bit value, -9223372036854775808, takes 20 characters. to_chars writes no
        // terminating zero, so the length is passed on explicitly.
        char digits[24];
        auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        text.Assign(digits, static_cast<int>(end - digits));
        bytes += static_cast<size_t>(text.Length());
    }
    void Real(double value) {
        text = XString(value, kRealDecimals);
        // Zeros go first, then the point: 0.2500 becomes 0.25, and 3.0000 becomes 3. and then 3.
        // The point stops the first trim, so the zero of 10.0000 before it survives.
        text.TrimRightChars("0");
        text.TrimRightChars(".");
        bytes += static_cast<size_t>(text.Length());
    }
    void Date(double oleDate) {
        text = XDateTime(oleDate).Format(kDateTimePattern);
        bytes += static_cast<size_t>(text.Length());
    }
    void Wide(const char16_t* value, int length) {
        text.WCharToWin(value, length);
        bytes += static_cast<size_t>(text.Length());
    }
    void Utf8(std::string_view value) {
        // The room is the UTF-8 byte count, set before the buffer is handed out; Resize then cuts
        // the string to the length that the conversion returns.
        text.Allocate(static_cast<int>(value.size()));
        text.Resize(static_cast<int>(XCodePage::Utf8ToAnsi(value.data(), value.size(), text.Buffer())));
        bytes += static_cast<size_t>(text.Length());
    }
};

// Picks the conversion by the variant's type. A date is stored as a real number too, so it needs
// its own case or it would be printed as a day count. Types without a case add no text.
void Text(TextSink& sink, const ado::Variant& value) {
    switch (value.Type()) {
    case ado::VT_I2:
    case ado::VT_I4:
    case ado::VT_I8:
        sink.Integer(value.IntegerValue());
        break;
    case ado::VT_R4:
    case ado::VT_R8:
        sink.Real(value.RealValue());
        break;
    case ado::VT_DATE:
        sink.Date(value.RealValue());
        break;
    case ado::VT_BSTR:
        sink.Utf8(value.Utf8Text());
        break;
    default:
        break;
    }
}

// Keyed by names such as Bare/fetch_only. RateReporter fills the map and main reads it after the
// runs.
std::map<std::string, double>& Rates() {
    static std::map<std::string, double> rates;
    return rates;
}

void StandIn(benchmark::State& state, bool asText) {
    TheSource();
    long rows = 0;
    TextSink sink;
    // Connecting, opening the query and closing again lie inside the timed loop, as they do in
    // Bare, so both rates carry these costs.
    for (auto _ : state) {
        ado::Connection connection;
        connection.Open(u"Provider=MSDASQL;Data Source=" + Wide(kDsn));
        ado::Recordset rs;
        rs.PutCursorLocation(ado::adUseClient);
        rs.Open(Wide(kQuery), connection, ado::adOpenStatic, ado::adLockReadOnly, ado::adCmdText);
        // The collection is fetched once per recordset and reused after each MoveNext, which keeps
        // that lookup out of the row loop.
        ado::Fields& fields = rs.GetFields();
        const long columns = fields.Count();
        for (; !rs.EndOfFile(); rs.MoveNext(), ++rows) {
            for (long c = 0; c < columns; ++c) {
                ado::Variant value = fields.Item(c).Value();
                if (asText)
                    Text(sink, value);
                else
                    benchmark::DoNotOptimize(value);
            }
        }
    }
    benchmark::DoNotOptimize(sink.bytes);
    // kIsRate has the library divide the row total by the measured time. RateReporter looks the
    // counter up under this exact name.
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
}

void Bare(benchmark::State& state, bool asText) {
    TheSource();
    long rows = 0;
    TextSink sink;
    for (auto _ : state) {
        SQLHENV env;
        SQLHDBC dbc;
        SQLHSTMT stmt;
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
        // The version has to be set before a connection handle is allocated. ODBC 3 behaviour also
        // gives the type codes SQL_TYPE_DATE and SQL_TYPE_TIMESTAMP that the switch below expects.
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
        std::string connect = std::string("DSN=") + kDsn;
        SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(connect.data()), SQL_NTS, nullptr, 0, nullptr,
                         SQL_DRIVER_NOPROMPT);
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
        SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(kQuery)), SQL_NTS);
        SQLSMALLINT columns = 0;
        SQLNumResultCols(stmt, &columns);
        // ODBC numbers columns from 1, so the vector has one element more than there are columns
        // and element 0 stays unused: 8 columns need 9 elements.
        std::vector<SQLSMALLINT> types(static_cast<size_t>(columns) + 1);
        for (SQLSMALLINT c = 1; c <= columns; ++c) {
            SQLSMALLINT nameLength, digits, nullable;
            SQLULEN size;
            SQLCHAR name[64];
            SQLDescribeCol(stmt, static_cast<SQLUSMALLINT>(c), name, sizeof name, &nameLength, &types[c], &size,
                           &digits, &nullable);
        }
        char16_t text[512];
        SQLLEN indicator;
        // Ends at SQL_NO_DATA and equally at an error, so the row count covers just the rows that
        // were fetched.
        while (SQL_SUCCEEDED(SQLFetch(stmt))) {
            ++rows;
            for (SQLSMALLINT c = 1; c <= columns; ++c) {
                // The fixed-size cases do not look at the indicator for null, because Fill binds
                // all eight columns in each row.
                switch (types[c]) {
                case SQL_INTEGER:
                case SQL_BIGINT: {
                    SQLBIGINT value;
                    SQLGetData(stmt, static_cast<SQLUSMALLINT>(c), SQL_C_SBIGINT, &value, sizeof value, &indicator);
                    if (asText)
                        sink.Integer(value);
                    else
                        benchmark::DoNotOptimize(value);
                    break;
                }
                case SQL_DOUBLE:
                case SQL_FLOAT:
                case SQL_REAL: {
                    double value;
                    SQLGetData(stmt, static_cast<SQLUSMALLINT>(c), SQL_C_DOUBLE, &value, sizeof value, &indicator);
                    if (asText)
                        sink.Real(value);
                    else
                        benchmark::DoNotOptimize(value);
                    break;
                }
                case SQL_TYPE_DATE: {
                    SQL_DATE_STRUCT value;
                    SQLGetData(stmt, static_cast<SQLUSMALLINT>(c), SQL_C_TYPE_DATE, &value, sizeof value,
                               &indicator);
                    double ole = 0;
                    // A date column has no time, so the parts after the day are zero and the value
                    // falls on midnight.
                    ado::OleDate::FromParts(value.year, value.month, value.day, 0, 0, 0, 0, ole);
                    if (asText)
                        sink.Date(ole);
                    else
                        benchmark::DoNotOptimize(ole);
                    break;
                }
                case SQL_TYPE_TIMESTAMP: {
                    SQL_TIMESTAMP_STRUCT value;
                    SQLGetData(stmt, static_cast<SQLUSMALLINT>(c), SQL_C_TYPE_TIMESTAMP, &value, sizeof value,
                               &indicator);
                    double ole = 0;
                    // ODBC gives the fraction in nanoseconds and FromParts is passed milliseconds:
                    // 100000000 / 1000000 = 100.
                    ado::OleDate::FromParts(value.year, value.month, value.day, value.hour, value.minute,
                                            value.second, static_cast<int>(value.fraction / 1000000), ole);
                    if (asText)
                        sink.Date(ole);
                    else
                        benchmark::DoNotOptimize(ole);
                    break;
                }
                default:
                    SQLGetData(stmt, static_cast<SQLUSMALLINT>(c), SQL_C_WCHAR, text, sizeof text, &indicator);
                    // The indicator counts bytes, and a UTF-16 unit has two: City96 reports 12 and
                    // gives length 6. Null is reported as a negative number and becomes an empty
                    // text.
                    if (asText)
                        sink.Wide(text, indicator > 0 ? static_cast<int>(indicator / 2) : 0);
                    else
                        benchmark::DoNotOptimize(text);
                    break;
                }
            }
        }
        // The order matters: a connection must be disconnected before its handle is freed, and the
        // environment goes last because the connection belongs to it.
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        SQLDisconnect(dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
    }
    benchmark::DoNotOptimize(sink.bytes);
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
}

// Keeps the rate of every benchmark for the summary lines: the median when it
// ran repeatedly (--benchmark_repetitions), which a busy machine upsets least.
class RateReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Skips the mean, the deviation and other aggregates. Single runs are stored too, and
            // the median, which is reported after them, replaces their value.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")
                continue;
            auto found = run.counters.find("rows/s");
            if (found != run.counters.end())
                Rates()[run.run_name.function_name] = found->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

// One iteration already reads the whole table. Without the fixed count the library would choose
// how often to repeat it.
BENCHMARK_CAPTURE(Bare, fetch_only, false)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StandIn, fetch_only, false)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Bare, as_text, true)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StandIn, as_text, true)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize has taken its own options out of argv, so whatever is left is unknown and ends
    // the program with 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::printf("Filling %ld rows...\n", Rows());
    // Fills the table before the first benchmark, so that this work is not timed as part of a run.
    TheSource();
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const char* mode : {"fetch_only", "as_text"}) {
        auto bare = Rates().find(std::string("Bare/") + mode);
        auto standIn = Rates().find(std::string("StandIn/") + mode);
        // A benchmark filter may have left out one of the pair, and a rate of 0 cannot be a
        // divisor; such a mode gets no summary line.
        if (bare == Rates().end() || standIn == Rates().end() || bare->second <= 0)
            continue;
        std::printf("%-10s bare ODBC loop %10.0f rows/s, stand-in %10.0f rows/s, ratio %.2f\n", mode, bare->second,
                    standIn->second, standIn->second / bare->second);
    }
    return 0;
}
