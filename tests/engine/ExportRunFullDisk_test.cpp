// Whole exports that meet a full disk. A good run first; then attendance
// codes change in the source, and the next run finds the disk full at one
// chosen point of one file (a data file, the master file, the update file,
// the run-state file, the staging database, the log), or the file fails to
// close or to take its name. Each such run must fail (exit 1, status
// "Failed"), leave the run-state file of the good run as it was, mark no
// attendance row as sent and leave no update file of its own; the run after
// it, on a disk with room again, must leave the very import a run that never
// failed leaves.
//
// The faults come from the libfiu failure points of the preloaded library
// FileFaults (tests/engine/FileFaults.cpp): a write point lets its file grow
// to a given size and no further, whatever the sizes of the writes, so that a
// writer that keeps its output in a buffer until it flushes or closes meets
// the full disk at the same place.

#include "ExportRunFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>

#include "ImportFolder.h"
#include "QtTestText.h"

namespace {

const QString Dsn = QStringLiteral("vesk_full_disk");
const QString SourceDay = QStringLiteral("2026-06-01");
const QString GoodClock = QStringLiteral("2026-06-01 09:00:00");
const QString FailingClock = QStringLiteral("2026-06-02 09:00:00");
const QString NextClock = QStringLiteral("2026-06-02 10:00:00");
const QString LogFile = QStringLiteral("Vesk--1-2026-06-02.log");
const QString UpdateFile = QStringLiteral("Update 20260602100000.QMV");
constexpr int kNoSpace = 28;  // ENOSPC

// Codes that change in the source after the good run, inside the window the
// next run reads (it starts 14 days before the saved update date), and a
// record that goes.
const char kChanges[] =
    "UPDATE Attendance SET iAttendanceStatusID = CASE iAttendanceStatusID WHEN 1 THEN 3 ELSE 1 END "
    "WHERE dDate >= '2026-05-25' AND rowid % 3 = 0;"
    "DELETE FROM Attendance WHERE dDate = '2026-05-28' AND rowid % 4 = 1;";

// One fault: a libfiu control command of FileFaults, and what it stands for.
struct Fault {
    QString what;
    QString command;
};

// A write point: the file may grow to limit bytes.
Fault DiskFull(const QString& what, const QString& file, qint64 limit)
{
    return {what, QStringLiteral("enable name=vesk/write/%1,failnum=%2,failinfo=%3").arg(file).arg(kNoSpace).arg(limit)};
}

// Another point: the operation fails from its nth pass on.
Fault Failing(const QString& what, const QString& op, const QString& file, int nth = 1)
{
    return {what, QStringLiteral("enable name=vesk/%1/%2,failnum=%3,failinfo=%4").arg(op, file).arg(kNoSpace).arg(nth)};
}

class ExportRunFullDisk : public ExportRunFixture
{
protected:
    static void SetUpTestSuite() { built_ = BuildSources({{Dsn, QString()}}, Students, SourceDay); }

    static void TearDownTestSuite()
    {
        delete reference_;
        reference_ = nullptr;
        ExportRunFixture::TearDownTestSuite();
    }

    void SetUp() override
    {
        ASSERT_TRUE(built_);
        ExportRunFixture::SetUp();
        env_ = {LeakCheckOff()};
        if (!reference_)
            MakeReference();
        ASSERT_TRUE(reference_ && reference_->isValid());
    }

    // The good run, kept as it left the folder, and what the next run leaves
    // after it when nothing fails.
    void MakeReference()
    {
        reference_ = new QTemporaryDir();
        const QString good = reference_->filePath(QStringLiteral("good"));
        out_ = reference_->filePath(QStringLiteral("out"));
        ChildProcess::Result r = Run(Dsn, GoodClock);
        ASSERT_EQ(r.code, 0) << r.out.toStdString();
        ASSERT_TRUE(ImportFolder::Copy(out_, good));
        ASSERT_TRUE(RunSql(kChanges));
        r = Run(Dsn, NextClock);
        ASSERT_EQ(r.code, 0) << r.out.toStdString();
        // The changes are sent: the failing runs have rows to lose.
        const QString update = readAll(Out(UpdateFile));
        ASSERT_TRUE(update.contains(QStringLiteral("Cached Period Attendance")));
        ASSERT_GT(Rows(Out(UpdateFile)).size(), 50);
        out_ = sandbox_.filePath(QStringLiteral("out"));
    }

