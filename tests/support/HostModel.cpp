/*
 * Turns update files into the attendance that is left after importing them in order. Replay goes
 * through the files by name, UpdateFileRows takes each one apart, and Import stores every row
 * under its key, so a later row replaces an earlier one. Rows with an empty code stay in last_ as
 * deletions; Held and Records leave them out when asked.
 */
#include "HostModel.h"

#include <QDir>
#include <QFile>

#include <tuple>

namespace HostModel {

namespace {

const QString TablesHeading = QStringLiteral("// Import Files and Headers");
const QString TitlePrefix = QStringLiteral("// ");
const QString TimingPrefix = QStringLiteral("//  Timing");
const QString TableEnd = QStringLiteral("*");
constexpr int kKeyFields = 3;

}  // namespace

bool Key::operator<(const Key& other) const
{
    // QMap takes two keys as the same when neither is less than the other, so a field left out
    // here would merge records that differ only in it.
    return std::tie(table, header, student, date, key) <
           std::tie(other.table, other.header, other.student, other.date, other.key);
}

bool Key::operator==(const Key& other) const
{
    return std::tie(table, header, student, date, key) ==
           std::tie(other.table, other.header, other.student, other.date, other.key);
}

QString Key::Text() const
{
    return QStringList({table, header, student, date, key}).join(QLatin1Char('|'));
}

QList<Row> UpdateFileRows(const QString& path)
{
    QList<Row> rows;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return rows;
    // The import files are Windows-1252; Latin-1 keeps every byte apart.
    const QStringList lines = QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"));
    qsizetype i = lines.indexOf(TablesHeading);
    if (i < 0)
        return rows;
    // After the heading and the line below it: each table is its title line,
    // its column line, its rows and "*", then an empty line; the timing
    // block ends the file.
    for (i += 2; i + 1 < lines.size() && !lines.at(i).startsWith(TimingPrefix); ++i) {
        if (!lines.at(i).startsWith(TitlePrefix))
            continue;
        const QString table = lines.at(i).mid(TitlePrefix.size());
        const QString header = lines.at(i + 1).section(QLatin1Char('\t'), 2, 2);
        // Ends with i on the "*" line, and the outer loop's own step then moves past it.
        for (i += 2; i < lines.size() && lines.at(i) != TableEnd; ++i) {
            const QStringList fields = lines.at(i).split(QLatin1Char('\t'));
            // For a row with the fields 7, 2026-03-10, AM, A and Sick, the first three go into the
            // key and the values are A and Sick. Missing fields read as empty, so a row with no
            // fourth field counts as a deletion.
            rows.append({{table, header, fields.value(0), fields.value(1), fields.value(2)}, fields.mid(kKeyFields)});
        }
    }
    return rows;
}

QStringList UpdateFiles(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.QMV")}, QDir::Files, QDir::Name);
}

Host Host::Replay(const QString& folder)
{
    Host host;
    for (const QString& name : UpdateFiles(folder))
        host.Import(UpdateFileRows(folder + QLatin1Char('/') + name));
    return host;
}

void Host::Import(const QList<Row>& rows)
{
    for (const Row& row : rows)
        last_.insert(row.key, row);
}

std::optional<Row> Host::Held(const Key& key) const
{
    const auto it = last_.constFind(key);
    // A key whose last row deleted it gives the same answer as a key that was not imported.
    if (it == last_.constEnd() || it->Code().isEmpty())
        return std::nullopt;
    return *it;
}

QMap<Key, Row> Host::Records() const
{
    QMap<Key, Row> held;
    for (auto it = last_.constBegin(); it != last_.constEnd(); ++it) {
        if (!it->Code().isEmpty())
            held.insert(it.key(), it.value());
    }
    return held;
}

}  // namespace HostModel
