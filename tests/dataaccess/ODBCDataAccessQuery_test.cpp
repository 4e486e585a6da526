/*
 * Assembles queries from tables, fields, conditions and orders on a FakeDataAccess and checks the
 * bookkeeping behind the SQL: ordinals, names, counts, log lines and exceptions. A table comes
 * first, fields are added to it, and conditions and orders then refer to those field pointers;
 * BuildQuery turns what was registered into text. The attendance tests add a second layer, where a
 * date window is put on top of existing conditions and must replace itself when it is set again.
 * No connection is opened, so the results depend on the registered parts and the declared database
 * type.
 */
#include <gtest/gtest.h>

#include <string>

#include "FakeDataAccess.h"
#include "XException.h"

namespace {

XDate Ymd(int y, int m, int d)
{
    XDate date;
    date.SetYMD(y, m, d);
    return date;
}

// Builds the query anew and keeps the text from the blank before WHERE to the end, so expected
// strings start with " WHERE ". A query without conditions gives an empty string instead of an
// exception from substr.
std::string Where(FakeDataAccess& db)
{
    const std::string sql = db.BuildQuery().Buffer();
    const std::size_t at = sql.find(" WHERE ");
    return at == std::string::npos ? std::string() : sql.substr(at);
}

}  // namespace

TEST(ODBCDataAccessQuery, OrdinalsFollowTheSelectList)
{
    FakeDataAccess db(DbFoxProDbf);
    ODBCTable* s = db.AddTable("Student", "s", true, "");
    const auto getter = FakeDataAccess::Getter(&FakeDataAccess::Constant);
    ODBCField* a = db.AddColumn(s, "a", getter, true, 0);
    ODBCField* b = db.AddColumn(s, "b", getter, "B", true, 0);
    // An expression takes a place in the select list like a column, hence ordinal 2 after a and b.
    // Its table and name come from the field it wraps, not from the alias "order1".
    ODBCField* c = db.AddFieldExpression("case", a, "when '' then 1 else 0 end", "order1");
    EXPECT_EQ(a->Ordinal(), 0);
    EXPECT_EQ(b->Ordinal(), 1);
    EXPECT_EQ(c->Ordinal(), 2);
    EXPECT_EQ(c->Table(), s);
    EXPECT_STREQ(c->GetName(), "a");

    // Clearing restarts the numbering, so the first field of the new table has ordinal 0 again.
    db.ClearQuery();
    ODBCTable* t = db.AddTable("Track", "t", true, "");
    EXPECT_EQ(db.AddFieldUnchecked(t, "x")->Ordinal(), 0);
    EXPECT_EQ(db.AddFieldExpression("case", nullptr, "end", "o"), nullptr);
}

// A given SQL name replaces what GetName returns, while GivenName keeps the first argument. An
// empty alias falls back to the table name.
TEST(ODBCDataAccessQuery, TablesKeepTheirNames)
{
    FakeDataAccess db(DbFoxProDbf);
    ODBCTable* plain = db.AddTable("Student", "stu", true, "");
    ODBCTable* named = db.AddTable("Student", "s2", true, "dbo.Student");
    EXPECT_STREQ(plain->GetName(), "Student");
    EXPECT_STREQ(plain->GivenName(), "Student");
    EXPECT_STREQ(named->GetName(), "dbo.Student");
    EXPECT_STREQ(named->GivenName(), "Student");
    EXPECT_STREQ(db.AddTable("Track", "", false, "")->Alias(), "Track");
}

TEST(ODBCDataAccessQuery, CheckedTablesNeedTheCatalogue)
{
    // Without a connection the existence check cannot pass for a success: the
    // table counts as missing.
    FakeDataAccess db(DbMsSql, AccessCheckExistence);
    // The existence check needs both the access flag and false as the third argument. With false
    // but without the flag, as for Track in the test above, the table is created.
    EXPECT_EQ(db.AddTable("Student", "stu", false, ""), nullptr);
    EXPECT_TRUE(db.HasLog("8|Table does not exist : Student|"));
}