    bool RunSql(const char* sql) const
    {
        QProcess sqlite;
        sqlite.start(QStringLiteral("sqlite3"), {SourcePath(Dsn), QString::fromLatin1(sql)});
        return sqlite.waitForFinished() && sqlite.exitCode() == 0;
    }

    static QString Reference(const QString& name = QString())
    {
        return reference_->filePath(name.isEmpty() ? QStringLiteral("out") : QStringLiteral("out/") + name);
    }
    static QString Good(const QString& name = QString())
    {
        return reference_->filePath(name.isEmpty() ? QStringLiteral("good") : QStringLiteral("good/") + name);
    }
    static qint64 SizeOf(const QString& path) { return QFileInfo(path).size(); }

    // Where a text first stands in the reference's log of the next run. The
    // folders of the runs are named alike, so the logs run in step.
    static qint64 LogOffsetOf(const char* text)
    {
        QFile log(Reference(LogFile));
        return log.open(QIODevice::ReadOnly) ? log.readAll().indexOf(text) : -1;
    }

    // The failing run after the good one, then the next run; answered gets
    // what the failing run answered.
    void Check(const Fault& fault, ChildProcess::Result* answered = nullptr)
    {
        SCOPED_TRACE(fault.what.toStdString() + " (" + fault.command.toStdString() + ")");
        out_ = sandbox_.filePath(QString::number(++n_));
        ASSERT_TRUE(ImportFolder::Copy(Good(), out_));

        preload_ = {QStringLiteral(FILE_FAULTS)};
        env_ = {LeakCheckOff(), {QStringLiteral("VESK_FIU_ENABLE"), fault.command}};
        const ChildProcess::Result failed = Run(Dsn, FailingClock);
        preload_.clear();
        env_ = {LeakCheckOff()};
        EXPECT_EQ(failed.code, 1) << failed.out.toStdString();
        if (answered)
            *answered = failed;
        EXPECT_TRUE(readAll(Out(StatusFile)).contains(QStringLiteral("\tFailed\t")));
        EXPECT_EQ(readAll(Out(RunStateFile)), readAll(Good(RunStateFile)));
        EXPECT_EQ(OutFiles(QStringLiteral("*.QMV")), QDir(Good()).entryList({QStringLiteral("*.QMV")}, QDir::Files));
        EXPECT_EQ(ImportFolder::UnfinishedFiles(out_), QStringList());
        // Nothing marked as sent: the rows the good run sent, as it left them.
        EXPECT_EQ(Sent(ImportFolder::StagedRows(out_)), Sent(ImportFolder::StagedRows(Good())));

        const ChildProcess::Result r = Run(Dsn, NextClock);
        EXPECT_EQ(r.code, 0) << r.out.toStdString();
        const QMap<QString, QByteArray> files = ImportFolder::ImportFiles(out_);
        const QMap<QString, QByteArray> expected = ImportFolder::ImportFiles(Reference());
        EXPECT_EQ(files.keys(), expected.keys());
        for (auto it = expected.begin(); it != expected.end(); ++it)
            EXPECT_TRUE(files.value(it.key()) == it.value()) << it.key().toStdString() << " differs";
        EXPECT_EQ(ImportFolder::StagedRows(out_), ImportFolder::StagedRows(Reference()));
    }

    void Check(std::initializer_list<Fault> faults)
    {
        for (const Fault& fault : faults)
            Check(fault);
    }

    // The staged rows that carry a code sent, without their new code.
    static QStringList Sent(const QStringList& staged)
    {
        QStringList sent;
        for (const QString& row : staged) {
            const QStringList fields = row.split(QLatin1Char('|'));
            if (fields.size() < 13 || fields.at(11) == QStringLiteral("<null>"))
                continue;
            sent.append((fields.mid(0, 4) + fields.mid(10, 2)).join(QLatin1Char('|')));
        }
        if (staged.value(0).startsWith(QStringLiteral("unreadable")))
            sent = staged;
        return sent;
    }

