// Whole exports of the generated school at several sizes, compared file by
// file with the output of the program as it was before its row path was
// reworked for speed: every data file, the master file, the update file, the
// custom-field and run-state files, the status files, the rows of the staging
// database and the log lines must come out byte for byte as they did.
//
// The digests under golden/ExportRunUnchanged/ were made by the program as it
// was before that rework, with the clock fixed as the fixture fixes it.
// When the output changes on purpose (new demo rows, a new column, a changed
// log line), check the change by other means first, then write the digests
// anew from the program that is built now:
//
//   VESK_WRITE_DIGESTS=1 ctest -R ExportRunUnchanged
//
// and commit the changed .md5 files with the change that explains them.
//
// scripts/test also runs this test against a clang build of the program: the
// digests, made by gcc, hold for both compilers.

#include "ExportRunFixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "QtTestText.h"

namespace {

const QString Dsn = QStringLiteral("vesk_unchanged");
const QString StagingDatabase = QStringLiteral("Attendance/Attendance.db");
const QString LogSuffix = QStringLiteral(".log");
// Where the sandbox of a run sits; it differs from run to run.
const QString SandboxPlaceholder = QStringLiteral("<sandbox>");
// The build's own date and time, in the log file's header block.
const QRegularExpression BuiltOnLine(QStringLiteral("^Built on       : .*$"),
                                     QRegularExpression::MultilineOption);
const QString BuiltOnPlaceholder = QStringLiteral("Built on       : <build time>");
// Where the program that ran was built.
const QRegularExpression ProgramPath(QStringLiteral("appath=.*$"), QRegularExpression::MultilineOption);
const QString ProgramPlaceholder = QStringLiteral("appath=<program>");

std::filesystem::path DigestFile(int students)
{
    return std::filesystem::path(__FILE__).parent_path() / "golden" / "ExportRunUnchanged" /
           ("students-" + std::to_string(students) + ".md5");
}

QString Md5(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every row of every table of the staging database, in the order of the
// table names and then of the rows' text: the same rows give the same dump
// however SQLite has laid out its pages.
QByteArray StagingRows(const QString& path)
{
    sqlite3* raw = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(raw);
        return QByteArray("cannot open");
    }
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
    auto rows = [&db](const QString& sql) {
        QStringList lines;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db.get(), sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
            return QStringList{QStringLiteral("cannot read: ") + sql};
        while (sqlite3_step(statement) == SQLITE_ROW) {
            QStringList fields;
            for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
                fields.append(text ? QString::fromUtf8(text) : QStringLiteral("<null>"));
            }
            lines.append(fields.join(QLatin1Char('\t')));
        }
        sqlite3_finalize(statement);
        return lines;
    };
    QByteArray dump;
    const QStringList tables = rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"));
    for (const QString& table : tables) {
        QStringList lines = rows(QStringLiteral("SELECT * FROM \"%1\"").arg(table));
        lines.sort();
        dump += ("[" + table + "]\n" + lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    }
    return dump;
}

class ExportRunUnchanged : public ExportRunFixture, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(BuildSources({{Dsn, QString()}}, GetParam()));
        ExportRunFixture::SetUp();
    }

    // "<md5>  <file>" for every file the run left, sorted by name.
    QStringList Digests() const
    {
        QStringList names;
        QDirIterator files(out_, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext())
            names.append(QDir(out_).relativeFilePath(files.next()));
        names.sort();
        QStringList lines;
        for (const QString& name : names) {
            QByteArray bytes;
            if (name == StagingDatabase) {
                bytes = StagingRows(Out(name));
            } else if (name.endsWith(LogSuffix)) {
                QString text = QString::fromUtf8(FileBytes(Out(name)));
                text.replace(sandbox_.path(), SandboxPlaceholder);
                text.replace(BuiltOnLine, BuiltOnPlaceholder);
                text.replace(ProgramPath, ProgramPlaceholder);
                bytes = text.toUtf8();
            } else {
                bytes = FileBytes(Out(name));
            }
            lines.append(Md5(bytes) + QStringLiteral("  ") + name);
        }
        return lines;
    }
};

TEST_P(ExportRunUnchanged, EveryFileIsAsBeforeTheRowPathWasReworked)
{
    const ChildProcess::Result r = Run(Dsn);
    ASSERT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    const QStringList digests = Digests();
    const std::filesystem::path golden = DigestFile(GetParam());

    if (qEnvironmentVariableIsSet("VESK_WRITE_DIGESTS")) {
        std::filesystem::create_directories(golden.parent_path());
        std::ofstream(golden, std::ios::binary) << digests.join(QLatin1Char('\n')).toStdString() << '\n';
        GTEST_SKIP() << "digests written to " << golden;
    }

    std::ifstream in(golden, std::ios::binary);
    ASSERT_TRUE(in) << "no digests at " << golden;
    std::stringstream expected;
    expected << in.rdbuf();
    const QStringList expectedLines =
        QString::fromStdString(expected.str()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList changed;
    for (const QString& line : digests)
        if (!expectedLines.contains(line))
            changed.append(QStringLiteral("now ") + line);
    for (const QString& line : expectedLines)
        if (!digests.contains(line))
            changed.append(QStringLiteral("was ") + line);
    EXPECT_TRUE(changed.isEmpty()) << GetParam() << " students, against " << golden << ":\n"
                                   << changed.join(QLatin1Char('\n')).toStdString();
}

// A handful of rows per table, a small school, the demo school.
INSTANTIATE_TEST_SUITE_P(Sizes, ExportRunUnchanged, ::testing::Values(20, 300, 2000));

}  // namespace
