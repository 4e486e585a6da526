// Attendance in whole exports as the host runs them: the real program stages
// the generated school's attendance records in Attendance/Attendance.db and
// sends the rows whose code changed in its update file. A run that fails, or
// is killed, sends nothing and marks nothing, so the next good run sends what
// it could not.

#include "ExportRunFixture.h"

#include <QFileInfo>
#include <QMap>

#include <sqlite3.h>

#include <algorithm>
#include <set>
#include <utility>

#include "QtTestText.h"
#include "SqliteDatabase.h"

namespace {

// Each test that changes its source or its staging database has its own.
const QString ChangingDsn = QStringLiteral("vesk_att");
const QString FilterDsn = QStringLiteral("vesk_att_filter");
const QString WindowDsn = QStringLiteral("vesk_att_window");
const QString CodesDsn = QStringLiteral("vesk_att_codes");
const QString TriggerDsn = QStringLiteral("vesk_att_trigger");
const QString KillDsn = QStringLiteral("vesk_att_kill");

const QString Daily = QStringLiteral("Cached Daily Attendance");
const QString Period = QStringLiteral("Cached Period Attendance");
const QString StagingDatabase = QStringLiteral("Attendance/Attendance.db");

// The first day of the generated school's year, its first run and the day after.
const char kSchoolStart[] = "2025-09-01";
const QString FirstClock = QStringLiteral("2026-03-10 09:00:00");
const QString FirstUpdateFile = QStringLiteral("Update 20260310090000.QMV");
const QString LaterClock = QStringLiteral("2026-03-10 15:00:00");
const QString LaterUpdateFile = QStringLiteral("Update 20260310150000.QMV");
const QString NextClock = QStringLiteral("2026-03-10 16:00:00");
const QString NextUpdateFile = QStringLiteral("Update 20260310160000.QMV");

// The source's attendance as the two steps should stage it on the first run,
// "student|YYYYMMDD|key|code": school 1 or 0 throughout, a code that is not
// empty or blank, dates from the school's first day to today. The students
// are filtered by the caller.
const char kPeriodOracle[] = R"sql(
SELECT a.iStudentID, strftime('%Y%m%d', a.dDate), c.iTrackID || '-' || a.iBlockNumber, a.iAttendanceStatusID
FROM Attendance a JOIN Class c ON c.iClassID = a.iClassID JOIN Track t ON t.iTrackID = c.iTrackID
JOIN AttendanceStatus s ON s.iAttendanceStatusID = a.iAttendanceStatusID
WHERE TRIM(s.cCode) <> '' AND a.iSchoolID IN (0, 1) AND c.iSchoolID IN (0, 1) AND t.iSchoolID IN (0, 1)
  AND a.dDate BETWEEN '2025-09-01' AND '2026-03-10')sql";
const char kDailyOracle[] = R"sql(
SELECT a.iStudentID, strftime('%Y%m%d', a.dDate), b.cName, a.iAttendanceStatusID
FROM Attendance a JOIN Student st ON st.iStudentID = a.iStudentID JOIN Track t ON t.iTrackID = st.iTrackID
JOIN AttendanceBlocks b ON b.iTrackID = st.iTrackID AND b.iBlockNumber = a.iBlockNumber
JOIN AttendanceStatus s ON s.iAttendanceStatusID = a.iAttendanceStatusID
WHERE a.iClassID = 0 AND TRIM(s.cCode) <> '' AND a.iSchoolID IN (0, 1) AND b.iSchoolID IN (0, 1)
  AND t.iSchoolID IN (0, 1) AND st.iSchoolID IN (0, 1) AND a.dDate BETWEEN '2025-09-01' AND '2026-03-10')sql";

class ExportRunAttendance : public ExportRunFixture
{
protected:
    static void SetUpTestSuite()
    {
        built_ = BuildSources({{ChangingDsn, QString()},
                               {FilterDsn, QString()},
                               {WindowDsn, QString()},
                               {CodesDsn, QString()},
                               {TriggerDsn, QString()},
                               {KillDsn, QString()}});
    }

