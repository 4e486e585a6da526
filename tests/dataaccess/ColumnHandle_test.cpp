/*
 * Checks that a ColumnHandle gives the column assigned to it until its task object drops its
 * columns, and is null from then on. The columns are dropped through EndTable, CloseQuery and
 * ClearQuery in turn. A handle destroyed before that must have left the object's care.
 */
#include <gtest/gtest.h>

#include <memory>

#include "ColumnHandle.h"
#include "FakeDataAccess.h"

namespace {

// An engine-like task object with handles of its own.
class HandleOwner : public FakeDataAccess
{
public:
    HandleOwner() : FakeDataAccess(DbMsSql) {}
    // As members, the handles are built after the base object and destroyed before it, so it
    // exists for their whole life.
    ColumnHandle studentId{this};
    ColumnHandle track{this};
};

}  // namespace

TEST(ColumnHandle, ResetWhenTheTableEnds)
{
    HandleOwner db;
    db.BeginTable("Students", "Students.qtb", false);
    ODBCTable* stu = db.AddTable("Student", "stu", true, "");
    db.studentId = db.AddColumn(stu, "istudentid", nullptr, true, 0);
    // Assigning one handle to another shares the column, yet each must be reset on its own.
    db.track = db.studentId;
    ASSERT_NE(db.studentId.Get(), nullptr);
    EXPECT_EQ(db.track.Get(), db.studentId.Get());
    EXPECT_STREQ(db.studentId->GetName(), "istudentid");

    db.EndTable();
    EXPECT_EQ(db.studentId.Get(), nullptr);
    EXPECT_EQ(db.track.Get(), nullptr);
}

TEST(ColumnHandle, ResetWhenTheQueryIsCleared)
{
    // The school dates clear and close their query without a table.
    HandleOwner db;
    ODBCTable* cal = db.AddTable("Calendar", "CAL", true, "");
    db.track = db.AddFieldUnchecked(cal, "itrackid");
    db.CloseQuery();
    EXPECT_EQ(static_cast<ODBCField*>(db.track), nullptr);
}

TEST(ColumnHandle, AHandleLeavesWhenItIsDestroyed)
{
    HandleOwner db;
    {
        auto local = std::make_unique<ColumnHandle>(&db);
        ODBCTable* cal = db.AddTable("Calendar", "CAL", true, "");
        *local = db.AddFieldUnchecked(cal, "Ddate");
    }
    // Resetting must not touch the destroyed handle.
    db.ClearQuery();
    EXPECT_EQ(db.studentId.Get(), nullptr);
}
