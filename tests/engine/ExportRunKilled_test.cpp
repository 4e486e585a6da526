// Whole exports killed part way, as a crash or a power cut ends them. Day
// after day attendance codes change in the source (codes changed, records
// gone, records new), and each day's run is killed at one point of its way
// (the log, the data steps, the custom-field and master files, the staging of
// both tables, the update file, its rename, the commit of the staging with the
// marks of its rows, the run-state file) and then run again. Beside it the same days
// run without kills. After every day both folders must hold the same import:
// the same files, the same staging database, and the same attendance for the
// host, which imports the update files in the order of their names and keeps
// for each key the last row sent for it. What a kill leaves must never be
// misread: the run-state file is the earlier one or a whole new one, the
// staging database reads and passes its integrity check.
//
// The kills come from the libfiu failure points of the preloaded library
// FileFaults (tests/engine/FileFaults.cpp): the nth write, sync, close,
// rename or unlink of a named file kills the process before it is made.

#include "ExportRunFixture.h"

#include <QDate>
#include <QProcess>

#include "ImportFolder.h"
#include "QtTestText.h"

namespace {

const QString SourceDay = QStringLiteral("2026-06-01");
constexpr int kKill = 9;  // SIGKILL

struct KillPoint {
    const char* point;
    int nth;
};

class ExportRunKilled : public ExportRunFixture
{
protected:
    static void SetUpTestSuite()
    {
        built_ = BuildSources({{QStringLiteral("vesk_killed_a"), QString()}, {QStringLiteral("vesk_killed_b"), QString()}},
                              Students, SourceDay);
    }

    void SetUp() override
    {
        ASSERT_TRUE(built_);
        ExportRunFixture::SetUp();
    }

    // The day's changes in the source: codes of recent records change, some
    // records of five days ago go, a week ago's records come again today.
    bool ChangeSource(const QString& dsn, int day, const QString& today) const
    {
        const QString sql =
            QStringLiteral(
                "UPDATE Attendance SET iAttendanceStatusID = CASE iAttendanceStatusID WHEN 1 THEN 3 WHEN 3 THEN 6 "
                "WHEN 6 THEN 2 ELSE 1 END WHERE dDate >= date('%1', '-12 days') AND (rowid + %2) % 4 = 0;"
                "DELETE FROM Attendance WHERE dDate = date('%1', '-5 days') AND (rowid + %2) % 3 = 0;"
                "INSERT INTO Attendance (iStudentID, iClassID, dDate, iBlockNumber, iAttendanceStatusID, iSchoolID) "
                "SELECT iStudentID, iClassID, '%1', iBlockNumber, iAttendanceStatusID, iSchoolID FROM Attendance "
                "WHERE dDate = date('%1', '-7 days');")
                .arg(today)
                .arg(day);
        QProcess sqlite;
        sqlite.start(QStringLiteral("sqlite3"), {SourcePath(dsn), sql});
        return sqlite.waitForFinished() && sqlite.exitCode() == 0;
    }