    void SetUp() override
    {
        ASSERT_TRUE(built_);
        ExportRunFixture::SetUp();
    }

    // The tables of an update file: title -> data rows, "|" between fields,
    // trailing empty fields left out.
    QMap<QString, QStringList> UpdateTables(const QString& name) const
    {
        QMap<QString, QStringList> tables;
        const QStringList lines = OutRows(name);
        qsizetype i = lines.indexOf(QStringLiteral("// Import Files and Headers"));
        if (i < 0)
            return tables;
        // Each table: "// " + title, the column line, the rows, "*" and an
        // empty line; the timing block ends the file.
        for (i += 3; i + 1 < lines.size() && lines.at(i).startsWith(QStringLiteral("// ")) &&
                     !lines.at(i).startsWith(QStringLiteral("//  Timing"));) {
            QStringList& rows = tables[lines.at(i).mid(3)];
            for (i += 2; i < lines.size() && lines.at(i) != QStringLiteral("*"); ++i) {
                QString row = lines.at(i);
                while (row.endsWith(QLatin1Char('\t')))
                    row.chop(1);
                rows.append(row.replace(QLatin1Char('\t'), QLatin1Char('|')));
            }
            i += 2;  // the terminator and the empty line after it
        }
        return tables;
    }

    // The included students: those of the student file.
    std::set<QString> Students() const
    {
        std::set<QString> keys;
        for (const QString& row : OutRows(QStringLiteral("Students.qtb")))
            keys.insert(Fields(row).first());
        return keys;
    }

