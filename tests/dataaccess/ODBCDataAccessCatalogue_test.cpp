#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../platform/ado/OdbcFaults.h"
#include "ODBCTable.h"
#include "PerNameChecks.h"
#include "PostgresTestServer.h"
#include "SourceDataAccess.h"
#include "XException.h"
#include "XText.h"

namespace {

// SQL Server's reads of its catalogue, once per run.
constexpr char kSqlServerTablesQuery[] = "SELECT name FROM sysobjects WHERE (xtype = 'U' OR xtype = 'V')";
constexpr char kSqlServerColumnsQuery[] =
    "SELECT sysobjects.name as table_name, syscolumns.name as column_name FROM syscolumns JOIN sysobjects ON "
    "syscolumns.id=sysobjects.id";
// Sybase's check of one column.
constexpr char kSybaseColumnQuery[] =
    "SELECT syscolumns.name FROM syscolumns JOIN sysobjects ON syscolumns.id=sysobjects.id "
    "WHERE UPPER(sysobjects.name) = UPPER(?) AND UPPER(syscolumns.name) = UPPER(?)";

// Tables whose names hold the catalogue's wildcards next to names those
// wildcards would match.
constexpr char kSchema[] =
    "CREATE TABLE Students(StudentId INTEGER, First_Name TEXT, \"Pct%\" REAL);"
    "INSERT INTO Students VALUES (1, 'Ann', 0.5), (2, 'Bob', 1);"
    "CREATE TABLE a_b(c_d INTEGER);"
    "CREATE TABLE xzy(cxd INTEGER);"
    "CREATE TABLE Empty(e INTEGER);"
    "CREATE VIEW StudentView AS SELECT StudentId FROM Students;";

struct ColumnCheck {
    const char* table;
    const char* column;
    bool exists;
};

class Catalogue : public SourceDataAccess
{
public:
    using SourceDataAccess::SourceDataAccess;
    using ODBCDataAccess::m_existenceCheck;
    using ODBCDataAccess::m_quoteColumns;
    using ODBCDataAccess::m_quoteTables;
};

std::vector<std::string> Texts(const std::vector<XString>& values)
{
    std::vector<std::string> texts;
    for (const XString& value : values)
        texts.emplace_back(value);
    return texts;
}

class CatalogueOnSqlite : public ::testing::Test
{
protected:
    void SetUp() override { CreateSqliteSource(kSchema); }
};

}  // namespace

// SQL Server (type 5 before a connection tells otherwise): every check is
// answered from one read of the user tables and views and one of the
// columns; no name goes into a query.
TEST(CatalogueQueries, SqlServerReadsItsCatalogueOnce)
{
    Catalogue db(DbMsSql);
    const CatalogueQuery table = db.TableExistsQuery("O'Brien");
    EXPECT_STREQ(table.sql, kSqlServerTablesQuery);
    EXPECT_TRUE(table.parameters.empty());
    EXPECT_EQ(table.decision, CatalogueQuery::RunCatalogue);

    const CatalogueQuery column = db.FieldExistsQuery("Stu_dent", "x'); DROP TABLE t; --");
    EXPECT_STREQ(column.sql, kSqlServerColumnsQuery);
    EXPECT_TRUE(column.parameters.empty());
    EXPECT_EQ(column.decision, CatalogueQuery::RunCatalogue);

    // Connected to SQL Server the same text goes out.
    db.SetConnectedDbms("Microsoft SQL Server");
    EXPECT_STREQ(db.TableExistsQuery("Student").sql, kSqlServerTablesQuery);

    // Sybase's checks ask per name, the names bound instead of written into quotes.
    Catalogue sybase(DbSybaseOdbc);
    const CatalogueQuery bound = sybase.FieldExistsQuery("Stu_dent", "x'); DROP TABLE t; --");
    EXPECT_STREQ(bound.sql, kSybaseColumnQuery);
    EXPECT_EQ(Texts(bound.parameters), (std::vector<std::string>{"Stu_dent", "x'); DROP TABLE t; --"}));
    EXPECT_EQ(bound.decision, CatalogueQuery::HasRows);
    EXPECT_EQ(Texts(sybase.TableExistsQuery("O'Brien").parameters), (std::vector<std::string>{"O'Brien"}));
}

