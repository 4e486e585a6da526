#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// The attendance the host holds, as its importer builds it from the update
// files of an import folder: the files in the order of their names, each
// file's rows in file order. A row with a code sets the record of its key, a
// row with an empty code deletes it. The key is the table ("Cached Daily
// Attendance" or "Cached Period Attendance"), the name of its third column
// (the header: AttTimeFrameRef, AttPerRef and the like), the student, the date
// as the file writes it and the time frame or period.
namespace HostModel {

struct Key {
    QString table;
    QString header;
    QString student;
    QString date;
    QString key;

    bool operator<(const Key& other) const;
    bool operator==(const Key& other) const;
    // "table|header|student|date|key".
    QString Text() const;
};

// One attendance row of an update file.
struct Row {
    Key key;
    // The fields after the key: the code, the reason, excused, absent,
    // tardy, truant and discipline.
    QStringList values;

    QString Code() const { return values.value(0); }
};

// The attendance rows of one update file, in file order; none when it cannot
// be read.
QList<Row> UpdateFileRows(const QString& path);

// The update files of a folder ("*.QMV"), in the order the host imports them.
QStringList UpdateFiles(const QString& folder);

class Host {
public:
    // The host after importing every update file of folder.
    static Host Replay(const QString& folder);

    void Import(const QList<Row>& rows);

    // The record held under key; none when no row set it or the last row
    // for it deleted it.
    std::optional<Row> Held(const Key& key) const;
    // Every record held.
    QMap<Key, Row> Records() const;
    // The last row imported for each key, deleting ones included.
    const QMap<Key, Row>& LastRows() const { return last_; }

private:
    QMap<Key, Row> last_;
};

}  // namespace HostModel
