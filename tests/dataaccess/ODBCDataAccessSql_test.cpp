/*
 * Compares the complete SQL text, blanks included, that BuildQuery and BuildAnsiJoinQuery produce
 * from the same registered tables, fields, conditions and orders. The first part covers the plain
 * builder with its comma-separated table list, the second the ANSI builder, which turns
 * comparisons between two fields into INNER JOIN clauses, and the last part the date literals of
 * SQLDate. The declared type passed to FakeDataAccess chooses the dialect, and for SQL Server the
 * name of the connected engine can switch the table hints off again. Switches such as m_rowLimit
 * are plain members read when the text is built, so they must be set before the build call.
 */
#include <gtest/gtest.h>

#include "FakeDataAccess.h"
#include "XException.h"

namespace {

XDate Ymd(int y, int m, int d)
{
    XDate date;
    date.SetYMD(y, m, d);
    return date;
}

// The std::string copies the characters within the same expression, so it does not depend on how
// long the builder's result lives.
std::string Sql(FakeDataAccess& db)
{
    return static_cast<const char*>(db.BuildQuery());
}

// One field cName of Student stu.
void StudentName(FakeDataAccess& db)
{
    ODBCTable* stu = db.AddTable("Student", "stu", true, "");
    db.AddFieldUnchecked(stu, "cName");
}

}  // namespace

TEST(ODBCDataAccessSql, SingleTableOnEveryDetectedType)
{
    struct Case {
        int type;
        const char* sql;
    };
    // The SQL Server hint ends in a blank, and the (empty) extra text adds one more.
    const Case cases[] = {
        {DbMsSql, "SELECT stu.cName FROM Student stu WITH (NOLOCK)  "},
        {DbFoxProOdbc, "SELECT stu.cName FROM Student stu "},
        {DbFoxProDbf, "SELECT stu.cName FROM Student stu "},
    };
    for (const Case& c : cases) {
        FakeDataAccess db(c.type);
        StudentName(db);
        EXPECT_EQ(Sql(db), c.sql) << c.type;
    }
}

// Writing "Student Student" would be redundant, so the alias is left out after FROM when it equals
// the name. The empty alias takes the same path because it falls back to the name first.
TEST(ODBCDataAccessSql, TableWhoseAliasIsItsNameIsWrittenOnce)
{
    for (const char* alias : {"Student", ""}) {
        FakeDataAccess db(DbFoxProDbf);
        ODBCTable* stu = db.AddTable("Student", alias, true, "");
        db.AddFieldUnchecked(stu, "cName");
        EXPECT_EQ(Sql(db), "SELECT Student.cName FROM Student ");
    }
}

// The SQL name appears once, after FROM, while columns are qualified by the alias. The blank that
// ends the hint explains the gap before the comma, and the three blanks before WHERE are the
// hint's own, the one before the empty extra text, and the one that starts " WHERE ".
TEST(ODBCDataAccessSql, SqlNameIsWrittenAndAliasQualifies)
{
    FakeDataAccess db(DbMsSql);
    ODBCTable* a = db.AddTable("Student", "stu", true, "dbo.Student");
    ODBCTable* b = db.AddTable("Track", "", true, "");
    db.AddFieldUnchecked(a, "cName");
    ODBCField* left = db.AddFieldUnchecked(a, "iTrackID");
    ODBCField* right = db.AddFieldUnchecked(b, "iTrackID");
    db.AddCondition("", left, "=", right, 0);
    EXPECT_EQ(Sql(db),
              "SELECT stu.cName, stu.iTrackID, Track.iTrackID FROM dbo.Student stu WITH (NOLOCK) , "
              "Track WITH (NOLOCK)   WHERE stu.iTrackID = Track.iTrackID");
}