TEST(CatalogueQueries, TextsPerType)
{
    struct Case {
        int type;
        unsigned flags;
        const char* table;
        const char* field;
        CatalogueQuery::Decision decision;
    };
    const Case cases[] = {
        // FoxPro: the table's own trial, once per table, answers for it and its columns.
        {DbFoxProOdbc, 0, "SELECT * FROM Student", "SELECT * FROM Student", CatalogueQuery::RunCatalogue},
        {DbFoxProDbf, 0, "SELECT * FROM Student", "SELECT * FROM Student", CatalogueQuery::RunCatalogue},
        {DbMsSql, AccessProbeTemplates, "SELECT * FROM Student", "SELECT cName FROM Student", CatalogueQuery::Opens},
        {DbFoxProDbf, AccessProbeTemplates, "SELECT * FROM Student", "SELECT cName FROM Student",
         CatalogueQuery::Opens},
        {DbSqlite, 0, "SELECT * FROM sqlite_master WHERE type='table' AND name=?",
         "SELECT sql FROM sqlite_master WHERE name=? AND sql LIKE ?", CatalogueQuery::HasRows},
        {DbOracleOdbc, 0, "SELECT DISTINCT table_name FROM all_tab_columns WHERE UPPER(table_name) = UPPER(?)",
         "SELECT column_name FROM all_tab_columns WHERE UPPER(table_name) = UPPER(?) AND UPPER(column_name) = "
         "UPPER(?)",
         CatalogueQuery::HasRows},
        {DbCaDatacom, 0, "Select COUNT(*) From Student", "Select COUNT(cName) From Student", CatalogueQuery::HasRows},
    };
    for (const Case& c : cases) {
        Catalogue db(c.type, c.flags);
        EXPECT_STREQ(db.TableExistsQuery("Student").sql, c.table) << c.type;
        const CatalogueQuery field = db.FieldExistsQuery("Student", "cName");
        EXPECT_STREQ(field.sql, c.field) << c.type;
        EXPECT_EQ(field.decision, c.decision) << c.type;
    }

    // Type 23 runs nothing; types without a check throw (the checks turn that
    // into "does not exist").
    Catalogue assume(DbAssumeExisting);
    EXPECT_EQ(assume.TableExistsQuery("x").decision, CatalogueQuery::AlwaysExists);
    EXPECT_EQ(assume.FieldExistsQuery("x", "y").decision, CatalogueQuery::AlwaysExists);
    for (int type : {int(DbUnknown), int(DbDb2), int(DbMimer)}) {
        Catalogue db(type);
        EXPECT_THROW(db.TableExistsQuery("x"), XException) << type;
        EXPECT_THROW(db.FieldExistsQuery("x", "y"), XException) << type;
        db.logs.clear();
        EXPECT_FALSE(db.DoTableExists("x"));
        EXPECT_TRUE(db.HasLog("8|Unknown Error occured in DoTableExists|"));
        EXPECT_FALSE(db.DoFieldExists("x", "y"));
        EXPECT_TRUE(db.HasLog("8|Unknown Error in DoFieldExists|"));
    }
}

TEST(CatalogueQueries, SwitchesOfTheOtherDialects)
{
    Catalogue postgres(DbPostgres);
    postgres.m_existenceCheck = true;
    EXPECT_STREQ(postgres.TableExistsQuery("\"Student\"").sql, "SELECT COUNT(*) FROM \"Student\"");
    EXPECT_FALSE(postgres.m_existenceCheck);
    EXPECT_STREQ(postgres.TableExistsQuery("\"Student\"").sql,
                 "SELECT tablename FROM pg_tables WHERE tableowner = current_user AND tablename = 'Student'");

    // Without a connection the MSysObjects trial fails, so Access counts rows.
    Catalogue access(DbAccess);
    access.m_quoteTables = true;
    access.m_quoteColumns = true;
    EXPECT_STREQ(access.TableExistsQuery("Student").sql, "Select COUNT(*) From \"Student\"");
    EXPECT_STREQ(access.FieldExistsQuery("Student", "cName").sql, "Select COUNT(\"cName\") From \"Student\"");
}

