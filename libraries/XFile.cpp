/*
 * Reads and writes files through a POSIX descriptor, with an optional read cache in between.
 * position_ is where the caller stands; the descriptor's own offset can run ahead of it after a
 * cache fill, so Read and a cached WriteBytes compare the two and realign before going to the
 * file. Failed reads, writes and seeks are thrown with their errno value. XWriteReplacing uses the
 * class to write a file beside the target and rename it into place.
 */
#include "XFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "XException.h"

namespace {
constexpr mode_t kNewFileMode = 0666;
}

XFile::XFile() = default;

// Release, not Close: Close may throw, which a destructor must not do.
XFile::~XFile()
{
    Release();
}

void XFile::Open(const XFileSpec& spec, int mode, bool cached)
{
    Close();
    if (spec.IsFolder())
        XThrowError(0, "Can't open non-file: %s", spec.DisplayPath().Buffer());

    spec_ = spec;
    const XFileSpec parent = spec.GetParent();
    // A bare name without a separator has an empty parent path, so there is no folder to create.
    if (parent.PathLength() > 0)
        parent.Create();

    if (cached)
        cache_ = std::make_unique<char[]>(kCacheSize);
    EmptyCache();

    int flags = O_CLOEXEC | O_CREAT;
    if ((mode & kRead) && (mode & kWrite))
        flags |= O_RDWR;
    else if (mode & kWrite)
        flags |= O_WRONLY;
    else
        flags |= O_RDONLY;
    // Compares the whole mode, not the bit: kWrite with kRead (3) or with kAppend (6) must keep
    // the contents.
    if (mode == kWrite)
        flags |= O_TRUNC;

    fd_ = open(spec_.SystemPath().c_str(), flags, kNewFileMode);
    if (fd_ < 0) {
        // Saved at once, because the calls that follow may change errno.
        const int error = errno;
        lastError_ = error;
        cache_.reset();
        const std::string message =
            "Could not open file ( " + std::to_string(error) + " ): " + spec_.DisplayPath().Buffer();
        XFileSpec::ThrowSystemError(error, message);
    }
    mode_ = mode;
    size_ = (mode & (kRead | kAppend)) ? GetSize() : 0;
    position_ = 0;
    if ((mode & kAppend) && (mode & kWrite) && lseek(fd_, 0, SEEK_END) < 0)
        Fail(errno, "Error getting file position: ");
}

void XFile::Close()
{
    if (fd_ < 0)
        return;
    // Taken before Release sets mode_ to 0.
    const bool writing = (mode_ & (kWrite | kAppend)) != 0;
    const int closed = close(fd_);
    const int error = errno;
    Release();
    // The descriptor is gone even on EINTR.
    if (closed != 0 && writing && error != EINTR)
        Fail(error, "Error closing file: ");
}

// Keeps spec_ and lastError_, so that an error raised after the release can still name the file.
void XFile::Release() noexcept
{
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
    mode_ = 0;
    cache_.reset();
    EmptyCache();
}

void XFile::Fail(int error, const char* what)
{
    lastError_ = error;
    XFileSpec::ThrowSystemError(error, std::string(what) + spec_.DisplayPath().Buffer());
}

// read may deliver less than was asked, so the loop goes on until count is reached or a read
// returns 0, the end of the file. An interrupted call is repeated.
unsigned XFile::RawRead(char* buffer, unsigned count)
{
    unsigned done = 0;
    while (done < count) {
        const ssize_t got = read(fd_, buffer + done, count - done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            Fail(errno, "Error reading from file: ");
        }
        if (got == 0)
            break;
        done += unsigned(got);
    }
    return done;
}

void XFile::MoveHandleTo(std::int64_t offset)
{
    if (lseek(fd_, offset, SEEK_SET) < 0)
        Fail(errno, "Error getting file position: ");
}

void XFile::ReadBytes(void* buffer, unsigned* count)
{
    const unsigned got = RawRead(static_cast<char*>(buffer), *count);
    position_ += got;
    *count = got;
}

