/*
 * Writes log lines to standard output until Start succeeds, then to a file that is opened and
 * closed for each line. Start builds textFile_ and writes the heading; Write later appends through
 * the same object, whose presence decides between file and standard output. OpenLogFile may rename
 * logFile_, so a fallback name holds for later lines too.
 */
#include "XLogFile.h"

#include <cstdio>

#include "XClock.h"
#include "XException.h"
#include "XTextFile.h"
#include "XVersion.h"

namespace {

constexpr char kTab = '\t';
// Standard output lines: a level 6 note as it is, others behind their level.
constexpr char kNoteLinePattern[] = "%s\n";
// Pads the level name to seven characters, as in "[Info   ] text"; longer names are not cut.
constexpr char kLevelLinePattern[] = "[%-7s] %s\n";

}  // namespace

XLogFile::XLogFile() = default;

// Defined here because unique_ptr needs the complete XTextFile type to delete it.
XLogFile::~XLogFile() = default;

void XLogFile::Start()
{
    Stop();
    textFile_ = std::make_unique<XTextFile>(kTab, XString(), XString(), XString(), XLineEndingNone);
    try {
        OpenLogFile(XFile::kWrite);
        WriteLine(header_);
        WriteLine(XClock::Now().Format(kHeaderTimePattern));
        WriteLine(XString(kOsPrefix) + XGetWindowsVersionName());
        WriteLine(XString());
        textFile_->Close();
    } catch (...) {
        // Not started: later lines go to standard output instead of a file
        // that cannot be written.
        Stop();
        throw;
    }
}

void XLogFile::Stop()
{
    textFile_.reset();
}

bool XLogFile::IsOpen()
{
    return logFile_.PathLength() > 0;
}

void XLogFile::Write(int level, const char* text)
{
    if (disabled_)
        return;
    if (text == nullptr)
        text = "";
    if (!textFile_) {
        if (level == kXLogNote)
            std::printf(kNoteLinePattern, text);
        else
            std::printf(kLevelLinePattern, LevelName(level), text);
        std::fflush(stdout);
        return;
    }
    try {
        OpenLogFile(XFile::kWrite | XFile::kAppend);
        WriteLine(text);
        textFile_->Close();
    } catch (...) {
        // textFile_ stays set, so the next line tries the file again.
        textFile_->Release();
        throw;
    }
}

void XLogFile::OpenLogFile(int mode)
{
    try {
        textFile_->XFile::Open(logFile_, mode, false);
    } catch (const XException& error) {
        logFile_.SetName(logFile_.DatedName());
        // A second failure is not caught here and reaches the caller.
        textFile_->XFile::Open(logFile_, mode, false);
        WriteLine(XString(kFallbackPrefix) + error.what());
    }
}

void XLogFile::WriteLine(const XString& text)
{
    textFile_->Write(text);
    textFile_->WriteLineEnd();
}