TEST(CatalogueChecks, XBaseAndAssumedTypes)
{
    Catalogue xbase(DbDBaseXBase);
    EXPECT_FALSE(xbase.DoTableExists("Student"));
    EXPECT_EQ(xbase.logs, (std::vector<std::string>{"9|Table Exists query:Student|", "8|Need to define USE_XBASE!!|"}));
    xbase.logs.clear();
    EXPECT_FALSE(xbase.DoFieldExists("Student", "cName"));
    EXPECT_TRUE(xbase.logs.empty());

    Catalogue assume(DbAssumeExisting);
    EXPECT_TRUE(assume.DoTableExists("Student"));
    EXPECT_TRUE(assume.DoFieldExists("Student", "cName"));
    EXPECT_EQ(assume.logs, (std::vector<std::string>{"9|Table Exists query:Student|"}));
    assume.logs.clear();
    EXPECT_TRUE(assume.LogSchema());
    EXPECT_EQ(assume.logs, (std::vector<std::string>{"7|Logging Schema...|"}));
}

// SQL Server's check without a server: the bound query is logged and its
// failure counts as "does not exist".
TEST(CatalogueChecks, SqlServerCheckWithoutConnection)
{
    Catalogue db(DbMsSql, AccessCheckExistence);
    EXPECT_EQ(db.AddTable("Student", "stu", false, ""), nullptr);
    ASSERT_GE(db.logs.size(), 3u);
    EXPECT_EQ(db.logs[0], "9|Table Exists query:Student|");
    EXPECT_EQ(db.logs[1], std::string("9|Table Exists query:") + kSqlServerTablesQuery + "|");
    EXPECT_EQ(db.logs.back(), "8|Table does not exist : Student|");
    EXPECT_THROW(db.AddTable("Student", "stu", true, ""), XException);
}

// A type-5 data source served by SQLite: the driver's catalogue, names
// compared without case, '_' and '%' matching only themselves.
TEST_F(CatalogueOnSqlite, OdbcCatalogueChecks)
{
    Catalogue db(DbMsSql);
    db.ConnectSqlite();
    ASSERT_FALSE(db.UsesSqlServerHints());
    const std::pair<const char*, bool> tables[] = {
        {"Students", true}, {"STUDENTS", true}, {"students", true}, {"StudentView", true}, {"Missing", false},
        {"a_b", true},      {"A_B", true},      {"x_y", false},     {"x%", false},        {"%", false},
        {"_", false},       {"O'Brien", false},
    };
    for (const auto& [name, exists] : tables)
        EXPECT_EQ(db.DoTableExists(name), exists) << name;

    const ColumnCheck columns[] = {
        {"Students", "StudentId", true}, {"STUDENTS", "studentid", true}, {"students", "First_Name", true},
        {"Students", "FIRST_NAME", true}, {"Students", "Pct%", true},     {"Students", "Pct", false},
        {"Students", "P%", false},        {"Students", "First%", false},  {"a_b", "c_d", true},
        {"xzy", "c_d", false},            {"x_y", "cxd", false},          {"Missing", "StudentId", false},
        {"Students", "Missing", false},   {"StudentView", "studentid", true},
    };
    for (const ColumnCheck& c : columns)
        EXPECT_EQ(db.DoFieldExists(c.table, c.column), c.exists) << c.table << "." << c.column;

    // Each check says what it decided, and from what.
    db.logs.clear();
    EXPECT_FALSE(db.DoFieldExists("Students", "Missing"));
    EXPECT_EQ(db.logs, (std::vector<std::string>{"9|Field Exists query:SQLColumns %|",
                                                  "8|Answered from the run's catalogue read: Students.Missing "
                                                  "not found.|"}));
    db.logs.clear();
    EXPECT_TRUE(db.DoFieldExists("STUDENTS", "first_name"));
    EXPECT_TRUE(db.DoTableExists("students"));
    EXPECT_EQ(db.logs,
              (std::vector<std::string>{"9|Field Exists query:SQLColumns %|",
                                        "8|Answered from the run's catalogue read: STUDENTS.first_name found.|",
                                        "8|Field Valid.|", "9|Table Exists query:students|",
                                        "9|Table Exists query:SQLTables TABLE,VIEW|",
                                        "8|Answered from the run's catalogue read: students found as Students.|"}));
}

