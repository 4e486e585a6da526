// Attendance over sequences of real runs into one import folder, as schools
// run the program: nightly runs while the source changes between them (codes
// changed, records entered and deleted), and among them a run that fails, a
// side filtered or turned on, a semester or school year that begins, students
// who withdraw, the clock or the time zone moving back, two runs within one
// second or started together. The host is the model of HostModel.h: it
// imports the folder's update files in the order of their names.
//
// After every run:
//  P1 a row of a new update file goes out with an empty code (the host then
//     deletes the record) only when the source no longer holds a record under
//     its key with a code that is not empty or blank;
//  P2 every row the staging database counts as sent (its old code set) is
//     what the host holds under its key: the code it was sent with, or
//     nothing for an empty one; no update file was replaced or deleted.
// Once the runs settle (a plain run after the sequence):
//  P3 the host holds exactly what a first run into an empty folder at the same
//     moment sends, for the students and the days that run includes: the
//     source's current attendance of the school year. Rows of students the
//     export no longer includes may stay, as nothing may delete them.
//
// The generated school has a few hundred students; the runs see the SQLite
// ODBC driver, the clock fixed through libfaketime at an instant and a time
// zone of the test's choosing, and the staging database and update files as
// the program leaves them.

#include "ExportRunFixture.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>

#include <sqlite3.h>

#include <algorithm>
#include <future>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <utility>

#include "HostModel.h"
#include "ImportFolder.h"
#include "QtTestText.h"

namespace {

using HostModel::Key;

constexpr int kStudents = 300;
const QString Dsn = QStringLiteral("vesk_property");
const QString DailyTitle = QStringLiteral("Cached Daily Attendance");
const QString PeriodTitle = QStringLiteral("Cached Period Attendance");
const QString StagingDatabase = QStringLiteral("Attendance/Attendance.db");
// The source's attendance, and where it is kept while a view that fails
// stands in its place.
const QString AttendanceTable = QStringLiteral("Attendance");
const QString AttendanceAside = QStringLiteral("AttendanceRows");
// A value the source cannot compute: reading it fails the query.
const QString Overflow = QStringLiteral("abs(-9223372036854775807 - 1)");

const QStringList PlainRun;
const QStringList AttendanceOnly = {QStringLiteral("--att")};

// A moment of a run: the instant and the time zone the machine is set to.
struct Moment {
    QDateTime instant;
    QByteArray zone;

    // A local time ("YYYY-MM-DD hh:mm:ss") in zone.
    static Moment Local(const QString& local, const char* zone = "UTC")
    {
        const QDateTime t = QDateTime::fromString(local, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        return {QDateTime(t.date(), t.time(), QTimeZone(zone)).toUTC(), zone};
    }
    // A time in UTC, the machine set to zone: the one way to name either of
    // the two 01:30 of the night the clock falls back.
    static Moment Utc(const QString& utc, const char* zone)
    {
        const QDateTime t = QDateTime::fromString(utc, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        return {QDateTime(t.date(), t.time(), QTimeZone(QByteArrayLiteral("UTC"))), zone};
    }

    QDateTime LocalTime() const { return instant.toTimeZone(QTimeZone(zone)); }
    QDate Today() const { return LocalTime().date(); }
    QString Text() const
    {
        return LocalTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss ")) + QString::fromLatin1(zone);
    }
};

QString Iso(const QDate& day)
{
    return day.toString(Qt::ISODate);
}

// "YYYYMMDD", as the update files write a date.
QString Compact(const QDate& day)
{
    return day.toString(QStringLiteral("yyyyMMdd"));
}

// A SQLite database of the test: the source or the staging database.
class Database
{
public:
    Database(const QString& path, int flags) : path_(path)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &db_, flags, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << "cannot open " << path.toStdString() << ": " << sqlite3_errmsg(db_);
            sqlite3_close(db_);
            db_ = nullptr;
        }
    }
    ~Database() { sqlite3_close(db_); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    bool Execute(const QString& sql)
    {
        char* error = nullptr;
        const bool ok = db_ && sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &error) == SQLITE_OK;
        if (!ok)
            ADD_FAILURE() << "SQL on " << path_.toStdString() << " failed: " << (error ? error : "not open") << "\n"
                          << sql.toStdString();
        sqlite3_free(error);
        return ok;
    }

