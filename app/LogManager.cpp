#include "LogManager.h"

#include "AppIdentity.h"
#include "SharedConstants.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTextStream>
#include <QTime>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include <unistd.h>

namespace {

const QString ProprietaryTag = QStringLiteral("proprietary");
const QByteArray ProprietaryPrefixBytes = QByteArrayLiteral("proprietary:");
const QString ConsoleTag = QStringLiteral("log");
const QString TimePattern = QStringLiteral("hh:mm:ss");
const QString HeaderTimePattern = QStringLiteral("MMM dd yyyy hh:mm:ss AP");
const QString LogSuffix = QStringLiteral(".log");
const QString FileLineEnd = QStringLiteral("\r\n");
const QString SetupMethod = QStringLiteral("LogManager::setupLogFile");
constexpr int KeptLogFiles = 7;
constexpr int RuleWidth = 73;
constexpr int FirstOrganisationYear = 2002;
constexpr int ConsoleMaxLevel = 7;
constexpr int FileMaxLevel = 9;
constexpr qsizetype FileBufferSize = 64 * 1024;
constexpr std::chrono::milliseconds FileFlushInterval{1000};
const QByteArray FileLineEndBytes = QByteArrayLiteral("\r\n");

LogManager* processInstance = nullptr;

QTextStream& consoleStream()
{
    static QTextStream stream(stdout, QIODevice::WriteOnly);
    return stream;
}

} // namespace

LogManager* LogManager::instance(const QString& appName, const QString& baseName,
                                 const QString& folder, const QString& title,
                                 const QString& version, const QString& builtOn)
{
    if (!processInstance) {
        // Never destroyed: lines may be logged up to the end of the process,
        // and the last of them are written when it exits.
        processInstance = new LogManager(appName, baseName, folder);
        std::atexit([] { processInstance->finishWriting(); });
    } else {
        if (!appName.isEmpty()) {
            std::lock_guard lines(processInstance->linesMutex_);
            processInstance->appName_ = appName;
        }
        if (!baseName.isEmpty())
            processInstance->baseName_ = baseName;
        if (!folder.isEmpty())
            processInstance->setupLogFile();
    }
    processInstance->writeHeader(title, version, builtOn);
    return processInstance;
}

LogManager* LogManager::existingInstance()
{
    return processInstance;
}

LogManager::LogManager(const QString& appName, const QString& baseName, const QString& folder)
    : appName_(appName)
    , baseName_(baseName)
    , file_(std::make_unique<QFile>())
{
    initLevelNames();
    setFolder(folder);
}

LogManager::~LogManager()
{
    finishWriting();
}

void LogManager::initLevelNames()
{
    // Each name is 13 characters wide so the file columns line up.
    levelNames_ = {
        {LogNone, QStringLiteral("None         ")},
        {LogEmergency, QStringLiteral("Emergency    ")},
        {LogAlert, QStringLiteral("Alert        ")},
        {LogCritical, QStringLiteral("Critical     ")},
        {LogError, QStringLiteral("Error        ")},
        {LogWarning, QStringLiteral("Warning      ")},
        {LogProgress, QStringLiteral("Progress     ")},
        {LogInformational, QStringLiteral("Informational")},
        {LogDebug, QStringLiteral("Debug        ")},
        {LogProprietary, QStringLiteral("Proprietary  ")},
    };
    for (auto it = levelNames_.cbegin(); it != levelNames_.cend(); ++it)
        levelNameBytes_.insert(it.key(), it.value().toUtf8());
}

void LogManager::log(int level, const QString& message, const QString& method)
{
    for (int target : {int(LogTargetConsole), int(LogTargetFile)}) {
        if (style_ & target)
            write(level, target, message, method);
    }
}

int LogManager::write(int level, int target, const QString& message, const QString& method)
{
    if (target == LogTargetConsole) {
        if (level >= 0 && level <= ConsoleMaxLevel)
            writeConsole(level, message, method);
        return 0;
    }
    if (target == LogTargetFile) {
        if (level >= 0 && level <= FileMaxLevel)
            writeFile(level, message, method);
        return 0;
    }
    return 1;
}

void LogManager::writeConsole(int level, const QString& message, const QString& method)
{
    std::lock_guard console(consoleMutex_);
    QTextStream& out = consoleStream();
    out << QStringList{ConsoleTag, levelName(level), timeText(), method, message}
               .join(Common::Tab)
        << '\n';
    out.flush();
}

QString LogManager::linePrefix(int level) const
{
    return appName_ + QLatin1Char(':') + timeText() + QStringLiteral(": ") + levelName(level) + QLatin1Char(' ');
}

QString LogManager::timeText() const
{
    std::lock_guard clock(clockMutex_);
    return currentTimeText();
}