TEST_F(CatalogueOnSqlite, CheckedTablesAndFields)
{
    Catalogue db(DbMsSql, AccessCheckExistence | AccessLogMissingColumns);
    db.ConnectSqlite();
    ODBCTable* students = db.AddTable("students", "stu", true, "Students");
    ASSERT_NE(students, nullptr);
    EXPECT_NE(db.AddField(students, "FIRST_NAME", true), nullptr);
    EXPECT_EQ(db.AddTable("Teachers", "t", false, ""), nullptr);
    EXPECT_TRUE(db.HasLog("8|Table does not exist : Teachers|"));

    db.logs.clear();
    EXPECT_EQ(db.AddField(students, "Grade", false), nullptr);
    const std::vector<std::string> listing = {
        "8|Field does not exist : Grade in table Students|", "8|Students contents:|", "8|StudentId|",
        "8|First_Name|", "8|Pct%|"};
    for (const std::string& line : listing)
        EXPECT_TRUE(db.HasLog(line)) << line;
    EXPECT_THROW(db.AddField(students, "Grade", true), XException);
    EXPECT_TRUE(db.HasLog("2|Required Field does not exist : Grade in table Students|"));
}

// The checks that read their own result (rows, or a count) on a real driver,
// and the current result that they borrow the slot of.
TEST_F(CatalogueOnSqlite, ResultDecisions)
{
    struct Case {
        int type;
        const char* table;
        const char* column;
        bool tableExists;
        bool columnExists;
    };
    const Case cases[] = {
        // Rows of sqlite_master, the names bound.
        {DbSqlite, "Students", "First_Name", true, true},
        {DbSqlite, "Students", "Grade", true, false},
        {DbSqlite, "O'Brien", "x'", false, false},
        // A count of the table's own rows above 0.
        {DbCaDatacom, "Students", "StudentId", true, true},
        // Its column check counts rows of the COUNT result, which always has one.
        {DbCaDatacom, "Empty", "e", false, true},
        // The FoxPro trial queries: whether they open.
        {DbFoxProDbf, "Empty", "e", true, true},
        {DbFoxProDbf, "Missing", "e", false, false},
        {DbFoxProOdbc, "Students", "Grade", true, false},
    };
    for (const Case& c : cases) {
        Catalogue db(c.type);
        db.ConnectSqlite();
        db.Run("SELECT StudentId FROM Students ORDER BY StudentId DESC");
        ODBCField* current = db.Column(0);
        EXPECT_EQ(db.DoTableExists(c.table), c.tableExists) << c.type << " " << c.table;
        EXPECT_EQ(db.DoFieldExists(c.table, c.column), c.columnExists) << c.type << " " << c.column;
        ASSERT_TRUE(db.GetFirstRecord());
        EXPECT_EQ(db.GetInt(current), 2) << "the query's own result is back";
    }

    Catalogue db(DbSqlite);
    db.ConnectSqlite();
    db.logs.clear();
    EXPECT_TRUE(db.DoTableExists("Students"));
    EXPECT_TRUE(db.HasLog("8|GetRecordCount: Found Record Count of 1|"));
}