    // The rows of a query, "|" between the fields, sorted.
    static QStringList Select(const QString& path, const char* sql)
    {
        sqlite3* db = nullptr;
        QStringList rows;
        if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK) {
                while (sqlite3_step(statement) == SQLITE_ROW) {
                    QStringList fields;
                    for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
                        fields.append(QString::fromUtf8(text ? text : ""));
                    }
                    rows.append(fields.join(QLatin1Char('|')));
                }
            }
            if (sqlite3_finalize(statement) != SQLITE_OK)
                ADD_FAILURE() << sqlite3_errmsg(db) << ": " << sql;
        }
        sqlite3_close(db);
        rows.sort();
        return rows;
    }

    static void Execute(const QString& path, const QString& sql)
    {
        sqlite::Database db;
        db.Open(path.toUtf8().constData(), "", SQLITE_OPEN_READWRITE);
        db.Execute(sql.toUtf8().constData());
    }

    // The expected rows of the first run, of the included students only.
    QStringList Oracle(const QString& dsn, const char* sql) const
    {
        const std::set<QString> students = Students();
        QStringList rows;
        for (const QString& row : Select(SourcePath(dsn), sql)) {
            if (students.count(row.section(QLatin1Char('|'), 0, 0)))
                rows.append(row);
        }
        return rows;
    }

    // Staged rows not sent yet: a new code the last complete update file did
    // not carry.
    QStringList Unsent() const
    {
        return Select(Out(StagingDatabase),
                      "SELECT 'P', stdkey, attdate, perkey, newcode FROM PERIOD_ATT WHERE newcode IS NOT oldcode "
                      "UNION ALL SELECT 'D', stdkey, attdate, timeframe, newcode FROM DAILY_ATT "
                      "WHERE newcode IS NOT oldcode");
    }

    // Changes the code of the source's records behind the latest period row
    // of the first update file dated from first to last (YYYYMMDD); the row
    // as the next update file should send it.
    QString ChangePeriodCode(const QString& dsn, const QString& first, const QString& last) const
    {
        QStringList rows;
        for (const QString& row : UpdateTables(FirstUpdateFile).value(Period)) {
            const QString day = row.section(QLatin1Char('|'), 1, 1);
            if (day >= first && day <= last)
                rows.append(row);
        }
        std::sort(rows.begin(), rows.end(), [](const QString& a, const QString& b) {
            return a.section(QLatin1Char('|'), 1, 1) < b.section(QLatin1Char('|'), 1, 1);
        });
        if (rows.isEmpty())
            return QString();
        const QStringList fields = rows.last().split(QLatin1Char('|'));
        const QString code = fields.at(3) == QStringLiteral("6") ? QStringLiteral("1") : QStringLiteral("6");
        // Every record staged under that key: the student's records of that
        // day and block in classes of that track.
        Execute(SourcePath(dsn),
                QStringLiteral("UPDATE Attendance SET iAttendanceStatusID = %1 WHERE iStudentID = %2 AND dDate = '%3' "
                               "AND iBlockNumber = %4 AND iClassID IN (SELECT iClassID FROM Class WHERE iTrackID = %5)")
                    .arg(code, fields.at(0), StagedDate(fields.at(1)), fields.at(2).section(QLatin1Char('-'), 1),
                         fields.at(2).section(QLatin1Char('-'), 0, 0)));
        return QStringList({fields.at(0), fields.at(1), fields.at(2), code}).join(QLatin1Char('|'));
    }

    // YYYYMMDD as the staging database holds it.
    static QString StagedDate(const QString& day)
    {
        return day.left(4) + QLatin1Char('-') + day.mid(4, 2) + QLatin1Char('-') + day.mid(6, 2);
    }

    // Every staged row of both tables, with its codes.
    QStringList AllStaged() const
    {
        return Select(Out(StagingDatabase),
                      "SELECT 'P', stdkey, attdate, perkey, header, newcode, oldcode FROM PERIOD_ATT UNION ALL "
                      "SELECT 'D', stdkey, attdate, timeframe, header, newcode, oldcode FROM DAILY_ATT");
    }

    // A good first run of the test's source; its period rows are not empty.
    void FirstRun(const QString& dsn)
    {
        const ChildProcess::Result r = Run(dsn, FirstClock);
        ASSERT_EQ(r.code, 0) << r.out.toStdString();
        ASSERT_FALSE(UpdateTables(FirstUpdateFile).value(Period).isEmpty());
        ASSERT_TRUE(Unsent().isEmpty());
    }

    // What every failed or killed run leaves: no update file of its own (not
    // even an unfinished one), the run-state file of the run before, and the
    // staging database as that run left it.
    void ExpectNothingSent(const QString& runStateBefore, const QStringList& stagedBefore)
    {
        EXPECT_EQ(OutFiles(QStringLiteral("*.QMV")), QStringList({FirstUpdateFile}));
        EXPECT_EQ(readAll(Out(RunStateFile)), runStateBefore);
        EXPECT_EQ(AllStaged(), stagedBefore);
    }

    // The next good run sends exactly the rows given, in the period table.
    void ExpectNextRunSends(const QString& dsn, const QStringList& period)
    {
        const ChildProcess::Result r = Run(dsn, NextClock);
        ASSERT_EQ(r.code, 0) << r.out.toStdString();
        const QMap<QString, QStringList> tables = UpdateTables(NextUpdateFile);
        QStringList sent = tables.value(Period);
        sent.sort();
        QStringList expected = period;
        expected.sort();
        EXPECT_EQ(sent, expected);
        EXPECT_TRUE(tables.value(Daily).isEmpty());
        EXPECT_TRUE(Unsent().isEmpty()) << Unsent().join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(OutFiles(QStringLiteral("*.tmp*")).filter(QStringLiteral("QMV")).isEmpty());
    }

    static bool built_;
};

bool ExportRunAttendance::built_ = false;