    static bool built_;
    static QTemporaryDir* reference_;
    int n_ = 0;
};

bool ExportRunFullDisk::built_ = false;
QTemporaryDir* ExportRunFullDisk::reference_ = nullptr;

TEST_F(ExportRunFullDisk, DataFilesAndTheMasterFile)
{
    const qint64 master = SizeOf(Reference(MasterFile));
    ASSERT_GT(SizeOf(Reference(QStringLiteral("StudentSched.qtb"))), 1000);
    Check({
        DiskFull(QStringLiteral("a data file from its first byte"), QStringLiteral("Students.qtb"), 0),
        DiskFull(QStringLiteral("a data file part way"), QStringLiteral("StudentSched.qtb"), 1000),
        // A small file, which a buffered writer writes at its close only.
        DiskFull(QStringLiteral("the last data file before the master file"), QStringLiteral("AttCodes.qtb"), 10),
        Failing(QStringLiteral("a data file that fails to close"), QStringLiteral("close"), QStringLiteral("Terms.qtb")),
        DiskFull(QStringLiteral("the master file from its first byte"), MasterFile + QStringLiteral(".tmp"), 0),
        DiskFull(QStringLiteral("the master file near its end"), MasterFile + QStringLiteral(".tmp"), master - 40),
        Failing(QStringLiteral("the master file fails to close"), QStringLiteral("close"),
                MasterFile + QStringLiteral(".tmp")),
    });
}

TEST_F(ExportRunFullDisk, TheUpdateFileAndTheRunStateFile)
{
    const qint64 update = SizeOf(Reference(UpdateFile));
    const qint64 runState = SizeOf(Reference(RunStateFile));
    const QString updateFiles = QStringLiteral("Update*");
    Check({
        DiskFull(QStringLiteral("the update file from its first byte"), updateFiles, 0),
        DiskFull(QStringLiteral("the update file in its rows"), updateFiles, update / 2),
        DiskFull(QStringLiteral("the update file in its timing block"), updateFiles, update - 20),
        Failing(QStringLiteral("the update file fails to close"), QStringLiteral("close"), updateFiles),
        Failing(QStringLiteral("the update file cannot be written to the disk"), QStringLiteral("sync"), updateFiles),
        Failing(QStringLiteral("the update file cannot take its name"), QStringLiteral("rename"), updateFiles),
        DiskFull(QStringLiteral("the run-state file from its first byte"), RunStateFile + QStringLiteral(".tmp"), 0),
        DiskFull(QStringLiteral("the run-state file near its end"), RunStateFile + QStringLiteral(".tmp"),
                 runState - 20),
        Failing(QStringLiteral("the run-state file fails to close"), QStringLiteral("close"),
                RunStateFile + QStringLiteral(".tmp")),
    });
}

// The staging database commits once in such a run: the blanking and the
// staging of both tables with the marks of the rows the update file sends.
TEST_F(ExportRunFullDisk, TheStagingDatabase)
{
    Check({
        DiskFull(QStringLiteral("the journal from its first byte"), QStringLiteral("Attendance.db-journal"), 0),
        DiskFull(QStringLiteral("the database from its first byte"), QStringLiteral("Attendance.db"), 0),
        Failing(QStringLiteral("the journal of the staging and the marks cannot be synced"), QStringLiteral("sync"),
                QStringLiteral("Attendance.db-journal"), 1),
        Failing(QStringLiteral("the journal, whole, cannot be synced"), QStringLiteral("sync"),
                QStringLiteral("Attendance.db-journal"), 2),
        Failing(QStringLiteral("the staging and the marks cannot be synced"), QStringLiteral("sync"),
                QStringLiteral("Attendance.db"), 1),
    });
}

// A log that cannot be written fails the run before it puts anything in
// place, wherever the log met the full disk.
TEST_F(ExportRunFullDisk, TheLog)
{
    const qint64 steps = LogOffsetOf("Reading Student Demographics");
    const qint64 staging = LogOffsetOf("Start Attendance Table");
    const qint64 readBack = LogOffsetOf("Exporting Daily Attendance from DB");
    ASSERT_GT(steps, 0);
    ASSERT_GT(staging, steps);
    ASSERT_GT(readBack, staging);
    const Fault faults[] = {
        DiskFull(QStringLiteral("the log from its first byte"), LogFile, 0),
        DiskFull(QStringLiteral("the log in the data steps"), LogFile, steps),
        DiskFull(QStringLiteral("the log in the staging"), LogFile, staging),
        DiskFull(QStringLiteral("the log in the read-back"), LogFile, readBack),
    };
    for (const Fault& fault : faults) {
        ChildProcess::Result r;
        Check(fault, &r);
        // The host hears the system's reason, also where the disk took part
        // of a write.
        const QStringList errors = r.ErrLines().filter(QStringLiteral("error\tLog File Error\t"));
        ASSERT_EQ(errors.size(), 1) << fault.what.toStdString() << "\n" << r.err.toStdString();
        EXPECT_TRUE(errors.first().endsWith(QStringLiteral(": No space left on device")))
            << fault.what.toStdString() << ": " << errors.first().toStdString();
    }
}

}  // namespace