TEST_F(CatalogueOnSqlite, SchemaLog)
{
    // Through the driver's catalogue for a type-5 source that is not SQL Server.
    Catalogue db(DbMsSql);
    db.ConnectSqlite();
    db.logs.clear();
    EXPECT_TRUE(db.LogSchema());
    for (const char* line : {"7|Logging Schema...|", "7|SQLColumns |", "7|TABLE_NAME - VarChar|",
                             "7|Students::StudentId|", "7|Students::Pct%|", "7|a_b::c_d|", "7|StudentView::StudentId|"})
        EXPECT_TRUE(db.HasLog(line)) << line;

    // SQLite's own catalogue query.
    Catalogue sqlite(DbSqlite);
    sqlite.ConnectSqlite();
    EXPECT_TRUE(sqlite.LogSchema());
    EXPECT_TRUE(sqlite.HasLog("7|SELECT name as table_name, sql as column_name FROM sqlite_master |"));
    EXPECT_TRUE(sqlite.HasLog("7|a_b::CREATE TABLE a_b(c_d INTEGER)|"));

    // FoxPro has no schema query: the empty text is logged and fails.
    Catalogue foxpro(DbFoxProDbf);
    foxpro.ConnectSqlite();
    EXPECT_THROW(foxpro.LogSchema(), XException);
    EXPECT_TRUE(foxpro.HasLog("7||"));

    // dBase runs no queries: the log ends with the query text, nothing is read.
    Catalogue dbase(DbDBaseXBase);
    dbase.ConnectSqlite();
    EXPECT_TRUE(dbase.LogSchema());
}

// PostgreSQL folds unquoted names to lower case and its catalogue matches with
// case; the export spells names its own way.
TEST(CatalogueOnPostgres, OdbcCatalogueChecks)
{
    std::string whyNot;
    PostgresTestServer* server = PostgresTestServer::Get(whyNot);
    if (!server)
        GTEST_SKIP() << "PostgreSQL tests skipped: " << whyNot;
    OdbcTestEnvironment::Instance();
    ASSERT_TRUE(server->RunSql("DROP VIEW IF EXISTS cat_view; DROP TABLE IF EXISTS cat_students, \"Cat_Mixed\", "
                               "cat_a_b, cat_axb;"
                               "CREATE TABLE cat_students(StudentId int, First_Name text);"
                               "CREATE TABLE \"Cat_Mixed\"(\"Cat_Col\" int);"
                               "CREATE TABLE cat_a_b(c_d int); CREATE TABLE cat_axb(cxd int);"
                               "CREATE VIEW cat_view AS SELECT StudentId FROM cat_students;"
                               "GRANT SELECT ON cat_students, \"Cat_Mixed\", cat_a_b, cat_axb, cat_view TO vesk;"));
    Catalogue db(DbMsSql);
    db.Connect(server->OdbcConnectionString().c_str());
    ASSERT_FALSE(db.UsesSqlServerHints());
    const std::pair<const char*, bool> tables[] = {
        {"Cat_Students", true}, {"cat_students", true}, {"CAT_MIXED", true}, {"Cat_View", true},
        {"cat_a_b", true},      {"cat_x_b", false},     {"cat_a%", false},   {"Cat_Missing", false},
    };
    for (const auto& [name, exists] : tables)
        EXPECT_EQ(db.DoTableExists(name), exists) << name;
    const ColumnCheck columns[] = {
        {"Cat_Students", "StudentId", true}, {"cat_students", "FIRST_NAME", true}, {"cat_mixed", "cat_col", true},
        {"Cat_View", "studentid", true},     {"cat_axb", "c_d", false},            {"cat_a_b", "C_D", true},
        {"Cat_Students", "Grade", false},
    };
    for (const ColumnCheck& c : columns)
        EXPECT_EQ(db.DoFieldExists(c.table, c.column), c.exists) << c.table << "." << c.column;
}

