/*
 * Picks a stamp for a new update file that sorts after those already in its folder. Choose takes
 * the largest stamp LargestIn finds, keeps the wanted one when that is later, and otherwise asks
 * After for the successor. Stamps are compared as text, which agrees with their order in time
 * because StampOf yields only stamps of fourteen digits.
 */
#include "UpdateFileName.h"

#include <cstring>
#include <string>

#include "XFileIterator.h"

namespace {

constexpr char kUpdateFileMask[] = "Update *.qmv";

bool IsStamp(const char* text, std::size_t length)
{
    if (length != UpdateFileName::kStampLength)
        return false;
    for (std::size_t i = 0; i < length; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

// Stamps of one length sort as their numbers do.
bool Later(const XString& a, const XString& b)
{
    return std::strcmp(a.Buffer(), b.Buffer()) > 0;
}

// The stamp as a date and time; false when its digits are none.
bool ReadStamp(const XString& stamp, XDateTime& value)
{
    // Formatting the value back must give the same digits, so a stamp that Parse took but changed
    // is refused.
    value = XDateTime();
    return value.Parse(UpdateFileName::kStampPattern, stamp.Buffer()) &&
           value.Format(UpdateFileName::kStampPattern) == stamp;
}

}  // namespace

XString UpdateFileName::For(const XString& stamp)
{
    return XString(kPrefix) + stamp + kExtension;
}

XString UpdateFileName::StampOf(const char* name)
{
    if (!name)
        return XString();
    const std::size_t prefix = std::strlen(kPrefix);
    const std::size_t extension = std::strlen(kExtension);
    const std::size_t length = std::strlen(name);
    // The length is tested first, so the offsets stay inside name. "Update 20240131235959.qmv"
    // gives "20240131235959".
    if (length != prefix + kStampLength + extension || std::strncmp(name, kPrefix, prefix) != 0 ||
        XString(name + prefix + kStampLength).CompareNoCase(kExtension) != 0 || !IsStamp(name + prefix, kStampLength))
        return XString();
    return XString(std::string(name + prefix, kStampLength).c_str());
}

XString UpdateFileName::LargestIn(const XFileSpec& folder)
{
    XString largest;
    XFileIterator files(folder, kUpdateFileMask);
    XFileSpec file;
    for (bool more = files.First(file); more; more = files.Next(file)) {
        const XString stamp = StampOf(file.Name());
        // The empty stamp of a name that merely fits the mask is never later, so it cannot replace
        // largest.
        if (Later(stamp, largest))
            largest = stamp;
    }
    return largest;
}

XString UpdateFileName::After(const XString& stamp)
{
    XDateTime value;
    if (ReadStamp(stamp, value)) {
        XDateTimeSpan second;
        second.seconds = 1;
        value.Add(second);
        const XString next = value.Format(kStampPattern);
        // Used only while it keeps fourteen digits and sorts later, as "20240101000000" does after
        // "20231231235959"; otherwise the digits are counted up below.
        if (next.Length() == kStampLength && Later(next, stamp))
            return next;
    }
    // Digits that are no date and time, left by someone else: the next
    // number still sorts after them.
    std::string next(stamp.Buffer());
    // Adds one with a carry from the right: "20249999999999" becomes "20250000000000".
    for (auto digit = next.rbegin(); digit != next.rend(); ++digit) {
        if (*digit != '9') {
            ++*digit;
            return XString(next.c_str());
        }
        *digit = '0';
    }
    // All digits were nines, so the carry ran out.
    return XString();
}

XString UpdateFileName::Choose(const XFileSpec& folder, const XString& wanted)
{
    const XString largest = LargestIn(folder);
    if (largest.Length() == 0 || Later(wanted, largest))
        return wanted;
    const XString next = After(largest);
    return next.Length() > 0 ? next : wanted;
}
