// Every statement the program sends to a SQL Server, collected from the
// program itself for the T-SQL parsers of scripts/check-sqlserver.
//
// No SQL Server runs here. The generated school is served by the SQLite
// driver, and the ADO stand-in's ODBC call table makes it pass for SQL
// Server: the driver names "Microsoft SQL Server" as its DBMS, so the program
// writes its SQL Server form (table hints, the sysobjects checks); every text
// handed to SQLExecDirect is recorded as it is, and SQLite gets it without the
// table hints. The SQLite file has views named sysobjects and syscolumns over
// its own catalogue, so the existence checks and the schema log run unchanged
// and find the tables and columns.
//
// The requests run one by one as the host sends them: the connection and
// school tests, the school and teacher lists, the schema log, and a run: the
// school dates, each cache filler, each row of the export table and the
// attendance. A whole run through RunTask then must send nothing that was not
// collected, so a stage the run gains is noticed here.
//
// With VESK_SQLSERVER_STATEMENTS naming a file, the distinct statements are
// written there, one JSON object a line: {"kind", "source", "count", "sql"}.

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "DatabaseType.h"
#include "OdbcApi.h"
#include "OdbcTestEnvironment.h"
#include "ParamKeys.h"
#include "SourceDatabaseBuilder.h"
#include "TempFolder.h"
#include "TestEngine.h"
#include "XClock.h"

namespace {

constexpr char kSqlServerDbms[] = "Microsoft SQL Server";
// The day the school is generated for, and the run's clock on it.
constexpr char kToday[] = "2026-03-10";
constexpr int kYear = 2026;
constexpr int kMonth = 3;
constexpr int kDay = 10;
constexpr int kStudents = 20;
constexpr char kSchool[] = "1";
constexpr char kOutputVariable[] = "VESK_SQLSERVER_STATEMENTS";

// SQL Server's catalogue as SQLite views: user tables, and their columns.
constexpr char kCatalogueViews[] = R"sql(
CREATE VIEW sysobjects AS
  SELECT name AS id, name, 'U' AS xtype FROM sqlite_master WHERE type = 'table';
CREATE VIEW syscolumns AS
  SELECT c.name AS name, t.name AS id FROM sqlite_master t JOIN pragma_table_info(t.name) c
  WHERE t.type = 'table';
)sql";

// The table hints as the SQL Server form writes them; SQLite reads the text
// without them.
const char16_t* const kTableHints[] = {u" WITH (NOLOCK) ", u" (NOLOCK) "};

struct Statement {
    std::string sql;
    std::string kind;
    std::string source;
};

// The ODBC call table's wrappers. Plain functions, so their state is static.
class SqlServerDisguise
{
public:
    SqlServerDisguise()
    {
        Recorded().clear();
        ado::Odbc().GetInfo = &GetInfo;
        ado::Odbc().ExecDirect = &ExecDirect;
    }
    ~SqlServerDisguise() { ado::Odbc() = ado::RealOdbc(); }
    SqlServerDisguise(const SqlServerDisguise&) = delete;
    SqlServerDisguise& operator=(const SqlServerDisguise&) = delete;

    static std::vector<Statement>& Recorded()
    {
        static std::vector<Statement> statements;
        return statements;
    }
    // What the statements recorded from now on are: their kind, and where they
    // come from.
    static std::function<Statement()>& Label()
    {
        static std::function<Statement()> label;
        return label;
    }

private:
    static SQLRETURN GetInfo(SQLHDBC dbc, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT max, SQLSMALLINT* length)
    {
        if (type != SQL_DBMS_NAME)
            return ado::RealOdbc().GetInfo(dbc, type, value, max, length);
        const std::u16string name = QString::fromLatin1(kSqlServerDbms).toStdU16String();
        const size_t bytes = name.size() * sizeof(char16_t);
        if (static_cast<size_t>(max) < bytes + sizeof(char16_t))
            return SQL_ERROR;
        std::memcpy(value, name.c_str(), bytes + sizeof(char16_t));
        if (length)
            *length = static_cast<SQLSMALLINT>(bytes);
        return SQL_SUCCESS;
    }

    static SQLRETURN ExecDirect(SQLHSTMT stmt, SQLWCHAR* text, SQLINTEGER length)
    {
        const auto* chars = reinterpret_cast<const char16_t*>(text);
        std::u16string sql = length == SQL_NTS ? std::u16string(chars) : std::u16string(chars, length);
        Statement statement = Label() ? Label()() : Statement{};
        statement.sql = QString::fromStdU16String(sql).toStdString();
        Recorded().push_back(statement);

        for (const char16_t* hint : kTableHints) {
            const std::u16string from(hint);
            for (size_t at = sql.find(from); at != std::u16string::npos; at = sql.find(from, at + 1))
                sql.replace(at, from.size(), u" ");
        }
        return ado::RealOdbc().ExecDirect(stmt, reinterpret_cast<SQLWCHAR*>(sql.data()), SQL_NTS);
    }
};

