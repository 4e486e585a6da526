/*
 * Widens each bound independently and counts every merge, even a duplicate.
 */
#include "TermRange.h"

void TermRange::Merge(XDate start, XDate end)
{
    if (firstStart > start)
        firstStart = start;
    if (lastEnd < end)
        lastEnd = end;
    ++count;
}
