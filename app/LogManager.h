#pragma once

#include <QDir>
#include <QFile>
#include <QMap>
#include <QObject>
#include <QString>

#include <memory>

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

    void setStyle(int style) { style_ = style; }
    int style() const { return style_; }
    const QString& applicationName() const { return appName_; }

    int write(int level, int target, const QString& message, const QString& method);
    void writeConsole(int level, const QString& message, const QString& method);
    void writeFile(int level, const QString& message, const QString& method);
    QString linePrefix(int level) const;
    QString levelName(int level) const { return levelNames_.value(level); }

    void setFolder(const QString& folder);
    bool setLogFileBase(const QString& baseName);
    bool setupLogFile();
    void removeOldLogFiles(const QString& logFilePath);
    void writeHeader(const QString& title, const QString& version, const QString& builtOn);
    void writeFileLine(const QString& text);
    void writeBlankLine();

    QString logFilePath() const { return file_->fileName(); }
    // Why a line could not be written into the current log file (the first
    // failure); empty while every line has been written. A new log file
    // starts afresh.
    const QString& fileWriteError() const { return fileWriteError_; }
    // Copies the log file (closing it first); an existing target is kept.
    bool copyLogFile(const QString& destination);

    static QString operatingSystemName();

public slots:
    void log(int level, const QString& message, const QString& method);

private:
    void initLevelNames();

    int style_ = LogStyleAll;
    QString appName_;
    QString baseName_;
    std::unique_ptr<QDir> folder_;
    std::unique_ptr<QFile> file_;
    QString fileWriteError_;
    QMap<int, QString> levelNames_;
};
