#include "XLog.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "XException.h"
#include "XText.h"

namespace {

constexpr const char* kLevelNames[] = {
    "Proprietary", "Verbose", "Debug", "Time", "Info", "Progress",
    "Note", "Warning", "Error", "Fatal", "None",
};
constexpr int kLevelCount = sizeof(kLevelNames) / sizeof(kLevelNames[0]);

// The formatted text is handed back to the caller after Log returns, so it
// lives in one process-wide area; the program logs from one thread only.
char formatArea[XLog::kMaxFormattedLength + 1];

} // namespace

void XLog::Start()
{
    Stop();
}

void XLog::Stop()
{
}

const char* XLog::Log(int level, const char* text)
{
    if (text == nullptr)
        text = "";
    if (level >= minLevel_)
        Write(level, text);
    if (level >= throwLevel_)
        throw XException(text, 0);
    return text;
}

const char* XLog::Logf(int level, const char* pattern, ...)
{
    va_list args;
    va_start(args, pattern);
    try {
        const char* text = LogV(level, pattern, args);
        va_end(args);
        return text;
    } catch (...) {
        va_end(args);
        throw;
    }
}

const char* XLog::LogV(int level, const char* pattern, va_list args)
{
    // XVFormat keeps the "C" numeric conventions whatever locale Qt installed.
    const std::string text = pattern != nullptr ? XVFormat(pattern, args) : std::string();
    const std::size_t length = std::min<std::size_t>(text.size(), kMaxFormattedLength);
    std::memcpy(formatArea, text.data(), length);
    formatArea[length] = '\0';
    return Log(level, formatArea);
}

const char* XLog::LevelName(int level)
{
    if (level < 0 || level >= kLevelCount)
        return "Unknown";
    return kLevelNames[level];
}
