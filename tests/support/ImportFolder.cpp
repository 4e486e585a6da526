/*
 * Takes import folders apart into lists of text that can be compared, and finds files that a run
 * left incomplete. Differences sets two folders side by side, the import files through ImportFiles
 * and the staging database through StagedRows, and ignores the order of lines and rows in both.
 * HostAttendance instead replays the update files through HostModel, so it shows the final state
 * and not the files that led to it.
 */
#include "ImportFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <iterator>

#include <sqlite3.h>

#include "HostModel.h"

namespace {

const QString StagingDatabase = QStringLiteral("Attendance/Attendance.db");
const QByteArray TimingEnd = QByteArrayLiteral("//  Difference: ");
// The status files and finished markers of the frame: the host reads them,
// but they tell of each run, not of the import.
const QStringList RunFiles = {QStringLiteral("Data ExtractorStatus.tmp"), QStringLiteral("ViroduVtatus.tmp"),
                              QStringLiteral("finished.tmp"), QStringLiteral("finished_bridge.tmp")};

// An unreadable file gives the same empty bytes as an empty one.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sets ok to false on failure but does not set it back to true, so one flag can gather the outcome
// of several queries.
QStringList Select(sqlite3* db, const char* sql, bool* ok)
{
    QStringList rows;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        *ok = false;
        return rows;
    }
    int step;
    // The loop also ends on an error, and only SQLITE_DONE tells that the rows are complete. After
    // an error the rows read so far are still returned, so the caller has to look at ok.
    while ((step = sqlite3_step(statement)) == SQLITE_ROW)
        rows.append(ImportFolder::RowFields(statement).join(QLatin1Char('|')));
    *ok = *ok && step == SQLITE_DONE;
    sqlite3_finalize(statement);
    return rows;
}

QStringList SortedLines(const QByteArray& bytes)
{
    // Latin-1 maps each byte to one character, so different bytes stay different. Surplus needs
    // the lines sorted.
    QStringList lines = QString::fromLatin1(bytes).split(QStringLiteral("\r\n"));
    lines.sort();
    return lines;
}

// Each line of from that other does not hold as often.
QStringList Surplus(const QStringList& from, const QStringList& other)
{
    QStringList surplus;
    // Both lists must be sorted. Repeated lines are counted: A, A, B against A, C leaves A, B.
    std::set_difference(from.begin(), from.end(), other.begin(), other.end(), std::back_inserter(surplus));
    return surplus;
}

QString Difference(const QString& name, const QStringList& expected, const QStringList& actual)
{
    constexpr int kShown = 5;
    const QString indent = QStringLiteral("\n    ");
    return name + QStringLiteral(":\n  only expected:") + indent +
           Surplus(expected, actual).mid(0, kShown).join(indent) + QStringLiteral("\n  only found:") + indent +
           Surplus(actual, expected).mid(0, kShown).join(indent);
}

}  // namespace

namespace ImportFolder {

QStringList RowFields(sqlite3_stmt* statement)
{
    QStringList fields;
    for (int c = 0; c < sqlite3_column_count(statement); ++c) {
        // The text belongs to SQLite and lasts only until the statement moves on, so it is copied
        // at once. A null pointer means SQL NULL here, which keeps it apart from an empty string.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
        fields.append(text ? QString::fromUtf8(text) : QStringLiteral("<null>"));
    }
    return fields;
}

bool Copy(const QString& from, const QString& to)
{
    bool ok = QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(path);
        // The copy stands to the left of ok, so it is tried for each entry even after a failure.
        // QFile::copy does not overwrite, so a file already present in the target makes the result
        // false.
        ok = (it.fileInfo().isDir() ? QDir().mkpath(target) : QFile::copy(path, target)) && ok;
    }
    return ok;
}

QMap<QString, QByteArray> ImportFiles(const QString& folder)
{
    QMap<QString, QByteArray> files;
    // Lists the folder itself without its subfolders, which is what leaves out the staging
    // database in Attendance.
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        if (name.endsWith(QStringLiteral(".log")) || RunFiles.contains(name))
            continue;
        files.insert(name, ReadFile(folder + QLatin1Char('/') + name));
    }
    return files;
}

