// Preloaded into the program by the full-disk, killed-run and other tests: every
// write, sync, close, rename and unlink that the program (or a library in it,
// such as SQLite or Qt) makes on a file passes a libfiu failure point named
// after the operation and the file's own name:
//
//   vesk/write/<name>   write, pwrite, pwrite64, writev, pwritev
//   vesk/sync/<name>    fsync, fdatasync
//   vesk/close/<name>   close (the descriptor is closed all the same)
//   vesk/rename/<name>  rename, renameat, renameat2 (the name it would take)
//   vesk/unlink/<name>  unlink, unlinkat
//
// The points are enabled with libfiu's control commands, one a line, in the
// environment variable VESK_FIU_ENABLE, for instance
//
//   enable name=vesk/write/Vesk.QMX.tmp,failnum=28,failinfo=3
//
// (libfiu matches a name that ends in '*' by its prefix). An enabled point
// fails its operation with errno = failnum. For a write point, failinfo is the
// size the file may reach before the disk is full: a write that would take it
// further is cut short at that size, as a full disk cuts it, and fails when
// nothing of it fits (whatever the sizes of the writes, so that a writer that
// gathers its output in a buffer meets the full disk at the same place). For
// the other points failinfo is the ordinal of the pass (counted over every
// enabled point, from 1; 0 counts as 1) from which on the operation fails.
//
// failnum 9 (SIGKILL) kills the process at the failinfo-th pass instead
// (writes counted too), before the operation is made, as a crash or a power
// cut would end it: no clean-up of the program runs.
//
// With VESK_FILE_EVENTS set to a path, every operation on a named file is
// also appended to that file as one line, its point name, so that a test can
// see the sequence of a run and where its points fall.
#define FIU_ENABLE 1

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <fiu-control.h>
#include <fiu.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <cstring>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

constexpr int kKill = SIGKILL;
constexpr size_t kNameSize = 4096;

template <typename F>
F Next(const char* symbol)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, symbol));
}

using WriteFn = ssize_t (*)(int, const void*, size_t);

// The real write, also used for the event record (which must not pass the
// points itself).
ssize_t RealWrite(int fd, const void* data, size_t count)
{
    static const WriteFn next = Next<WriteFn>("write");
    return next(fd, data, count);
}

bool g_ready = false;
int g_events = -1;
uintptr_t g_passes = 0;

__attribute__((constructor)) void Start()
{
    if (fiu_init(0) != 0)
        return;
    if (const char* commands = getenv("VESK_FIU_ENABLE")) {
        char* copy = strdup(commands);
        char* save = nullptr;
        for (char* line = strtok_r(copy, "\n", &save); line; line = strtok_r(nullptr, "\n", &save)) {
            char* error = nullptr;
            if (fiu_rc_string(line, &error) != 0) {
                fprintf(stderr, "FileFaults: cannot enable \"%s\": %s\n", line, error ? error : "?");
                abort();
            }
        }
        free(copy);
    }
    if (const char* events = getenv("VESK_FILE_EVENTS"))
        g_events = open(events, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    g_ready = true;
}

// The name of the file behind a descriptor; false for what is no file of a
// folder (a pipe, a socket, the terminal).
bool NameOf(int fd, char* name)
{
    char link[64];
    char path[kNameSize];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, path, sizeof path - 1);
    if (length <= 0 || path[0] != '/')
        return false;
    path[length] = '\0';
    const char* slash = strrchr(path, '/');
    snprintf(name, kNameSize, "%s", slash + 1);
    return true;
}

bool NameOfPath(const char* path, char* name)
{
    if (!path || !*path)
        return false;
    const char* slash = strrchr(path, '/');
    snprintf(name, kNameSize, "%s", slash ? slash + 1 : path);
    return true;
}

// Whether the operation fails, with errno to fail it with and failinfo; a
// kill point kills here. For a write the caller weighs the size.
bool Fails(const char* op, const char* name, int* error, uintptr_t* info)
{
    char point[kNameSize + 32];
    const int length = snprintf(point, sizeof point, "vesk/%s/%s", op, name);
    if (g_events >= 0 && length > 0 && size_t(length) < sizeof point - 1) {
        point[length] = '\n';
        RealWrite(g_events, point, size_t(length) + 1);
        point[length] = '\0';
    }
    const int failnum = fiu_fail(point);
    if (failnum == 0)
        return false;
    *info = reinterpret_cast<uintptr_t>(fiu_failinfo());
    *error = failnum;
    const bool write = std::strcmp(op, "write") == 0;
    if (write && failnum != kKill)
        return true;
    if (++g_passes < (*info ? *info : 1))
        return false;
    if (failnum == kKill)
        kill(getpid(), SIGKILL);
    return true;
}

bool FailsOnFd(const char* op, int fd, int* error, uintptr_t* info)
{
    char name[kNameSize];
    return g_ready && NameOf(fd, name) && Fails(op, name, error, info);
}

bool FailsOnFd(const char* op, int fd, int* error)
{
    uintptr_t info = 0;
    return FailsOnFd(op, fd, error, &info);
}

bool FailsOnPath(const char* op, const char* path, int* error)
{
    char name[kNameSize];
    uintptr_t info = 0;
    return g_ready && NameOfPath(path, name) && Fails(op, name, error, &info);
}

