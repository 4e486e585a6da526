#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

// Log levels; 6 has no name and marks progress warnings.
enum LogLevel : int {
    LogNone = -1,
    LogEmergency = 0,
    LogAlert = 1,
    LogCritical = 2,
    LogError = 3,
    LogWarning = 4,
    LogProgress = 5,
    LogProgressWarning = 6,
    LogInformational = 7,
    LogDebug = 8,
    LogProprietary = 9,
};

// Targets of a log line, as bits; -1 (all bits) is the default.
enum LogStyle : int {
    LogStyleAll = -1,
    LogStyleOff = 0,
    LogStyleConsoleOff = -2,
    LogStyleFileOff = -3,
};

enum LogTarget : int {
    LogTargetConsole = 1,
    LogTargetFile = 2,
};

// The program's one logger: host "log" lines on standard output (levels up to
// 7) and a dated log file (levels up to 9, level 9 stored Base64-encoded).
//
// File lines are collected and written together: when 64 KiB are waiting, at
// a warning or worse (so that what explains a failure is on disk at once),
// before the file is copied or replaced, and when the process exits. A run
// logs tens of thousands of lines, and a system call for each cost more than
// the lines themselves. Whatever the run is doing, waiting in a query
// included, a thread of the log manager writes a line that has waited a
// second; it sleeps while no line waits. The lines are written only while the
// log file exists on disk, as each line was.
//
// Lines may be logged from any thread (a signal that ends the process is
// taken on a thread of its own); a file write never holds up the thread that
// logs except where that thread writes the lines itself.
class LogManager : public QObject
{
    Q_OBJECT
public:
    // The process-wide instance, created on first use. Every call writes a
    // header block into the log file when one exists.
    static LogManager* instance(const QString& appName = QString(),
                                const QString& baseName = QString(),
                                const QString& folder = QString(),
                                const QString& title = QString(),
                                const QString& version = QString(),
                                const QString& builtOn = QString());
    // The process-wide instance without the header side effect (nullptr when
    // none exists yet); for callers that only want to log.
    static LogManager* existingInstance();

    LogManager(const QString& appName, const QString& baseName, const QString& folder);
    // Writes the lines that wait.
    ~LogManager() override;

    void setStyle(int style) { style_ = style; }
    int style() const { return style_; }
    const QString& applicationName() const { return appName_; }

    int write(int level, int target, const QString& message, const QString& method);
    void writeConsole(int level, const QString& message, const QString& method);
    void writeFile(int level, const QString& message, const QString& method);
    QString linePrefix(int level) const;
    // The "hh:mm:ss" of now, formatted once a second.
    QString timeText() const;
    QString levelName(int level) const { return levelNames_.value(level); }

    void setFolder(const QString& folder);
    bool setLogFileBase(const QString& baseName);
    bool setupLogFile();
    void removeOldLogFiles(const QString& logFilePath);
    void writeHeader(const QString& title, const QString& version, const QString& builtOn);
    void writeFileLine(const QString& text);
    void writeBlankLine();
    // Writes the file lines that are waiting.
    void flushFile();
    // Stops the thread that writes waiting lines, then writes them; later
    // lines wait for flushFile. For the end of the process, before its
    // static objects go.
    void finishWriting();

    QString logFilePath() const;
    // Why a line could not be written into the current log file (the first
    // failure, in the system's words); empty while every line has been
    // written. A new log file starts afresh. The lines that wait are written
    // first, so that their failure is seen too.
    QString fileWriteError();
    // Copies the log file (closing it first); an existing target is kept.
    bool copyLogFile(const QString& destination);

    static QString operatingSystemName();

public slots:
    void log(int level, const QString& message, const QString& method);

private:
    void initLevelNames();

    std::atomic<int> style_ = LogStyleAll;
    QString appName_;
    QString baseName_;
    std::unique_ptr<QDir> folder_;

    // The file and its writes; held while lines are written.
    mutable std::mutex fileMutex_;
    std::unique_ptr<QFile> file_;
    // The lines being written, swapped with the pending ones.
    QByteArray writingLines_;
    QString fileWriteError_;
    // Writes bytes through the file's descriptor; the first failure is kept.
    void writeToFile(const QByteArray& bytes);

    // The lines that wait, the line being made, and whether the file takes
    // lines. Never held across a write (taken after fileMutex_ where both
    // are).
    std::mutex linesMutex_;
    QByteArray pendingLines_;
    bool fileTakesLines_ = false;
    std::chrono::steady_clock::time_point pendingSince_;
    // Appends head and line as one line of the file; true when the lines
    // that wait fill a block. With linesMutex_ held.
    bool appendFileBytes(QByteArrayView head, QByteArrayView line);
    void setFileTakesLines(bool takes);

    // The thread that writes lines that have waited a second.
    std::thread flusher_;
    std::condition_variable linesWaiting_;
    bool stopFlusher_ = false;
    // Asleep until a line waits (rather than until a line is due).
    bool flusherIdle_ = false;
    void startFlusher();
    void flushWhenDue();

    std::mutex consoleMutex_;
    mutable std::mutex clockMutex_;
    mutable QString timeText_;
    mutable qint64 timeSecond_ = -1;
    // Counts the changes of timeText_, for the file line prefix made from it.
    mutable quint64 timeTextVersion_ = 0;
    // The time text and its count, with clockMutex_ held.
    const QString& currentTimeText() const;
    quint64 prefixTimeVersion_ = 0;
    QString prefixAppName_;
    QByteArray prefixBytes_;
    QByteArray lineBytes_;
    QMap<int, QByteArray> levelNameBytes_;
    QMap<int, QString> levelNames_;
};
