#pragma once

#include <memory>

#include "XFileSpec.h"
#include "XLog.h"
#include "XString.h"

class XTextFile;

// The foundation's file logger. Before Start it writes to standard output;
// once started, every line is appended to the log file, which is opened and
// closed again for each line so that the file is complete whenever the
// process ends. When the log file cannot be opened, logging goes on in a file
// beside it with a time stamp in its name, whose first line tells why.
class XLogFile : public XLog {
public:
    static constexpr char kHeaderTimePattern[] = "WWW, MMM DD, YYYY: HH:NN:SS AA";
    static constexpr char kOsPrefix[] = "OS: ";
    static constexpr char kFallbackPrefix[] = "XLogFile::Start(): ";

    XLogFile();
    ~XLogFile() override;

    void Start() override;
    void Stop() override;
    // A log file path is set.
    bool IsOpen() override;
    void Write(int level, const char* text) override;

    void SetLogFile(const XFileSpec& spec) { logFile_ = spec; }
    // After Start, the file actually written (the dated name after a fallback).
    const XFileSpec& LogFile() const { return logFile_; }
    // The first line written by Start.
    void SetHeader(const XString& header) { header_ = header; }
    void SetDisabled(bool disabled) { disabled_ = disabled; }

private:
    // Opens the log file with the mode, falling back to its dated name.
    void OpenLogFile(int mode);
    void WriteLine(const XString& text);

    bool disabled_ = false;
    XFileSpec logFile_;
    XString header_;
    // Present while started.
    std::unique_ptr<XTextFile> textFile_;
};
