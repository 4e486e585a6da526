#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

struct sqlite3_stmt;

// What a run leaves in an import folder, taken apart for the tests that
// compare a run that met a fault with one that never did.
namespace ImportFolder {

// Copies a folder with everything in it; false when anything failed.
bool Copy(const QString& from, const QString& to);

// The import files the host reads, name -> bytes: every file of the folder
// but the logs, the status files and finished markers, and the staging
// database (see StagedRows).
QMap<QString, QByteArray> ImportFiles(const QString& folder);

// Files a run writes beside their names and renames into place, left in the
// folder ("….QMV.tmp", "Vesk.QMX.tmp", "SchoolConfig.xml.tmp" and the like).
QStringList UnfinishedFiles(const QString& folder);

// The columns of a statement's current row as text, a NULL as "<null>".
QStringList RowFields(sqlite3_stmt* statement);

// Every row of both staging tables, "table|column|…", sorted; opening the
// database rolls back what a killed run left unfinished, as the next run
// would. "unreadable: …" when the database cannot be read or fails its
// integrity check.
QStringList StagedRows(const QString& folder);

// The attendance the host holds after importing the folder's update files in
// the order of their names: per key (table, header, student, date, time frame
// or period) the last row sent for it, as "key => rest of the row", sorted.
QStringList HostAttendance(const QString& folder);

// Update files that do not end with their timing block.
QStringList UnfinishedUpdateFiles(const QString& folder);

// What differs between the imports of two folders (ImportFiles and
// StagedRows), the lines of each file taken in any order, as the export's
// queries set none: one text per file that differs, with a few of the lines
// found in one folder only. Empty when both hold the same import.
QStringList Differences(const QString& expected, const QString& actual);

}  // namespace ImportFolder