// Parentheses come from comparing each condition's level with the one before. In the first case
// the levels are 0, 1, 1, 0: the rise at b opens "(" before s.b, c changes nothing, and the fall
// at d closes ")" after s.d = 4, so d still belongs to the group although its own level is 0.
TEST(ODBCDataAccessSql, ConditionLevelsAndConjunctions)
{
    // The value is pasted into the SQL as it stands. That is why "2)" can close a parenthesis that
    // a conjunction such as "AND (" opened by hand, and why quotes around a text value must be
    // part of the value.
    struct Cond {
        const char* conjunction;
        const char* column;
        const char* value;
        int level;
    };
    struct Case {
        std::vector<Cond> conditions;
        const char* where;
    };
    const Case cases[] = {
        // One parenthesis per rise, closed after the condition that falls.
        {{{"", "a", "1", 0}, {"AND", "b", "2", 1}, {"OR", "c", "3", 1}, {"OR", "d", "4", 0}},
         " WHERE s.a = 1 AND (s.b = 2 OR s.c = 3 OR s.d = 4)"},
        // A group still open at the end is closed there.
        {{{"", "a", "1", 0}, {"AND", "b", "2", 1}, {"OR", "c", "3", 1}}, " WHERE s.a = 1 AND (s.b = 2 OR s.c = 3)"},
        // A rise of two still opens one parenthesis.
        {{{"", "a", "1", 0}, {"AND", "b", "2", 2}}, " WHERE s.a = 1 AND (s.b = 2)"},
        // A first conjunction beginning with "(" is written; any other is not.
        {{{"(", "a", "1", 0}, {"OR", "b", "2)", 0}}, " WHERE ( s.a = 1 OR s.b = 2)"},
        {{{"AND", "a", "1", 0}}, " WHERE s.a = 1"},
        // The hand-written group of the school condition.
        {{{"", "a", "1", 0}, {"AND (", "iSchoolID", "5", 0}, {"OR", "iSchoolID", "0)", 0}},
         " WHERE s.a = 1 AND ( s.iSchoolID = 5 OR s.iSchoolID = 0)"},
        // An empty conjunction on a later condition writes two blanks.
        {{{"", "a", "1", 0}, {"", "b", "2", 0}}, " WHERE s.a = 1  s.b = 2"},
    };
    for (const Case& c : cases) {
        FakeDataAccess db(DbFoxProDbf);
        ODBCTable* s = db.AddTable("Student", "s", true, "");
        // Condition columns are registered as fields too and so lengthen the select list. The
        // comparison therefore starts at WHERE.
        db.AddFieldUnchecked(s, "x");
        for (const Cond& cond : c.conditions)
            db.AddCondition(cond.conjunction, db.AddFieldUnchecked(s, cond.column), "=", cond.value, cond.level);
        const std::string sql = Sql(db);
        // If no WHERE was written, find gives npos and substr throws, so the test fails instead of
        // comparing the wrong text.
        const std::string where = sql.substr(sql.find(" WHERE "));
        EXPECT_EQ(where, c.where);
    }
}

// A raw condition is written as its text plus a trailing blank, with no column, operator or value.
// The next conjunction starts with its own blank, which gives two blanks after "s.x IS NOT NULL"
// but one after "s.x IS NULL", an ordinary condition.
TEST(ODBCDataAccessSql, RawConditionsAndOperators)
{
    FakeDataAccess db(DbFoxProOdbc);
    ODBCTable* s = db.AddTable("Student", "s", true, "");
    ODBCField* x = db.AddFieldUnchecked(s, "x");
    db.AddRawCondition("", "s.x IS NOT NULL", 0);
    db.AddCondition("AND", x, "IS", "NULL", 0);
    db.AddRawCondition("AND", "1 = 1", 0);
    EXPECT_EQ(Sql(db), "SELECT s.x FROM Student s  WHERE s.x IS NOT NULL  AND s.x IS NULL AND 1 = 1 ");
}