TEST_F(ExportRunAttendance, SendsTheWindowsRowsThenNothingThenExactlyTheRowWhoseCodeChanged)
{
    ChildProcess::Result r = Run(ChangingDsn, FirstClock);
    ASSERT_EQ(r.code, 0) << r.out.toStdString();

    // The first run: every record of the year up to today, of the included
    // students, with a code.
    QMap<QString, QStringList> tables = UpdateTables(FirstUpdateFile);
    EXPECT_EQ(tables.keys(), QStringList({Daily, Period}));
    for (const auto& [title, sql] : {std::pair{Daily, kDailyOracle}, std::pair{Period, kPeriodOracle}}) {
        QStringList sent = tables.value(title);
        sent.sort();
        const QStringList expected = Oracle(ChangingDsn, sql);
        EXPECT_GT(expected.size(), 20) << title.toStdString();
        EXPECT_EQ(sent, expected) << title.toStdString();
        for (const QString& row : sent)
            EXPECT_GE(row.section(QLatin1Char('|'), 1, 1), QString::fromLatin1(kSchoolStart).remove(QLatin1Char('-')));
    }
    EXPECT_EQ(Header(QStringLiteral("AttCodes.qtb")),
              QStringList({QStringLiteral("AttCodeKey"), QStringLiteral("AttCodeCode"), QStringLiteral("AttCodeDesc")}));
    // The empty and the blank code are no codes.
    EXPECT_EQ(OutRows(QStringLiteral("AttCodes.qtb")),
              QStringList({QStringLiteral("1\tA\tAbsent"), QStringLiteral("2\tL\tLate"),
                           QStringLiteral("3\tE\tExcused"), QStringLiteral("6\tM\tMedical")}));
    const QString runState = readAll(Out(RunStateFile));
    for (const char* entry : {"<OverlapInDays OverlapValue=\"14\"/>", "<UpdateDate UpdateDateValue=\"09-Mar-2026\"/>",
                              "<UpdateDateTime UpdateDateTimeValue=\"09-Mar-2026 9:00:00\"/>"})
        EXPECT_TRUE(runState.contains(QLatin1String(entry))) << entry << "\n" << runState.toStdString();

    // A day later nothing has changed: both tables are there, without rows.
    r = Run(ChangingDsn, QStringLiteral("2026-03-11 09:00:00"));
    ASSERT_EQ(r.code, 0) << r.out.toStdString();
    tables = UpdateTables(QStringLiteral("Update 20260311090000.QMV"));
    EXPECT_EQ(tables.keys(), QStringList({Daily, Period}));
    EXPECT_TRUE(tables.value(Daily).isEmpty());
    EXPECT_TRUE(tables.value(Period).isEmpty());
    EXPECT_TRUE(readAll(Out(RunStateFile)).contains(QStringLiteral("<UpdateDate UpdateDateValue=\"10-Mar-2026\"/>")));

    // A code changed in the source: that row alone, with its new code.
    const QString changed = ChangePeriodCode(ChangingDsn, QStringLiteral("20260301"), QStringLiteral("20260310"));
    ASSERT_FALSE(changed.isEmpty());
    r = Run(ChangingDsn, QStringLiteral("2026-03-12 09:00:00"));
    ASSERT_EQ(r.code, 0) << r.out.toStdString();
    tables = UpdateTables(QStringLiteral("Update 20260312090000.QMV"));
    EXPECT_EQ(tables.value(Period), QStringList({changed}));
    EXPECT_TRUE(tables.value(Daily).isEmpty());
}

