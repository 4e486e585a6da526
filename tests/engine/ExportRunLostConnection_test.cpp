// Whole runs on a PostgreSQL copy of the generated school whose server ends
// the run's session (pg_terminate_backend) while a query or the catalogue's
// read waits to start, or while a query's rows arrive through a cursor, a few
// at a time. A run renews its connection and runs the query (or reads the
// catalogue) again, and gives the import of a run that lost nothing; when the
// connection is lost on every attempt, the run fails.

#include "ExportRunFixture.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>

#include <future>

#include "ImportFolder.h"
#include "PostgresSource.h"
#include "PostgresTestServer.h"
#include "QtTestText.h"

namespace {

// One name in two set-ups (the run-state file keeps it): rows come with the
// query's answer, or through a cursor, a few per fetch.
const QString SchoolDsn = QStringLiteral("vesk_school");
constexpr char kCursorOptions[] = "UseDeclareFetch=1\nFetch=4\n";

// The gate: a table the test locks, and a function that reads it once a
// query has looked at more rows of a gated table than it is given. A gated
// table lets every row through a row-level security policy of the reader that
// calls the function, so its rows stop coming at that point while the lock is
// held; the count is kept per transaction.
constexpr char kGate[] =
    "CREATE TABLE vesk_gate_lock (nothing integer);\n"
    "CREATE FUNCTION vesk_gate(after integer) RETURNS boolean LANGUAGE plpgsql VOLATILE AS $$\n"
    "DECLARE seen integer := coalesce(nullif(current_setting('vesk.seen', true), ''), '0')::integer + 1;\n"
    "BEGIN\n"
    "  PERFORM set_config('vesk.seen', seen::text, true);\n"
    "  IF seen > after THEN PERFORM 1 FROM vesk_gate_lock; END IF;\n"
    "  RETURN true;\n"
    "END $$;\n";

// How long a session may take to reach the point where the test ends it.
constexpr int kWaitMs = 60000;
constexpr int kPollMs = 50;

class ExportRunLostConnection : public ExportRunFixture
{
protected:
    static void SetUpTestSuite() { built_ = BuildSources({{SchoolDsn, QString()}}); }

    void SetUp() override
    {
        ASSERT_TRUE(built_);
        ExportRunFixture::SetUp();
        MakePostgresCopy(SchoolDsn, server_, kGate);
        if (!server_)
            return;
        // Every statement of the reader's sessions is logged, so the test can
        // tell how far a session had come when it was ended. The statistics
        // are taken at once, so the plans (which table's rows stream) do not
        // change under the test when the server takes them by itself.
        ASSERT_TRUE(server_->RunSql("ALTER ROLE " + PostgresReader.toStdString() +
                                    " SET log_statement = 'all';\nANALYZE;"));
        WritePostgresDataSources(sandbox_.filePath(QStringLiteral("odbc-cursor")), *server_,
                                 {{SchoolDsn, kCursorOptions}});
        ReadPostgresCopy(*server_, SchoolDsn, sandbox_.filePath(QStringLiteral("odbc")));
        // No SQLite driver in these runs: leaks are looked for with the usual
        // fast stacks.
        env_ = {{QStringLiteral("LSAN_OPTIONS"), QStringLiteral("print_suppressions=0")}};
    }

    // A run into its own folder of the sandbox, reading its rows through a
    // cursor or not.
    std::future<ChildProcess::Result> StartRun(bool cursor, const QString& folder)
    {
        out_ = sandbox_.filePath(folder);
        odbcFolder_ = sandbox_.filePath(cursor ? QStringLiteral("odbc-cursor") : QStringLiteral("odbc"));
        return std::async(std::launch::async, [this] { return Run(SchoolDsn); });
    }

    // Ends the reader's session that waits on a lock in a statement like
    // pattern (ILIKE), as soon as there is one; its process id, or empty when
    // none came.
    QString EndWaitingSession(const QString& pattern) const
    {
        // OFFSET 0 keeps the choice of the session apart from ending it.
        const std::string sql = "SELECT s.pid FROM (SELECT pid FROM pg_stat_activity WHERE usename = '" +
                                PostgresReader.toStdString() + "' AND wait_event_type = 'Lock' AND query ILIKE '" +
                                pattern.toStdString() + "' OFFSET 0) s WHERE pg_terminate_backend(s.pid);";
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < kWaitMs) {
            std::string pid;
            if (server_->RunSql(sql, &pid) && !pid.empty())
                return QString::fromStdString(pid);
            QThread::msleep(kPollMs);
        }
        return QString();
    }

    // How many fetches the server logged for a session.
    int Fetches(const QString& pid) const
    {
        const QRegularExpression fetch(QStringLiteral("\\[%1\\] LOG:  statement: fetch ").arg(pid));
        return static_cast<int>(QString::fromStdString(server_->ServerLog()).count(fetch));
    }

    int Connections() const { return static_cast<int>(LogText().count(QStringLiteral("Connected to data source."))); }

    PostgresTestServer* server_ = nullptr;
    static bool built_;
};

bool ExportRunLostConnection::built_ = false;

