#pragma once

#include <cstdarg>

// The foundation's logging interface. Each logging call returns the text it
// logged, so a caller can log a message and throw it in one statement.
class ILog {
public:
    virtual ~ILog() = default;

    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual bool IsOpen() = 0;
    virtual const char* Log(int level, const char* text) = 0;
    virtual const char* Logf(int level, const char* pattern, ...)
        __attribute__((format(printf, 3, 4))) = 0;
    virtual const char* LogV(int level, const char* pattern, va_list args)
        __attribute__((format(printf, 3, 0))) = 0;
};