QStringList UnfinishedFiles(const QString& folder)
{
    QStringList names;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        // The status files and markers end in .tmp as well, so they have to be excluded by name.
        if (name.endsWith(QStringLiteral(".tmp")) && !RunFiles.contains(name))
            names.append(name);
    }
    return names;
}

QStringList StagedRows(const QString& folder)
{
    const QString path = folder + QLatin1Char('/') + StagingDatabase;
    // A folder without the database gives the same empty list as one whose staging tables are
    // empty.
    if (!QFileInfo::exists(path))
        return {};
    sqlite3* db = nullptr;
    // Rolling back a leftover journal writes to the database, so it is opened for writing; without
    // the create flag a missing file is not made.
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        // The message is read from the handle, so it has to be copied before the close.
        const QString error = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        return {QStringLiteral("unreadable: ") + error};
    }
    bool ok = true;
    QStringList rows;
    const QStringList check = Select(db, "PRAGMA integrity_check", &ok);
    // Asking for the tables by name lets a database that lacks one of them pass without an error.
    const QStringList tables =
        Select(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name IN ('DAILY_ATT', 'PERIOD_ATT')", &ok);
    for (const QString& table : tables) {
        // The table name becomes the first column, so rows of the two tables stay distinct once
        // they are sorted together.
        const QByteArray sql = QStringLiteral("SELECT '%1', * FROM %1").arg(table).toUtf8();
        rows += Select(db, sql.constData(), &ok);
    }
    sqlite3_close(db);
    // A sound database answers the check with the single row "ok". Otherwise the rows are dropped,
    // so that a partial read is not compared as if it were whole.
    if (!ok || check != QStringList({QStringLiteral("ok")}))
        return {QStringLiteral("unreadable: ") + check.join(QLatin1Char(' '))};
    rows.sort();
    return rows;
}

QStringList HostAttendance(const QString& folder)
{
    QStringList rows;
    const HostModel::Host host = HostModel::Host::Replay(folder);
    // LastRows includes deletions, so a deleted key differs from one that no file mentioned.
    for (const HostModel::Row& row : host.LastRows())
        rows.append(row.key.Text() + QStringLiteral(" => ") + row.values.join(QLatin1Char('|')));
    rows.sort();
    return rows;
}

QStringList UnfinishedUpdateFiles(const QString& folder)
{
    QStringList names;
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*.QMV")}, QDir::Files, QDir::Name)) {
        const QByteArray bytes = ReadFile(folder + QLatin1Char('/') + name);
        const qsizetype at = bytes.lastIndexOf(TimingEnd);
        // The last timing line must be followed by exactly one empty line and the end of the file.
        // If that line starts at 0 and is 17 characters long, its CR LF is at 17 and the size is
        // 21, and 21 - 4 = 17. Further text after it would move the end away from that first CR
        // LF.
        if (at < 0 || !bytes.endsWith("\r\n\r\n") || bytes.indexOf("\r\n", at) != bytes.size() - 4)
            names.append(name);
    }
    return names;
}

QStringList Differences(const QString& expected, const QString& actual)
{
    QStringList differences;
    const QMap<QString, QByteArray> want = ImportFiles(expected);
    const QMap<QString, QByteArray> got = ImportFiles(actual);
    QStringList names = want.keys() + got.keys();
    names.removeDuplicates();
    names.sort();
    for (const QString& name : names) {
        // "missing" means that only the expected folder has the file, "extra" that only the actual
        // one has it.
        if (!want.contains(name) || !got.contains(name)) {
            differences.append(name + (want.contains(name) ? QStringLiteral(": missing") : QStringLiteral(": extra")));
            continue;
        }
        const QStringList wantLines = SortedLines(want.value(name));
        const QStringList gotLines = SortedLines(got.value(name));
        if (wantLines != gotLines)
            differences.append(Difference(name, wantLines, gotLines));
    }
    const QStringList wantStaged = StagedRows(expected);
    const QStringList gotStaged = StagedRows(actual);
    if (wantStaged != gotStaged)
        differences.append(Difference(StagingDatabase, wantStaged, gotStaged));
    return differences;
}

}  // namespace ImportFolder
