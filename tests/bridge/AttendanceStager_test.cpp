// The staging thread: rows staged in the order they were added, failures
// handed back in that order with the window that added them, an exception
// of the worker thrown again to the caller wherever it happened (in the
// last batch too), and every row handed over staged and the thread joined
// when the caller leaves by an exception of its own.

#include "AttendanceStager.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

AttendanceRow Row(int n)
{
    AttendanceRow row;
    row.stdkey = XString(n);
    return row;
}

Strings Statements(const std::vector<StagingFailure>& failures)
{
    Strings statements;
    for (const StagingFailure& failure : failures)
        statements.push_back(failure.statement.Buffer());
    return statements;
}

// Stages into a list, read by the test only once the stager has returned
// from Drain or Finish. Every seventh row fails; throwAt throws bad_alloc.
struct Staged {
    Strings rows;
    int throwAt = -1;

    AttendanceStager::Stage Stage()
    {
        return [this](const AttendanceRow& row, StagingFailure& failure) {
            const int n = row.stdkey.ToInt();
            if (n == throwAt)
                throw std::bad_alloc();
            if (n % 7 == 3) {
                failure.statement = row.stdkey;
                failure.error = "refused";
                return -1;
            }
            rows.push_back(row.stdkey.Buffer());
            return 1;
        };
    }
};

TEST(AttendanceStager, FailuresComeBackInRowOrderWithTheWindowThatAddedThem)
{
    Staged staged;
    AttendanceStager stager(staged.Stage());
    // Windows of many batches, of part of one, and of none.
    const int ends[] = {int(3 * AttendanceStager::kBatchRows + 17), int(3 * AttendanceStager::kBatchRows + 40),
                        int(3 * AttendanceStager::kBatchRows + 40)};
    int n = 0;
    for (const int end : ends) {
        Strings failing;
        for (; n < end; ++n) {
            if (n % 7 == 3)
                failing.push_back(std::to_string(n));
            stager.Add(Row(n));
        }
        EXPECT_EQ(Statements(stager.Drain()), failing) << "window to " << end;
    }
    EXPECT_TRUE(stager.Finish().empty());
    Strings expected;
    for (int i = 0; i < n; ++i)
        if (i % 7 != 3)
            expected.push_back(std::to_string(i));
    EXPECT_EQ(staged.rows, expected);
}

TEST(AttendanceStager, AnExceptionOfTheWorkerReachesTheCallerAfterTheRowsBeforeIt)
{
    Staged staged;
    staged.throwAt = 300;
    AttendanceStager stager(staged.Stage());
    bool thrown = false;
    try {
        for (int n = 0; n < 20 * int(AttendanceStager::kBatchRows); ++n)
            stager.Add(Row(n));
        stager.Drain();
    } catch (const std::bad_alloc&) {
        thrown = true;
    }
    EXPECT_TRUE(thrown);
    // The clean-up neither throws it again nor stages anything after it.
    const std::vector<StagingFailure> failures = stager.Abandon();
    ASSERT_EQ(staged.rows.size(), 300u - 43u);
    EXPECT_EQ(staged.rows.back(), "299");
    EXPECT_EQ(failures.size(), 43u);
}

// After the last hand-over nothing else would see the worker's error: the
// run must fail on it all the same, and the failed rows before it stay to be
// logged.
TEST(AttendanceStager, AnExceptionOfTheWorkerInTheLastRowsReachesTheCallerAtTheEnd)
{
    for (const int rows : {1, int(AttendanceStager::kBatchRows) + 5, 3 * int(AttendanceStager::kBatchRows)}) {
        Staged staged;
        staged.throwAt = rows - 1;
        AttendanceStager stager(staged.Stage());
        for (int n = 0; n < rows; ++n)
            stager.Add(Row(n));
        EXPECT_THROW(stager.Finish(), std::bad_alloc) << rows << " rows";
        EXPECT_EQ(staged.rows.size(), std::size_t(rows - 1) - (rows - 1 + 3) / 7) << rows << " rows";
        EXPECT_EQ(stager.Abandon().size(), std::size_t(rows - 1 + 3) / 7) << rows << " rows";
    }
}

TEST(AttendanceStager, LeftByTheCallersExceptionTheRowsAddedAreStagedAndTheThreadJoined)
{
    Staged staged;
    std::vector<StagingFailure> failures;
    try {
        AttendanceStager stager(staged.Stage());
        try {
            for (int n = 0; n < int(AttendanceStager::kBatchRows) + 10; ++n)
                stager.Add(Row(n));
            throw std::runtime_error("the source went away");
        } catch (...) {
            failures = stager.Abandon();
            throw;
        }
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(staged.rows.size(), AttendanceStager::kBatchRows + 10 - failures.size());
    EXPECT_EQ(failures.size(), 38u);

    // Without Finish, the destructor does the same.
    staged.rows.clear();
    try {
        AttendanceStager stager(staged.Stage());
        stager.Add(Row(1));
        throw std::runtime_error("the source went away");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(staged.rows, Strings{"1"});
}

}  // namespace
