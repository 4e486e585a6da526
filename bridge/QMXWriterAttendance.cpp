// The attendance staging database: opening it, the freshness test of a shared
// database, and the drops and deletion of the clean-up before a full export.
#include <cstring>

#include "LogManager.h"
#include "QMXWriter.h"
#include "SqliteQuery.h"
#include "XClock.h"

namespace {

constexpr char kAttendanceFolder[] = "Attendance";
constexpr char kAttendanceDatabase[] = "Attendance.db";
// What SQLite may leave beside a database. A rollback journal left by a crash
// would be played back into a new database of the same name, so it goes with
// the database.
constexpr const char* kAttendanceCompanions[] = {"Attendance.db-journal", "Attendance.db-wal",
                                                 "Attendance.db-shm"};
constexpr int kOpenReadWriteCreate = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
constexpr char kDailyTable[] = "DAILY_ATT";
constexpr char kPeriodTable[] = "PERIOD_ATT";
constexpr int kFreshnessHours = 12;
constexpr char kUpdateConfigQuery[] = "SELECT UPDATED FROM UPDATECONFIG WHERE ELEMENT=?";

XFileSpec AsFolder(const char* path)
{
    XFileSpec folder(path);
    if (!folder.IsFolder())
        folder.MakeFolder();
    return folder;
}

}  // namespace

bool QMXWriter::SetAttendanceDatabase(const char* folder)
{
    const XString method("SetAttendanceDatabase");
    XString folderPath(folder);
    if (!XFileSpec::Exists(folderPath)) {
        Log(LogDebug, XString("Folder does not exist") + folderPath + " trying: " + m_importFolder.Path(), method);
        folderPath = m_importFolder.Path();
    }
    // A path is appended below: without a folder it would land in the root.
    if (folderPath.Length() == 0)
        return false;
    XFileSpec database;
    try {
        database = AsFolder(folderPath);
        database.AppendFolder(kAttendanceFolder);
        database.Create();
        database.SetName(kAttendanceDatabase);
        if (m_attendanceDb.IsOpen())
            return true;
        m_attendanceDb.Open(database.Path(), "", kOpenReadWriteCreate);
        return true;
    } catch (const XException& e) {
        Log(LogDebug, XString("Set Database: ") + e.what(), method);
        Log(LogDebug, XString("Tried to set: ") + XString(folder) + " tried: " + database.Path(), method);
        return false;
    }
}

bool QMXWriter::CheckSQLiteUpdateDate(const char* element)
{
    try {
        sqlite::Query query(m_attendanceDb, kUpdateConfigQuery);
        query.BindText(1, element);
        Log(LogProprietary, XString("UpdateConfig Query: ") + query.Sql(), XString());
        XDateTime updated;
        while (query.Step()) {
            const char* text = query.StringColumn("UPDATED");
            updated = XDateTime();
            updated.FromString(text ? text : "");
        }
        XDateTimeSpan span;
        span.hours = kFreshnessHours;
        updated.Add(span);
        return XClock::Now() > updated;
    } catch (const XException& e) {
        Log(LogDebug, XString("Check SQLite Update Date: ") + e.what(), XString());
        return true;
    }
}

void QMXWriter::DropAttendanceTable(const char* table)
{
    const bool known = std::strcmp(table, kDailyTable) == 0 || std::strcmp(table, kPeriodTable) == 0;
    if (!known || !CheckSQLiteUpdateDate(table))
        return;
    try {
        // The name is one of the two constants above, never outside text.
        m_attendanceDb.Execute((XString("DROP TABLE ") + table).Buffer());
    } catch (const XException& e) {
        Log(LogError, XString("Failed to Drop table: ") + table + ": " + e.what(), XString());
    }
}

void QMXWriter::DeleteAttendanceDatabase()
{
    m_attendanceDb.Close();
    if (m_importFolder.PathLength() == 0)
        return;
    XFileSpec database(m_importFolder.Path());
    database.AppendFolder(kAttendanceFolder);
    database.SetName(kAttendanceDatabase);
    try {
        database.Delete();
        for (const char* companion : kAttendanceCompanions) {
            database.SetName(companion);
            database.Delete();
        }
    } catch (const XException&) {
        Log(LogDebug, "Attendance: Database could not be deleted", XString());
    }
}