// The engine with the run's stages in reach.
class CollectingEngine : public TestEngine
{
public:
    using ExpEngine::RunAttendance;
    using ExpEngine::m_schoolEndDate;
    using ExpEngine::m_schoolStartDate;
    using QMXWriter::m_headers;

    explicit CollectingEngine(const std::string& folder)
    {
        School() = kSchool;
        SetQMXFolder(QString::fromStdString(folder));
    }
};

AppTaskBase::ParamMap HostParams()
{
    AppTaskBase::ParamMap params;
    params.insert(Key::Dsn, QString::fromLatin1(OdbcTestEnvironment::kSqliteDsn));
    params.insert(Key::User, QStringLiteral("reader"));
    params.insert(Key::Pwd, QStringLiteral("pw"));
    params.insert(Key::School, QString::fromLatin1(kSchool));
    return params;
}

bool HasTableHint(const std::string& sql)
{
    for (const char16_t* hint : kTableHints)
        if (sql.find(QString::fromStdU16String(hint).toStdString()) != std::string::npos)
            return true;
    return false;
}

class SqlServerStatements : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { OdbcTestEnvironment::Instance(); }

    void SetUp() override
    {
        const std::string path = OdbcTestEnvironment::Instance().SqlitePath();
        ASSERT_TRUE(MakeSourceDatabase(QString::fromStdString(path), kStudents, QString::fromLatin1(kToday)));
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        char* message = nullptr;
        const int rc = sqlite3_exec(db, kCatalogueViews, nullptr, nullptr, &message);
        const std::string error = message ? message : "";
        sqlite3_free(message);
        sqlite3_close(db);
        ASSERT_EQ(rc, SQLITE_OK) << error;

        XDateTime now;
        now.date.SetYMD(kYear, kMonth, kDay);
        now.time.ms = 9 * 3600 * 1000;
        XClock::SetFixed(now);

        // The reads of the catalogue that answer the checks, as the program
        // writes them for SQL Server: the user tables and views, and the
        // columns (the schema log's own query, which a schema log stage
        // sends as its listing).
        CollectingEngine probe(folder_ / "probe");
        probe.SetDatabaseType(DbMsSql);
        probe.SetConnectedDbms(kSqlServerDbms);
        tableCheck_ = std::string(probe.TableExistsQuery("Student").sql);
        columnCheck_ = std::string(probe.FieldExistsQuery("Student", "iStudentID").sql);
    }
    void TearDown() override { XClock::UseSystem(); }

    // Runs one stage under its kind and source; the source may follow the
    // engine's current table. The number of statements it sent that are not
    // existence checks.
    int Stage(const std::string& kind, const std::function<std::string()>& source, const std::function<void()>& run)
    {
        SqlServerDisguise::Label() = [&]() {
            const std::string sql;
            return Statement{sql, kind, source()};
        };
        const size_t before = SqlServerDisguise::Recorded().size();
        try {
            run();
        } catch (const std::exception& error) {
            ADD_FAILURE() << kind << " / " << source() << " threw: " << error.what();
        } catch (...) {
            ADD_FAILURE() << kind << " / " << source() << " threw";
        }
        SqlServerDisguise::Label() = nullptr;
        int queries = 0;
        for (size_t i = before; i < SqlServerDisguise::Recorded().size(); ++i) {
            Statement& statement = SqlServerDisguise::Recorded()[i];
            if (statement.sql == tableCheck_)
                statement.kind = "table check";
            else if (statement.sql == columnCheck_ && kind != "schema log")
                statement.kind = "column check";
            else
                ++queries;
        }
        return queries;
    }
    int Stage(const std::string& kind, const std::function<void()>& run)
    {
        return Stage(kind, [kind]() { return kind; }, run);
    }

    // The distinct statements, in the order first sent, with their count.
    static void Write(const std::vector<Statement>& statements, const char* path)
    {
        std::map<std::string, int> counts;
        for (const Statement& statement : statements)
            ++counts[statement.sql];
        QFile file(QString::fromLocal8Bit(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path;
        std::set<std::string> written;
        for (const Statement& statement : statements) {
            if (!written.insert(statement.sql).second)
                continue;
            QJsonObject line;
            line.insert(QStringLiteral("kind"), QString::fromStdString(statement.kind));
            line.insert(QStringLiteral("source"), QString::fromStdString(statement.source));
            line.insert(QStringLiteral("count"), counts[statement.sql]);
            line.insert(QStringLiteral("sql"), QString::fromStdString(statement.sql));
            file.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
        }
        ASSERT_TRUE(file.flush()) << path;
    }

    TempFolder folder_{"vesk-sqlserver"};
    std::string tableCheck_;
    std::string columnCheck_;
};

TEST_F(SqlServerStatements, EveryRequestAndEveryStepOfARunIsCollectedInItsSqlServerForm)
{
    SqlServerDisguise disguise;
    const AppTaskBase::ParamMap params = HostParams();
    CollectingEngine engine(folder_ / "steps");
    const auto title = [&engine]() { return std::string(engine.GetTableTitle()); };

    Stage("connection test", [&]() { EXPECT_TRUE(engine.TestConnection(params)); });
    Stage("school test", [&]() { EXPECT_TRUE(engine.ValidateSchool(params)); });
    ExpEngine::IdNameList list;
    EXPECT_GE(Stage("school list", [&]() { EXPECT_TRUE(engine.LoadSchools(list, params)); }), 1);
    EXPECT_GE(Stage("teacher list", [&]() { EXPECT_TRUE(engine.LoadBridgeList(list, "teacher", params)); }), 1);

    // The run's stages in its own order, every filter off.
    engine.ReadRunParams(params);
    ASSERT_TRUE(engine.DetectDatabaseType(OdbcTestEnvironment::kSqliteDsn, XFileSpec(), "reader", "pw"));
    engine.OpenDatabase(engine.MakeConnectionString(OdbcTestEnvironment::kSqliteDsn, XFileSpec(), "reader", "pw"),
                        false);
    EXPECT_GE(Stage("schema log", [&]() { EXPECT_TRUE(engine.LogSchema()); }), 1);
    int runQueries = Stage("school dates", [&]() {
        engine.GetSchoolDates(engine.m_schoolStartDate, engine.m_schoolEndDate);
    });
    EXPECT_GE(runQueries, 1);

    // A filler with a SQL Server form runs that form for this source.
    const auto& fillers = TestEngine::CacheFillers();
    for (size_t i = 0; i < fillers.size(); ++i) {
        const auto run = fillers[i].sqlServerRun ? fillers[i].sqlServerRun : fillers[i].run;
        const std::string row = "filler " + std::to_string(i + 1) + "/" + std::to_string(fillers.size()) + ": ";
        const int queries = Stage("cache filler", [&]() { return row + title(); }, [&]() { (engine.*run)(); });
        EXPECT_GE(queries, 1) << row;
        runQueries += queries;
    }

    engine.StartImport();
    const auto& steps = TestEngine::ExportSteps();
    for (size_t i = 0; i < steps.size(); ++i) {
        if (!steps[i].run)
            continue;
        const std::string row = "step " + std::to_string(i + 1) + "/" + std::to_string(steps.size()) + ": ";
        const int headers = engine.m_headers.Count();
        const int queries = Stage("export step", [&]() { return row + title(); }, [&]() { (engine.*steps[i].run)(); });
        // A row that begins a data file reads it from the source. An unbuilt
        // row (an empty function) begins none and sends nothing.
        if (engine.m_headers.Count() > headers) {
            EXPECT_GE(queries, 1) << row << title();
        }
        runQueries += queries;
    }
    engine.FinishImport();
    const int attendance = Stage("attendance", [&]() { return "attendance: " + title(); }, [&]() {
        engine.RunAttendance();
    });
    EXPECT_GE(attendance, static_cast<int>(TestEngine::AttendanceSteps().size()));
    runQueries += attendance;
    engine.End();
    // A recorder that lost its hold on the call table records next to nothing.
    EXPECT_GE(runQueries, static_cast<int>(steps.size())) << "suspiciously few statements";

    // Every query of the model carries SQL Server's table hints; the
    // catalogue's own queries have none.
    const std::set<std::string> catalogueKinds = {"table check", "column check", "schema log"};
    const std::vector<Statement> collected = SqlServerDisguise::Recorded();
    std::map<std::string, int> kinds;
    for (const Statement& statement : collected) {
        ++kinds[statement.kind];
        if (!catalogueKinds.count(statement.kind)) {
            EXPECT_TRUE(HasTableHint(statement.sql)) << "not in the SQL Server form: " << statement.sql;
        }
    }
    EXPECT_GE(kinds["table check"], 1);
    EXPECT_GE(kinds["column check"], 1);

    // The run as the program drives it sends nothing else.
    CollectingEngine whole(folder_ / "run");
    Stage("whole run", [&]() {
        EXPECT_TRUE(whole.RunTask(params, BridgeTaskBase::kRunModeTables | BridgeTaskBase::kRunModeAttendance));
    });
    std::set<std::string> texts;
    for (const Statement& statement : collected)
        texts.insert(statement.sql);
    std::map<std::string, int> runKinds;
    for (size_t i = collected.size(); i < SqlServerDisguise::Recorded().size(); ++i) {
        EXPECT_TRUE(texts.count(SqlServerDisguise::Recorded()[i].sql))
            << "the run sent a statement the stages did not: " << SqlServerDisguise::Recorded()[i].sql;
        ++runKinds[SqlServerDisguise::Recorded()[i].kind];
    }
    // Every check of the run is answered from one read of the tables and
    // one of the columns.
    EXPECT_EQ(runKinds["table check"], 1);
    EXPECT_EQ(runKinds["column check"], 1);

    if (const char* path = std::getenv(kOutputVariable))
        Write(collected, path);
}

}  // namespace