// A session ended while the connection sits between two steps: the next
// step's checks find the connection gone. They renew it and answer; taken for
// "does not exist", an optional table or column would be left out.
TEST(CatalogueOnPostgres, AChecksLostConnectionIsRenewedAndTheCheckAnswered)
{
    std::string whyNot;
    PostgresTestServer* server = PostgresTestServer::Get(whyNot);
    if (!server)
        GTEST_SKIP() << "PostgreSQL tests skipped: " << whyNot;
    OdbcTestEnvironment::Instance();
    ASSERT_TRUE(server->RunSql("DROP TABLE IF EXISTS lost_students;"
                               "CREATE TABLE lost_students(StudentId int);"
                               "GRANT SELECT ON lost_students TO vesk;"
                               "DROP TABLE IF EXISTS lost_grades;"
                               "CREATE TABLE lost_grades(Grade int);"
                               "GRANT SELECT ON lost_grades TO vesk;"));
    Catalogue db(DbMsSql);
    db.Connect(server->OdbcConnectionString().c_str());
    const auto endSession = [&] {
        ASSERT_TRUE(db.RunQuery("SELECT pg_backend_pid()") == 0 && db.GetFirstRecord());
        const std::string backend = db.GetValue(db.Column(0)).Buffer();
        db.CloseQuery();
        ASSERT_TRUE(server->RunSql("SELECT pg_terminate_backend(" + backend + ");"));
    };
    // The first check of a table reads the tables, the first of a column the
    // columns: each finds the connection gone, renews it and reads.
    endSession();
    EXPECT_TRUE(db.DoTableExists("Lost_Students"));
    endSession();
    EXPECT_TRUE(db.DoFieldExists("Lost_Students", "StudentId"));
    EXPECT_EQ(std::count(db.logs.begin(), db.logs.end(), "8|Connected to data source.|"), 3);
    // The read serves the renewed connection and every later check: this
    // one needs no server.
    endSession();
    EXPECT_FALSE(db.DoFieldExists("Lost_Grades", "StudentId"));
    EXPECT_TRUE(db.DoFieldExists("lost_grades", "GRADE"));
    EXPECT_FALSE(db.DoTableExists("Lost_Missing"));
    EXPECT_EQ(std::count(db.logs.begin(), db.logs.end(), "8|Connected to data source.|"), 3);
}

// The connection lost while the catalogue's rows come in: what came is not
// kept as the catalogue; the renewed connection reads it whole.
TEST_F(CatalogueOnSqlite, AConnectionLostDuringTheReadIsRenewedAndTheCatalogueReadWhole)
{
    for (const auto& [what, fetch] : {std::pair<const char*, int>{"the tables", 3}, {"the columns", 6}}) {
        SCOPED_TRACE(what);
        Catalogue db(DbMsSql, AccessCheckExistence);
        db.ConnectSqlite();
        if (fetch == 6) {
            EXPECT_TRUE(db.DoTableExists("Students"));
        }
        OdbcFaults faults;
        faults.Fail(OdbcFaults::Call::kFetch, fetch, "08S01", "Communication link failure");
        const ColumnCheck checks[] = {{"xzy", "cxd", true}, {"Students", "Pct%", true}, {"Empty", "e", true},
                                      {"StudentView", "StudentId", true}, {"Empty", "StudentId", false}};
        for (const ColumnCheck& c : checks) {
            EXPECT_TRUE(db.DoTableExists(c.table)) << c.table;
            EXPECT_EQ(db.DoFieldExists(c.table, c.column), c.exists) << c.table << "." << c.column;
        }
        EXPECT_EQ(faults.Failures(), 1);
        EXPECT_EQ(db.CountLogs("8|Connected to data source.|"), 2);
    }
}

// A check that loses the connection on every attempt ends the run.
TEST_F(CatalogueOnSqlite, AConnectionLostOnEveryAttemptOfACheckEndsTheRun)
{
    Catalogue db(DbMsSql, AccessCheckExistence);
    db.ConnectSqlite();
    db.m_retryCount = 1;
    OdbcFaults faults;
    faults.Fail(OdbcFaults::Call::kFetch, 1, "08S01", "Communication link failure");
    try {
        db.AddTable("Students", "stu", false, "");
        ADD_FAILURE() << "the run goes on";
    } catch (const XException& e) {
        EXPECT_STREQ(e.what(), "The connection to the data source was lost on each of 1 attempts: the table "
                               "Students was not checked.");
    }
    EXPECT_EQ(faults.Failures(), 1);
}