TEST_F(ExportRunAttendance, EachAttendanceFilterLeavesItsSideOutAndBothLeaveOutTheUpdateFile)
{
    const struct {
        QStringList options;
        QStringList tables;
        const char* filtering;
    } cases[] = {
        {{QStringLiteral("--filterperiod=true")}, {Daily}, "Filtering Period Attendance"},
        {{QStringLiteral("--filterdaily=true")}, {Period}, "Filtering Daily Attendance"},
        {{QStringLiteral("--filterperiod=true"), QStringLiteral("--filterdaily=true")}, {}, "Filtering Attendance Codes"},
    };
    int n = 0;
    for (const auto& c : cases) {
        out_ = sandbox_.filePath(QStringLiteral("out%1").arg(++n));
        const ChildProcess::Result r = Run(FilterDsn, FirstClock, c.options);
        ASSERT_EQ(r.code, 0) << r.out.toStdString();
        EXPECT_TRUE(LogText().contains(QLatin1String(c.filtering))) << c.filtering;
        if (c.tables.isEmpty()) {
            EXPECT_TRUE(OutFiles(QStringLiteral("*.QMV")).isEmpty());
            EXPECT_FALSE(QFileInfo::exists(Out(QStringLiteral("AttCodes.qtb"))));
            EXPECT_FALSE(QFileInfo::exists(Out(StagingDatabase)));
            continue;
        }
        const QMap<QString, QStringList> tables = UpdateTables(FirstUpdateFile);
        EXPECT_EQ(tables.keys(), c.tables) << c.filtering;
        EXPECT_FALSE(tables.value(c.tables.first()).isEmpty());
        EXPECT_FALSE(OutRows(QStringLiteral("AttCodes.qtb")).isEmpty());
    }
}

// In every test below a code changes in the source where the next run's
// first window reads it (the window starts 14 days before the update date,
// 9 March), and the next run fails or is killed.

// A window whose query fails (records the source cannot read) ends the run;
// the windows before it stay staged.
TEST_F(ExportRunAttendance, AWindowQueryThatFailsSendsNothingAndTheNextRunSendsTheRow)
{
    FirstRun(WindowDsn);
    const QString runState = readAll(Out(RunStateFile));
    const QStringList staged = AllStaged();
    const QString changed = ChangePeriodCode(WindowDsn, QStringLiteral("20260223"), QStringLiteral("20260228"));
    ASSERT_FALSE(changed.isEmpty());
    Execute(SourcePath(WindowDsn),
            "ALTER TABLE Attendance RENAME TO AttendanceRows;"
            "CREATE VIEW Attendance AS SELECT iAttendanceID, iStudentID, iClassID, dDate, iBlockNumber,"
            " CASE WHEN dDate >= '2026-03-08' THEN abs(-9223372036854775807 - 1) ELSE iAttendanceStatusID END"
            " AS iAttendanceStatusID, iSchoolID FROM AttendanceRows;");

    const ChildProcess::Result r = Run(WindowDsn, LaterClock);
    EXPECT_EQ(r.code, 1) << r.out.toStdString();
    EXPECT_TRUE(LogText().contains(QStringLiteral("integer overflow")));
    ExpectNothingSent(runState, staged);

    Execute(SourcePath(WindowDsn), "DROP VIEW Attendance; ALTER TABLE AttendanceRows RENAME TO Attendance;");
    ExpectNextRunSends(WindowDsn, {changed});
}

// Without the status table every row would be rejected after its window was
// blanked: attendance is left alone, nothing blanked, and the update file
// goes without attendance tables.
TEST_F(ExportRunAttendance, AMissingStatusTableSkipsAttendanceBeforeAnythingIsBlanked)
{
    FirstRun(CodesDsn);
    const QString changed = ChangePeriodCode(CodesDsn, QStringLiteral("20260223"), QStringLiteral("20260228"));
    ASSERT_FALSE(changed.isEmpty());
    const QStringList staged = AllStaged();
    Execute(SourcePath(CodesDsn), "ALTER TABLE AttendanceStatus RENAME TO StatusAside;");

    const ChildProcess::Result r = Run(CodesDsn, LaterClock);
    EXPECT_EQ(r.code, 0) << r.out.toStdString();
    EXPECT_TRUE(LogText().contains(
        QStringLiteral("Skipping Period and Daily Attendance because table AttendanceStatus does not exist.")));
    EXPECT_EQ(OutFiles(QStringLiteral("*.QMV")), QStringList({FirstUpdateFile, LaterUpdateFile}));
    EXPECT_TRUE(readAll(Out(LaterUpdateFile)).contains(QStringLiteral("//  Timing")));
    EXPECT_TRUE(UpdateTables(LaterUpdateFile).isEmpty());
    EXPECT_EQ(AllStaged(), staged);
    // The list of codes is left out too, with its header.
    EXPECT_TRUE(LogText().contains(QStringLiteral("Skipping Attendance Codes because AttendanceStatus does not exist.")));
    EXPECT_TRUE(Header(QStringLiteral("AttCodes.qtb")).isEmpty());

    Execute(SourcePath(CodesDsn), "ALTER TABLE StatusAside RENAME TO AttendanceStatus;");
    ExpectNextRunSends(CodesDsn, {changed});
}

