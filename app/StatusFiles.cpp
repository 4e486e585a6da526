/*
 * Writes, reads, tests and removes small status files through POSIX calls, because the file names
 * are raw bytes that Qt's file classes might alter. Names pass through toSystemText before they
 * reach the system. Writing, reading and removing go through statusPath, which first creates the
 * folder; the existence test leaves the disk untouched.
 */
#include "StatusFiles.h"

#include "SystemText.h"

#include <QByteArray>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

const QString FallbackSubfolder = QStringLiteral("/Velmora Software/Logs");
const QByteArray StatusLineEnd = QByteArrayLiteral("\r\n");
const QByteArray SucceededWord = QByteArrayLiteral("succeeded");
// The process umask still takes bits away: with 022 a folder gets 0755 and a file 0644.
constexpr mode_t NewFolderMode = 0777;
constexpr mode_t NewFileMode = 0666;
constexpr int ReadChunk = 4096;

// Creates the folder and its missing parents, as QDir::mkpath does, but on
// the folder's own bytes.
void makePath(const QByteArray& folder)
{
    // The search starts at 1 to skip a leading slash. For /a/b it makes /a, then /a/b. Results are
    // ignored, since an existing folder fails too and a real failure shows when the file is
    // opened.
    for (qsizetype end = folder.indexOf('/', 1); end >= 0; end = folder.indexOf('/', end + 1))
        mkdir(folder.left(end).constData(), NewFolderMode);
    mkdir(folder.constData(), NewFolderMode);
}

QByteArray folderPath(const QString& folder)
{
    return toSystemText(folder.isEmpty() ? fallbackLogFolder() : folder);
}

QByteArray statusPath(const QString& folder, const QString& name)
{
    const QByteArray path = folderPath(folder);
    makePath(path);
    return path + '/' + toSystemText(name);
}

} // namespace

QString fallbackLogFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + FallbackSubfolder;
}

bool removeStatusFile(const QString& folder, const QString& name)
{
    return unlink(statusPath(folder, name).constData()) == 0;
}

bool writeStatusFile(const QString& folder, const QString& name, const QString& text)
{
    const int fd =
        open(statusPath(folder, name).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, NewFileMode);
    if (fd < 0)
        return false;
    const QByteArray bytes = text.toUtf8() + StatusLineEnd;
    qsizetype written = 0;
    // write may take part of the bytes, so the loop goes on from where it stopped.
    while (written < bytes.size()) {
        const ssize_t n = write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += n;
    }
    // close comes first in the test so that the descriptor is released even after a short write.
    return close(fd) == 0 && written == bytes.size();
}

bool statusFileSucceeded(const QString& folder, const QString& name)
{
    const int fd = open(statusPath(folder, name).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    QByteArray content;
    char chunk[ReadChunk];
    for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        content.append(chunk, n);
    }
    close(fd);
    return content.toLower().contains(SucceededWord);
}

bool statusFileExists(const QString& folder, const QString& name)
{
    // lstat does not follow links, so a dangling link counts as a taken name.
    struct stat st;
    return lstat((folderPath(folder) + '/' + toSystemText(name)).constData(), &st) == 0;
}