namespace {

// Every check of a grid of table and column names, in several spellings,
// answered from the one read as the per-name look-ups answered it. What a
// look-up by name finds depends on the driver (SQLite's without case,
// PostgreSQL's as the name is or folded, in the connection's schema only).
void ExpectTheAnswersOfThePerNameChecks(Catalogue& db, const std::vector<std::string>& tables,
                                        const std::vector<std::string>& columns)
{
    ado::Connection& connection = db.AdoConnection();
    int found = 0;
    for (const std::string& base : tables) {
        const XString name(base.c_str());
        XString capitalised = name.ToLower();
        capitalised[0] = XToUpperByte(capitalised[0]);
        for (const XString& table : {name, XString(name).MakeUpper(), name.ToLower(), capitalised}) {
            const bool exists = PerNameChecks::TableExists(connection, table);
            EXPECT_EQ(db.DoTableExists(table), exists) << table.Buffer();
            for (const std::string& column : columns) {
                const bool has = PerNameChecks::ColumnExists(connection, table, column.c_str());
                EXPECT_EQ(db.DoFieldExists(table, column.c_str()), has) << table.Buffer() << "." << column;
                found += has;
            }
        }
    }
    EXPECT_GT(found, 0);
}

}  // namespace

TEST_F(CatalogueOnSqlite, TheReadAnswersAsTheLookUpsByName)
{
    Catalogue db(DbMsSql);
    db.ConnectSqlite();
    ExpectTheAnswersOfThePerNameChecks(db, {"Students", "StudentView", "a_b", "x_b", "xzy", "Empty", "Missing", "%"},
                                       {"StudentId", "first_name", "Pct%", "pct", "c_d", "cxd", "e", "Missing"});
}

TEST(CatalogueOnPostgres, TheReadAnswersAsTheLookUpsByName)
{
    std::string whyNot;
    PostgresTestServer* server = PostgresTestServer::Get(whyNot);
    if (!server)
        GTEST_SKIP() << "PostgreSQL tests skipped: " << whyNot;
    OdbcTestEnvironment::Instance();
    // Names folded and quoted, one name in two sets of letters, a name in
    // capitals, a view, a materialised view, an index, a sequence, tables of
    // another schema (one named as a table of the connection's own), and the
    // catalogue's wildcards.
    ASSERT_TRUE(server->RunSql(
        "DROP SCHEMA IF EXISTS grid_other CASCADE;"
        "DROP MATERIALIZED VIEW IF EXISTS grid_matview; DROP VIEW IF EXISTS grid_view;"
        "DROP TABLE IF EXISTS grid_plain, \"Grid_Mixed\", \"grid_mixed\", \"GRID_CAPS\", grid_fold, grid_a_b, "
        "grid_axb; DROP SEQUENCE IF EXISTS grid_seq;"
        "CREATE TABLE grid_plain(Alpha int, \"Beta\" int);"
        "CREATE TABLE \"Grid_Mixed\"(\"Gamma\" int, delta int);"
        "CREATE TABLE \"grid_mixed\"(epsilon int);"
        "CREATE TABLE \"GRID_CAPS\"(zeta int);"
        "CREATE TABLE grid_fold(eta int);"
        "CREATE VIEW grid_view AS SELECT Alpha FROM grid_plain;"
        "CREATE MATERIALIZED VIEW grid_matview AS SELECT delta FROM \"Grid_Mixed\";"
        "CREATE INDEX grid_index ON grid_plain(Alpha);"
        "CREATE SEQUENCE grid_seq;"
        "CREATE TABLE grid_a_b(c_d int); CREATE TABLE grid_axb(cxd int);"
        "CREATE SCHEMA grid_other; CREATE TABLE grid_other.grid_elsewhere(theta int);"
        "CREATE TABLE grid_other.grid_plain(iota int);"
        "GRANT USAGE ON SCHEMA grid_other TO vesk;"
        "GRANT SELECT ON ALL TABLES IN SCHEMA public, grid_other TO vesk;"));
    Catalogue db(DbMsSql);
    db.Connect(server->OdbcConnectionString().c_str());
    ExpectTheAnswersOfThePerNameChecks(
        db,
        {"grid_plain", "Grid_Mixed", "grid_mixed", "GRID_CAPS", "GRID_FOLD", "grid_view", "grid_matview",
         "grid_index", "grid_seq", "grid_elsewhere", "grid_a_b", "grid_x_b", "grid_missing"},
        {"alpha", "Beta", "gamma", "DELTA", "epsilon", "zeta", "eta", "theta", "iota", "c_d", "cxd", "last_value",
         "missing"});
}