TEST(ODBCDataAccessQuery, ConditionsNeedTheirFields)
{
    FakeDataAccess db(DbFoxProDbf);
    ODBCTable* s = db.AddTable("Student", "s", true, "");
    ODBCField* name = db.AddFieldUnchecked(s, "cName");
    struct Case {
        std::function<void()> add;
        std::string message;
    };
    // The cast on the null second field selects the overload that takes a field; the other
    // overload takes the value as text. The lambdas capture db and name by reference, which works
    // because both outlive the array.
    const Case cases[] = {
        {[&] { db.AddCondition("", nullptr, "=", "1", 0); }, "Primary field NULL in XODBC::AddCondition."},
        {[&] { db.AddCondition("", nullptr, "=", name, 0); }, "Primary field NULL in XODBC::AddCondition."},
        {[&] { db.AddCondition("", name, "=", static_cast<ODBCField*>(nullptr), 0); },
         "Second field with cNameis NULL in XODBC::AddCondition."},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so the log line found below comes from this call and not from an
        // earlier case with the same message.
        db.logs.clear();
        try {
            c.add();
            ADD_FAILURE() << c.message;
        } catch (const XException& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        EXPECT_TRUE(db.HasLog("2|" + c.message + "|ODBCDataAccess::AddCondition"));
    }
    // The check happens before anything is stored: three refused conditions leave the count at 0.
    EXPECT_EQ(db.ConditionCount(), 0);

    // A null order field is milder than a null condition field: it is logged at level 4 and
    // ignored, without an exception.
    db.AddOrder(nullptr, true);
    EXPECT_EQ(db.OrderCount(), 0);
    EXPECT_TRUE(db.HasLog("4|Field NULL in ODBC::AddOrder.|"));
}

TEST(ODBCDataAccessQuery, AttendanceWindow)
{
    struct Case {
        const char* name;
        XDate from;
        XDate to;
        bool second;
        const char* where;
    };
    const Case cases[] = {
        {"first field", Ymd(2024, 1, 1), Ymd(2024, 1, 31), false,
         " WHERE a.iSchoolID = 5 AND a.ddate >= {d '2024-01-01'} AND a.ddate <= {d '2024-01-31'}"},
        {"no end", Ymd(2024, 1, 1), XDate(), false, " WHERE a.iSchoolID = 5 AND a.ddate >= {d '2024-01-01'}"},
        {"day 0 counts as no date", XDate(0), Ymd(2024, 1, 31), false,
         " WHERE a.iSchoolID = 5 AND a.ddate <= {d '2024-01-31'}"},
        {"both fields", Ymd(2024, 1, 1), XDate(), true,
         " WHERE a.iSchoolID = 5 AND ( a.dmodified >= {d '2024-01-01'} OR a.ddate >= {d '2024-01-01'})"},
    };
    for (const Case& c : cases) {
        FakeDataAccess db(DbMsSql);
        // The date literals still follow the declared type DbMsSql, as {d '...'}, although the
        // connected engine is SQLite.
        db.SetConnectedDbms("SQLite");
        ODBCTable* a = db.AddTable("Attendance", "a", true, "");
        ODBCField* date = db.AddFieldUnchecked(a, "ddate");
        ODBCField* modified = db.AddFieldUnchecked(a, "dmodified");
        // With a condition already present, the window must attach itself with AND and leave the
        // school condition first.
        db.AddCondition("", db.AddFieldUnchecked(a, "iSchoolID"), "=", "5", 0);
        db.SetChangeDateFields(date, c.second ? modified : nullptr);

        db.FilterAttendance(c.from, c.to);
        EXPECT_EQ(Where(db), c.where) << c.name;
        // A second window replaces the first.
        const int count = db.ConditionCount();
        // Appending instead of replacing would raise the count and repeat the date conditions in
        // the text.
        db.FilterAttendance(c.from, c.to);
        EXPECT_EQ(db.ConditionCount(), count) << c.name;
        EXPECT_EQ(Where(db), c.where) << c.name;
        db.ClearAttendanceFilter();
    }
}

TEST(ODBCDataAccessQuery, AttendanceWindowNeedsAChangeDateField)
{
    FakeDataAccess db(DbMsSql);
    try {
        // Both dates are unset, yet this throws: the missing change date field is an error even
        // when there would be nothing to filter.
        db.FilterAttendance(XDate(), XDate());
        ADD_FAILURE();
    } catch (const XException& e) {
        EXPECT_STREQ(e.what(), "FilterAttendance: There is no change date set! So cannot filter.");
    }
    EXPECT_TRUE(db.HasLog("5|FilterAttendance: There is no change date set! So cannot filter.|"));

    ODBCTable* a = db.AddTable("Attendance", "a", true, "");
    db.SetChangeDateFields(db.AddFieldUnchecked(a, "ddate"), nullptr);
    db.ClearAttendanceFilter();
    // Clearing the filter also forgets the change date fields, so they must be set again before
    // the next window.
    EXPECT_THROW(db.FilterAttendance(XDate(), XDate()), XException);
}