TEST(ODBCDataAccessSql, DistinctExpressionAliasAndOrders)
{
    // The teacher list: staff without a last name last.
    FakeDataAccess db(DbMsSql);
    db.SetDistinct(true);
    ODBCTable* t = db.AddTable("Staff", "t", true, "");
    ODBCField* last = db.AddFieldUnchecked(t, "cLastName");
    ODBCField* first = db.AddFieldUnchecked(t, "cFirstName");
    // The expression yields 1 for an empty last name and 0 for any other, so sorting it in
    // ascending order moves the empty names to the end.
    ODBCField* sort = db.AddFieldExpression("case", last, "when '' then 1 else 0 end", "order1");
    // An order on an expression is written by its alias, order1, and does not repeat the CASE
    // text. The flag means descending: true adds DESC, false adds no keyword.
    db.AddOrder(sort, false);
    db.AddOrder(last, true);
    db.AddOrder(first, false);
    EXPECT_EQ(Sql(db),
              "SELECT DISTINCT t.cLastName, t.cFirstName, case t.cLastName when '' then 1 else 0 end as order1 "
              "FROM Staff t WITH (NOLOCK)   ORDER BY order1, t.cLastName DESC, t.cFirstName");
}

// With an empty suffix the builder adds the ")" itself, so the prefix "UPPER(" must bring the
// opening one. With an empty alias no "as" follows.
TEST(ODBCDataAccessSql, ExpressionWithoutSuffixClosesItsParenthesis)
{
    FakeDataAccess db(DbFoxProDbf);
    ODBCTable* s = db.AddTable("Student", "s", true, "");
    db.AddFieldExpression("UPPER(", db.AddFieldUnchecked(s, "x"), "", "");
    EXPECT_EQ(Sql(db), "SELECT s.x, UPPER( s.x) FROM Student s ");
}

// One two-table query is built under a different switch each time, so the expected strings differ
// just where the switch acts. The extra text sits between the table list and WHERE and has its own
// leading blank; when it is empty, that blank remains and gives "t  WHERE".
TEST(ODBCDataAccessSql, Switches)
{
    struct Case {
        const char* name;
        std::function<void(FakeDataAccess&)> set;
        const char* sql;
    };
    const Case cases[] = {
        {"quote columns",
         [](FakeDataAccess& db) { db.m_quoteColumns = true; },
         "SELECT s.\"x\", t.\"y\" FROM Student s, Track t  WHERE s.\"x\" = t.\"y\" ORDER BY s.\"x\""},
        {"quote tables",
         [](FakeDataAccess& db) { db.m_quoteTables = true; },
         "SELECT s.x, t.y FROM \"Student\" s, \"Track\" t  WHERE s.x = t.y ORDER BY s.x"},
        // Columns of conditions and orders stay qualified.
        {"unqualified", [](FakeDataAccess& db) { db.m_qualifyColumns = false; },
         "SELECT x, y FROM Student s, Track t  WHERE s.x = t.y ORDER BY s.x"},
        {"select text", [](FakeDataAccess& db) { db.m_selectText = "SELECT TOP 10"; },
         "SELECT TOP 10 s.x, t.y FROM Student s, Track t  WHERE s.x = t.y ORDER BY s.x"},
        {"select text ending in a blank", [](FakeDataAccess& db) { db.m_selectText = "SELECT ALL "; },
         "SELECT ALL s.x, t.y FROM Student s, Track t  WHERE s.x = t.y ORDER BY s.x"},
        {"extra text", [](FakeDataAccess& db) { db.m_extraSql = "LEFT JOIN Other o ON o.x = s.x"; },
         "SELECT s.x, t.y FROM Student s, Track t LEFT JOIN Other o ON o.x = s.x WHERE s.x = t.y ORDER BY s.x"},
        {"row limit", [](FakeDataAccess& db) { db.m_rowLimit = 5; },
         "SELECT s.x, t.y FROM Student s, Track t  WHERE s.x = t.y ORDER BY s.x LIMIT 5"},
    };
    for (const Case& c : cases) {
        FakeDataAccess db(DbFoxProDbf);
        ODBCTable* s = db.AddTable("Student", "s", true, "");
        ODBCTable* t = db.AddTable("Track", "t", true, "");
        ODBCField* x = db.AddFieldUnchecked(s, "x");
        db.AddCondition("", x, "=", db.AddFieldUnchecked(t, "y"), 0);
        db.AddOrder(x, false);
        // The switch is changed after the fields, the condition and the order were added and still
        // takes effect, because the parts are stored as objects and become text later.
        c.set(db);
        EXPECT_EQ(Sql(db), c.sql) << c.name;
    }
}