    // The rows of a query with its parameters bound as text; a NULL reads as
    // "<null>".
    QList<QStringList> Select(const QString& sql, const QStringList& parameters = QStringList())
    {
        QList<QStringList> rows;
        sqlite3_stmt* statement = nullptr;
        if (!db_ || sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << "cannot prepare on " << path_.toStdString() << ": "
                          << (db_ ? sqlite3_errmsg(db_) : "not open") << "\n"
                          << sql.toStdString();
            return rows;
        }
        for (int i = 0; i < parameters.size(); ++i) {
            const QByteArray value = parameters.at(i).toUtf8();
            sqlite3_bind_text(statement, i + 1, value.constData(), int(value.size()), SQLITE_TRANSIENT);
        }
        int step;
        while ((step = sqlite3_step(statement)) == SQLITE_ROW)
            rows.append(ImportFolder::RowFields(statement));
        if (step != SQLITE_DONE)
            ADD_FAILURE() << "query on " << path_.toStdString() << " failed: " << sqlite3_errmsg(db_) << "\n"
                          << sql.toStdString();
        sqlite3_finalize(statement);
        return rows;
    }

    QString Value(const QString& sql, const QStringList& parameters = QStringList())
    {
        return Select(sql, parameters).value(0).value(0);
    }

    bool HasTable(const QString& name)
    {
        return Value(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type IN ('table', 'view') AND name = ?"),
                     {name}) != QStringLiteral("0");
    }

private:
    QString path_;
    sqlite3* db_ = nullptr;
};

// A row found against a property, with what was found.
struct Finding {
    Key key;
    QString note;
};

// How many, of which tables, students and days, and a few of them.
std::string Summary(const QList<Finding>& findings)
{
    constexpr int kShown = 4;
    if (findings.isEmpty())
        return "none";
    QSet<QString> students;
    QString first = findings.first().key.date;
    QString last = first;
    int daily = 0;
    for (const Finding& f : findings) {
        students.insert(f.key.student);
        first = std::min(first, f.key.date);
        last = std::max(last, f.key.date);
        daily += f.key.table == DailyTitle;
    }
    QString text = QStringLiteral("%1 rows (%2 daily, %3 period) of %4 students dated %5 to %6, e.g.")
                       .arg(findings.size())
                       .arg(daily)
                       .arg(findings.size() - daily)
                       .arg(students.size())
                       .arg(first, last);
    for (int i = 0; i < std::min<qsizetype>(kShown, findings.size()); ++i)
        text +=
            QStringLiteral("\n    ") + findings.at(i).key.Text() +
            (findings.at(i).note.isEmpty() ? QString() : QStringLiteral(" (") + findings.at(i).note + QLatin1Char(')'));
    return text.toStdString();
}

// The staging database's two tables, as the update files name them.
struct StagingTable {
    const char* name;
    const char* keyColumn;
    const QString& title;
    const char* defaultHeader;
};
const StagingTable StagingTables[] = {{"DAILY_ATT", "timeframe", DailyTitle, "AttTimeFrameRef"},
                                      {"PERIOD_ATT", "perkey", PeriodTitle, "AttPerRef"}};

class ExportRunAttendanceProperty : public ExportRunFixture
{
protected:
    // Each test builds its own school, for a day of its own, in Begin.
    void SetUp() override {}

    // The generated school as written on today, with sql run on it, and the
    // enrolment held still: students the generated school has leave after
    // today stay, so that only a test's own withdrawals change who is included.
    void Begin(const QString& today, const QString& sql = QString())
    {
        const QString stay =
            QStringLiteral("UPDATE StudentStatus SET dOutDate = '2099-12-31' WHERE dOutDate > '%1';").arg(today);
        ASSERT_TRUE(BuildSources({{Dsn, stay + sql}}, kStudents, today));
        ExportRunFixture::SetUp();
        sourceDay_ = QDate::fromString(today, Qt::ISODate);
    }

    // ---- the source

    void Sql(const QString& sql) const
    {
        Database source(SourcePath(Dsn), SQLITE_OPEN_READWRITE);
        source.Execute(sql);
    }

    // A day of school in the source: the day's records are entered (those of
    // the last day of school on the same weekday, again), codes of the last
    // twelve days change (some to the blank code, which marks no absence, and
    // back), and some records of five days ago are deleted. Nothing on a day
    // the school's calendar holds no school.
    void SchoolDay(const QDate& day) const
    {
        Database source(SourcePath(Dsn), SQLITE_OPEN_READWRITE);
        if (source.Value(QStringLiteral("SELECT count(*) FROM Calendar WHERE dDate = ? AND iSchoolID = 1 "
                                        "AND cDayNumber GLOB '[0-9]*'"),
                         {Iso(day)}) == QStringLiteral("0"))
            return;
        const QString from = source.Value(QStringLiteral("SELECT max(dDate) FROM Attendance WHERE dDate < ?1 "
                                                         "AND strftime('%w', dDate) = strftime('%w', ?1)"),
                                          {Iso(day)});
        const qint64 seed = day.toJulianDay();
        source.Execute(CopyRecordsSql(from, Iso(day)) + ChangeCodesSql(day.addDays(-12), day, seed) +
                       QStringLiteral("DELETE FROM Attendance WHERE dDate = '%1' AND iAttendanceID % 4 = %2;")
                           .arg(Iso(day.addDays(-5)))
                           .arg(seed % 4));
    }