// FoxPro: each table is read once, by its own trial, whatever number of its
// columns is checked; a table that does not open is missing for every check.
TEST_F(CatalogueOnSqlite, FoxProReadsEachTableOnce)
{
    for (int type : {int(DbFoxProOdbc), int(DbFoxProDbf)}) {
        Catalogue db(type);
        db.ConnectSqlite();
        const ColumnCheck checks[] = {{"Students", "studentid", true}, {"STUDENTS", "First_Name", true},
                                      {"Students", "Grade", false},    {"Missing", "e", false},
                                      {"Empty", "E", true},            {"Missing", "x", false}};
        for (const ColumnCheck& c : checks) {
            EXPECT_EQ(db.DoTableExists(c.table), std::string(c.table) != "Missing") << type << " " << c.table;
            EXPECT_EQ(db.DoFieldExists(c.table, c.column), c.exists) << type << " " << c.table << "." << c.column;
        }
        for (const char* read : {"Students", "Missing", "Empty"}) {
            EXPECT_EQ(db.CountLogs(std::string("8|Reading the catalogue for the existence checks: SELECT * FROM ") +
                                   read + "|"),
                      1)
                << type << " " << read;
        }
    }
}

// SQL Server's form on SQLite dressed as SQL Server (its catalogue as views):
// the schema log's listing is the checks' read of the columns, and names
// compare as UPPER(a) = UPPER(b) does there, trailing blanks left out. Its
// column read counts objects of any kind, as the check of each column did;
// its table read only user tables and views.
TEST(CatalogueOnSqlServer, TheSchemaLogServesTheChecksAndNamesCompareAsTheServerDoes)
{
    CreateSqliteSource(
        "CREATE TABLE Students(StudentId INTEGER, \"First \" TEXT);"
        "CREATE TABLE \"Trail \"(x INTEGER);"
        "CREATE TABLE Proc(p INTEGER);"
        "CREATE VIEW sysobjects AS SELECT name AS id, name, CASE name WHEN 'Proc' THEN 'P' ELSE 'U' END AS xtype "
        "FROM sqlite_master WHERE type = 'table';"
        "CREATE VIEW syscolumns AS SELECT c.name AS name, t.name AS id FROM sqlite_master t "
        "JOIN pragma_table_info(t.name) c WHERE t.type = 'table';");
    Catalogue db(DbMsSql);
    db.ConnectSqlite();
    db.SetConnectedDbms("Microsoft SQL Server");
    EXPECT_TRUE(db.LogSchema());
    EXPECT_TRUE(db.HasLog("7|Trail ::x|"));

    const std::pair<const char*, bool> tables[] = {{"students", true}, {"TRAIL", true},  {"Trail  ", true},
                                                   {" Trail", false},  {"Proc", false},  {"Missing", false}};
    for (const auto& [name, exists] : tables)
        EXPECT_EQ(db.DoTableExists(name), exists) << name;
    const ColumnCheck columns[] = {{"STUDENTS", "studentid", true}, {"Students", "first", true},
                                   {"trail", "X  ", true},          {"Proc", "p", true},
                                   {"Students", "x", false},        {"Missing", "x", false}};
    for (const ColumnCheck& c : columns)
        EXPECT_EQ(db.DoFieldExists(c.table, c.column), c.exists) << c.table << "." << c.column;

    // One read of the tables; the columns came with the schema log.
    EXPECT_EQ(db.CountLogs(std::string("8|Reading the catalogue for the existence checks: ") + kSqlServerTablesQuery +
                           "|"),
              1);
    EXPECT_FALSE(db.LogsContain("Reading the catalogue for the existence checks: SELECT sysobjects.name"));
}
