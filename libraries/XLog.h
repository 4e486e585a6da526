#pragma once

#include "ILog.h"
#include "XLogLevel.h"

// Level filtering shared by the loggers: messages below the minimum level are
// dropped, and a message at or above the throw level is written and then
// thrown as an XException, so a fatal log line always ends the operation.
class XLog : public ILog {
public:
    // Formatted messages are cut to this many characters.
    static constexpr int kMaxFormattedLength = 2048;

    void Start() override;
    void Stop() override;
    const char* Log(int level, const char* text) override;
    const char* Logf(int level, const char* pattern, ...) override
        __attribute__((format(printf, 3, 4)));
    const char* LogV(int level, const char* pattern, va_list args) override
        __attribute__((format(printf, 3, 0)));

    virtual void Write(int level, const char* text) = 0;

    // "Proprietary" to "None"; "Unknown" for any other value.
    static const char* LevelName(int level);

protected:
    int minLevel_ = kXLogInfo;
    int throwLevel_ = kXLogFatal;
};