    // Every school day after the last one entered, up to day.
    void SchoolDaysThrough(const QDate& day)
    {
        for (; sourceDay_ < day; sourceDay_ = sourceDay_.addDays(1))
            SchoolDay(sourceDay_.addDays(1));
    }

    // The records of day from entered again on to.
    static QString CopyRecordsSql(const QString& from, const QString& to)
    {
        return QStringLiteral(
                   "INSERT INTO Attendance (iStudentID, iClassID, dDate, iBlockNumber, iAttendanceStatusID, "
                   "iSchoolID) SELECT iStudentID, iClassID, '%2', iBlockNumber, iAttendanceStatusID, "
                   "iSchoolID FROM Attendance WHERE dDate = '%1' "
                   "AND NOT EXISTS (SELECT 1 FROM Attendance WHERE dDate = '%2');")
            .arg(from, to);
    }

    // Codes of some records from first to last changed, through A, E, M, L,
    // the blank code and A again.
    static QString ChangeCodesSql(const QDate& first, const QDate& last, qint64 seed)
    {
        return QStringLiteral(
                   "UPDATE Attendance SET iAttendanceStatusID = CASE iAttendanceStatusID WHEN 1 THEN 3 "
                   "WHEN 3 THEN 6 WHEN 6 THEN 2 WHEN 2 THEN 5 WHEN 5 THEN 1 ELSE iAttendanceStatusID END "
                   "WHERE dDate BETWEEN '%1' AND '%2' AND iAttendanceID % 3 = 0 "
                   "AND iAttendanceID % 5 IN (%3, %4);")
            .arg(Iso(first), Iso(last))
            .arg(seed % 5)
            .arg((seed + 1) % 5);
    }

    // The source's attendance of one side behind a view whose code cannot be
    // read from the day from on: the query of the window that holds that
    // day fails, and with it the run.
    void FailReadingFrom(bool daily, const QString& from) const
    {
        Sql(QStringLiteral("ALTER TABLE %1 RENAME TO %2; CREATE VIEW %1 AS SELECT iAttendanceID, iStudentID, iClassID, "
                           "dDate, iBlockNumber, CASE WHEN iClassID %3 0 AND dDate >= '%4' THEN %5 "
                           "ELSE iAttendanceStatusID END AS iAttendanceStatusID, iSchoolID FROM %2;")
                .arg(AttendanceTable, AttendanceAside, daily ? QStringLiteral("=") : QStringLiteral("<>"), from,
                     Overflow));
    }

    void ReadAgain() const
    {
        Sql(QStringLiteral("DROP VIEW %1; ALTER TABLE %2 RENAME TO %1;").arg(AttendanceTable, AttendanceAside));
    }

    // Whether the source holds a record under the key of an update-file row
    // whose code is not empty or blank. A period row's key is the track of
    // the record's class and its block; a daily row's the name of its block.
    static bool SourceHoldsCode(Database& source, const QString& table, const Key& key)
    {
        const QString date = QDate::fromString(key.date, QStringLiteral("yyyyMMdd")).toString(Qt::ISODate);
        if (key.table == PeriodTitle) {
            return source.Value(
                       QStringLiteral("SELECT count(*) FROM %1 a JOIN Class c ON c.iClassID = a.iClassID "
                                      "JOIN AttendanceStatus s ON s.iAttendanceStatusID = a.iAttendanceStatusID "
                                      "WHERE a.iStudentID = ? AND a.dDate = ? AND c.iTrackID = ? "
                                      "AND a.iBlockNumber = ? AND TRIM(s.cCode) <> ''")
                           .arg(table),
                       {key.student, date, key.key.section(QLatin1Char('-'), 0, 0),
                        key.key.section(QLatin1Char('-'), 1)}) != QStringLiteral("0");
        }
        return source.Value(QStringLiteral("SELECT count(*) FROM %1 a "
                                           "JOIN AttendanceStatus s ON s.iAttendanceStatusID = a.iAttendanceStatusID "
                                           "WHERE a.iClassID = 0 AND a.iStudentID = ? AND a.dDate = ? "
                                           "AND a.iBlockNumber IN (SELECT iBlockNumber FROM AttendanceBlocks "
                                           "WHERE cName = ?) AND TRIM(s.cCode) <> ''")
                                .arg(table),
                            {key.student, date, key.key}) != QStringLiteral("0");
    }

    // ---- runs

