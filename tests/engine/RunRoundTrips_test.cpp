// What a whole run asks of the database server, counted at the ODBC call
// table every call of the program goes through: the catalogue calls of the
// existence checks (SQLTables, SQLColumns), the connections opened, and the
// statements sent. A school's server is usually across a network, where each
// of these is a round trip; the data files need each catalogue answer once.
//
// The run is the engine's own RunTask, in this process, over the generated
// school as a SQLite file and as a copy in the PostgreSQL server of the
// tests. Both are ODBC data sources of type 5 whose DBMS is not SQL Server,
// so the checks read the driver's catalogue.
//
// The statements sent must stay those of the program before the catalogue
// was read once per run: golden/RunRoundTrips/statements.txt holds them, in
// order, as that program sent them (the same texts on both engines, at every
// size). After a deliberate change of a query, check it by other means, then
// write the file anew from the program built now:
//
//   VESK_WRITE_STATEMENTS=1 ctest -R RunRoundTrips
//
// The number of catalogue calls does not grow with the school: the sizes here
// are a handful of students and the demo school; 20,000 students run with
// VESK_ROUND_TRIP_STUDENTS=20000 (several minutes under the sanitizers).

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include "../dataaccess/PerNameChecks.h"
#include "AdoText.h"
#include "Connection.h"
#include "OdbcApi.h"
#include "OdbcTestEnvironment.h"
#include "ParamKeys.h"
#include "PostgresSource.h"
#include "PostgresTestServer.h"
#include "SourceDatabaseBuilder.h"
#include "TempFolder.h"
#include "TestEngine.h"
#include "XClock.h"

namespace {

constexpr char kToday[] = "2026-03-10";
constexpr int kYear = 2026;
constexpr int kMonth = 3;
constexpr int kDay = 10;
constexpr char kPostgresDsn[] = "vesk_round_trips";
constexpr char kStatementsVariable[] = "VESK_WRITE_STATEMENTS";
constexpr char kStudentsVariable[] = "VESK_ROUND_TRIP_STUDENTS";
// What the issue allows a run, whatever the size of the school.
constexpr int kMostCatalogueCalls = 10;
// The run whose checks are also asked name by name: they are the same at
// every size.
constexpr int kSmallest = 20;

std::filesystem::path StatementsFile()
{
    return std::filesystem::path(VESK_SOURCE_DIR) / "tests" / "engine" / "golden" / "RunRoundTrips" / "statements.txt";
}

// The calls counted, through the call table's wrappers (plain functions, so
// their counts are static).
class CallCounter
{
public:
    struct Counts {
        int tables = 0;
        int columns = 0;
        int connects = 0;
        std::vector<std::string> statements;
        int Catalogue() const { return tables + columns; }
    };

    CallCounter()
    {
        Current() = Counts();
        ado::Odbc().Tables = &Tables;
        ado::Odbc().Columns = &Columns;
        ado::Odbc().DriverConnect = &DriverConnect;
        ado::Odbc().ExecDirect = &ExecDirect;
    }
    ~CallCounter() { ado::Odbc() = ado::RealOdbc(); }
    CallCounter(const CallCounter&) = delete;
    CallCounter& operator=(const CallCounter&) = delete;