void XFile::Read(char* buffer, unsigned* count)
{
    const unsigned wanted = *count;
    unsigned done = 0;
    // With bytes 0 to 1023 cached, position 1000 and 100 bytes wanted, 24 come from here. The
    // other 76 come from a refill starting at 1024, which leaves position_ at 1100.
    if (InCache(position_)) {
        done = unsigned(std::min<std::int64_t>(wanted, cacheEnd_ - position_));
        std::memcpy(buffer, cache_.get() + (position_ - cacheStart_), done);
        position_ += done;
    }
    if (done < wanted) {
        const unsigned rest = wanted - done;
        if (Tell() != position_)
            MoveHandleTo(position_);
        // A rest larger than the cache goes straight into the caller's buffer; the cached window
        // stays as it was, still valid for its own offsets.
        if (cache_ && rest <= unsigned(kCacheSize)) {
            cacheStart_ = position_;
            const std::int64_t end = std::min<std::int64_t>(position_ + kCacheSize, size_);
            // size_ bounds the fill; at or past it nothing is read and the caller gets a smaller
            // count.
            const unsigned fill = end > position_ ? unsigned(end - position_) : 0;
            cacheEnd_ = cacheStart_ + RawRead(cache_.get(), fill);
            const unsigned served = unsigned(std::min<std::int64_t>(rest, cacheEnd_ - cacheStart_));
            std::memcpy(buffer + done, cache_.get(), served);
            position_ += served;
            done += served;
        } else {
            const unsigned got = RawRead(buffer + done, rest);
            position_ += got;
            done += got;
        }
    }
    *count = done;
}

void XFile::UngetByte()
{
    if (position_ == 0)
        return;
    // Inside the cached window only position_ moves, as the next Read is served from memory.
    // Outside it, or without a cache, the handle has to follow.
    --position_;
    if (!InCache(position_))
        MoveHandleTo(position_);
}

void XFile::WriteBytes(const void* data, int count)
{
    if (count <= 0)
        return;
    if (cache_) {
        // Cached reads leave the handle ahead of the position, and what is
        // written here must not be read back from a stale cache.
        if (Tell() != position_)
            MoveHandleTo(position_);
        EmptyCache();
    }
    const char* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    // write may accept only part of the data, so the remainder is offered again.
    while (done < std::size_t(count)) {
        const ssize_t put = write(fd_, bytes + done, std::size_t(count) - done);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            Fail(errno, "Error writing to file: ");
        }
        done += std::size_t(put);
    }
    position_ += count;
    // Overwriting inside the file leaves size_ alone; only writing past the end raises it, which
    // lets later cached reads reach the new bytes.
    size_ = std::max(size_, position_);
}

void XFile::Write(const char* text)
{
    if (text)
        WriteBytes(text, int(std::strlen(text)));
}

void XFile::Write(const XString& text)
{
    WriteBytes(text.Buffer(), text.Length());
}

std::int64_t XFile::Tell() const
{
    const off_t offset = lseek(fd_, 0, SEEK_CUR);
    if (offset < 0) {
        const int error = errno;
        XFileSpec::ThrowSystemError(error,
                                    std::string("Error getting file position: ") + spec_.DisplayPath().Buffer());
    }
    return offset;
}

std::int64_t XFile::Seek(std::int64_t offset, SeekOrigin origin)
{
    const int whence = origin == kSeekStart ? SEEK_SET : origin == kSeekCurrent ? SEEK_CUR : SEEK_END;
    const off_t moved = lseek(fd_, offset, whence);
    if (moved < 0)
        Fail(errno, "Error getting file position: ");
    // The cache is kept: its window is tied to file offsets, so moving back into it needs no new
    // read.
    position_ = moved;
    return moved;
}

void XFile::SeekToEnd()
{
    Seek(0, kSeekEnd);
}

// An open file is measured through its descriptor, a closed one by its path.
std::int64_t XFile::GetSize() const
{
    struct stat st;
    if (fd_ >= 0)
        return fstat(fd_, &st) == 0 ? std::int64_t(st.st_size) : 0;
    return stat(spec_.SystemPath().c_str(), &st) == 0 ? std::int64_t(st.st_size) : 0;
}

void XWriteReplacing(const XFileSpec& target, const std::function<void(XFile&)>& write)
{
    XFileSpec temporary(target);
    temporary.SetName(XString(target.Name()) + kReplacingSuffix);
    XFile file;
    try {
        file.Open(temporary, XFile::kWrite, false);
        write(file);
        // Closed before the rename, so that a write error reported only by close still prevents
        // the replacement.
        file.Close();
        if (std::rename(temporary.SystemPath().c_str(), target.SystemPath().c_str()) != 0)
            XFileSpec::ThrowSystemError(errno, std::string("Could not replace file: ") + target.DisplayPath().Buffer());
    } catch (...) {
        // Cannot throw, so the exception being handled reaches the rethrow below unchanged.
        file.Release();
        ::unlink(temporary.SystemPath().c_str());
        throw;
    }
}