    // The program run into folder at clock, without the fixture's UTC.
    ChildProcess::Result Launch(const Moment& clock, const QStringList& extra, const QString& folder) const
    {
        ChildProcess child(QStringLiteral(VESK_BRIDGE), sandbox_.path(), SourceFolder());
        child.FixClock(clock.Text());
        child.SetEnv(QStringLiteral("TZ"), QString::fromLatin1(clock.zone));
        child.SetEnv(QStringLiteral("FAKETIME_FMT"), QStringLiteral("%s"));
        child.SetEnv(QStringLiteral("FAKETIME"), QString::number(clock.instant.toSecsSinceEpoch()));
        child.SetEnv(LeakCheckOff().first, LeakCheckOff().second);
        QStringList arguments = RunArguments(Dsn);
        for (QString& argument : arguments) {
            for (const QString& option : {QStringLiteral("--path="), QStringLiteral("--logpath=")}) {
                if (argument.startsWith(option))
                    argument = option + folder;
            }
        }
        return child.Run(arguments + extra);
    }

    static QString Describe(const Moment& clock, const QStringList& extra)
    {
        return QStringLiteral("run at %1 %2").arg(clock.Text(), extra.join(QLatin1Char(' '))).trimmed();
    }

    static std::string Output(const ChildProcess::Result& r)
    {
        return r.out.right(3000).toStdString() + r.err.right(1000).toStdString();
    }

    // A run of the sequence that must exit with expected; then P1 and P2.
    void RunStep(const Moment& clock, const QStringList& extra = AttendanceOnly, int expected = 0)
    {
        const QString what = Describe(clock, extra);
        SCOPED_TRACE(what.toStdString());
        const ChildProcess::Result r = Launch(clock, extra, out_);
        EXPECT_EQ(r.code, expected) << Output(r);
        CheckRun(what);
    }

    // Two runs started at once into the folder. Each may wait for the other
    // and succeed, or fail cleanly; one of them gets through.
    void RunTogether(const Moment& clock, const QStringList& first, const QStringList& second)
    {
        auto a = std::async(std::launch::async, [&] { return Launch(clock, first, out_); });
        auto b = std::async(std::launch::async, [&] { return Launch(clock, second, out_); });
        const ChildProcess::Result ra = a.get();
        const ChildProcess::Result rb = b.get();
        const QString what = QStringLiteral("%1 and %2, started together (exit %3 and %4)")
                                 .arg(Describe(clock, first), Describe(clock, second))
                                 .arg(ra.code)
                                 .arg(rb.code);
        SCOPED_TRACE(what.toStdString());
        for (const ChildProcess::Result* r : {&ra, &rb})
            EXPECT_TRUE(r->code == 0 || r->code == 1) << r->code << "\n" << Output(*r);
        EXPECT_TRUE(ra.code == 0 || rb.code == 0) << Output(ra) << Output(rb);
        CheckRun(what);
    }

    // Back to back within one second: a plain run, then one of attendance only.
    void RunWithinOneSecond(const Moment& clock)
    {
        RunStep(clock, PlainRun);
        RunStep(clock, AttendanceOnly);
    }

    // ---- the properties

    void CheckRun(const QString& what)
    {
        CheckEmptyRowsHaveNoRecord(what);
        CheckSentRowsAreHeld(what);
    }

    // P1, over the update files that are new or changed since the last check.
    void CheckEmptyRowsHaveNoRecord(const QString& what)
    {
        Database source(SourcePath(Dsn), SQLITE_OPEN_READONLY);
        const QString table = source.HasTable(AttendanceAside) ? AttendanceAside : AttendanceTable;
        QMap<QString, QByteArray> files;
        QList<Finding> held;
        int empty = 0;
        for (const QString& name : HostModel::UpdateFiles(out_)) {
            QFile file(Out(name));
            const QByteArray digest = file.open(QIODevice::ReadOnly)
                                          ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5)
                                          : QByteArray();
            files.insert(name, digest);
            if (checked_.value(name) == digest)
                continue;
            for (const HostModel::Row& row : HostModel::UpdateFileRows(Out(name))) {
                if (!row.Code().isEmpty())
                    continue;
                ++empty;
                if (SourceHoldsCode(source, table, row.key))
                    held.append({row.key, name});
            }
        }
        checked_ = files;
        EXPECT_TRUE(held.isEmpty()) << "P1 after the " << what.toStdString() << ": of the " << empty
                                    << " rows sent with an empty code, records the source still holds with a code: "
                                    << Summary(held);
    }

