// The whole export on a strictly typed engine: the generated school loaded
// into a PostgreSQL server of the test, typed as the source system's server
// types it and read through the PostgreSQL ODBC driver, gives the import the
// SQLite copy of the same rows gives.

#include "ExportRunFixture.h"

#include <QRegularExpression>

#include "ImportFolder.h"
#include "PostgresSource.h"
#include "PostgresTestServer.h"
#include "QtTestText.h"

namespace {

// The same name on both engines: the run-state file keeps it.
const QString SchoolDsn = QStringLiteral("vesk_school");
// Enough students for every case of the generated school to come up more
// than once.
constexpr int kStudents = 300;
// The school's memos break their lines as Windows does; this one as other
// systems do, with a line feed alone, which the driver must not turn into
// the Windows pair.
const QString BareLineFeed =
    QStringLiteral("UPDATE GeneralNotes SET mNotes = 'Seen by the nurse.' || char(10) || 'Sent home.' "
                   "WHERE iGeneralNotesID = 3;");
// SQLite holds a value past a column's declared precision: the generator's
// incomes pass NUMERIC(9,2) from student 10,000 on. This one is its largest.
const QString LargeIncome = QStringLiteral("UPDATE UserContact SET nIncome = 999999000.5 WHERE iContactID = 1;");

// The lines a run logs at the levels of trouble: warnings and worse.
QStringList TroubleLines(const QString& log)
{
    static const QRegularExpression trouble(QStringLiteral("^\\S+ (Emergency|Alert|Critical|Error|Warning) "));
    QStringList lines;
    for (const QString& line : log.split(QStringLiteral("\r\n"))) {
        if (trouble.match(line).hasMatch())
            lines.append(line);
    }
    return lines;
}

class ExportRunPostgres : public ExportRunFixture
{
protected:
    static void SetUpTestSuite() { built_ = BuildSources({{SchoolDsn, BareLineFeed + LargeIncome}}, kStudents); }

    void SetUp() override
    {
        ASSERT_TRUE(built_);
        ExportRunFixture::SetUp();
        MakePostgresCopy(SchoolDsn, server_);
    }

    PostgresTestServer* server_ = nullptr;
    static bool built_;
};

bool ExportRunPostgres::built_ = false;

TEST_F(ExportRunPostgres, ThePostgresCopyGivesTheImportOfTheSqliteCopy)
{
    // Leaks on the SQLite path are looked for by the other runs; the full
    // stacks at every allocation that tell the SQLite driver's own apart cost
    // a minute here.
    env_ = {{QStringLiteral("ASAN_OPTIONS"), QStringLiteral("verify_asan_link_order=0:detect_leaks=0")},
            {QStringLiteral("LSAN_OPTIONS"), QString()}};
    const QString sqliteOut = out_;
    const ChildProcess::Result sqlite = Run(SchoolDsn);
    ASSERT_EQ(sqlite.code, 0) << sqlite.out.toStdString();
    const QString sqliteLog = LogText();

    // No SQLite driver here: leaks are looked for with the usual fast stacks.
    env_ = {{QStringLiteral("LSAN_OPTIONS"), QStringLiteral("print_suppressions=0")}};
    out_ = sandbox_.filePath(QStringLiteral("out-postgres"));
    ReadPostgresCopy(*server_, SchoolDsn, sandbox_.filePath(QStringLiteral("odbc-postgres")));
    const ChildProcess::Result postgres = Run(SchoolDsn);
    const QString postgresLog = LogText();
    ASSERT_EQ(postgres.code, 0) << postgres.out.toStdString() << postgresLog.toStdString();

    EXPECT_EQ(ImportFolder::Differences(sqliteOut, out_), QStringList());
    // Neither engine made the driver report an error, and both runs warned
    // of the same things.
    for (const QString& log : {sqliteLog, postgresLog}) {
        EXPECT_FALSE(log.isEmpty());
        EXPECT_FALSE(log.contains(QStringLiteral("Error number:"))) << log.toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("COM Error Code"))) << log.toStdString();
        EXPECT_FALSE(log.contains(PostgresReaderPassword));
    }
    EXPECT_EQ(TroubleLines(postgresLog), TroubleLines(sqliteLog));
    EXPECT_FALSE(TroubleLines(postgresLog).isEmpty());
}

}  // namespace