// Setting an aggregate wraps that one field in MAX and groups by the remaining select fields. Of
// id, ddate and code with ddate as the aggregate, GROUP BY gets s.id and s.code; no AddGroupBy
// call is needed.
TEST(ODBCDataAccessSql, AggregateGroupsByTheOtherFieldsOnce)
{
    FakeDataAccess db(DbFoxProDbf);
    ODBCTable* s = db.AddTable("Student", "s", true, "");
    db.AddFieldUnchecked(s, "id");
    ODBCField* date = db.AddFieldUnchecked(s, "ddate");
    db.AddFieldUnchecked(s, "code");
    db.SetAggregate(date);
    EXPECT_EQ(Sql(db), "SELECT s.id, MAX(s.ddate), s.code FROM Student s  GROUP BY s.id, s.code");
    // The aggregate is forgotten after a build.
    EXPECT_EQ(Sql(db), "SELECT s.id, s.ddate, s.code FROM Student s ");
}

TEST(ODBCDataAccessSql, GroupByList)
{
    FakeDataAccess db(DbFoxProDbf);
    ODBCTable* s = db.AddTable("Student", "s", true, "");
    ODBCField* id = db.AddFieldUnchecked(s, "id");
    // Grouping can also be requested per field. No field is aggregated here, so the select list
    // stays as it was.
    db.AddGroupBy(id);
    EXPECT_EQ(Sql(db), "SELECT s.id FROM Student s  GROUP BY s.id");
}

TEST(ODBCDataAccessSql, JoinClausesDropTheTableHint)
{
    FakeDataAccess db(DbMsSql);
    StudentName(db);
    // The clause is free text, written after the table list as given. Its presence alone removes
    // WITH (NOLOCK) from Student, although the type is SQL Server.
    db.AddJoin("INNER JOIN Track t ON t.id = stu.id");
    EXPECT_EQ(Sql(db), "SELECT stu.cName FROM Student stu INNER JOIN Track t ON t.id = stu.id  ");
    // The join count is logged before the clause is appended, so the logged text ends at the table
    // name. The hint is already absent at that point.
    EXPECT_TRUE(db.HasLog("9|BuildQuery: Join Count: 1:\nSELECT stu.cName FROM Student stu|"));
}

// The three lines show the text growing by stages: the select list, then the tables, then the
// finished query. The last one ends in a blank because the slot for the extra text is written even
// when that text is empty.
TEST(ODBCDataAccessSql, BuildLogsItsProgressAtLevel9)
{
    FakeDataAccess db(DbFoxProDbf);
    StudentName(db);
    Sql(db);
    EXPECT_TRUE(db.HasLog("9|BuildQuery: Fields Finished:\nSELECT stu.cName|"));
    EXPECT_TRUE(db.HasLog("9|BuildQuery: Tables Finished:\nSELECT stu.cName FROM Student stu|"));
    EXPECT_TRUE(db.HasLog("9|BuildQuery Finished:SELECT stu.cName FROM Student stu |"));
}