    // P2.
    void CheckSentRowsAreHeld(const QString& what)
    {
        const HostModel::Host host = HostModel::Host::Replay(out_);
        QList<Finding> lost;
        int sent = 0;
        if (QFile::exists(Out(StagingDatabase))) {
            Database staging(Out(StagingDatabase), SQLITE_OPEN_READONLY);
            for (const StagingTable& t : StagingTables) {
                if (!staging.HasTable(QString::fromLatin1(t.name)))
                    continue;
                const QString sql = QStringLiteral(
                                        "SELECT stdkey, attdate, %1, header, oldcode FROM %2 "
                                        "WHERE oldcode IS NOT NULL")
                                        .arg(QString::fromLatin1(t.keyColumn), QString::fromLatin1(t.name));
                for (const QStringList& row : staging.Select(sql)) {
                    ++sent;
                    const QString header = row.at(3).isEmpty() ? QString::fromLatin1(t.defaultHeader) : row.at(3);
                    const Key key{t.title, header, row.at(0), QString(row.at(1)).remove(QLatin1Char('-')), row.at(2)};
                    const std::optional<HostModel::Row> record = host.Held(key);
                    const QString holds = record ? record->Code() : QString();
                    if (holds != row.at(4))
                        lost.append({key, QStringLiteral("sent \"%1\", the host holds \"%2\"").arg(row.at(4), holds)});
                }
            }
        }
        EXPECT_TRUE(lost.isEmpty()) << "P2 after the " << what.toStdString() << ": of the " << sent
                                    << " rows the staging database counts as sent, rows the host does not hold "
                                       "as sent: "
                                    << Summary(lost);
    }

    // The school's first and last day a run used, from its log.
    static std::pair<QString, QString> SchoolDates(const QString& folder)
    {
        QString log;
        for (const QString& name : QDir(folder).entryList({QStringLiteral("*.log")}, QDir::Files))
            log += readAll(folder + QLatin1Char('/') + name);
        const QRegularExpression start(QStringLiteral(": School Start Date is: (\\d{8})"));
        const QRegularExpression end(QStringLiteral(": School End Date is: (\\d{8})"));
        return {start.match(log).captured(1), end.match(log).captured(1)};
    }

    // A plain run once the sequence is over, then P3 against a first run
    // into an empty folder at the same moment.
    void Settle(const Moment& clock)
    {
        RunStep(clock, PlainRun);
        const QString what = QStringLiteral("settled at %1").arg(clock.Text());
        const QString oracle = sandbox_.filePath(QStringLiteral("first-run-%1").arg(++firstRuns_));
        const ChildProcess::Result r = Launch(clock, PlainRun, oracle);
        ASSERT_EQ(r.code, 0) << Output(r);

        QSet<QString> students;
        for (const QString& row : Rows(oracle + QStringLiteral("/Students.qtb")))
            students.insert(Fields(row).first());
        auto [first, last] = SchoolDates(oracle);
        last = std::min(last, Compact(clock.Today()));
        ASSERT_FALSE(students.isEmpty());
        ASSERT_FALSE(first.isEmpty());

        const QMap<Key, HostModel::Row> expected = HostModel::Host::Replay(oracle).Records();
        QMap<Key, HostModel::Row> held;
        for (const HostModel::Row& row : HostModel::Host::Replay(out_).Records()) {
            if (students.contains(row.key.student) && row.key.date >= first && row.key.date <= last)
                held.insert(row.key, row);
        }
        QList<Finding> missing;
        QList<Finding> different;
        QList<Finding> extra;
        for (const HostModel::Row& row : expected) {
            const auto it = held.constFind(row.key);
            if (it == held.constEnd())
                missing.append({row.key, QStringLiteral("code \"%1\"").arg(row.Code())});
            else if (it->values != row.values)
                different.append(
                    {row.key, QStringLiteral("the source \"%1\", the host \"%2\"")
                                  .arg(row.values.join(QLatin1Char('|')), it->values.join(QLatin1Char('|')))});
        }
        for (const HostModel::Row& row : held) {
            if (!expected.contains(row.key))
                extra.append({row.key, QStringLiteral("code \"%1\"").arg(row.Code())});
        }
        // Nothing to compare would let any host pass.
        EXPECT_FALSE(expected.isEmpty()) << "a first run at " << clock.Text().toStdString() << " sends nothing";
        EXPECT_TRUE(missing.isEmpty() && different.isEmpty() && extra.isEmpty())
            << "P3 " << what.toStdString() << ", school days " << first.toStdString() << " to " << last.toStdString()
            << ", " << students.size() << " students included: of the " << expected.size()
            << " records a first run sends, the host lacks " << Summary(missing) << "\n  holds with another code "
            << Summary(different) << "\n  holds records the source does not: " << Summary(extra);
    }

    // The evening run of each day, after the school days up to it.
    void EveningRuns(std::initializer_list<const char*> days, const QStringList& extra = AttendanceOnly)
    {
        for (const char* day : days) {
            SchoolDaysThrough(Day(day));
            RunStep(Evening(Day(day)), extra);
        }
    }