TEST_F(ExportRunLostConnection, ASessionEndedMidRunIsRenewedAndTheImportIsWhole)
{
    const ChildProcess::Result reference = StartRun(false, QStringLiteral("reference")).get();
    ASSERT_EQ(reference.code, 0) << reference.out.toStdString() << LogText().toStdString();
    const QString referenceOut = out_;
    const int referenceConnections = Connections();

    const std::string lockGate = "LOCK TABLE vesk_gate_lock IN ACCESS EXCLUSIVE MODE";
    struct Case {
        const char* when;
        bool cursor;
        // The table whose rows stop coming after the given number, or none.
        std::string gated;
        int after;
        std::string lock;
        // The statement the session waits in.
        QString waiting;
    };
    const Case cases[] = {
        {"a step's query waits to start (Student Grades History)", false, std::string(), 0,
         "LOCK TABLE markshistory IN ACCESS EXCLUSIVE MODE", QStringLiteral("select %markshistory%")},
        {"the first attendance query waits to start", false, std::string(), 0,
         "LOCK TABLE attendance IN ACCESS EXCLUSIVE MODE", QStringLiteral("select %attendance%")},
        {"the school dates are read, rows in", true, "calendar", 100, lockGate, QStringLiteral("fetch %")},
        {"a step's rows are read, rows in (Student Schedule)", true, "enrollment", 20, lockGate,
         QStringLiteral("fetch %")},
        // The driver's listing of the columns reads the columns' defaults;
        // nothing else of the run does before it.
        {"the catalogue's columns are read for the first column check", false, std::string(), 0,
         "LOCK TABLE pg_catalog.pg_attrdef IN ACCESS EXCLUSIVE MODE",
         QStringLiteral("select n.nspname, c.relname, a.attname%pg_attrdef%")},
    };
    int ended = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        if (!c.gated.empty()) {
            ASSERT_TRUE(server_->RunSql("ALTER TABLE " + c.gated + " ENABLE ROW LEVEL SECURITY; CREATE POLICY " +
                                        "vesk_gate ON " + c.gated + " FOR SELECT USING (vesk_gate(" +
                                        std::to_string(c.after) + "));"));
        }
        ChildProcess::Result r;
        {
            PreparedLock lock(*server_, c.lock);
            std::future<ChildProcess::Result> run = StartRun(c.cursor, QStringLiteral("case-%1").arg(&c - cases));
            const QString pid = EndWaitingSession(c.waiting);
            lock.Release();
            r = run.get();
            EXPECT_FALSE(pid.isEmpty()) << "no session came to wait";
            if (!pid.isEmpty())
                ++ended;
            // Rows had come, in fetches before the one the session was ended in.
            if (!pid.isEmpty() && c.cursor) {
                EXPECT_GE(Fetches(pid), 2);
            }
        }
        if (!c.gated.empty()) {
            ASSERT_TRUE(server_->RunSql("DROP POLICY vesk_gate ON " + c.gated + "; ALTER TABLE " + c.gated +
                                        " DISABLE ROW LEVEL SECURITY;"));
        }
        ASSERT_EQ(r.code, 0) << r.out.toStdString() << LogText().toStdString();
        EXPECT_EQ(ImportFolder::Differences(referenceOut, out_), QStringList());
        // The one renewal.
        EXPECT_EQ(Connections(), referenceConnections + 1);
        EXPECT_EQ(r.HostLines().last(), QStringLiteral("bridge_complete"));
    }
    EXPECT_EQ(ended, 5);
}

TEST_F(ExportRunLostConnection, AConnectionLostOnEveryAttemptFailsTheRun)
{
    PreparedLock lock(*server_, "LOCK TABLE markshistory IN ACCESS EXCLUSIVE MODE");
    std::future<ChildProcess::Result> run = StartRun(false, QStringLiteral("out"));
    int ended = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!EndWaitingSession(QStringLiteral("select %markshistory%")).isEmpty())
            ++ended;
    }
    lock.Release();
    const ChildProcess::Result r = run.get();
    EXPECT_EQ(ended, 3);

    EXPECT_EQ(r.code, 1) << r.out.toStdString();
    EXPECT_EQ(readAll(Out(StatusFile)), QStringLiteral("2026/03/10 09:00:00\tFailed\tFailed on extraction.\r\n"));
    EXPECT_FALSE(r.HostLines().contains(QStringLiteral("bridge_complete")));
    EXPECT_TRUE(OutFiles(MasterFile).isEmpty());
    EXPECT_TRUE(OutFiles(RunStateFile).isEmpty());
    EXPECT_TRUE(OutFiles(QStringLiteral("*.QMV")).isEmpty());
    // The step's data file was never begun; the steps before it stay written.
    EXPECT_TRUE(OutFiles(QStringLiteral("StuGradesHist.qtb")).isEmpty());
    EXPECT_FALSE(OutRows(QStringLiteral("StudentGrades.qtb")).isEmpty());
    EXPECT_TRUE(LogText().contains(
        QStringLiteral("The connection to the data source was lost on each of 3 attempts: the query could not be run.")))
        << LogText().toStdString();
}

}  // namespace
