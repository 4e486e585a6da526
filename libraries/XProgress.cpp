/*
 * Counts items of long work, reports the count at intervals and turns a cancel request into an
 * exception that leaves the caller's loop.
 */
#include "XProgress.h"

#include <utility>

#include "XClock.h"
#include "XException.h"

XProgress::XProgress(XProgress* parent, const XString& message) : parent_(parent), message_(message) {}

void XProgress::SetListener(std::function<void(int)> onCount, std::function<void()> onCancel)
{
    onCount_ = std::move(onCount);
    onCancel_ = std::move(onCancel);
}

bool XProgress::IsCancelled() const
{
    for (const XProgress* p = this; p != nullptr; p = p->parent_) {
        if (p->cancelled_)
            return true;
    }
    return false;
}

void XProgress::Step()
{
    ++count_;
    const std::uint64_t now = XGetTickCount();
    if (now < nextReport_)
        return;
    nextReport_ = now + kReportIntervalMs;
    if (onCount_)
        onCount_(count_);
    // Checked after the listener call, so a Cancel made inside onCount_ stops the work in this
    // same Step.
    if (IsCancelled()) {
        if (onCancel_)
            onCancel_();
        throw XException(message_, 0);
    }
}
