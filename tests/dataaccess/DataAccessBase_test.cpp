/*
 * Checks how DataAccessBase builds a table's query, opens it and reacts when that fails.
 * FakeDataAccess stands in for the database: its execute hook decides what each attempt returns or
 * throws, while counters and a log record what the base class did. A test begins a table, adds
 * source tables and columns, and then calls OpenTable or WriteTable. Return codes for a lost
 * connection lead to a renewal and another attempt, whereas an exception ends the run with the SQL
 * in its message.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <string>

#include "FakeDataAccess.h"
#include "MavoExpCustomFieldList.h"
#include "XException.h"

namespace {

// Error messages quote the SQL exactly as built, so the two blanks at the end are part of the
// expected text.
constexpr char kSql[] = "SELECT stu.cName FROM Student stu WITH (NOLOCK)  ";

// The Students step up to its WriteTable.
void BeginStudents(FakeDataAccess& db)
{
    // BeginTable empties the query, so the table and column must be added after it, and AddColumn
    // needs the table that AddTable returns.
    db.BeginTable("Students", "Students.qtb", false);
    ODBCTable* stu = db.AddTable("Student", "stu", true, "");
    db.AddColumn(stu, "cName", FakeDataAccess::Getter(&FakeDataAccess::Constant), "Name", true, 0);
}

}  // namespace

TEST(DataAccessBase, OpenTableRunsTheQuery)
{
    FakeDataAccess db;
    BeginStudents(db);
    // BeginTable has already logged by now; clearing leaves just the lines of OpenTable for the
    // exact comparison.
    db.logs.clear();
    EXPECT_TRUE(db.OpenTable(true));
    EXPECT_EQ(db.executeCalls, 1);
    EXPECT_EQ(db.reconnectCalls, 0);
    EXPECT_EQ(db.recordCountCalls, 1);
    const std::vector<std::string> expected = {
        "8|Opening Students table/query.|DataAccessBase::OpenTable",
        "8|Ran query|",
        "8|Opened Students table/query.|",
    };
    EXPECT_EQ(db.logs, expected);
}

TEST(DataAccessBase, OpenTableWithoutRunSkipsWithoutTouchingTheDatabase)
{
    FakeDataAccess db;
    BeginStudents(db);
    db.logs.clear();
    EXPECT_FALSE(db.OpenTable(false));
    EXPECT_EQ(db.executeCalls, 0);
    EXPECT_EQ(db.reconnectCalls, 0);
    const std::vector<std::string> expected = {
        "8|Opening Students table/query.|DataAccessBase::OpenTable",
        "7|Open table Students failed, skipping.|",
    };
    EXPECT_EQ(db.logs, expected);
}

TEST(DataAccessBase, ALostConnectionIsRenewedAndTheQueryRunAgainOnTheNewOne)
{
    for (int code : {DataAccessBase::kLostConnection, DataAccessBase::kConnectTimeout}) {
        FakeDataAccess db;
        BeginStudents(db);
        // executeCalls already includes the current call when the hook runs, so the first attempt
        // gets the error code and the second gets 0.
        db.execute = [&db, code] { return db.executeCalls == 1 ? code : 0; };
        EXPECT_TRUE(db.OpenTable(true)) << code;
        EXPECT_EQ(db.executeCalls, 2) << code;
        EXPECT_EQ(db.reconnectCalls, 1) << code;
        EXPECT_EQ(db.recordCountCalls, 1) << code;
        EXPECT_TRUE(db.HasLog("8|Opened Students table/query.|")) << code;
        EXPECT_FALSE(db.HasLog("7|Open table Students failed, skipping.|")) << code;
    }
}

// Written without rows, as the design had it, the table would be short in a
// run reported as a success.
TEST(DataAccessBase, AConnectionLostOnEveryAttemptEndsTheRunBeforeTheDataFileIsWritten)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    FakeDataAccess db;
    ASSERT_TRUE(db.SetQMXFolder(dir.path()));
    BeginStudents(db);
    db.execute = [] { return DataAccessBase::kLostConnection; };
    try {
        db.WriteTable(nullptr, XString());
        // Reached only if WriteTable returns. ADD_FAILURE records the failure without throwing, so
        // the counters below are still checked.
        ADD_FAILURE() << "the run goes on";
    } catch (const XException& e) {
        EXPECT_EQ(std::string(e.what()),
                  std::string("Failed with error [The connection to the data source was lost on each of 3 "
                              "attempts: the query could not be run.] while parsing query: ") +
                      kSql);
    }
    EXPECT_EQ(db.executeCalls, DataAccessBase::kDefaultRetryCount);
    // One renewal fewer than attempts: after the last loss no query is left to run on a new
    // connection.
    EXPECT_EQ(db.reconnectCalls, DataAccessBase::kDefaultRetryCount - 1);
    EXPECT_FALSE(db.HasLog("7|Open table Students failed, skipping.|"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("Students.qtb")));
}

TEST(DataAccessBase, EveryAttemptOfTheRetryCountIsFollowedByARenewal)
{
    FakeDataAccess db;
    BeginStudents(db);
    db.m_retryCount = 3;
    int calls = 0;
    // Calls 1 and 2 lose the connection and call 3 succeeds, which just fits the retry count of 3
    // and needs two renewals.
    db.execute = [&calls] { return ++calls < 3 ? DataAccessBase::kLostConnection : 0; };
    EXPECT_TRUE(db.OpenTable(true));
    EXPECT_EQ(db.executeCalls, 3);
    EXPECT_EQ(db.reconnectCalls, 2);

    // With no attempts allowed the query is not run, and OpenTable returns false instead of
    // throwing. executeCalls stays at 3 from the run above.
    db.m_retryCount = 0;
    EXPECT_FALSE(db.OpenTable(true));
    EXPECT_EQ(db.executeCalls, 3);
}

TEST(DataAccessBase, ExceptionsEndTheRunWithTheSql)
{
    struct Case {
        const char* kind;
        std::function<int()> execute;
        std::string message;
    };
    // The lambdas spell out the int return type because one that only throws would otherwise
    // return void and not fit std::function<int()>. Thrown text is quoted in the message; a thrown
    // int has none, so the error is called unknown.
    const Case cases[] = {
        {"XException", []() -> int { throw XException("While executing query: gone"); },
         std::string("Failed with error [While executing query: gone] while parsing query: ") + kSql},
        {"text", []() -> int { throw "driver gone"; },
         std::string("Failed with error [driver gone] while parsing query: ") + kSql},
        {"XString", []() -> int { throw XString("driver gone"); },
         std::string("Failed with error [driver gone] while parsing query: ") + kSql},
        {"other", []() -> int { throw 42; }, std::string("Failed with unknown error while parsing query: ") + kSql},
    };
    for (const Case& c : cases) {
        FakeDataAccess db;
        BeginStudents(db);
        db.execute = c.execute;
        try {
            db.OpenTable(true);
            ADD_FAILURE() << c.kind;
        } catch (const XException& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.kind;
        }
        EXPECT_TRUE(db.HasLog("2|" + c.message + "|")) << c.kind;
        EXPECT_EQ(db.reconnectCalls, 0) << c.kind;
    }
}

TEST(DataAccessBase, TableFrame)
{
    FakeDataAccess db;
    BeginStudents(db);
    EXPECT_STREQ(db.GetTableTitle(), "Students");
    EXPECT_EQ(db.ColumnCount(), 1);
    EXPECT_TRUE(db.HasLog("7|Reading Students...|BridgeTaskBase::PutJobText"));

    // Drops the columns and the query parts, which leaves the bare SELECT and FROM with their
    // blanks.
    db.EndTable();
    EXPECT_EQ(db.closeQueryCalls, 1);
    EXPECT_EQ(db.ColumnCount(), 0);
    EXPECT_STREQ(db.BuildQuery(), "SELECT  FROM  ");
    EXPECT_TRUE(db.HasLog("8|Finished Students table/query.|"));

    // A new table starts from an empty query.
    db.AddTable("Leftover", "", true, "");
    db.BeginTable("Staff", "Staff.qtb", false);
    EXPECT_STREQ(db.BuildQuery(), "SELECT  FROM  ");
}

TEST(DataAccessBase, ColumnsWithAndWithoutSourceField)
{
    FakeDataAccess db(DbFoxProDbf);
    db.BeginTable("Students", "Students.qtb", false);
    ODBCTable* stu = db.AddTable("Student", "stu", true, "");
    const auto getter = FakeDataAccess::Getter(&FakeDataAccess::Constant);

    // A computed column adds no field to the query.
    EXPECT_EQ(db.AddColumn(nullptr, "default", getter, true, 0), nullptr);
    ODBCField* name = db.AddColumn(stu, "cName", getter, true, 0);
    ASSERT_NE(name, nullptr);
    // The ordinal counts fields in the query, not columns: "default" came first but took no field,
    // so cName is field 0 of a table with two columns.
    EXPECT_EQ(name->Ordinal(), 0);
    EXPECT_EQ(db.ColumnCount(), 2);
    EXPECT_STREQ(db.BuildQuery(), "SELECT stu.cName FROM Student stu ");

    // An optional column of a table the source lacks leaves no trace.
    EXPECT_EQ(db.AddColumn(static_cast<ODBCTable*>(nullptr), "cName", getter, true, 0), nullptr);
    EXPECT_EQ(db.AddField(static_cast<ODBCTable*>(nullptr), "cMissing", false), nullptr);
    EXPECT_TRUE(db.HasLog("8|Table was NULL when searching for: cMissing|"));
    // The column of the absent table still counts, which makes 3; what is left out is its field.
    // AddField adds no column.
    EXPECT_EQ(db.ColumnCount(), 3);
    // The last argument decides what a null table means: false logs it and returns null, true logs
    // it and throws.
    EXPECT_THROW(db.AddField(static_cast<ODBCTable*>(nullptr), "cRequired", true), XException);
    EXPECT_TRUE(db.HasLog("2|Table was NULL when searching for: cRequired|"));
}

TEST(DataAccessBase, ListColumnsFillTheirList)
{
    FakeDataAccess db(DbFoxProDbf);
    MavoExpCustomFieldList list("StudentCustomConfig.txt", "Student User-Defined Fields", "StudentCustom.qtb", true);
    db.BeginTable("Student Custom", "StudentCustom.qtb", false);
    ODBCTable* stu = db.AddTable("Student", "stu", true, "");
    const auto getter = FakeDataAccess::Getter(&FakeDataAccess::Constant);

    // A null header text gives a query column and nothing else. "StuB" also adds a header field,
    // and the extra labels of "StuC" add a list entry as well, so three calls give 3 columns, 2
    // header fields and 1 entry.
    db.AddListColumn(&list, stu, "a", getter, nullptr, true, 0);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Header().FieldCount(), 0);
    db.AddListColumn(&list, stu, "b", getter, "StuB", true, 0);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Header().FieldCount(), 1);
    db.AddListColumn(&list, stu, "c", getter, "StuC", true, 0, "Custom C", "C", "#customfield", "noformat");
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Header().FieldCount(), 2);
    EXPECT_EQ(db.ColumnCount(), 3);
    list.Clear();
}

TEST(DataAccessBase, RelationshipCategories)
{
    struct Case {
        const char* relationship;
        const char* category;
    };
    // Case does not matter, and neither does the added "'s" or the number in "Dentist 2". Text
    // that fits no other category, even empty text, falls to "Contact", and so does "Emergency
    // Contact", while "GUARDIAN" gives "Emergency".
    const Case cases[] = {
        {"Step-Mother", "Family"}, {"Grandfather's", "Family"}, {"Dr.", "Health"},
        {"Emergency Contact", "Contact"}, {"", "Contact"}, {"mom", "Family"},
        {"GUARDIAN", "Emergency"}, {"Dentist 2", "Health"}, {"Neighbour", "Contact"},
    };
    FakeDataAccess db;
    for (const Case& c : cases)
        EXPECT_STREQ(db.GetRelationshipCategory(c.relationship), c.category) << c.relationship;
}

TEST(DataAccessBase, NoCurrentColumnReadsEmptyAndTheAttendanceReadBackIsNotBuilt)
{
    // No table is begun here, so ColumnText has no current column to read and answers with empty
    // text instead of failing.
    FakeDataAccess db;
    EXPECT_STREQ(db.ColumnText(), "");
    EXPECT_THROW(db.WriteAttendanceTables(), XException);
    EXPECT_TRUE(db.IsStudentIncluded("123"));
}