// For this type the query is a file path and not SQL: data source, table name and ".dbf" are
// joined, and the selected field plays no part. The data source must end in its separator, as
// nothing is put between: "/data/vesk/" and "Student" give "/data/vesk/Student.dbf".
TEST(ODBCDataAccessSql, XBaseQueryIsTheTableFile)
{
    FakeDataAccess db(DbDBaseXBase);
    db.SetDataSource("/data/vesk/");
    StudentName(db);
    EXPECT_EQ(Sql(db), "/data/vesk/Student.dbf");
    EXPECT_EQ(std::string(db.BuildAnsiJoinQuery()), "/data/vesk/Student.dbf");

    // One path can name one table, so a second table makes the build throw.
    db.AddTable("Track", "t", true, "");
    // The inner catch checks the message and throws again, so that EXPECT_THROW can still check
    // the type of the exception.
    EXPECT_THROW(
        {
            try {
                db.BuildQuery();
            } catch (const XException& e) {
                EXPECT_STREQ(e.what(), "Cannot use more than 1 table in XBase query");
                throw;
            }
        },
        XException);
    EXPECT_TRUE(db.HasLog("8|Cannot use more than 1 table in XBase query|"));
}

// The warning names BuildAnsiJoinQuery as its source although the test calls BuildQuery. It is
// logged even for a single table without joins, and the query is still returned.
TEST(ODBCDataAccessSql, AccessWarnsAboutJoins)
{
    FakeDataAccess db(DbAccess);
    StudentName(db);
    EXPECT_EQ(Sql(db), "SELECT stu.cName FROM Student stu ");
    EXPECT_TRUE(db.HasLog("4|Joins may not work for this DB Type: Access|ODBCDataAccess::BuildAnsiJoinQuery"));
}

// ---- the ANSI builder

namespace {

// Student s joined to Track t on two columns and to Class c, with two value conditions.
void JoinedQuery(FakeDataAccess& db)
{
    ODBCTable* s = db.AddTable("Student", "s", true, "");
    ODBCTable* t = db.AddTable("Track", "t", true, "");
    ODBCTable* c = db.AddTable("Class", "c", true, "");
    ODBCField* name = db.AddFieldUnchecked(s, "cName");
    // Fields first: the order of a call's arguments is not fixed.
    ODBCField* sTrack = db.AddFieldUnchecked(s, "iTrackID");
    ODBCField* tTrack = db.AddFieldUnchecked(t, "iTrackID");
    ODBCField* sSchool = db.AddFieldUnchecked(s, "iSchoolID");
    ODBCField* tSchool = db.AddFieldUnchecked(t, "iSchoolID");
    // Adds the same column a second time as a separate field, so t.iTrackID appears twice in the
    // expected select list. Reusing tTrack instead would change that text.
    ODBCField* tTrack2 = db.AddFieldUnchecked(t, "iTrackID");
    ODBCField* cTrack = db.AddFieldUnchecked(c, "iTrackID");
    ODBCField* cYear = db.AddFieldUnchecked(c, "iYear");
    // Joins and value conditions are interleaved on purpose: the two Student-Track comparisons are
    // separated by the name condition, and the builder has to bring them together in one ON
    // clause.
    db.AddCondition("", sTrack, "=", tTrack, 0);
    db.AddCondition("AND", name, "=", "'x'", 0);
    db.AddCondition("AND", sSchool, "=", tSchool, 0);
    db.AddCondition("AND", tTrack2, "=", cTrack, 0);
    db.AddCondition("AND", cYear, ">=", "2014", 0);
    db.AddOrder(name, false);
}

}  // namespace

// The raw condition does not appear in the ANSI text. The name condition thereby becomes the first
// one written, and its AND is left out.
TEST(ODBCDataAccessSql, AnsiBuilderOneTable)
{
    FakeDataAccess db(DbMsSql);
    ODBCTable* stu = db.AddTable("Student", "stu", true, "");
    ODBCField* name = db.AddFieldUnchecked(stu, "cName");
    db.AddRawCondition("", "1 = 1", 0);
    db.AddCondition("AND", name, "=", "'a'", 0);
    EXPECT_EQ(std::string(db.BuildAnsiJoinQuery()), "SELECT stu.cName FROM Student stu WITH (NOLOCK)   WHERE stu.cName = 'a'");
    EXPECT_TRUE(db.HasLog("9|BuildAnsiJoinQuery Finished:SELECT stu.cName FROM Student stu WITH (NOLOCK)   WHERE stu.cName = 'a'|"));
}

