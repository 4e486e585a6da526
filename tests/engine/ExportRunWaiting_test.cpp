// Runs that wait on the source: on a PostgreSQL copy of the generated school
// a lock the test holds on one table makes a step's query wait. What the run
// logged up to then, the SQL of the query it waits in included, must reach
// its log file within about a second, so that a run the host gives up on and
// kills can be read afterwards; SIGTERM, SIGINT and SIGHUP end such a run
// through the program: its lines written, the status "Failed" in place of an
// earlier "Succeeded", a finished marker and exit code 1.

#include "ExportRunFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <signal.h>

#include "PostgresSource.h"
#include "PostgresTestServer.h"
#include "QtTestText.h"

namespace {

const QString SchoolDsn = QStringLiteral("vesk_school");
const std::string LockGrades = "LOCK TABLE markshistory IN ACCESS EXCLUSIVE MODE";
const QString GradesQuery = QStringLiteral("select %markshistory%");
// The SQL line the run logs for that query, decoded.
const QRegularExpression GradesSql(QStringLiteral("^Vesk:\\d\\d:\\d\\d:\\d\\d: Proprietary {3}: SELECT .*\\bMarksHistory\\b"),
                                   QRegularExpression::CaseInsensitiveOption);

// The gate of an attendance window after the first: a table the test locks,
// and a function a row-level security policy of the reader calls for each
// row it reads. It counts the statements of the session that read the gated
// table and waits on the lock from the second on, so the first window's query
// passes and a later one waits. A first run reads the school year in one
// window; the run after it reads week by week.
constexpr char kLaterQueryGate[] =
    "CREATE TABLE vesk_gate_lock (nothing integer);\n"
    "CREATE FUNCTION vesk_later_query_gate() RETURNS boolean LANGUAGE plpgsql VOLATILE AS $$\n"
    "BEGIN\n"
    "  IF current_query() IS DISTINCT FROM current_setting('vesk.query', true) THEN\n"
    "    PERFORM set_config('vesk.queries', (coalesce(nullif(current_setting('vesk.queries', true), ''), '0')::integer\n"
    "                                         + 1)::text, false);\n"
    "    PERFORM set_config('vesk.query', current_query(), false);\n"
    "  END IF;\n"
    "  IF current_setting('vesk.queries')::integer >= 2 THEN PERFORM 1 FROM vesk_gate_lock; END IF;\n"
    "  RETURN true;\n"
    "END $$;\n";
const std::string GateAttendance = "ALTER TABLE attendance ENABLE ROW LEVEL SECURITY; CREATE POLICY vesk_gate ON "
                                   "attendance FOR SELECT USING (vesk_later_query_gate());";
const std::string UngateAttendance = "DROP POLICY vesk_gate ON attendance; ALTER TABLE attendance DISABLE ROW LEVEL "
                                     "SECURITY;";
const std::string LockGate = "LOCK TABLE vesk_gate_lock IN ACCESS EXCLUSIVE MODE";
const QString AttendanceQuery = QStringLiteral("select %attendance%");
const QRegularExpression AttendanceSql(QStringLiteral("^Vesk:\\d\\d:\\d\\d:\\d\\d: Proprietary {3}: SELECT .*\\bAttendance\\b"),
                                       QRegularExpression::CaseInsensitiveOption);

// How long the run may take to reach the locked table, and its lines to reach
// the file once it waits there: the goal is about a second.
constexpr int kReachMs = 120000;
constexpr int kLinesMs = 5000;
constexpr int kPollMs = 50;

class ExportRunWaiting : public ExportRunFixture
{
protected:
    static void SetUpTestSuite() { built_ = BuildSources({{SchoolDsn, QString()}}); }

    void SetUp() override
    {
        ASSERT_TRUE(built_);
        ExportRunFixture::SetUp();
        MakePostgresCopy(SchoolDsn, server_, kLaterQueryGate);
        if (!server_)
            return;
        ReadPostgresCopy(*server_, SchoolDsn, sandbox_.filePath(QStringLiteral("odbc")));
        // No SQLite driver in these runs: leaks are looked for with the usual
        // fast stacks.
        env_ = {{QStringLiteral("LSAN_OPTIONS"), QStringLiteral("print_suppressions=0")}};
    }

    // Waits until a session of the run waits on a lock in a statement like
    // pattern (ILIKE); false when the run ended or none came in time.
    bool WaitsOnLock(ChildProcess::Running& run, const QString& pattern) const
    {
        const std::string sql = "SELECT count(*) FROM pg_stat_activity WHERE usename = '" +
                                PostgresReader.toStdString() + "' AND wait_event_type = 'Lock' AND query ILIKE '" +
                                pattern.toStdString() + "';";
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < kReachMs) {
            std::string count;
            if (server_->RunSql(sql, &count) && count != "0" && !count.empty())
                return true;
            if (run.Wait(kPollMs))
                return false;
        }
        return false;
    }

    // The lines of the log file, level-9 lines decoded.
    QStringList LogLines() const
    {
        QStringList lines;
        for (const QString& line : LogText().split(QStringLiteral("\r\n"))) {
            if (line.startsWith(QStringLiteral("proprietary:")))
                lines.append(QString::fromUtf8(QByteArray::fromBase64(line.mid(12).toLatin1())));
            else
                lines.append(line);
        }
        return lines;
    }

    // The progress texts in hostOut that the log lacks.
    QStringList ProgressNotLogged(const QString& hostOut) const
    {
        const QStringList log = LogLines();
        QStringList missing;
        for (const QString& line : hostOut.split(QLatin1Char('\n'))) {
            if (!line.startsWith(QStringLiteral("inc_progress\t")))
                continue;
            const QString text = line.mid(13);
            bool found = false;
            for (const QString& logged : log)
                found = found || logged.endsWith(QStringLiteral(": ") + text);
            if (!found)
                missing.append(text);
        }
        return missing;
    }

