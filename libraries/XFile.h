#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "XFileSpec.h"
#include "XString.h"

// A file with an optional 1 KB read cache. The object owns the system handle
// and closes it when destroyed. Sizes and offsets are 64-bit so that a file
// past 2 GB reads and writes correctly instead of wrapping.
//
// Failures throw XException whose code is the errno value and whose message
// ends with the system's text for it.
class XFile {
public:
    // Open mode bits.
    static constexpr int kRead = 1;
    static constexpr int kWrite = 2;
    static constexpr int kAppend = 4;
    static constexpr int kCacheSize = 1024;

    enum SeekOrigin { kSeekStart, kSeekCurrent, kSeekEnd };

    XFile();
    virtual ~XFile();

    XFile(const XFile&) = delete;
    XFile& operator=(const XFile&) = delete;

    // Creates missing parent folders, then opens: mode kWrite alone creates or
    // truncates; other modes create the file when missing and keep its
    // contents; kAppend with kWrite starts writing at the end.
    void Open(const XFileSpec& spec, int mode, bool cached);
    // A closed file is left alone. A file being written that the system
    // fails to close throws: a file system that writes back late (a network
    // share, a quota) reports a failed write only there.
    void Close();
    // Closes without a word, for a file already given up after a failure.
    void Release() noexcept;
    bool IsOpen() const { return fd_ >= 0; }

    // Straight from the handle; count gives the request and receives the
    // bytes read (fewer only at the end of the file).
    void ReadBytes(void* buffer, unsigned* count);
    // Through the cache; never beyond the end of the file.
    void Read(char* buffer, unsigned* count);
    // Steps the position back by one byte.
    void UngetByte();

    void WriteBytes(const void* data, int count);
    // The bytes as they are: no terminator, no conversion.
    void Write(const char* text);
    void Write(const XString& text);

    // The handle's offset.
    std::int64_t Tell() const;
    // Moves the handle and the position; the new offset.
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin);
    void SeekToEnd();
    // The size as the system has it; 0 when it cannot be read.
    std::int64_t GetSize() const;

    const XFileSpec& Spec() const { return spec_; }
    std::int64_t Position() const { return position_; }
    int Mode() const { return mode_; }
    // errno of the last failure, 0 when none.
    int LastError() const { return lastError_; }

private:
    unsigned RawRead(char* buffer, unsigned count);
    bool InCache(std::int64_t offset) const { return offset >= cacheStart_ && offset < cacheEnd_; }
    void EmptyCache() { cacheStart_ = cacheEnd_ = -1; }
    void MoveHandleTo(std::int64_t offset);
    [[noreturn]] void Fail(int error, const char* what);

    int fd_ = -1;
    XFileSpec spec_;
    std::int64_t size_ = 0;
    std::int64_t position_ = 0;
    int mode_ = 0;
    std::unique_ptr<char[]> cache_;
    std::int64_t cacheStart_ = -1;
    std::int64_t cacheEnd_ = -1;
    int lastError_ = 0;
};

// Writes target through write into a file beside it, named as target followed
// by kReplacingSuffix, and renames that over target once it is whole and
// closed, so that target is never seen half written. On a failure the file
// beside it is removed, target is left as it was and the error passes on.
constexpr char kReplacingSuffix[] = ".tmp";
void XWriteReplacing(const XFileSpec& target, const std::function<void(XFile&)>& write);