    // The school days up to day, then the plain run of its evening that
    // settles the sequence.
    void SettleOn(const QDate& day)
    {
        SchoolDaysThrough(day);
        Settle(Evening(day));
    }

    static QDate Day(const char* iso) { return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate); }

    static Moment Evening(const QDate& day, const char* zone = "UTC")
    {
        return Moment::Local(Iso(day) + QStringLiteral(" 18:00:00"), zone);
    }

    static QDate NextWeekday(QDate day)
    {
        do
            day = day.addDays(1);
        while (day.dayOfWeek() > 5);
        return day;
    }

    // The last day whose school records are in the source.
    QDate sourceDay_;

private:
    // Digest of each update file as P1 last checked it.
    QMap<QString, QByteArray> checked_;
    int firstRuns_ = 0;
};

// ---- the ordinary nights

// Three weeks of evening runs while the school goes on: every change reaches
// the host, every record the source drops or blanks is deleted there.
TEST_F(ExportRunAttendanceProperty, EveningRunsWhileTheSourceChanges)
{
    ASSERT_NO_FATAL_FAILURE(Begin(QStringLiteral("2026-02-16")));
    EveningRuns({"2026-02-16"}, PlainRun);
    EveningRuns({"2026-02-17", "2026-02-18", "2026-02-20", "2026-02-23", "2026-02-24", "2026-02-26"});
    EveningRuns({"2026-02-27", "2026-03-02"}, PlainRun);
    EveningRuns({"2026-03-03", "2026-03-05"});
    SettleOn(Day("2026-03-06"));
}

// ---- sequences on one side of attendance: daily or period

struct Side {
    const char* name;
    bool daily;
    const char* filter;
};

void PrintTo(const Side& side, std::ostream* os)
{
    *os << side.name;
}

class ExportRunAttendancePropertySide : public ExportRunAttendanceProperty, public ::testing::WithParamInterface<Side>
{
};

// A window of the side cannot be read, so the run fails part way (exit 1);
// the next night the side is filtered out; then everything runs again.
TEST_P(ExportRunAttendancePropertySide, AFailedRunThenARunWithTheSideFiltered)
{
    ASSERT_NO_FATAL_FAILURE(Begin(QStringLiteral("2026-03-02")));
    EveningRuns({"2026-03-02"}, PlainRun);
    EveningRuns({"2026-03-03"});

    // Its windows run from 16 February (the update date less the overlap);
    // the one from 22 February fails.
    SchoolDaysThrough(Day("2026-03-04"));
    FailReadingFrom(GetParam().daily, QStringLiteral("2026-02-26"));
    RunStep(Evening(Day("2026-03-04")), AttendanceOnly, 1);
    ReadAgain();

    EveningRuns({"2026-03-05"}, {QStringLiteral("--att"), QString::fromLatin1(GetParam().filter)});
    SettleOn(Day("2026-03-06"));
}

// The side is filtered out for the first week of runs, then turned on: the
// school year's records of the side must reach the host as a first run sends
// them.
TEST_P(ExportRunAttendancePropertySide, ASideTurnedOnMidYear)
{
    ASSERT_NO_FATAL_FAILURE(Begin(QStringLiteral("2026-03-02")));
    const QString filter = QString::fromLatin1(GetParam().filter);
    EveningRuns({"2026-03-02"}, {filter});
    EveningRuns({"2026-03-04", "2026-03-06", "2026-03-09"}, {QStringLiteral("--att"), filter});
    EveningRuns({"2026-03-11", "2026-03-13"});
    SettleOn(Day("2026-03-16"));
}

INSTANTIATE_TEST_SUITE_P(Sides, ExportRunAttendancePropertySide,
                         ::testing::Values(Side{"Period", false, "--filterperiod=true"},
                                           Side{"Daily", true, "--filterdaily=true"}),
                         [](const ::testing::TestParamInfo<Side>& info) { return std::string(info.param.name); });

// ---- sequences of the school year

// The first semester's tracks end on Friday 30 January; the second
// semester's calendar begins on Monday 2 February, so the school's first day
// is then 2 February.
TEST_F(ExportRunAttendanceProperty, ASemesterChange)
{
    ASSERT_NO_FATAL_FAILURE(Begin(QStringLiteral("2026-01-19")));
    EveningRuns({"2026-01-19"}, PlainRun);
    EveningRuns({"2026-01-22", "2026-01-26", "2026-01-29"});
    SchoolDaysThrough(Day("2026-01-30"));
    Sql(QStringLiteral(
        "UPDATE Track SET dEndDate = '2026-01-30' WHERE iTrackID IN (1, 2, 5);"
        "INSERT INTO Track (iTrackID, cName, iSchoolID, dStartDate, dEndDate) "
        "VALUES (6, 'Semester 2', 1, '2026-02-02', NULL);"
        "INSERT INTO Calendar (iTrackID, dDate, cDayNumber, iSchoolID) "
        "SELECT 6, dDate, cDayNumber, iSchoolID FROM Calendar WHERE iTrackID = 2 AND dDate >= '2026-02-02';"));
    EveningRuns({"2026-02-02"});
    SettleOn(Day("2026-02-03"));
}

