/*
 * Runs a program as a child process in a sandbox folder and collects its exit code and output. The
 * constructor builds an environment with its own home and, if a folder is given, its own ODBC
 * set-up; SetEnv(), FixClock() and Preload() change it before a start. Start() hands the
 * environment to a QProcess and returns a Running, which gathers output in out_ until Finish()
 * turns it into a Result. Run() does both in one step.
 */
#include "ChildProcess.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

namespace {

constexpr char kLogTag[] = "log\t";
// Five minutes, after which Finish() kills the child.
constexpr int kTimeoutMs = 300000;
constexpr char kSqliteDriverLibrary[] = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";
constexpr char kFakeTimeLibrary[] = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

QStringList Lines(const QString& text)
{
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Appends option to a colon-separated sanitizer option list.
QString WithOption(const QString& options, const QString& option)
{
    return options.isEmpty() ? option : options + QLatin1Char(':') + option;
}

bool WriteText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    // A short write counts as a failure, just like a file that cannot be opened.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

}  // namespace

// Writes a driver list and one section per source, named by the first of the pair and pointing to
// the database file in the second. The constructor expects both files, under these names, in the
// folder it is given.
void WriteSqliteDataSources(const QString& folder, const QList<QPair<QString, QString>>& sources)
{
    QDir().mkpath(folder);
    const bool drivers = WriteText(folder + QStringLiteral("/odbcinst.ini"),
                                   QByteArray("[SQLite3]\nDriver=") + kSqliteDriverLibrary + "\n");
    QByteArray text;
    for (const auto& [name, database] : sources)
        text += "[" + name.toUtf8() + "]\nDriver=SQLite3\nDatabase=" + database.toUtf8() + "\nNoCreat=1\n\n";
    if (!drivers || !WriteText(folder + QStringLiteral("/odbc.ini"), text))
        ADD_FAILURE() << "cannot write the ODBC set-up into " << folder.toStdString();
}

// Lines that do not start with "log" and a tab; LogLines() returns the others. Both skip empty
// lines and keep the order of the output.
QStringList ChildProcess::Result::HostLines() const
{
    QStringList lines;
    for (const QString& line : Lines(out)) {
        if (!line.startsWith(QLatin1String(kLogTag)))
            lines.append(line);
    }
    return lines;
}

QStringList ChildProcess::Result::LogLines() const
{
    QStringList lines;
    for (const QString& line : Lines(out)) {
        if (line.startsWith(QLatin1String(kLogTag)))
            lines.append(line);
    }
    return lines;
}

QStringList ChildProcess::Result::HostLinesStartingWith(const QString& prefix) const
{
    QStringList lines;
    for (const QString& line : HostLines()) {
        if (line.startsWith(prefix))
            lines.append(line);
    }
    return lines;
}

QStringList ChildProcess::Result::ErrLines() const
{
    return Lines(err);
}

ChildProcess::ChildProcess(const QString& program, const QString& sandbox, const QString& odbcFolder)
    : program_(program), workDir_(sandbox + QStringLiteral("/work")), env_(QProcessEnvironment::systemEnvironment())
{
    const QString home = sandbox + QStringLiteral("/home");
    QDir().mkpath(home);
    QDir().mkpath(workDir_);
    // The inherited variables go first, because the ones set below share these prefixes and would
    // be removed again. keys() returns a separate list, so removing entries during the loop is
    // fine.
    for (const QString& key : env_.keys()) {
        if (key.startsWith(QStringLiteral("XDG_")) || key.startsWith(QStringLiteral("ODBC")))
            env_.remove(key);
    }
    // Nothing may touch the real home or the machine's data sources.
    env_.insert(QStringLiteral("HOME"), home);
    env_.insert(QStringLiteral("XDG_DATA_HOME"), sandbox + QStringLiteral("/data"));
    env_.insert(QStringLiteral("XDG_CONFIG_HOME"), sandbox + QStringLiteral("/config"));
    // Without a folder the ODBC variables stay removed.
    if (!odbcFolder.isEmpty()) {
        env_.insert(QStringLiteral("ODBCSYSINI"), odbcFolder);
        env_.insert(QStringLiteral("ODBCINI"), odbcFolder + QStringLiteral("/odbc.ini"));
    }

    // The SQLite driver keeps what it read through odbcinst until the process
    // ends, and odbcinst is unloaded before the leak report, so its
    // allocations can only be told by the driver further up their stacks: the
    // full unwind at allocation time keeps those frames.
    const QString suppressions = sandbox + QStringLiteral("/lsan.supp");
    QFile file(suppressions);
    if (file.open(QIODevice::WriteOnly))
        file.write("leak:libsqlite3odbc.so\n");
    // Options already in the environment are kept, and these are added after them.
    env_.insert(QStringLiteral("LSAN_OPTIONS"),
                WithOption(env_.value(QStringLiteral("LSAN_OPTIONS")),
                           QStringLiteral("print_suppressions=0:fast_unwind_on_malloc=0:suppressions=") +
                               suppressions));
}

void ChildProcess::SetEnv(const QString& key, const QString& value)
{
    env_.insert(key, value);
}

// This sets LD_PRELOAD outright while Preload() appends to it, so call FixClock() first: the
// result is then the clock library, a colon and the other library. In the other order the earlier
// library would be dropped.
void ChildProcess::FixClock(const QString& localTime)
{
    env_.insert(QStringLiteral("LD_PRELOAD"), QLatin1String(kFakeTimeLibrary));
    env_.insert(QStringLiteral("FAKETIME"), localTime);
    // The monotonic clock stays real, so timeouts and waits in the child still run at normal
    // speed.
    env_.insert(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
    env_.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    // A sanitizer runtime insists on being the first library loaded; the
    // clock library preloaded in front of it changes nothing it checks.
    env_.insert(QStringLiteral("ASAN_OPTIONS"), WithOption(env_.value(QStringLiteral("ASAN_OPTIONS")),
                                                           QStringLiteral("verify_asan_link_order=0")));
}

void ChildProcess::Preload(const QString& library)
{
    const QString loaded = env_.value(QStringLiteral("LD_PRELOAD"));
    env_.insert(QStringLiteral("LD_PRELOAD"), loaded.isEmpty() ? library : loaded + QLatin1Char(':') + library);
    const QString asan = env_.value(QStringLiteral("ASAN_OPTIONS"));
    // After FixClock() the option is already there and is not added twice.
    if (!asan.contains(QStringLiteral("verify_asan_link_order")))
        env_.insert(QStringLiteral("ASAN_OPTIONS"), WithOption(asan, QStringLiteral("verify_asan_link_order=0")));
}

ChildProcess::Result ChildProcess::Run(const QStringList& args) const
{
    return Start(args)->Finish();
}

// Returns without waiting for the child. The environment is copied into the process, so later
// changes to this object do not reach it.
std::unique_ptr<ChildProcess::Running> ChildProcess::Start(const QStringList& args) const
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(env_);
    process->setWorkingDirectory(workDir_);
    if (merged_)
        process->setProcessChannelMode(QProcess::MergedChannels);
    if (closed_) {
        // Runs in the child after the fork and before the program starts, so the program begins
        // with descriptors 0 to 2 closed while the test's own stay open.
        process->setChildProcessModifier([] {
            for (int fd = 0; fd <= 2; ++fd)
                ::close(fd);
        });
    }
    process->start(program_, args);
    return std::make_unique<Running>(std::move(process), merged_);
}

ChildProcess::Running::Running(std::unique_ptr<QProcess> process, bool merged)
    : process_(std::move(process)), merged_(merged)
{
}

qint64 ChildProcess::Running::Pid() const
{
    return process_->processId();
}

// The state is checked first because waitForFinished() returns false for a process that has
// already ended. Output is collected even when the time runs out, so a caller can wait in short
// steps.
bool ChildProcess::Running::Wait(int ms)
{
    const bool ended = process_->state() == QProcess::NotRunning || process_->waitForFinished(ms);
    out_ += process_->readAllStandardOutput();
    return ended;
}

const QString& ChildProcess::Running::OutSoFar()
{
    out_ += process_->readAllStandardOutput();
    // Decodes all bytes again on each call: a UTF-8 character split between two reads would come
    // out broken if each part were decoded alone. The returned reference is to a member that the
    // next call overwrites.
    outText_ = QString::fromUtf8(out_);
    return outText_;
}

void ChildProcess::Running::Signal(int signal)
{
    const qint64 pid = Pid();
    // The pid is 0 when no child is running, and kill() with 0 would signal the test's own process
    // group.
    if (pid > 0)
        ::kill(pid_t(pid), signal);
}

ChildProcess::Result ChildProcess::Running::Finish()
{
    Result result;
    // On a timeout the child is killed and reaped, and the caller gets a Result without any
    // output.
    if (!Wait(kTimeoutMs)) {
        ADD_FAILURE() << "child did not finish: " << process_->program().toStdString();
        process_->kill();
        process_->waitForFinished();
        return result;
    }
    // A child ended by a signal has no exit code of its own and is reported as -1.
    result.code = process_->exitStatus() == QProcess::NormalExit ? process_->exitCode() : -1;
    // Wait() and OutSoFar() may have taken part of the output already, so the rest is added to
    // what they stored.
    result.out = QString::fromUtf8(out_ + process_->readAllStandardOutput());
    // With merged channels the error output is already part of out, in the order it was written.
    if (!merged_)
        result.err = QString::fromUtf8(process_->readAllStandardError());
    return result;
}