    static Counts& Current()
    {
        static Counts counts;
        return counts;
    }

private:
    static SQLRETURN Tables(SQLHSTMT stmt, SQLWCHAR* catalog, SQLSMALLINT catalogLength, SQLWCHAR* schema,
                            SQLSMALLINT schemaLength, SQLWCHAR* table, SQLSMALLINT tableLength, SQLWCHAR* types,
                            SQLSMALLINT typesLength)
    {
        ++Current().tables;
        return ado::RealOdbc().Tables(stmt, catalog, catalogLength, schema, schemaLength, table, tableLength, types,
                                      typesLength);
    }
    static SQLRETURN Columns(SQLHSTMT stmt, SQLWCHAR* catalog, SQLSMALLINT catalogLength, SQLWCHAR* schema,
                             SQLSMALLINT schemaLength, SQLWCHAR* table, SQLSMALLINT tableLength, SQLWCHAR* column,
                             SQLSMALLINT columnLength)
    {
        ++Current().columns;
        return ado::RealOdbc().Columns(stmt, catalog, catalogLength, schema, schemaLength, table, tableLength,
                                       column, columnLength);
    }
    static SQLRETURN DriverConnect(SQLHDBC dbc, SQLHWND window, SQLCHAR* in, SQLSMALLINT inLength, SQLCHAR* out,
                                   SQLSMALLINT outMax, SQLSMALLINT* outLength, SQLUSMALLINT completion)
    {
        ++Current().connects;
        return ado::RealOdbc().DriverConnect(dbc, window, in, inLength, out, outMax, outLength, completion);
    }
    static SQLRETURN ExecDirect(SQLHSTMT stmt, SQLWCHAR* text, SQLINTEGER length)
    {
        const auto* chars = reinterpret_cast<const char16_t*>(text);
        const std::u16string sql = length == SQL_NTS ? std::u16string(chars) : std::u16string(chars, length);
        Current().statements.push_back(QString::fromStdU16String(sql).toStdString());
        return ado::RealOdbc().ExecDirect(stmt, text, length);
    }
};

class RunEngine : public TestEngine
{
public:
    explicit RunEngine(const std::string& folder) { SetQMXFolder(QString::fromStdString(folder)); }
};

struct Check {
    std::string table;
    std::string column;  // empty for a table's check
    bool exists;
};

struct Source {
    const char* name;
    std::string dsn;
    std::string user;
    std::string password;
};

class RunRoundTrips : public ::testing::TestWithParam<int>
{
protected:
    // The PostgreSQL data source goes into the test environment's odbc.ini
    // before the process makes its first ODBC call: the driver manager reads
    // the file once.
    static void SetUpTestSuite()
    {
        server_ = PostgresTestServer::Get(whyNoServer_);
        OdbcTestEnvironment& environment = OdbcTestEnvironment::Instance();
        if (!server_)
            return;
        TempFolder setUp("vesk-round-trips");
        WritePostgresDataSources(QString::fromStdString(setUp.Path()), *server_, {{kPostgresDsn, QByteArray()}});
        QFile written(QString::fromStdString(setUp / "odbc.ini"));
        QFile sources(QString::fromStdString(environment.Folder() + "/odbc.ini"));
        ASSERT_TRUE(written.open(QIODevice::ReadOnly) && sources.open(QIODevice::Append));
        sources.write("\n" + written.readAll());
    }

    void SetUp() override
    {
        XDateTime now;
        now.date.SetYMD(kYear, kMonth, kDay);
        now.time.ms = 9 * 3600 * 1000;
        XClock::SetFixed(now);
    }
    void TearDown() override { XClock::UseSystem(); }

    static int Students() { return GetParam() > 0 ? GetParam() : std::atoi(std::getenv(kStudentsVariable)); }

    // A whole run of school 1 over the source, every part of it, counted;
    // the checks it made go to checks.
    static CallCounter::Counts CountedRun(const Source& source, const std::string& folder,
                                          std::vector<Check>& checks)
    {
        AppTaskBase::ParamMap params;
        params.insert(Key::Dsn, QString::fromStdString(source.dsn));
        params.insert(Key::User, QString::fromStdString(source.user));
        params.insert(Key::Pwd, QString::fromStdString(source.password));
        params.insert(Key::School, QStringLiteral("1"));
        RunEngine engine(folder);
        CallCounter counter;
        EXPECT_TRUE(engine.RunTask(params, BridgeTaskBase::kRunModeTables | BridgeTaskBase::kRunModeAttendance))
            << source.name;
        EXPECT_TRUE(engine.HasLog("5|Export complete.|")) << source.name << "\n" << engine.AllLogs();
        const CallCounter::Counts counts = CallCounter::Current();
        checks = Checks(engine.logs);
        return counts;
    }

    // The checks a run logged: "table" or "table.column", and the answer.
    static std::vector<Check> Checks(const std::vector<std::string>& logs)
    {
        static const std::regex answered("^8\\|Answered from the run's catalogue read: ([^ .]+)(?:\\.([^ ]+))? "
                                         "(found|not found)[ .].*");
        std::vector<Check> checks;
        for (const std::string& line : logs) {
            std::smatch m;
            if (std::regex_match(line, m, answered))
                checks.push_back({m[1].str(), m[2].str(), m[3].str() == "found"});
        }
        return checks;
    }