const QString& LogManager::currentTimeText() const
{
    // Reading the clock as a count is cheap; turning it into local time is
    // not, and a second's lines share one text.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 second = now / 1000;
    if (second != timeSecond_) {
        timeSecond_ = second;
        timeText_ = QDateTime::fromMSecsSinceEpoch(now).time().toString(TimePattern);
        ++timeTextVersion_;
    }
    return timeText_;
}

void LogManager::writeFile(int level, const QString& message, const QString& method)
{
    bool full = false;
    {
        std::lock_guard lines(linesMutex_);
        // Whether the file still exists is looked at when the lines are written.
        if (!fileTakesLines_)
            return;
        // The line as linePrefix() and the texts make it, built in UTF-8 into
        // a reused buffer: the prefix changes once a second at most.
        {
            std::lock_guard clock(clockMutex_);
            const QString& time = currentTimeText();
            if (prefixTimeVersion_ != timeTextVersion_ || prefixAppName_ != appName_) {
                prefixTimeVersion_ = timeTextVersion_;
                prefixAppName_ = appName_;
                prefixBytes_ = (appName_ + QLatin1Char(':') + time + QStringLiteral(": ")).toUtf8();
            }
        }
        QByteArray& line = lineBytes_;
        line.resize(0);
        line += prefixBytes_;
        line += levelNameBytes_.value(level);
        line += ' ';
        line += method.toUtf8();
        line += ": ";
        line += message.toUtf8();
        if (level == LogProprietary)
            full = appendFileBytes(ProprietaryPrefixBytes, line.toBase64());
        else
            full = appendFileBytes(QByteArrayView(), line);
    }
    if (full || level <= LogWarning)
        flushFile();
}

void LogManager::writeFileLine(const QString& text)
{
    bool full = false;
    {
        std::lock_guard lines(linesMutex_);
        if (!fileTakesLines_)
            return;
        full = appendFileBytes(QByteArrayView(), text.toUtf8());
    }
    if (full)
        flushFile();
}

bool LogManager::appendFileBytes(QByteArrayView head, QByteArrayView line)
{
    const bool first = pendingLines_.isEmpty();
    if (first)
        pendingSince_ = std::chrono::steady_clock::now();
    pendingLines_.append(head);
    pendingLines_.append(line);
    pendingLines_ += FileLineEndBytes;
    // The writing thread sleeps until a line waits. Asleep with a time to
    // wake, it finds the later lines then: it wakes about once a second at
    // most however often the lines are written by the thread that logs them.
    if (first && flusherIdle_)
        linesWaiting_.notify_one();
    return pendingLines_.size() >= FileBufferSize;
}

void LogManager::setFileTakesLines(bool takes)
{
    std::lock_guard lines(linesMutex_);
    fileTakesLines_ = takes;
}

void LogManager::flushFile()
{
    std::lock_guard file(fileMutex_);
    {
        std::lock_guard lines(linesMutex_);
        if (pendingLines_.isEmpty())
            return;
        // Both blocks stay allocated: the next lines fill the one written last.
        writingLines_.swap(pendingLines_);
    }
    // A log file removed while the lines waited takes none of them, as it
    // took no line while it was gone.
    if (file_->isOpen() && QFile::exists(file_->fileName()))
        writeToFile(writingLines_);
    writingLines_.resize(0);
}

void LogManager::writeToFile(const QByteArray& bytes)
{
    // Through the descriptor, so that a write the disk takes only part of is
    // tried again for the rest and its failure named as the system names it
    // (a full disk loses the lines without a word otherwise: the run must
    // hear of it).
    const int fd = file_->handle();
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written > 0) {
            data += written;
            left -= written;
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (fileWriteError_.isEmpty())
            fileWriteError_ = written < 0 ? QString::fromStdString(std::generic_category().message(errno))
                                          : QStringLiteral("the system took none of the bytes written");
        return;
    }
}

void LogManager::startFlusher()
{
    if (!flusher_.joinable())
        flusher_ = std::thread(&LogManager::flushWhenDue, this);
}

void LogManager::flushWhenDue()
{
    std::unique_lock lines(linesMutex_);
    while (!stopFlusher_) {
        if (pendingLines_.isEmpty()) {
            flusherIdle_ = true;
            linesWaiting_.wait(lines);
            flusherIdle_ = false;
            continue;
        }
        const auto due = pendingSince_ + FileFlushInterval;
        if (std::chrono::steady_clock::now() < due) {
            linesWaiting_.wait_until(lines, due);
            continue;
        }
        lines.unlock();
        flushFile();
        lines.lock();
    }
}

void LogManager::finishWriting()
{
    {
        std::lock_guard lines(linesMutex_);
        stopFlusher_ = true;
    }
    linesWaiting_.notify_all();
    if (flusher_.joinable())
        flusher_.join();
    flushFile();
}

QString LogManager::fileWriteError()
{
    flushFile();
    std::lock_guard file(fileMutex_);
    return fileWriteError_;
}

QString LogManager::logFilePath() const
{
    std::lock_guard file(fileMutex_);
    return file_->fileName();
}