// Comparisons between two fields go to ON and those with a value go to WHERE. Both s-t pairs end
// up in the ON clause of Track, joined by AND, then t-c opens the join of Class. The first table
// carries no hint here, and joined tables carry the short form (NOLOCK) without WITH, unlike the
// single-table query above.
TEST(ODBCDataAccessSql, AnsiBuilderJoins)
{
    FakeDataAccess db(DbMsSql);
    JoinedQuery(db);
    EXPECT_EQ(std::string(db.BuildAnsiJoinQuery()),
              "SELECT s.cName, s.iTrackID, t.iTrackID, s.iSchoolID, t.iSchoolID, t.iTrackID, c.iTrackID, c.iYear "
              "FROM Student s INNER JOIN Track t (NOLOCK)  ON s.iTrackID = t.iTrackID AND s.iSchoolID = t.iSchoolID "
              "INNER JOIN Class c (NOLOCK)  ON t.iTrackID = c.iTrackID  WHERE s.cName = 'x' AND c.iYear >= 2014 "
              "ORDER BY s.cName");
    EXPECT_TRUE(db.HasLog("9|BuildAnsiJoinQuery: Fields Finished:\nSELECT s.cName, s.iTrackID, t.iTrackID, "
                          "s.iSchoolID, t.iSchoolID, t.iTrackID, c.iTrackID, c.iYear|"));
}

// Levels 0, 1, 1 would open a parenthesis in a WHERE clause, but ON clauses are written without
// any. The conjunctions and the operators, <> included, are kept as given.
TEST(ODBCDataAccessSql, AnsiBuilderLevelChangeContinuesTheOnClause)
{
    FakeDataAccess db(DbFoxProDbf);
    ODBCTable* s = db.AddTable("Student", "s", true, "");
    ODBCTable* t = db.AddTable("Track", "t", true, "");
    db.AddFieldUnchecked(s, "x");
    db.AddCondition("", db.AddFieldUnchecked(s, "a"), "=", db.AddFieldUnchecked(t, "a"), 0);
    db.AddCondition("AND", db.AddFieldUnchecked(s, "b"), "=", db.AddFieldUnchecked(t, "b"), 1);
    db.AddCondition("OR", db.AddFieldUnchecked(s, "c"), "<>", db.AddFieldUnchecked(t, "c"), 1);
    // The fields are created inside the argument lists, whose evaluation order C++ leaves open, so
    // the order of the select list may vary. The text from FROM onwards does not depend on it.
    const std::string sql = db.BuildAnsiJoinQuery().Buffer();
    EXPECT_EQ(sql.substr(sql.find(" FROM ")),
              " FROM Student s INNER JOIN Track t ON s.a = t.a AND s.b = t.b OR s.c = t.c ");
}

// Joining ends at the first condition without a primary field. Of the two field comparisons, s.a =
// t.a comes before it and is written; s.b = t.b comes after it and appears neither in ON nor in
// WHERE.
TEST(ODBCDataAccessSql, AnsiBuilderStopsJoiningAtARawCondition)
{
    FakeDataAccess db(DbFoxProDbf);
    ODBCTable* s = db.AddTable("Student", "s", true, "");
    ODBCTable* t = db.AddTable("Track", "t", true, "");
    db.AddFieldUnchecked(s, "x");
    db.AddCondition("", db.AddFieldUnchecked(s, "a"), "=", db.AddFieldUnchecked(t, "a"), 0);
    db.AddRawCondition("AND", "1 = 1", 0);
    db.AddCondition("AND", db.AddFieldUnchecked(s, "b"), "=", db.AddFieldUnchecked(t, "b"), 0);
    const std::string sql = db.BuildAnsiJoinQuery().Buffer();
    EXPECT_EQ(sql.substr(sql.find(" FROM ")), " FROM Student s INNER JOIN Track t ON s.a = t.a ");
    EXPECT_TRUE(db.HasLog("7|BuildAnsiJoinQuery: Conditions: Primary field Null, end Join called\n|"));
}