// The year's tracks end on 30 June. The nightly runs go on through the
// summer, weekly, and find no school dates; the next school year's calendar
// begins on Tuesday 1 September, its first week's records those of a week in
// June again.
TEST_F(ExportRunAttendanceProperty, ANewSchoolYearAfterASummerOfRunsThatFoundNoSchoolDates)
{
    ASSERT_NO_FATAL_FAILURE(
        Begin(QStringLiteral("2026-06-15"),
              QStringLiteral("UPDATE Track SET dEndDate = '2026-06-30' WHERE iTrackID IN (1, 2, 5);")));
    EveningRuns({"2026-06-15"}, PlainRun);
    EveningRuns({"2026-06-19", "2026-06-24", "2026-06-29"});
    SchoolDaysThrough(Day("2026-06-30"));
    for (QDate day = Day("2026-07-01"); day < Day("2026-09-01"); day = day.addDays(7))
        RunStep(Evening(day));

    QString newYear = QStringLiteral(
        "INSERT INTO Track (iTrackID, cName, iSchoolID, dStartDate, dEndDate) "
        "VALUES (11, 'Full Year', 1, '2026-09-01', '2027-08-31');"
        "INSERT INTO Calendar (iTrackID, dDate, cDayNumber, iSchoolID) "
        "WITH RECURSIVE d(day) AS (SELECT '2026-09-01' UNION ALL SELECT date(day, '+1 day') FROM d "
        "WHERE day < '2027-06-30') SELECT 11, day, CASE WHEN strftime('%w', day) IN ('0', '6') "
        "THEN '' ELSE '1' END, 1 FROM d;");
    for (int i = 0; i < 4; ++i)
        newYear += CopyRecordsSql(Iso(Day("2026-06-09").addDays(i)), Iso(Day("2026-09-01").addDays(i)));
    Sql(newYear);
    sourceDay_ = Day("2026-09-04");
    RunStep(Evening(sourceDay_));
    SettleOn(Day("2026-09-08"));
}

// Fifteen students who have records in the last weeks leave the school on
// 3 March: five made non-current, five withdrawn with that leave date, five
// moved to another school. Their records stay in the source.
TEST_F(ExportRunAttendanceProperty, StudentsWithdrawnMadeNonCurrentOrMovedToAnotherSchool)
{
    ASSERT_NO_FATAL_FAILURE(Begin(QStringLiteral("2026-03-02")));
    EveningRuns({"2026-03-02"}, PlainRun);
    EveningRuns({"2026-03-03"});
    Sql(QStringLiteral(
        "CREATE TEMP TABLE leaving AS SELECT iStudentID AS id, row_number() OVER (ORDER BY n DESC, iStudentID) AS r "
        "FROM (SELECT s.iStudentID, (SELECT count(*) FROM Attendance a WHERE a.iStudentID = s.iStudentID "
        "AND a.dDate >= '2026-02-16') AS n FROM Student s WHERE s.iSchoolID = 1 AND s.lCurrent = 1 "
        "AND s.iStatusType = 1 AND s.cFirstName <> '' AND s.cLastName <> '') ORDER BY n DESC, iStudentID LIMIT 15;"
        "UPDATE Student SET lCurrent = 0 WHERE iStudentID IN (SELECT id FROM leaving WHERE r % 3 = 0);"
        "UPDATE Student SET iStatusType = 3 WHERE iStudentID IN (SELECT id FROM leaving WHERE r % 3 = 1);"
        "UPDATE StudentStatus SET dOutDate = '2026-03-03' WHERE dOutDate IS NULL "
        "AND iStudentID IN (SELECT id FROM leaving WHERE r % 3 = 1);"
        "UPDATE Student SET iSchoolID = 2 WHERE iStudentID IN (SELECT id FROM leaving WHERE r % 3 = 2);"));
    EveningRuns({"2026-03-05", "2026-03-09"});
    SettleOn(Day("2026-03-10"));
}

// ---- sequences of the clock

// Runs every other day to Friday 13 March; on Monday 16 March the machine's
// clock says a week earlier; the next night it is right again.
TEST_F(ExportRunAttendanceProperty, TheClockMovedBackAWeek)
{
    ASSERT_NO_FATAL_FAILURE(Begin(QStringLiteral("2026-03-02")));
    EveningRuns({"2026-03-02"}, PlainRun);
    EveningRuns({"2026-03-04", "2026-03-06", "2026-03-09", "2026-03-11", "2026-03-13"});
    SchoolDaysThrough(Day("2026-03-16"));
    RunStep(Evening(Day("2026-03-09")));
    SettleOn(Day("2026-03-17"));
}

