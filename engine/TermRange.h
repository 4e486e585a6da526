#pragma once

#include "XDate.h"
#include "XString.h"

// The report periods of one track merged into one range: the earliest start,
// the latest end and how many periods went into it.
struct TermRange {
    TermRange(const XString& key, XDate start, XDate end) : key(key), firstStart(start), lastEnd(end) {}

    // Widens the range to take in start..end.
    void Merge(XDate start, XDate end);

    XString key;  // the track id
    XDate firstStart;
    XDate lastEnd;
    int count = 1;
};