// ---- data sources of type 5 served by another engine

TEST(ODBCDataAccessSql, HintsFollowTheConnectedEngine)
{
    struct Case {
        const char* dbms;
        const char* query;
        const char* ansi;
    };
    // An empty engine name, as before any connection, counts as SQL Server and keeps the hints.
    // The other two names remove them from both builders.
    const Case cases[] = {
        {"", "SELECT stu.cName FROM Student stu WITH (NOLOCK)  ", "SELECT stu.cName FROM Student stu WITH (NOLOCK)  "},
        {"Microsoft SQL Server", "SELECT stu.cName FROM Student stu WITH (NOLOCK)  ",
         "SELECT stu.cName FROM Student stu WITH (NOLOCK)  "},
        {"SQLite", "SELECT stu.cName FROM Student stu ", "SELECT stu.cName FROM Student stu "},
        {"PostgreSQL", "SELECT stu.cName FROM Student stu ", "SELECT stu.cName FROM Student stu "},
    };
    for (const Case& c : cases) {
        FakeDataAccess db(DbMsSql);
        db.SetConnectedDbms(c.dbms);
        StudentName(db);
        EXPECT_EQ(Sql(db), c.query) << c.dbms;
        // The second builder works on the same object right after the first: building reads the
        // registered tables and fields without using them up.
        EXPECT_EQ(std::string(db.BuildAnsiJoinQuery()), c.ansi) << c.dbms;
    }

    // The same joined query as in AnsiBuilderJoins, now without the (NOLOCK) after each joined
    // table. The joins and conditions stay identical.
    FakeDataAccess db(DbMsSql);
    db.SetConnectedDbms("SQLite");
    JoinedQuery(db);
    EXPECT_EQ(std::string(db.BuildAnsiJoinQuery()),
              "SELECT s.cName, s.iTrackID, t.iTrackID, s.iSchoolID, t.iSchoolID, t.iTrackID, c.iTrackID, c.iYear "
              "FROM Student s INNER JOIN Track t ON s.iTrackID = t.iTrackID AND s.iSchoolID = t.iSchoolID "
              "INNER JOIN Class c ON t.iTrackID = c.iTrackID  WHERE s.cName = 'x' AND c.iYear >= 2014 "
              "ORDER BY s.cName");
    // Only type 5 ever carries the hints.
    FakeDataAccess fox(DbFoxProOdbc);
    EXPECT_FALSE(fox.UsesSqlServerHints());
}

// ---- date literals

