#pragma once

#include <cstdint>

#include "XString.h"

// A dotted version major.minor.build.revision packed into 32 bits
// (5 + 5 + 6 + 16) so that packed versions compare as plain numbers.
// 0 means no version.
class XVersion {
public:
    static constexpr int kMajorShift = 27;
    static constexpr int kMinorShift = 22;
    static constexpr int kBuildShift = 16;
    static constexpr std::uint32_t kMinorMask = 0x1F;
    static constexpr std::uint32_t kBuildMask = 0x3F;
    static constexpr std::uint32_t kRevisionMask = 0xFFFF;

    XVersion() = default;
    XVersion(std::uint32_t packed) : value(packed) {}
    explicit XVersion(const char* text) { Parse(text); }

    XVersion& operator=(std::uint32_t packed) { value = packed; return *this; }

    // Sets the version from dotted text and returns the packed value.
    std::uint32_t Parse(const char* text);
    // The first parts numbers (1 to 4) joined by ".".
    XString ToString(int parts) const;

    bool operator==(const XVersion& other) const { return value == other.value; }
    bool operator!=(const XVersion& other) const { return value != other.value; }

    std::uint32_t value = 0;
};

// The system classification the Windows original reported in its log header.
enum XWindowsVersion {
    kWindowsOther = 1,
    kWindows95 = 2,
    kWindows98 = 3,
    kWindowsNT = 4,
    kWindows2000 = 5,
    kWindows2003 = 6,
    kWindowsME = 7,
    kWindowsXP = 8,
    kWindowsVista = 9,
};

// On Linux there is no Windows platform to classify, so the code is always
// kWindowsOther ("anything not listed"). The name is the running system's own
// (PRETTY_NAME from /etc/os-release, else uname's system name and release):
// it is only printed after "OS: " in log headers, where the real system is
// what a reader needs. Both are computed once per process.
int XGetWindowsVersion();
const char* XGetWindowsVersionName();
