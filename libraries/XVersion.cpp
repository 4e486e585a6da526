/*
 * Packs dotted version text into one 32-bit number, unpacks it again, and supplies the system name
 * for display. Parse and ToString share the shifts and masks, so they must change together. The
 * name comes from the os-release file, with uname as the fallback and a fixed word as the last
 * resort.
 */
#include "XVersion.h"

#include <sys/utsname.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

constexpr int kParts = 4;
constexpr const char* kOsReleasePath = "/etc/os-release";
constexpr const char* kPrettyNameKey = "PRETTY_NAME=";

// atoi without its undefined behaviour on out-of-range text: the value is
// kept to its low bits by the masks anyway.
std::uint32_t ReadPart(const char* text)
{
    return static_cast<std::uint32_t>(std::strtoll(text, nullptr, 10));
}

// os-release values may be quoted with " or ' and use backslash escapes.
std::string Unquote(const std::string& raw)
{
    if (raw.size() < 2 || (raw.front() != '"' && raw.front() != '\'') || raw.back() != raw.front())
        return raw;
    std::string out;
    for (size_t i = 1; i + 1 < raw.size(); ++i) {
        // A backslash right before the closing quote has nothing to escape and is kept.
        if (raw[i] == '\\' && i + 2 < raw.size())
            ++i;
        out += raw[i];
    }
    return out;
}

std::string ReadSystemName()
{
    std::ifstream file(kOsReleasePath);
    std::string line;
    while (std::getline(file, line)) {
        // Matches only at the start of the line; an empty name lets the search go on.
        if (line.rfind(kPrettyNameKey, 0) == 0) {
            const std::string name = Unquote(line.substr(std::string(kPrettyNameKey).size()));
            if (!name.empty())
                return name;
        }
    }
    utsname info{};
    if (uname(&info) == 0)
        return std::string(info.sysname) + " " + info.release;
    return "Unknown";
}

} // namespace

std::uint32_t XVersion::Parse(const char* text)
{
    std::uint32_t parts[kParts] = {0, 0, 0, 0};
    const char* p = text ? text : "";
    for (int i = 0; i < kParts && *p; ++i) {
        parts[i] = ReadPart(p);
        while (*p && *p != '.')
            ++p;
        if (*p == '.')
            ++p;
        else
            break;
    }
    // Oversized parts lose their high bits instead of spilling into a neighbour: minor 33 becomes
    // 1. The major needs no mask, as the shift drops everything above its five bits.
    value = parts[0] << kMajorShift | (parts[1] & kMinorMask) << kMinorShift |
            (parts[2] & kBuildMask) << kBuildShift | (parts[3] & kRevisionMask);
    return value;
}

XString XVersion::ToString(int parts) const
{
    const std::uint32_t numbers[kParts] = {value >> kMajorShift, (value >> kMinorShift) & kMinorMask,
                                           (value >> kBuildShift) & kBuildMask, value & kRevisionMask};
    std::string text;
    // Counts above 4 stop at four numbers; 0 or less gives empty text.
    for (int i = 0; i < parts && i < kParts; ++i) {
        if (i > 0)
            text += '.';
        text += std::to_string(numbers[i]);
    }
    return XString(text.c_str());
}

int XGetWindowsVersion()
{
    return kWindowsOther;
}

const char* XGetWindowsVersionName()
{
    // Static, so the returned pointer stays valid after the call.
    static const std::string name = ReadSystemName();
    return name.c_str();
}
