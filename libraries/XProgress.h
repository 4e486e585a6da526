#pragma once

#include <cstdint>
#include <functional>

#include "XString.h"

// Progress and cancel for long deletions: each item done is counted; at most
// every kReportIntervalMs the count goes to the listener and a cancel request
// (on this object or any parent) stops the work by throwing XException with
// the object's message.
class XProgress {
public:
    static constexpr std::uint64_t kReportIntervalMs = 125;

    explicit XProgress(XProgress* parent = nullptr, const XString& message = XString());

    void SetListener(std::function<void(int count)> onCount, std::function<void()> onCancel);
    void Cancel() { cancelled_ = true; }
    // This object or one of its parents has been asked to cancel.
    bool IsCancelled() const;
    int Count() const { return count_; }
    const XString& Message() const { return message_; }

    // One more item done.
    void Step();

private:
    XProgress* parent_;
    bool cancelled_ = false;
    XString message_;
    int count_ = 0;
    // The first item always reports, so a cancel made before the work starts
    // stops it after one item.
    std::uint64_t nextReport_ = 0;
    std::function<void(int)> onCount_;
    std::function<void()> onCancel_;
};
