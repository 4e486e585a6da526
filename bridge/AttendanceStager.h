#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "AttendanceTable.h"
#include "XString.h"

// The two lines a row that could not be staged is logged with: the statement
// with its values, then the error.
struct StagingFailure {
    XString statement;
    XString error;
};

// Stages attendance rows on a thread of its own, so that the writes into the
// staging database overlap the reading of the source. Rows are handed over in
// batches, moved, and at most kWaitingBatches wait at a time: memory stays
// flat however many rows a window has.
//
// The log is not the worker's to write: it records each row that fails and
// Drain or Finish hand the failures to the caller, in row order, to log. The
// caller must leave the staging database alone from the first row it adds
// until Drain or Finish has returned: the worker is using the connection.
//
// An exception the stage throws (anything but a failed row) ends the worker
// and is thrown again from the caller's next Add, Drain or Finish: the run
// fails on it as it would had it staged the row itself.
class AttendanceStager
{
public:
    // Stages one row; -1 when the row could not be staged, with failure filled in.
    using Stage = std::function<int(const AttendanceRow& row, StagingFailure& failure)>;

    static constexpr std::size_t kBatchRows = 256;
    // Enough for a week of a large school's rows, so that the worker stages
    // one window while the next window's query runs.
    static constexpr std::size_t kWaitingBatches = 16;

    explicit AttendanceStager(Stage stage);
    // Finishes the rows handed over and joins the worker.
    ~AttendanceStager();

    AttendanceStager(const AttendanceStager&) = delete;
    AttendanceStager& operator=(const AttendanceStager&) = delete;

    // Waits while the queue is full.
    void Add(AttendanceRow&& row);
    // Hands over the rows added so far without waiting for their staging.
    void Flush();
    // Waits until every row added so far is staged; their failures, in order.
    std::vector<StagingFailure> Drain();
    // Stages what was added, joins the worker and returns the failures not
    // returned yet; throws the worker's exception when it ended on one.
    std::vector<StagingFailure> Finish();
    // The clean-up after a failure: stages what was added unless the worker
    // has failed, joins it and returns the failures not returned yet. Never
    // throws, and never throws the worker's exception again.
    std::vector<StagingFailure> Abandon() noexcept;

private:
    void HandOver();
    // Stages what was added unless the worker has failed, and joins it.
    void Stop() noexcept;
    void Work();
    void RethrowFailure();

    Stage m_stage;
    std::vector<AttendanceRow> m_filling;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::vector<AttendanceRow>> m_waiting;
    // Batches handed over and not yet staged, the one in work included.
    std::size_t m_pending = 0;
    bool m_closed = false;
    std::exception_ptr m_error;
    std::vector<StagingFailure> m_failures;

    std::thread m_worker;
};
