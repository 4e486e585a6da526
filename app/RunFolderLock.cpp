#include "RunFolderLock.h"

#include "SystemText.h"

#include <QDir>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// The descriptor that holds the lock; never closed, so the lock lasts as long
// as the process.
int heldFolder = -1;

QString systemError(const char* what, int error)
{
    return QString::fromLatin1(what) + QString::fromLocal8Bit(std::strerror(error));
}

// flock until it succeeds or fails for another reason than a signal.
int lockRetrying(int fd, int operation)
{
    int result;
    do {
        result = flock(fd, operation);
    } while (result != 0 && errno == EINTR);
    return result;
}

}  // namespace

QString RunFolderLock::acquire(const QString& folder, const std::function<void()>& waiting)
{
    if (heldFolder >= 0)
        return QString();
    // The run creates the folder anyway; a path that is not exact text never
    // gets this far.
    QDir().mkpath(folder);
    const int fd = open(toSystemText(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return systemError("the folder cannot be opened: ", errno);
    if (lockRetrying(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK) {
            const int error = errno;
            close(fd);
            return systemError("the file system refuses the lock: ", error);
        }
        waiting();
        if (lockRetrying(fd, LOCK_EX) != 0) {
            const int error = errno;
            close(fd);
            return systemError("the file system refuses the lock: ", error);
        }
    }
    heldFolder = fd;
    return QString();
}
