#pragma once

#include <QList>
#include <QPair>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>

// Runs a program of this project as a child process, the way the host starts
// it, but sealed off from the machine: HOME and the XDG folders point into a
// sandbox folder of the test, the only data sources are the ones of a private
// odbcinst.ini and odbc.ini, and the leak checker of a sanitizer build leaves
// out what the SQLite ODBC driver keeps until the process ends.
// Writes odbcinst.ini with the SQLite ODBC driver and odbc.ini with one data
// source per entry (name, database file) into folder. NoCreat=1 keeps a
// missing database file missing instead of creating an empty one.
void WriteSqliteDataSources(const QString& folder, const QList<QPair<QString, QString>>& sources);

class ChildProcess {
public:
    struct Result {
        // -1 when the child crashed or did not finish.
        int code = -1;
        QString out;
        QString err;

        // Standard output without the console log lines ("log" TAB ...).
        QStringList HostLines() const;
        // The console log lines ("log" TAB ...), whole.
        QStringList LogLines() const;
        // Host lines that begin with prefix.
        QStringList HostLinesStartingWith(const QString& prefix) const;
        QStringList ErrLines() const;
    };

    // sandbox: a folder the test owns (HOME, XDG folders, working folder and
    // the leak checker's suppressions go there); odbcFolder: the folder of the
    // test's odbcinst.ini and odbc.ini, empty for a child that uses no data
    // source.
    ChildProcess(const QString& program, const QString& sandbox, const QString& odbcFolder = QString());

    // Adds or replaces one variable of the child's environment.
    void SetEnv(const QString& key, const QString& value);

    // Stops the child's wall clock at localTime ("YYYY-MM-DD hh:mm:ss", UTC)
    // through libfaketime. Monotonic clocks keep running, so nothing that
    // waits on a timeout hangs.
    void FixClock(const QString& localTime);

    // Loads library into the child before its own libraries, after any
    // loaded so already (the clock library).
    void Preload(const QString& library);

    // Standard error joins standard output in one channel, so the order the
    // host reads both in shows; Result::err stays empty.
    void MergeChannels() { merged_ = true; }

    // The child starts with its standard input, output and error closed, as a
    // host that closes them starts it.
    void CloseStandardChannels() { closed_ = true; }

    // A child that runs while the test acts on it (watches its files, sends
    // it a signal).
    class Running {
    public:
        explicit Running(std::unique_ptr<QProcess> process, bool merged);
        qint64 Pid() const;
        // Waits up to ms for the child to end, taking in its output meanwhile
        // (a child whose pipe is full stops); true when it has ended.
        bool Wait(int ms);
        // Standard output so far.
        const QString& OutSoFar();
        void Signal(int signal);
        // Waits for the end (a child that does not end in time is killed and
        // fails the test).
        Result Finish();

    private:
        std::unique_ptr<QProcess> process_;
        bool merged_;
        QByteArray out_;
        QString outText_;
    };

    Result Run(const QStringList& args) const;
    std::unique_ptr<Running> Start(const QStringList& args) const;

private:
    bool merged_ = false;
    bool closed_ = false;
    QString program_;
    QString workDir_;
    QProcessEnvironment env_;
};
