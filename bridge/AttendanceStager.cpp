/*
 * Passes attendance rows from the calling thread to one worker, which runs the stage callback on
 * each. Rows collect in m_filling, which the worker never touches; full batches move into
 * m_waiting and are taken from its front, so rows are staged in the order they were added. m_mutex
 * guards the state both threads share, and the one condition variable carries news in both
 * directions: a batch queued, a slot freed, a batch staged, the queue closed or the worker failed.
 */
#include "AttendanceStager.h"

#include <utility>

AttendanceStager::AttendanceStager(Stage stage) : m_stage(std::move(stage))
{
    m_filling.reserve(kBatchRows);
    m_worker = std::thread(&AttendanceStager::Work, this);
}

AttendanceStager::~AttendanceStager()
{
    if (m_worker.joinable())
        Abandon();
}

void AttendanceStager::Add(AttendanceRow&& row)
{
    m_filling.push_back(std::move(row));
    // When HandOver throws the worker's exception the rows stay here, so the next Add finds 257 of
    // them and must still hand over.
    if (m_filling.size() >= kBatchRows)
        HandOver();
}

void AttendanceStager::Flush()
{
    if (!m_filling.empty())
        HandOver();
}

std::vector<StagingFailure> AttendanceStager::Drain()
{
    Flush();
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_pending == 0 || m_error; });
    RethrowFailure();
    return std::exchange(m_failures, {});
}

std::vector<StagingFailure> AttendanceStager::Finish()
{
    Flush();
    Stop();
    // The rows of the last batches are staged by now, or the worker ended on
    // an error the run must fail on; the failures stay for Abandon then.
    std::lock_guard lock(m_mutex);
    RethrowFailure();
    return std::exchange(m_failures, {});
}

std::vector<StagingFailure> AttendanceStager::Abandon() noexcept
{
    Stop();
    // Needs no lock, because Stop has joined the worker.
    return std::exchange(m_failures, {});
}

void AttendanceStager::Stop() noexcept
{
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        if (!m_error && !m_filling.empty()) {
            // Only the clean-up after a failure finds rows here: should there
            // be no memory left to queue them, that run fails all the same.
            try {
                m_waiting.push_back(std::move(m_filling));
                ++m_pending;
            } catch (...) {
            }
        }
    }
    m_changed.notify_all();
    if (m_worker.joinable())
        m_worker.join();
}

void AttendanceStager::HandOver()
{
    {
        std::unique_lock lock(m_mutex);
        // With 16 batches waiting, one in work and one filling, at most 18 * 256 = 4608 rows are
        // held. A failed worker frees no more slots, so its error must end the wait too.
        m_changed.wait(lock, [this] { return m_waiting.size() < kWaitingBatches || m_error; });
        RethrowFailure();
        m_waiting.push_back(std::move(m_filling));
        ++m_pending;
    }
    m_changed.notify_all();
    m_filling.clear();
    m_filling.reserve(kBatchRows);
}

// Called with the mutex held.
void AttendanceStager::RethrowFailure()
{
    if (m_error)
        std::rethrow_exception(m_error);
}

void AttendanceStager::Work()
{
    try {
        for (;;) {
            std::vector<AttendanceRow> batch;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [this] { return !m_waiting.empty() || m_closed; });
                // Empty here means closed: batches still queued when Stop closes the queue are
                // staged first.
                if (m_waiting.empty())
                    return;
                batch = std::move(m_waiting.front());
                m_waiting.pop_front();
            }
            m_changed.notify_all();
            for (const AttendanceRow& row : batch) {
                StagingFailure failure;
                if (m_stage(row, failure) < 0) {
                    std::lock_guard lock(m_mutex);
                    m_failures.push_back(std::move(failure));
                }
            }
            {
                // Counted down after the staging, not when the batch is taken, or Drain could
                // return while rows are still in work.
                std::lock_guard lock(m_mutex);
                --m_pending;
            }
            m_changed.notify_all();
        }
    } catch (...) {
        {
            std::lock_guard lock(m_mutex);
            m_error = std::current_exception();
            m_waiting.clear();
            m_pending = 0;
        }
        m_changed.notify_all();
    }
}