// A run at half past midnight in New York, where it is 11 March; the records
// of 11 March (absences entered ahead) are in the source. Then the machine is
// set to Los Angeles, where it is still 10 March, and codes change.
TEST_F(ExportRunAttendanceProperty, ATimeZoneChangeAcrossMidnight)
{
    ASSERT_NO_FATAL_FAILURE(Begin(QStringLiteral("2026-03-10")));
    RunStep(Evening(Day("2026-03-10"), "America/New_York"), PlainRun);
    SchoolDaysThrough(Day("2026-03-11"));
    RunStep(Moment::Local(QStringLiteral("2026-03-11 00:30:00"), "America/New_York"));
    Sql(ChangeCodesSql(Day("2026-02-27"), Day("2026-03-10"), 7));
    RunStep(Moment::Utc(QStringLiteral("2026-03-11 05:30:00"), "America/Los_Angeles"));
    Settle(Evening(Day("2026-03-11"), "America/Los_Angeles"));
}

// ---- runs close together

TEST_F(ExportRunAttendanceProperty, BackToBackRunsWithinOneSecond)
{
    ASSERT_NO_FATAL_FAILURE(Begin(QStringLiteral("2026-03-10")));
    RunWithinOneSecond(Evening(Day("2026-03-10")));
    SchoolDaysThrough(Day("2026-03-11"));
    RunWithinOneSecond(Evening(Day("2026-03-11")));
    SettleOn(Day("2026-03-12"));
}

TEST_F(ExportRunAttendanceProperty, TwoRunsStartedTogether)
{
    ASSERT_NO_FATAL_FAILURE(Begin(QStringLiteral("2026-03-10")));
    RunStep(Moment::Local(QStringLiteral("2026-03-10 08:00:00")), PlainRun);
    for (const char* day : {"2026-03-11", "2026-03-12"}) {
        SchoolDaysThrough(Day(day));
        RunTogether(Evening(Day(day)), PlainRun, AttendanceOnly);
    }
    SettleOn(Day("2026-03-13"));
}

// The nightly run at 01:30 in New York; on 2 November 2025 the clock falls
// back at 02:00 to 01:00, so 01:30 comes twice (05:30 and 06:30 UTC).
TEST_F(ExportRunAttendanceProperty, TwoRunsAtOneThirtyOnTheNightTheClockFallsBack)
{
    const char* zone = "America/New_York";
    ASSERT_NO_FATAL_FAILURE(Begin(QStringLiteral("2025-10-30")));
    RunStep(Moment::Local(QStringLiteral("2025-10-31 01:30:00"), zone), PlainRun);
    SchoolDaysThrough(Day("2025-10-31"));
    RunStep(Moment::Local(QStringLiteral("2025-11-01 01:30:00"), zone));
    Sql(ChangeCodesSql(Day("2025-10-20"), Day("2025-10-31"), 1));
    RunStep(Moment::Utc(QStringLiteral("2025-11-02 05:30:00"), zone));
    Sql(ChangeCodesSql(Day("2025-10-20"), Day("2025-10-31"), 3));
    RunStep(Moment::Utc(QStringLiteral("2025-11-02 06:30:00"), zone));
    SchoolDaysThrough(Day("2025-11-03"));
    Settle(Evening(Day("2025-11-03"), zone));
}

// ---- the same, many times over: nothing may be lost

TEST_F(ExportRunAttendanceProperty, TwentyPairsOfRunsStartedTogetherLoseNothing)
{
    ASSERT_NO_FATAL_FAILURE(Begin(QStringLiteral("2026-02-02")));
    QDate day = Day("2026-02-02");
    RunStep(Evening(day), PlainRun);
    for (int pair = 0; pair < 20; ++pair) {
        day = NextWeekday(day);
        SchoolDaysThrough(day);
        // Two of attendance only meet in the staging; a plain run with one
        // of attendance only, anywhere on their ways.
        RunTogether(Evening(day), pair % 2 ? AttendanceOnly : PlainRun, AttendanceOnly);
    }
    SettleOn(NextWeekday(day));
}

TEST_F(ExportRunAttendanceProperty, TenPairsOfBackToBackRunsWithinOneSecondLoseNothing)
{
    ASSERT_NO_FATAL_FAILURE(Begin(QStringLiteral("2026-02-02")));
    QDate day = Day("2026-02-02");
    for (int pair = 0; pair < 10; ++pair, day = NextWeekday(day)) {
        SchoolDaysThrough(day);
        RunWithinOneSecond(Evening(day));
    }
    SettleOn(day);
}

}  // namespace