TEST(ODBCDataAccessSql, SQLDatePerType)
{
    // The expected strings include the delimiters of each dialect. The unset date needs its own
    // column because dialects differ there: some keep their empty delimiters, such as ## or {^},
    // others give an empty string.
    struct Case {
        int type;
        const char* date;   // 15 March 2014
        const char* unset;  // the unset date
    };
    const Case cases[] = {
        {DbDBaseOdbc, "#15-Mar-2014#", "##"},
        {DbDBaseXBase, "03/15/2014", ""},  // the writer's date pattern
        {DbFoxProOdbc, "{^2014/03/15}", "{^}"},
        {DbFoxProDbf, "{^2014/03/15}", "{^}"},
        {DbMsSql, "{d '2014-03-15'}", "''"},
        {DbMySql, "'2014-03-15'", "''"},
        {DbSqlite, "'2014-03-15'", "''"},
        {DbDb2, "'2014-03-15'", "''"},
        {DbAccess, "#15-Mar-2014#", "##"},
        {DbPostgres, "'03/15/2014'", ""},
        {DbOracleOdbc, "TO_DATE( '20140315', 'YYYYMMDD' )", ""},
        {DbOracleOle, "TO_DATE( '20140315', 'YYYYMMDD' )", ""},
        {DbOracleMsdaora, "TO_DATE( '20140315', 'YYYYMMDD' )", ""},
        {DbSybaseOle, "'2014-03-15'", "''"},
        {DbSybaseOdbc, "'2014-03-15'", "''"},
        {DbProgress, "'2014-03-15'", "''"},
        {DbMimer, "'2014-03-15'", "''"},
        {DbInformix, "TO_DATE(\"03/15/2014\",\"%m/%d/%Y\")", ""},
        {DbLotusNotes, "'2014-03-15'", "''"},
        {DbCaDatacom, "'20140315'", "''"},
    };
    // The object's own type is unknown, so the format can come only from the type passed as the
    // second argument.
    FakeDataAccess db(DbUnknown);
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(db.SQLDate(Ymd(2014, 3, 15), c.type)), c.date) << c.type;
        EXPECT_EQ(std::string(db.SQLDate(XDate(), c.type)), c.unset) << c.type;
    }
}

TEST(ODBCDataAccessSql, SQLDateOfSqlServerIsUnambiguous)
{
    // Day and month that could change places under a day-month-year language.
    FakeDataAccess db(DbMsSql);
    EXPECT_EQ(std::string(db.SQLDate(Ymd(2014, 3, 5), 0)), "{d '2014-03-05'}");
    // The plain form has neither quotes nor braces, and an unset date becomes an empty string
    // instead of ''. A caller that switches this on gets bare digits.
    db.m_plainSqlServerDates = true;
    EXPECT_EQ(std::string(db.SQLDate(Ymd(2014, 3, 15), 0)), "20140315");
    EXPECT_EQ(std::string(db.SQLDate(XDate(), 0)), "");
}

// The literal is a day count with 1800-12-28 as 0. On the scale where 1900-01-01 is day 109573,
// 1800-12-28 is day 73410, so the result is the day minus 73410. The unset date gets no special
// text: -73411 is what a day of -1 yields.
TEST(ODBCDataAccessSql, SQLDateTopSpeedCountsFromItsEpoch)
{
    FakeDataAccess db(DbTopSpeed);
    EXPECT_EQ(std::string(db.SQLDate(Ymd(1800, 12, 28), 0)), "0");
    EXPECT_EQ(std::string(db.SQLDate(Ymd(1800, 12, 29), 0)), "1");
    EXPECT_EQ(std::string(db.SQLDate(XDate(), 0)), "-73411");
}

TEST(ODBCDataAccessSql, SQLDateTypeZeroIsTheOwnTypeAndUnknownTypesThrow)
{
    FakeDataAccess fox(DbFoxProOdbc);
    EXPECT_EQ(std::string(fox.SQLDate(Ymd(2014, 3, 15), 0)), "{^2014/03/15}");

    FakeDataAccess none(DbUnknown);
    // 0 is in the list because it means the object's own type, which is unknown here, so it fails
    // like the numbers that have no format.
    for (int type : {0, 22, 23, -1}) {
        try {
            none.SQLDate(Ymd(2014, 3, 15), type);
            ADD_FAILURE() << type;
        } catch (const XException& e) {
            EXPECT_STREQ(e.what(), "DB Type not defined for XODBC::SQLDate yet, feel free to do so.");
            EXPECT_EQ(e.Code(), 0);
        }
    }
    // This error is reported by the exception alone, unlike the failures of the builders, which
    // also write a log line.
    EXPECT_TRUE(none.logs.empty());
}