// How much of a write of count bytes at offset (-1: the descriptor's own)
// the disk takes: all of it, the part below the limit, or nothing (-1, errno
// set).
ssize_t Allowed(int fd, off_t offset, size_t count)
{
    int error = 0;
    uintptr_t limit = 0;
    if (!FailsOnFd("write", fd, &error, &limit))
        return ssize_t(count);
    if (offset < 0) {
        struct stat st;
        const int flags = fcntl(fd, F_GETFL);
        offset = (flags >= 0 && (flags & O_APPEND) && fstat(fd, &st) == 0) ? st.st_size : lseek(fd, 0, SEEK_CUR);
    }
    if (offset >= 0 && uintptr_t(offset) < limit)
        return ssize_t(limit - uintptr_t(offset) < count ? limit - uintptr_t(offset) : count);
    errno = error;
    return -1;
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* data, size_t count)
{
    const ssize_t allowed = Allowed(fd, -1, count);
    return allowed < 0 ? -1 : RealWrite(fd, data, size_t(allowed));
}

ssize_t pwrite(int fd, const void* data, size_t count, off_t offset)
{
    using Fn = ssize_t (*)(int, const void*, size_t, off_t);
    static const Fn next = Next<Fn>("pwrite");
    const ssize_t allowed = Allowed(fd, offset, count);
    return allowed < 0 ? -1 : next(fd, data, size_t(allowed), offset);
}

ssize_t pwrite64(int fd, const void* data, size_t count, off64_t offset)
{
    using Fn = ssize_t (*)(int, const void*, size_t, off64_t);
    static const Fn next = Next<Fn>("pwrite64");
    const ssize_t allowed = Allowed(fd, off_t(offset), count);
    return allowed < 0 ? -1 : next(fd, data, size_t(allowed), offset);
}

static size_t Total(const struct iovec* vector, int count)
{
    size_t total = 0;
    for (int i = 0; i < count; ++i)
        total += vector[i].iov_len;
    return total;
}

// A vector write that does not fit whole fails whole: nothing the tests cut
// short writes through them.
ssize_t writev(int fd, const struct iovec* vector, int count)
{
    using Fn = ssize_t (*)(int, const struct iovec*, int);
    static const Fn next = Next<Fn>("writev");
    const size_t total = Total(vector, count);
    if (Allowed(fd, -1, total) != ssize_t(total)) {
        errno = ENOSPC;
        return -1;
    }
    return next(fd, vector, count);
}

ssize_t pwritev(int fd, const struct iovec* vector, int count, off_t offset)
{
    using Fn = ssize_t (*)(int, const struct iovec*, int, off_t);
    static const Fn next = Next<Fn>("pwritev");
    const size_t total = Total(vector, count);
    if (Allowed(fd, offset, total) != ssize_t(total)) {
        errno = ENOSPC;
        return -1;
    }
    return next(fd, vector, count, offset);
}

int fsync(int fd)
{
    using Fn = int (*)(int);
    static const Fn next = Next<Fn>("fsync");
    int error = 0;
    if (FailsOnFd("sync", fd, &error)) {
        errno = error;
        return -1;
    }
    return next(fd);
}

int fdatasync(int fd)
{
    using Fn = int (*)(int);
    static const Fn next = Next<Fn>("fdatasync");
    int error = 0;
    if (FailsOnFd("sync", fd, &error)) {
        errno = error;
        return -1;
    }
    return next(fd);
}

// A file system that writes back only at close (NFS, a full quota) reports
// the write's failure here; the descriptor is gone either way.
int close(int fd)
{
    using Fn = int (*)(int);
    static const Fn next = Next<Fn>("close");
    int error = 0;
    const bool fails = fd != g_events && FailsOnFd("close", fd, &error);
    const int result = next(fd);
    if (fails) {
        errno = error;
        return -1;
    }
    return result;
}

int rename(const char* from, const char* to)
{
    using Fn = int (*)(const char*, const char*);
    static const Fn next = Next<Fn>("rename");
    int error = 0;
    if (FailsOnPath("rename", to, &error)) {
        errno = error;
        return -1;
    }
    return next(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to)
{
    using Fn = int (*)(int, const char*, int, const char*);
    static const Fn next = Next<Fn>("renameat");
    int error = 0;
    if (FailsOnPath("rename", to, &error)) {
        errno = error;
        return -1;
    }
    return next(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags)
{
    using Fn = int (*)(int, const char*, int, const char*, unsigned int);
    static const Fn next = Next<Fn>("renameat2");
    int error = 0;
    if (FailsOnPath("rename", to, &error)) {
        errno = error;
        return -1;
    }
    return next(fromDir, from, toDir, to, flags);
}

int unlink(const char* path)
{
    using Fn = int (*)(const char*);
    static const Fn next = Next<Fn>("unlink");
    int error = 0;
    if (FailsOnPath("unlink", path, &error)) {
        errno = error;
        return -1;
    }
    return next(path);
}

int unlinkat(int dir, const char* path, int flags)
{
    using Fn = int (*)(int, const char*, int);
    static const Fn next = Next<Fn>("unlinkat");
    int error = 0;
    if (FailsOnPath("unlink", path, &error)) {
        errno = error;
        return -1;
    }
    return next(dir, path, flags);
}

}  // extern "C"