// A staged row that cannot be updated (a trigger of the staging database
// refuses the rows of one student) is counted, and the run fails once the
// others are staged.
TEST_F(ExportRunAttendance, AStagingRowThatFailsFailsTheRunAndTheNextRunSendsTheRow)
{
    FirstRun(TriggerDsn);
    const QString runState = readAll(Out(RunStateFile));
    const QStringList staged = AllStaged();
    const QString changed = ChangePeriodCode(TriggerDsn, QStringLiteral("20260223"), QStringLiteral("20260228"));
    ASSERT_FALSE(changed.isEmpty());
    // Another student with rows in the window.
    const QStringList others = Select(Out(StagingDatabase),
                                      QStringLiteral("SELECT stdkey FROM PERIOD_ATT WHERE attdate >= '2026-02-23' "
                                                     "AND stdkey <> '%1'")
                                          .arg(changed.section(QLatin1Char('|'), 0, 0))
                                          .toUtf8()
                                          .constData());
    ASSERT_FALSE(others.isEmpty());
    const QString refused = others.first();
    Execute(Out(StagingDatabase), QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON PERIOD_ATT "
                                                 "WHEN NEW.stdkey = '%1' AND NEW.newcode <> '' "
                                                 "BEGIN SELECT RAISE(ABORT, 'refused'); END;")
                                      .arg(refused));

    const ChildProcess::Result r = Run(TriggerDsn, LaterClock);
    EXPECT_EQ(r.code, 1) << r.out.toStdString();
    const QString log = LogText();
    EXPECT_TRUE(log.contains(QStringLiteral("rows of PERIOD_ATT could not be staged."))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Attendance: Update Row: Sql Error: refused")));
    ExpectNothingSent(runState, staged);

    Execute(Out(StagingDatabase), "DROP TRIGGER refuse;");
    ExpectNextRunSends(TriggerDsn, {changed});
}

// Killed the moment the finished update file would take its name: no update
// file, nothing marked; the next run sends the row (and clears the remains).
TEST_F(ExportRunAttendance, AProcessKilledBeforeTheUpdateFileIsInPlaceSendsNothingAndTheNextRunSendsTheRow)
{
    FirstRun(KillDsn);
    const QString runState = readAll(Out(RunStateFile));
    const QStringList staged = AllStaged();
    const QString changed = ChangePeriodCode(KillDsn, QStringLiteral("20260223"), QStringLiteral("20260228"));
    ASSERT_FALSE(changed.isEmpty());

    preload_ = {QStringLiteral(KILL_AT_RENAME)};
    env_ = {{QStringLiteral("VESK_KILL_AT_RENAME"), QStringLiteral(".QMV")}};
    const ChildProcess::Result r = Run(KillDsn, LaterClock);
    EXPECT_EQ(r.code, -1) << r.out.toStdString();
    // It got as far as a complete update file under the temporary name.
    EXPECT_TRUE(readAll(Out(LaterUpdateFile + QStringLiteral(".tmp"))).contains(QStringLiteral("//  Timing")));
    ExpectNothingSent(runState, staged);

    preload_.clear();
    env_.clear();
    ExpectNextRunSends(KillDsn, {changed});
    EXPECT_FALSE(QFileInfo::exists(Out(LaterUpdateFile + QStringLiteral(".tmp"))));
    EXPECT_FALSE(QFileInfo::exists(Out(LaterUpdateFile)));
}

}  // namespace