    // Each check of the run answered as the look-ups by name of each table
    // answered it, on a connection of the test's own.
    static void ExpectThePerNameAnswers(const Source& source, const std::vector<Check>& checks)
    {
        ado::Connection connection;
        RunEngine builder(std::string{});
        builder.SetDatabaseType(DbMsSql);
        connection.Open(AdoText::Wide(builder.BuildConnectionString(source.dsn.c_str(), source.user.c_str(),
                                                                      source.password.c_str())));
        EXPECT_GT(checks.size(), 100u) << source.name << ": the run's checks were not all found in its log";
        int missing = 0;
        for (const Check& check : checks) {
            const XString table(check.table.c_str());
            const bool exists = check.column.empty()
                                    ? PerNameChecks::TableExists(connection, table)
                                    : PerNameChecks::ColumnExists(connection, table, check.column.c_str());
            EXPECT_EQ(check.exists, exists) << source.name << ": " << check.table << "." << check.column;
            missing += !check.exists;
        }
        // The generated school lacks a column of the staff table the export
        // reads when it is there.
        EXPECT_GE(missing, 1);
        connection.Close();
    }

    static std::vector<std::string> GoldenStatements()
    {
        std::ifstream in(StatementsFile(), std::ios::binary);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    static void Expect(const Source& source, const CallCounter::Counts& counts)
    {
        SCOPED_TRACE(std::string(source.name) + ", " + std::to_string(Students()) + " students");
        std::cout << source.name << ", " << Students() << " students: " << counts.tables << " SQLTables, "
                  << counts.columns << " SQLColumns, " << counts.connects << " connections, "
                  << counts.statements.size() << " statements" << std::endl;
        EXPECT_LE(counts.Catalogue(), kMostCatalogueCalls);
        EXPECT_GE(counts.tables, 1) << "the checks read no catalogue: a counter that lost its hold";
        // The database-type detection's connection serves the run.
        EXPECT_EQ(counts.connects, 1);

        if (std::getenv(kStatementsVariable)) {
            std::filesystem::create_directories(StatementsFile().parent_path());
            std::ofstream out(StatementsFile(), std::ios::binary);
            for (const std::string& statement : counts.statements)
                out << statement << '\n';
            return;
        }
        EXPECT_EQ(counts.statements, GoldenStatements());
    }

    TempFolder folder_{"vesk-round-trips"};
    static PostgresTestServer* server_;
    static std::string whyNoServer_;
};

PostgresTestServer* RunRoundTrips::server_ = nullptr;
std::string RunRoundTrips::whyNoServer_;

TEST_P(RunRoundTrips, OnSqlite)
{
    const std::string path = OdbcTestEnvironment::Instance().SqlitePath();
    ASSERT_TRUE(MakeSourceDatabase(QString::fromStdString(path), Students(), QString::fromLatin1(kToday)));
    const Source source{"SQLite", OdbcTestEnvironment::kSqliteDsn, "reader", "pw"};
    std::vector<Check> checks;
    Expect(source, CountedRun(source, folder_ / "out", checks));
    if (GetParam() == kSmallest)
        ExpectThePerNameAnswers(source, checks);
}

TEST_P(RunRoundTrips, OnPostgres)
{
    if (!server_)
        GTEST_SKIP() << "PostgreSQL tests skipped: " << whyNoServer_;
    const std::string path = folder_ / "school.db";
    ASSERT_TRUE(MakeSourceDatabase(QString::fromStdString(path), Students(), QString::fromLatin1(kToday)));
    ASSERT_TRUE(LoadPostgresSource(*server_, QString::fromStdString(path)));
    const Source source{"PostgreSQL", kPostgresDsn, PostgresReader.toStdString(),
                        PostgresReaderPassword.toStdString()};
    std::vector<Check> checks;
    Expect(source, CountedRun(source, folder_ / "out", checks));
    if (GetParam() == kSmallest)
        ExpectThePerNameAnswers(source, checks);
}

// A handful of students and the demo school; 0 stands for the size of
// VESK_ROUND_TRIP_STUDENTS, run only when it is set.
INSTANTIATE_TEST_SUITE_P(Sizes, RunRoundTrips,
                         ::testing::ValuesIn(std::getenv(kStudentsVariable) ? std::vector<int>{kSmallest, 2000, 0}
                                                                              : std::vector<int>{kSmallest, 2000}));

}  // namespace