    // Whether the log ends in the SQL of a query: the line logged just before
    // the query is sent.
    bool LastLineIs(const QRegularExpression& sql) const
    {
        QStringList log = LogLines();
        while (!log.isEmpty() && log.last().isEmpty())
            log.removeLast();
        return !log.isEmpty() && sql.match(log.last()).hasMatch();
    }
    bool LastLineIsTheGradesSql() const { return LastLineIs(GradesSql); }

    PostgresTestServer* server_ = nullptr;
    static bool built_;
};

bool ExportRunWaiting::built_ = false;

TEST_F(ExportRunWaiting, TheLogHoldsTheLinesOfARunThatWaits)
{
    const struct {
        const char* when;
        std::string lock;
        QString waiting;
        const QRegularExpression& sql;
        // A progress line the run has sent by then.
        const char* reached;
        // A run before, and what makes the query wait.
        bool afterARun;
        std::string gate;
    } cases[] = {
        {"a step's query", LockGrades, GradesQuery, GradesSql, "Reading Student Demographics...", false, ""},
        // The rows of the window before may still be staged on the staging
        // thread while this query runs.
        {"a later attendance window's query", LockGate, AttendanceQuery, AttendanceSql,
         "Reading Student Period Attendance (", true, GateAttendance},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        out_ = sandbox_.filePath(QString::fromLatin1(c.when).replace(QLatin1Char(' '), QLatin1Char('-')));
        ASSERT_TRUE(QDir().mkpath(out_));
        if (c.afterARun) {
            const ChildProcess::Result before = Run(SchoolDsn, QStringLiteral("2026-03-03 09:00:00"));
            ASSERT_EQ(before.code, 0) << before.out.toStdString();
        }
        if (!c.gate.empty()) {
            ASSERT_TRUE(server_->RunSql(c.gate));
        }
        PreparedLock lock(*server_, c.lock);
        std::unique_ptr<ChildProcess::Running> run = Start(SchoolDsn);
        ASSERT_TRUE(WaitsOnLock(*run, c.waiting)) << run->OutSoFar().toStdString();

        // Polled: what the run wrote before it waited reaches the test through
        // a pipe, and its lines reach the log file within about a second of
        // the last one logged.
        QElapsedTimer waited;
        waited.start();
        const QString reached = QStringLiteral("inc_progress\t") + QString::fromLatin1(c.reached);
        while (waited.elapsed() < kLinesMs && !run->OutSoFar().contains(reached))
            run->Wait(kPollMs);
        const QString hostOut = run->OutSoFar();
        waited.restart();
        while (waited.elapsed() < kLinesMs && !(ProgressNotLogged(hostOut).isEmpty() && LastLineIs(c.sql)))
            run->Wait(kPollMs);
        EXPECT_TRUE(hostOut.contains(reached)) << hostOut.right(1500).toStdString();
        EXPECT_EQ(ProgressNotLogged(hostOut), QStringList());
        EXPECT_TRUE(LastLineIs(c.sql)) << LogLines().join(QLatin1Char('\n')).right(2000).toStdString();

        // A run killed while it waits keeps what its log held.
        run->Signal(SIGKILL);
        EXPECT_EQ(run->Finish().code, -1);
        EXPECT_EQ(ProgressNotLogged(hostOut), QStringList());
        EXPECT_TRUE(LastLineIs(c.sql));
        if (!c.gate.empty()) {
            ASSERT_TRUE(server_->RunSql(UngateAttendance));
        }
    }
}

TEST_F(ExportRunWaiting, ASignalEndsARunThatWaitsAsFailed)
{
    const struct {
        int signal;
        const char* name;
    } cases[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        out_ = sandbox_.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(QDir().mkpath(out_));
        {
            QFile status(Out(StatusFile));
            ASSERT_TRUE(status.open(QIODevice::WriteOnly));
            status.write("2026/03/09 09:00:00\tSucceeded\tSucceeded\r\n");
        }

        PreparedLock lock(*server_, LockGrades);
        std::unique_ptr<ChildProcess::Running> run = Start(SchoolDsn);
        ASSERT_TRUE(WaitsOnLock(*run, GradesQuery)) << run->OutSoFar().toStdString();
        run->Signal(c.signal);
        const ChildProcess::Result r = run->Finish();
        lock.Release();

        EXPECT_EQ(r.code, 1) << r.out.toStdString();
        EXPECT_EQ(readAll(Out(StatusFile)), QStringLiteral("2026/03/10 09:00:00\tFailed\tFailed on extraction.\r\n"));
        EXPECT_EQ(readAll(Out(FinishedFile)), QStringLiteral("finished\r\n"));
        EXPECT_FALSE(r.HostLines().contains(QStringLiteral("bridge_complete")));
        EXPECT_TRUE(OutFiles(MasterFile).isEmpty());
        EXPECT_EQ(ProgressNotLogged(r.out), QStringList());
        // The lines waiting when the signal came, then the signal's own.
        const QStringList log = LogLines();
        const QString endedLine =
            QStringLiteral(": Error         MavoConfig::endOnSignal: Ended by the signal %1.").arg(QString::fromLatin1(c.name));
        qsizetype sql = -1;
        qsizetype ended = -1;
        for (qsizetype i = 0; i < log.size(); ++i) {
            if (GradesSql.match(log.at(i)).hasMatch())
                sql = i;
            if (log.at(i).endsWith(endedLine))
                ended = i;
        }
        EXPECT_GE(sql, 0);
        // The signal's line is the last one.
        EXPECT_EQ(ended, sql + 1) << log.join(QLatin1Char('\n')).right(2000).toStdString();
    }
}

}  // namespace