void LogManager::writeBlankLine()
{
    writeFileLine(QString());
}

void LogManager::setFolder(const QString& folder)
{
    if (folder.isEmpty())
        return;
    folder_ = std::make_unique<QDir>(folder);
    folder_->mkpath(QStringLiteral("."));
    setupLogFile();
}

bool LogManager::setLogFileBase(const QString& baseName)
{
    if (baseName.isEmpty())
        return true;
    baseName_ = baseName;
    return setupLogFile();
}

bool LogManager::setupLogFile()
{
    if (!folder_ || baseName_.isEmpty()) {
        log(LogDebug, QStringLiteral("Filename or path not set, cannot setup log file."),
            SetupMethod);
        return false;
    }
    const QString fileName = baseName_ + QLatin1Char('-')
                             + QDate::currentDate().toString(Common::DatePattern) + LogSuffix;
    // The folder as it was given: a name cut down to Latin-1 would put the log
    // beside another school's.
    const QString path = folder_->path() + QLatin1Char('/') + fileName;

    flushFile();
    bool opened = false;
    {
        std::lock_guard file(fileMutex_);
        file_ = std::make_unique<QFile>(path);
        fileWriteError_.clear();
        // No text translation: every file line ends in exactly CR LF. The
        // lines are written through the descriptor, past Qt's buffer.
        const QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Unbuffered;
        opened = file_->exists() ? file_->open(mode | QIODevice::Append) : file_->open(mode);
        setFileTakesLines(opened);
    }
    removeOldLogFiles(path);
    if (opened) {
        startFlusher();
        log(LogInformational, QStringLiteral("Log file ") + path + QStringLiteral(" setup."),
            SetupMethod);
        flushFile();
        return true;
    }
    log(LogError, QStringLiteral("Log file ") + path + QStringLiteral(" cannot be opened."),
        SetupMethod);
    return false;
}

void LogManager::removeOldLogFiles(const QString& logFilePath)
{
    // Only this program's own dated files of this base name: an exact name
    // match, so other bases sharing a prefix, or names holding wildcard
    // characters, are never touched.
    const QFileInfo info(logFilePath);
    const QString fileName = info.fileName();
    const int datedTail = 1 + Common::DatePattern.size() + LogSuffix.size();
    if (fileName.size() < datedTail)
        return;
    const QString base = fileName.left(fileName.size() - datedTail);
    const QRegularExpression own(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(base) + QStringLiteral("-\\d{4}-\\d{2}-\\d{2}")
        + QRegularExpression::escape(LogSuffix)));

    QDir dir = info.absoluteDir();
    QStringList owned;
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        if (own.match(name).hasMatch())
            owned.append(name);
    }
    while (owned.size() > KeptLogFiles)
        dir.remove(owned.takeFirst());
}

void LogManager::writeHeader(const QString& title, const QString& version,
                             const QString& builtOn)
{
    const QString path = logFilePath();
    if (!path.isEmpty() && QFile::exists(path)) {
        const QString rule = QString(RuleWidth, QLatin1Char('-'));
        const QDateTime now = QDateTime::currentDateTime();
        writeBlankLine();
        writeFileLine(rule + FileLineEnd
                      + (title.isEmpty() ? QStringLiteral("Log File") : title + QStringLiteral(" File"))
                      + FileLineEnd + AppIdentity::Organisation + QLatin1Char(' ')
                      + QString::number(FirstOrganisationYear) + QLatin1Char('-')
                      + now.toString(QStringLiteral("yyyy")) + FileLineEnd
                      + AppIdentity::OrganisationWeb + FileLineEnd + rule + FileLineEnd);
        if (!builtOn.isEmpty())
            writeFileLine(QStringLiteral("Built on       : ") + builtOn);
        writeFileLine(QStringLiteral("Generated on   : ")
                      + QLocale::system().toString(now, HeaderTimePattern));
        if (!version.isEmpty())
            writeFileLine(QStringLiteral("Version        : ") + version);
        writeFileLine(QStringLiteral("               : ") + operatingSystemName());
        writeFileLine(rule + FileLineEnd);
        flushFile();
    }
    if (!title.isEmpty())
        writeConsole(LogInformational, title + QStringLiteral(" started."), QString());
}

bool LogManager::copyLogFile(const QString& destination)
{
    flushFile();
    std::lock_guard file(fileMutex_);
    if (file_->fileName().isEmpty())
        return false;
    // Copying closes the file; what is logged afterwards (the status files)
    // is appended to it again. Lines logged meanwhile wait for it.
    const bool copied = file_->copy(destination);
    if (!file_->isOpen())
        setFileTakesLines(file_->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered));
    return copied;
}

QString LogManager::operatingSystemName()
{
    const QString name = QSysInfo::prettyProductName();
    return name.isEmpty() ? QStringLiteral("No OS set.") : name;
}
