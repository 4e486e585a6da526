// Runs that meet in one import folder, as a host started twice, or a
// scheduler and a user at the same moment, start them. At most one run works
// in a folder at a time: the second waits for the first to end, says so on
// the console first, and then runs as usual. The lock goes with the process
// however it ends, a kill included.

#include "ExportRunFixture.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

#include "ImportFolder.h"
#include "QtTestText.h"

namespace {

const QString Dsn = QStringLiteral("vesk_together");
const QString Waiting = QStringLiteral("Another run is working in the import folder ");
const QString Stamp = QStringLiteral("20260310090000");

class ExportRunTogether : public ExportRunFixture
{
protected:
    static void SetUpTestSuite() { built_ = BuildSources({{Dsn, QString()}}); }

    void SetUp() override
    {
        ASSERT_TRUE(built_);
        ExportRunFixture::SetUp();
        ASSERT_TRUE(QDir().mkpath(out_));
    }

    // A run of its own, started now; its result when it ends.
    std::future<ChildProcess::Result> Start() const
    {
        return std::async(std::launch::async, [this] { return Run(Dsn); });
    }

    // Whether a process waits for the lock on the folder (the kernel's list
    // of locks, in which a waiter's line carries "->").
    bool SomeoneWaitsFor(const QString& folder) const
    {
        struct stat st;
        if (stat(folder.toUtf8().constData(), &st) != 0)
            return false;
        QFile locks(QStringLiteral("/proc/locks"));
        if (!locks.open(QIODevice::ReadOnly))
            return false;
        const QString inode = QStringLiteral(":%1 ").arg(st.st_ino);
        for (const QString& line : QString::fromLatin1(locks.readAll()).split(QLatin1Char('\n')))
            if (line.contains(QStringLiteral("->")) && line.contains(QStringLiteral("FLOCK")) && line.contains(inode))
                return true;
        return false;
    }

    static bool built_;
};

bool ExportRunTogether::built_ = false;

TEST_F(ExportRunTogether, ARunWaitsWhileAnotherHoldsTheFolderAndTouchesNothingThereMeanwhile)
{
    // The test holds the folder as a run does.
    const int held = open(out_.toUtf8().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    std::future<ChildProcess::Result> run = Start();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!SomeoneWaitsFor(out_) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const bool waited = SomeoneWaitsFor(out_);
    EXPECT_TRUE(waited) << "the run did not wait for the lock";
    // Not even the status files or the log.
    EXPECT_EQ(QDir(out_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());

    close(held);
    const ChildProcess::Result r = run.get();
    ASSERT_EQ(r.code, 0) << r.out.toStdString();
    const QStringList said = r.LogLines().filter(Waiting);
    ASSERT_EQ(said.size(), 1) << r.out.toStdString();
    EXPECT_TRUE(said.first().contains(QStringLiteral("Informational"))) << said.first().toStdString();
    EXPECT_EQ(OutFiles(QStringLiteral("*.QMV")), QStringList({QStringLiteral("Update ") + Stamp + ".QMV"}));
}

// The host gives up on a run that waits: ended by a signal, it leaves the
// folder to the run that holds it, with no status of its own there.
TEST_F(ExportRunTogether, ARunEndedWhileItWaitsForTheFolderWritesNothingThere)
{
    const int held = open(out_.toUtf8().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    std::unique_ptr<ChildProcess::Running> run = ExportRunFixture::Start(Dsn);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!SomeoneWaitsFor(out_) && std::chrono::steady_clock::now() < deadline)
        run->Wait(50);
    ASSERT_TRUE(SomeoneWaitsFor(out_)) << "the run did not wait for the lock";
    run->Signal(SIGTERM);
    const ChildProcess::Result r = run->Finish();
    close(held);

    EXPECT_EQ(r.code, 1) << r.out.toStdString();
    EXPECT_EQ(QDir(out_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

// Started together, both in the same second of the clock: one waits for the
// other, and each sends its own update file under a name of its own.
TEST_F(ExportRunTogether, TwoRunsStartedTogetherEachSendTheirOwnUpdateFile)
{
    std::future<ChildProcess::Result> first = Start();
    std::future<ChildProcess::Result> second = Start();
    const ChildProcess::Result a = first.get();
    const ChildProcess::Result b = second.get();
    ASSERT_EQ(a.code, 0) << a.out.toStdString();
    ASSERT_EQ(b.code, 0) << b.out.toStdString();

    EXPECT_EQ(OutFiles(QStringLiteral("*.QMV")),
              QStringList({QStringLiteral("Update 20260310090000.QMV"), QStringLiteral("Update 20260310090001.QMV")}));
    EXPECT_EQ(ImportFolder::UnfinishedFiles(out_), QStringList());
    // The first run sent the year, the second found nothing changed: every
    // staged row is marked sent, and the host holds each of them.
    const QStringList staged = ImportFolder::StagedRows(out_);
    EXPECT_GT(staged.size(), 20);
    for (const QString& row : staged) {
        const QStringList fields = row.split(QLatin1Char('|'));
        ASSERT_EQ(fields.size(), 13) << row.toStdString();
        EXPECT_EQ(fields.at(11), fields.at(12)) << row.toStdString();
    }
    EXPECT_EQ(ImportFolder::HostAttendance(out_).size(), staged.size());
}

// A run killed at the end of its work holds the folder no longer: the next
// run does not wait.
TEST_F(ExportRunTogether, AKilledRunLeavesTheFolderFree)
{
    preload_ = {QStringLiteral(KILL_AT_RENAME)};
    env_ = {{QStringLiteral("VESK_KILL_AT_RENAME"), QStringLiteral(".QMV")}};
    ChildProcess::Result r = Run(Dsn);
    EXPECT_EQ(r.code, -1) << r.out.toStdString();

    preload_.clear();
    env_.clear();
    r = Run(Dsn);
    ASSERT_EQ(r.code, 0) << r.out.toStdString();
    EXPECT_TRUE(r.LogLines().filter(Waiting).isEmpty()) << r.out.toStdString();
    EXPECT_EQ(OutFiles(QStringLiteral("*.QMV")), QStringList({QStringLiteral("Update ") + Stamp + ".QMV"}));
}

}  // namespace