    // Day by day: the source changes, the run without kills, the killed run
    // and the run after it; then both folders are compared.
    void RunDays(const QString& dsn, std::initializer_list<KillPoint> kills)
    {
        const QString reference = sandbox_.filePath(QStringLiteral("reference"));
        const QString killed = sandbox_.filePath(QStringLiteral("killed"));
        int day = 0;
        int sent = 0;
        for (const KillPoint& kill : kills) {
            const QString today = QDate::fromString(SourceDay, Qt::ISODate).addDays(day).toString(Qt::ISODate);
            SCOPED_TRACE(QStringLiteral("%1: killed at pass %2 of %3").arg(today).arg(kill.nth).arg(kill.point).toStdString());
            if (day > 0) {
                ASSERT_TRUE(ChangeSource(dsn, day, today));
            }
            ++day;

            out_ = reference;
            env_ = {LeakCheckOff()};
            ChildProcess::Result r = Run(dsn, today + QStringLiteral(" 10:00:00"));
            ASSERT_EQ(r.code, 0) << r.out.toStdString();

            out_ = killed;
            const QString runStateBefore = readAll(Out(RunStateFile));
            preload_ = {QStringLiteral(FILE_FAULTS)};
            env_ = {LeakCheckOff(),
                    {QStringLiteral("VESK_FIU_ENABLE"),
                     QStringLiteral("enable name=%1,failnum=%2,failinfo=%3").arg(kill.point).arg(kKill).arg(kill.nth)}};
            r = Run(dsn, today + QStringLiteral(" 09:00:00"));
            preload_.clear();
            env_ = {LeakCheckOff()};
            ASSERT_EQ(r.code, -1) << "the kill point was not reached\n" << r.out.toStdString();

            // Nothing left that the next run could misread.
            const QString runState = readAll(Out(RunStateFile));
            EXPECT_TRUE(runState == runStateBefore || runState.endsWith(QStringLiteral("</SchoolConfig>\r\n")))
                << runState.toStdString();
            EXPECT_FALSE(ImportFolder::StagedRows(killed).value(0).startsWith(QStringLiteral("unreadable")))
                << ImportFolder::StagedRows(killed).value(0).toStdString();
            EXPECT_EQ(ImportFolder::UnfinishedUpdateFiles(killed), QStringList());

            r = Run(dsn, today + QStringLiteral(" 10:00:00"));
            ASSERT_EQ(r.code, 0) << r.out.toStdString();

            QMap<QString, QByteArray> files = ImportFolder::ImportFiles(killed);
            QMap<QString, QByteArray> expected = ImportFolder::ImportFiles(reference);
            // A killed run's update file may have got its name (its rows then
            // come again in the next one): the host's attendance is compared.
            for (auto* set : {&files, &expected}) {
                for (const QString& name : set->keys()) {
                    if (name.endsWith(QStringLiteral(".QMV")))
                        set->remove(name);
                }
            }
            EXPECT_EQ(files.keys(), expected.keys());
            for (auto it = expected.begin(); it != expected.end(); ++it)
                EXPECT_TRUE(files.value(it.key()) == it.value()) << it.key().toStdString() << " differs";
            const QStringList held = ImportFolder::HostAttendance(reference);
            EXPECT_EQ(ImportFolder::HostAttendance(killed), held);
            EXPECT_EQ(ImportFolder::StagedRows(killed), ImportFolder::StagedRows(reference));
            EXPECT_EQ(ImportFolder::UnfinishedFiles(killed), QStringList());
            EXPECT_EQ(ImportFolder::UnfinishedUpdateFiles(killed), QStringList());
            sent = int(held.size());
        }
        // The days sent the year's attendance and the changes of every day.
        EXPECT_GT(sent, 100);
    }

    static bool built_;
};

bool ExportRunKilled::built_ = false;

// The first day's run is the first of all: a full export, the whole year staged.
TEST_F(ExportRunKilled, TenDaysKilledAtTheLogTheDataStepsTheStagingAndTheUpdateFile)
{
    RunDays(QStringLiteral("vesk_killed_a"),
            {
                {"vesk/write/Attendance.db-journal", 5},     // the first run, staging the year
                {"vesk/write/Vesk--1-*", 1},                 // the log's first line
                {"vesk/write/Students.qtb", 1},              // a data file being written
                {"vesk/rename/Vesk.QMX", 1},                 // the master file whole, not in place
                {"vesk/write/Update*", 1},                   // the update file begun
                {"vesk/write/Attendance.db-journal", 1},     // the blanking of the period table
                {"vesk/write/Attendance.db-journal", 5},     // the blanking and staging of both tables
                {"vesk/close/Update*", 1},                   // the update file complete
                {"vesk/rename/Update*", 1},                  // ... not in place
                {"vesk/sync/Attendance.db-journal", 1},      // in place, its rows not committed
            });
}

TEST_F(ExportRunKilled, TenDaysKilledAtTheCustomFieldFileTheMasterFileTheCommitsAndTheRunStateFile)
{
    RunDays(QStringLiteral("vesk_killed_b"),
            {
                {"vesk/rename/StudentCustomConfig.txt", 1},  // the first run: a custom-field file whole
                {"vesk/write/Calendar.qtb", 1},              // the first data step
                {"vesk/close/StudentSched.qtb", 1},          // a data file complete
                {"vesk/write/Vesk.QMX.tmp", 1},              // the master file begun
                {"vesk/write/Attendance.db-journal", 2},     // the staging of the period table
                {"vesk/write/Attendance.db", 2},             // the commit half written into the database
                {"vesk/write/SchoolConfig.xml.tmp", 1},      // the run-state file begun
                {"vesk/sync/Attendance.db-journal", 2},      // the commit's journal whole, nothing written
                {"vesk/rename/SchoolConfig.xml", 1},         // marks committed, run-state file not in place
                {"vesk/write/Data*", 1},                     // everything in place, no status yet
            });
}

}  // namespace
