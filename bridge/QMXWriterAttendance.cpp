// The attendance staging database. Each run reads the source's attendance over
// windows of days from the previous run's update date (less an overlap) up to
// today and stages one row per student, date, time frame or period and
// header; the read-back then sends only the rows whose code differs from the
// one last sent. A row the source no longer has keeps an empty new code, so it
// is sent once with that empty code and the host clears it.
//
// Also here: the freshness test of a shared database, the drops and deletion
// of the clean-up before a full export, and the publishing of the update file
// together with the marks of the rows it sends.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "AttendanceStager.h"
#include "AttendanceStatements.h"
#include "AttendanceWindow.h"
#include "AttendanceTable.h"
#include "LogManager.h"
#include "MavoExpHeader.h"
#include "QMXColumn.h"
#include "QMXWriter.h"
#include "SchoolConfigFile.h"
#include "SqliteQuery.h"
#include "UpdateFileName.h"
#include "XClock.h"
#include "XTextFile.h"

namespace {

constexpr char kAttendanceFolder[] = "Attendance";
constexpr char kAttendanceDatabase[] = "Attendance.db";
// What SQLite may leave beside a database. A rollback journal left by a crash
// would be played back into a new database of the same name, so it goes with
// the database.
constexpr const char* kAttendanceCompanions[] = {"Attendance.db-journal", "Attendance.db-wal",
                                                 "Attendance.db-shm"};
// The connection goes between the run's thread and the staging thread, which
// hand it over and never use it at once, so SQLite's own lock on every call
// only costs time.
constexpr int kOpenReadWriteCreate = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
constexpr int kFreshnessHours = 12;
constexpr char kUpdateConfigQuery[] = "SELECT UPDATED FROM UPDATECONFIG WHERE ELEMENT=?";
constexpr char kTableQuery[] = "SELECT * FROM sqlite_master WHERE type='table' AND name=?";
constexpr char kTimeStampPattern[] = "dd/mm/yyyy|hh:nn:ss";
constexpr char kDefaultOverlap[] = "14";
constexpr char kCacheSize[] = "PRAGMA cache_size = -16384";  // KiB
// The SQL function of the blanking that tells whether the export includes
// the student of a staged row (QMXWriter::IsStagedStudentIncluded).
constexpr char kIncludedFunction[] = "vesk_student_included";
constexpr char kStagedDatePattern[] = "YYYY-MM-DD";

// The update file is written under its name followed by this until it is
// complete: a name that "*.QMV" does not match.
constexpr char kTemporarySuffix[] = ".tmp";
constexpr char kTemporaryUpdateFileMask[] = "*.qmv.tmp";

// Writes what the system holds of a file or folder to the disk; the errno of
// a failure, 0 on success. The marks of the rows an update file sends are
// synced when they commit, so the file and its name must be on the disk
// before them, or a power cut could keep the marks and lose the rows.
int SyncToDisk(const std::string& path, bool folder)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0)
        return errno;
    const int error = fsync(fd) == 0 ? 0 : errno;
    close(fd);
    return error;
}

// How often a complete update file looks for a name no file has taken.
constexpr int kPublishAttempts = 100;

// Renames from to to unless to exists; 0, or the errno of the failure
// (EEXIST when to exists).
int RenameWithoutReplacing(const std::string& from, const std::string& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without that rename: a hard link is never made over an
    // existing name either.
    if (link(from.c_str(), to.c_str()) == 0) {
        // A temporary file left beside is removed by the next run.
        unlink(from.c_str());
        return 0;
    }
    if (errno != EPERM && errno != ENOSYS && errno != EOPNOTSUPP)
        return errno;
    // Nor hard links: the lock on the folder keeps the other runs out.
    struct stat existing;
    if (lstat(to.c_str(), &existing) == 0)
        return EEXIST;
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Header names of the range columns.
constexpr char kPeriodRangeHeader[] = "AttPerRef";
constexpr char kTimeSlotRangeHeader[] = "AttTimeSlot";

constexpr char kApostrophe[] = "'";

// kIncludedFunction: 1 when the writer's export includes the student of the
// key given, else 0.
void IncludedStudent(sqlite3_context* context, int, sqlite3_value** values)
{
    auto* writer = static_cast<QMXWriter*>(sqlite3_user_data(context));
    const auto* key = reinterpret_cast<const char*>(sqlite3_value_text(values[0]));
    try {
        sqlite3_result_int(context, writer->IsStagedStudentIncluded(key ? key : "") ? 1 : 0);
    } catch (...) {
        sqlite3_result_error(context, "the students of the export cannot be told", -1);
    }
}

XFileSpec AsFolder(const char* path)
{
    XFileSpec folder(path);
    if (!folder.IsFolder())
        folder.MakeFolder();
    return folder;
}

// What a column of the attendance query stands for, by its import column name.
enum class Role {
    StdKey,
    Date,
    PeriodKey,
    DailyKey,
    Code,
    Reason,
    PeriodRangeStart,
    PeriodRangeEnd,
    SlotRangeStart,
    SlotRangeEnd,
    Excused,
    Absent,
    Tardy,
    Truant,
    ExcusedAbsent,
    UnexcusedAbsent,
    ExcusedTardy,
    UnexcusedTardy,
    Discipline,
    Unsupported,
};

Role RoleOf(const XString& name)
{
    XString upper(name);
    upper.MakeUpper();
    static const struct {
        const char* name;
        Role role;
    } roles[] = {
        {"ATTSTDREF", Role::StdKey},
        {"ATTDATE", Role::Date},
        {"ATTPERREF", Role::PeriodKey},
        {"ATTSECREF", Role::PeriodKey},
        {"ATTTIMESLOT", Role::PeriodKey},
        {"ATTTIMEFRAMEREF", Role::DailyKey},
        {"ATTATTCODEREF", Role::Code},
        {"ATTATTREASONREF", Role::Reason},
        {"ATTSTARTPERREF", Role::PeriodRangeStart},
        {"ATTENDPERREF", Role::PeriodRangeEnd},
        {"ATTSTARTTIMESLOT", Role::SlotRangeStart},
        {"ATTENDTIMESLOT", Role::SlotRangeEnd},
        {"ATTEXCUSED", Role::Excused},
        {"ATTABS", Role::Absent},
        {"ATTTARDY", Role::Tardy},
        {"ATTTRUANT", Role::Truant},
        {"ATTEXCABS", Role::ExcusedAbsent},
        {"ATTUNEXCABS", Role::UnexcusedAbsent},
        {"ATTEXCTARDY", Role::ExcusedTardy},
        {"ATTUNEXCTARDY", Role::UnexcusedTardy},
        {"ATTDISCIPLINE", Role::Discipline},
    };
    for (const auto& entry : roles) {
        if (upper == entry.name)
            return entry.role;
    }
    return Role::Unsupported;
}

// A column of the query that yields a text, with the import column it fills.
struct MappedColumn {
    QMXColumn* column;
    XString name;
    Role role;
};

// "N" when the flag text is "0", "Y" otherwise; inverted for the unexcused forms.
const char* ExcusedFlag(const XString& text, bool unexcused)
{
    const bool zero = text == "0";
    return (zero != unexcused) ? "N" : "Y";
}

// A range bound: digits only, an empty text counting as 0.
bool RangeBound(const XString& text, int& value)
{
    if (text.Length() == 0) {
        value = 0;
        return true;
    }
    if (!text.IsAllDigits())
        return false;
    value = text.ToInt();
    return true;
}

// The data rule of the staging: no value keeps an apostrophe (the header,
// which the program names itself, is taken as it is).
bool HasApostrophe(const AttendanceRow& row)
{
    for (const XString* value : {&row.stdkey, &row.keyValue, &row.code, &row.reason, &row.excused, &row.absent,
                                 &row.tardy, &row.truant, &row.discipline})
        if (value->Find('\'') < value->Length())
            return true;
    return false;
}

AttendanceRow Cleaned(const AttendanceRow& row)
{
    AttendanceRow cleaned(row);
    for (XString* value : {&cleaned.stdkey, &cleaned.keyValue, &cleaned.code, &cleaned.reason, &cleaned.excused,
                           &cleaned.absent, &cleaned.tardy, &cleaned.truant, &cleaned.discipline})
        value->RemoveChars(kApostrophe);
    return cleaned;
}

// The row as it is staged: itself, or its cleaned copy in spare.
const AttendanceRow& StagedForm(const AttendanceRow& row, AttendanceRow& spare)
{
    if (!HasApostrophe(row))
        return row;
    spare = Cleaned(row);
    return spare;
}

// Binds a value that stays in place until the statement has run.
void Bind(sqlite::Query& query, int index, const XString& value)
{
    query.BindTextView(index, value.Buffer(), value.Length());
}

// Binds the values and the key of an update statement.
void BindUpdate(sqlite::Query& query, const AttendanceRow& row, const XString& date)
{
    query.Reset();
    int index = 1;
    for (const XString* value : {&row.code, &row.excused, &row.absent, &row.tardy, &row.truant, &row.discipline,
                                 &row.stdkey, &date, &row.keyValue, &row.header})
        Bind(query, index++, *value);
}

XString RowDate(const AttendanceRow& row)
{
    return row.attdate.Format(AttendanceTable::kDatePattern);
}

}  // namespace

XString QMXWriter::TimeStampPrefix()
{
    m_timeStamp = XClock::Now();
    return m_timeStamp.Format(kTimeStampPattern) + " ";
}

// ---- the database and its tables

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
        if (sqlite3_create_function_v2(m_attendanceDb.Handle(), kIncludedFunction, 1,
                                       SQLITE_UTF8 | SQLITE_DETERMINISTIC, this, &IncludedStudent, nullptr,
                                       nullptr, nullptr) != SQLITE_OK)
            throw XException(sqlite3_errmsg(m_attendanceDb.Handle()));
        // Every staged and every sent row is looked up by its key. A cache
        // larger than the default 2 MB helped while rows were marked one by
        // one; 16 MB stage and send a year of 60,000 students as fast as 64 MB
        // did, and the cache is the largest block a run holds once the
        // source's driver streams its results.
        m_attendanceDb.Execute(kCacheSize);
        return true;
    } catch (const XException& e) {
        Log(LogDebug, XString("Set Database: ") + e.what(), method);
        Log(LogDebug, XString("Tried to set: ") + XString(folder) + " tried: " + database.Path(), method);
        return false;
    }
}

bool QMXWriter::CreateAttendanceTable(const char* table)
{
    const AttendanceTable* known = AttendanceTables::Find(table);
    if (!known)
        return true;
    try {
        m_attendanceDb.Execute(known->CreateSql().Buffer());
        return true;
    } catch (const XException& e) {
        Log(LogDebug, XString("Attendance: Create Table Failed: ") + table + ": " + e.what(), XString());
        return false;
    }
}

bool QMXWriter::TableIsEmpty(const char* table)
{
    const AttendanceTable* known = AttendanceTables::Find(table);
    if (!known)
        return false;
    try {
        // The name is one of the two constants, never outside text.
        sqlite::Query query(m_attendanceDb, (XString("SELECT 1 FROM ") + known->name + " LIMIT 1").Buffer());
        return !query.Step();
    } catch (const XException&) {
        return false;
    }
}

bool QMXWriter::TableExists(sqlite::Database& database, const char* name)
{
    try {
        sqlite::Query query(database, kTableQuery);
        query.BindText(1, name);
        return query.Step();
    } catch (const XException& e) {
        Log(LogDebug, XString("SQLite: Create Table Failed: ") + name + ": " + e.what(), XString());
        return false;
    }
}

void QMXWriter::BlankNewCodeInSQLiteDB(const char* table, const XDate& from, const XDate& to)
{
    const AttendanceTable* known = AttendanceTables::Find(table);
    if (!known)
        return;
    try {
        // An unset first day formats as empty text, which every date follows.
        XString sql;
        sql.Format(192, "UPDATE %s SET %s='' WHERE %s >= ?%s AND %s(%s)", known->name, AttendanceTable::kNewCode,
                   AttendanceTable::kAttDate, to.day == XDate::kUnset ? "" : " AND attdate <= ?",
                   kIncludedFunction, AttendanceTable::kStdKey);
        sqlite::Query blank(m_attendanceDb, sql);
        blank.BindText(1, from.Format(AttendanceTable::kDatePattern));
        if (to.day != XDate::kUnset)
            blank.BindText(2, to.Format(AttendanceTable::kDatePattern));
        blank.Step();
    } catch (const XException& e) {
        // Staging on top of codes that were not blanked would never send the
        // rows the source has dropped since: the host would keep them.
        LogAndThrow(LogError, XString("Attendance::BlankNewCodeInSQLiteDB: ") + e.what(), XString());
    }
}

bool QMXWriter::IsStagedStudentIncluded(const char*)
{
    return true;
}

bool QMXWriter::LastStagedDay(const AttendanceTable& table, XDate& day)
{
    day = XDate();
    try {
        // The name is one of the two constants, never outside text.
        sqlite::Query query(m_attendanceDb, (XString("SELECT max(attdate) FROM ") + table.name +
                                             " WHERE attdate <> ''")
                                                .Buffer());
        if (query.Step()) {
            const char* text = query.StringColumn(0);
            if (text)
                day.Parse(kStagedDatePattern, text);
        }
        return true;
    } catch (const XException& e) {
        Log(LogDebug, XString("Attendance: the last staged day of ") + table.name + " cannot be read: " + e.what(),
            XString());
        return false;
    }
}

AttendanceStatements& QMXWriter::StatementsFor(const AttendanceTable& table)
{
    if (!m_attendanceStatements || &m_attendanceStatements->table != &table) {
        m_attendanceStatements.reset();
        m_attendanceStatements = std::make_unique<AttendanceStatements>(m_attendanceDb, table);
    }
    return *m_attendanceStatements;
}

// ---- staging

void QMXWriter::StartAttTable(const char* table, bool applyOverlap, bool extendWindowEnd)
{
    const XString none;
    m_currentAttendanceTable = table;
    m_extendWindowEnd = extendWindowEnd;
    m_blankReadDays = applyOverlap;
    Log(LogInformational, XString("Start Attendance Table at: ") + TimeStampPrefix(), none);

    SetAttendanceDatabase(m_importFolder.Path());
    CreateAttendanceTable(table);

    const AttendanceTable* known = AttendanceTables::Find(table);
    const XString title = known ? known->title : "";
    const XString file = known ? known->fileName : "";

    m_updateDate = ReadSchoolConfigUpdateDate(m_importFolder);
    Log(LogDebug, XString("StartAttTable: After: Update Date is: ") + m_updateDate.Format(m_dateFormat), none);
    if (applyOverlap) {
        m_overlap = ReadSchoolConfigOverlap(m_importFolder);
        if (m_overlap.Length() == 0) {
            m_overlap = kDefaultOverlap;
        } else if (!m_overlap.IsAllDigits()) {
            // "-3" would stage only today, and a fraction would be cut.
            Log(LogWarning,
                XString("OverlapInDays \"") + m_overlap + "\" of " + SchoolConfigFile::kFileName +
                    " is not a whole number of days; " + kDefaultOverlap + " days are used.",
                none);
            m_overlap = kDefaultOverlap;
        }
        // The update date is shared by both tables: a table that a filter
        // left out of the runs since its last staged day is read from that
        // day, and one that holds no row from the school's first day, as a
        // first run reads it.
        XDate lastStaged;
        if (known && LastStagedDay(*known, lastStaged)) {
            if (lastStaged.day == XDate::kUnset)
                m_updateDate = XDate();
            else if (m_updateDate.day != XDate::kUnset && lastStaged < m_updateDate)
                m_updateDate = lastStaged;
        }
        if (m_updateDate.day != XDate::kUnset && m_updateDate.day != 0)
            m_updateDate = m_updateDate - m_overlap.ToInt();
    }
    Log(LogDebug, XString("StartAttTable: Before StartTable: Update Date is: ") + m_updateDate.Format(m_dateFormat),
        none);
    BeginTable(title, file, false);
}

void QMXWriter::AddHeaderName(XVector& names, const XString& name)
{
    if (!names.Search(&name, nullptr))
        names.Add(new XString(name));
}

void QMXWriter::WriteAttendanceTable(const XDate& schoolStart, const XDate& schoolEnd, RowFilter filter,
                                     bool extendLastWindow)
{
    const XString none;
    const XString method("WriteAttendanceTable");
    XDate cursor = m_updateDate;
    XDate first;
    XDate last;
    m_attendanceConditionCount = 0;

    // The columns that yield a text, with the import column each fills: the
    // header names follow the columns with a getter, in order.
    std::vector<MappedColumn> mapped;
    bool hasRange = false;
    bool hasDate = false;
    int undatedRows = 0;
    for (int i = 0, named = 0; i < m_columns.Count(); ++i) {
        auto* column = static_cast<QMXColumn*>(m_columns.At(i));
        if (!column->valueGetter)
            continue;
        XString name;
        if (m_currentHeader && named < m_currentHeader->FieldCount())
            name = m_currentHeader->Field(named)->Name();
        ++named;
        const Role role = RoleOf(name);
        hasDate = hasDate || role == Role::Date;
        hasRange = hasRange || role == Role::PeriodRangeStart || role == Role::PeriodRangeEnd ||
                   role == Role::SlotRangeStart || role == Role::SlotRangeEnd;
        mapped.push_back({column, name, role});
    }

    // The first unsupported or untested header of the writer's life is logged.
    auto warn = [&](const char* text, const XString& name, const char* rest) {
        if (!m_warnHeaders)
            return;
        m_warnHeaders = false;
        Log(LogWarning, XString(text) + name + rest, none);
    };
    auto warnUntested = [&](const XString& name) {
        warn("SQLite Attendance: Untested header: ", name, ", please ensure this is tested");
    };
    // An excused or unexcused count: the count, and whether the row is excused.
    auto countWithFlag = [&](AttendanceRow& row, XString& count, const MappedColumn& m, const XString& text,
                             bool unexcused) {
        count = text;
        if (text.Length() == 0)
            return;
        row.excused = ExcusedFlag(text, unexcused);
        warnUntested(m.name);
    };

    // The staging database's side of each row runs on the stager's thread.
    const AttendanceTable* known = AttendanceTables::Find(m_currentAttendanceTable);
    AttendanceStager stager([this, known](const AttendanceRow& row, StagingFailure& failure) {
        return known ? StageAttendanceRow(*known, row, failure) : 0;
    });
    int failedRows = 0;
    // A row that failed is logged once its window's staging is known, after
    // the lines of the next window's query: holding those lines back for the
    // log to read in row order would keep the SQL of a query the run waits
    // in out of the log file.
    auto settle = [&](const std::vector<StagingFailure>& failures) {
        for (const StagingFailure& failure : failures)
            LogStagingFailure(failure);
        failedRows += static_cast<int>(failures.size());
    };

    // Hands the current source row over to the stager.
    auto stageRow = [&] {
        AttendanceRow row;
        XString keyHeader;
        XString rangeStart;
        XString rangeEnd;
        for (const MappedColumn& m : mapped) {
            m_currentColumn = m.column;
            // Moved into the row where it is kept whole.
            XString text = (this->*m.column->valueGetter)();
            switch (m.role) {
            case Role::StdKey: row.stdkey = std::move(text); break;
            case Role::Date:
                row.attdate = XDate();
                row.attdate.Parse(m_dateFormat, text);
                break;
            case Role::PeriodKey:
            case Role::DailyKey:
                row.keyValue = std::move(text);
                keyHeader = m.name;
                AddHeaderName(m.role == Role::DailyKey ? m_dailyHeaderNames : m_periodHeaderNames, m.name);
                break;
            case Role::Code: row.code = std::move(text); break;
            case Role::Reason: row.reason = std::move(text); break;
            case Role::PeriodRangeStart:
            case Role::PeriodRangeEnd:
                (m.role == Role::PeriodRangeStart ? rangeStart : rangeEnd) = text;
                keyHeader = kPeriodRangeHeader;
                AddHeaderName(m_periodHeaderNames, keyHeader);
                break;
            case Role::SlotRangeStart:
            case Role::SlotRangeEnd:
                (m.role == Role::SlotRangeStart ? rangeStart : rangeEnd) = text;
                keyHeader = kTimeSlotRangeHeader;
                AddHeaderName(m_dailyHeaderNames, keyHeader);
                break;
            case Role::Excused: row.excused = std::move(text); break;
            case Role::Absent: row.absent = std::move(text); break;
            case Role::Tardy: row.tardy = std::move(text); break;
            case Role::Truant: row.truant = std::move(text); break;
            case Role::ExcusedAbsent: countWithFlag(row, row.absent, m, text, false); break;
            case Role::UnexcusedAbsent: countWithFlag(row, row.absent, m, text, true); break;
            case Role::ExcusedTardy: countWithFlag(row, row.tardy, m, text, false); break;
            case Role::UnexcusedTardy: countWithFlag(row, row.tardy, m, text, true); break;
            case Role::Discipline:
                row.discipline = std::move(text);
                warnUntested(m.name);
                break;
            case Role::Unsupported: warn("SQLite Attendance: Unsupported header: ", m.name, ", skipping."); break;
            }
        }
        m_currentColumn = nullptr;
        row.header = keyHeader;
        // A record without its day would reach the host dated nowhere, and
        // every such record of a student and period would fall into one.
        if (hasDate && row.attdate.day == XDate::kUnset) {
            ++undatedRows;
            return;
        }
        if (!hasRange) {
            stager.Add(std::move(row));
            return;
        }
        int from = 0;
        int to = 0;
        if (!RangeBound(rangeStart, from) || !RangeBound(rangeEnd, to)) {
            Log(LogError,
                XString("SQLite Attendance: Unsupported header: ") + keyHeader +
                    ", cannot continue because Periods or Timeframes are not numeric.",
                none);
            throw XException((XString("SQLite Attendance: Unsupported header: ") + keyHeader + ", cannot continue.")
                                 .Buffer());
        }
        for (long long n = from; n <= to; ++n) {
            row.keyValue = XString(n);
            stager.Add(AttendanceRow(row));
        }
    };

    // The run's transaction: without a connection this fails with the
    // wrapper's own error.
    if (!m_attendanceTransactionOpen) {
        m_attendanceDb.Execute("begin transaction");
        m_attendanceTransactionOpen = true;
    }
    auto logDates = [&](const char* startLabel, const char* endLabel) {
        Log(LogDebug, XString("Update Date is: ") + m_updateDate.Format(m_dateFormat), method);
        Log(LogDebug, XString("startUpdateDate is: ") + first.Format(m_dateFormat), method);
        Log(LogDebug, XString("endUpdateDate is: ") + last.Format(m_dateFormat), method);
        Log(LogDebug, XString(startLabel) + schoolStart.Format(m_dateFormat), method);
        Log(LogDebug, XString(endLabel) + schoolEnd.Format(m_dateFormat), method);
    };
    logDates("School Start Date is: ", "School End Date is: ");

    try {
        if (m_blankReadDays) {
            // Exactly the days the windows below read again: a row blanked
            // outside them would stay blank and go out empty for good.
            XDate from;
            XDate to;
            XDate next = cursor;
            for (bool firstWindow = true, lastWindow = false; !lastWindow; firstWindow = false) {
                lastWindow = NextAttendanceWindow(next, first, last, schoolStart, schoolEnd, extendLastWindow);
                if (firstWindow)
                    from = first;
                to = m_extendWindowEnd ? last + 1 : last;
            }
            BlankNewCodeInSQLiteDB(m_currentAttendanceTable, from, to);
            first = XDate();
            last = XDate();
        }
        // Into an empty table every key is new until it has been staged: the
        // update that would look for its row is left out then.
        if (TableIsEmpty(m_currentAttendanceTable))
            m_stagedKeys.Start();
        else
            m_stagedKeys.Stop();

        for (bool lastWindow = false; !lastWindow;) {
            lastWindow = NextAttendanceWindow(cursor, first, last, schoolStart, schoolEnd, extendLastWindow);
            logDates("m_schoolStartDate is: ", "m_schoolEndDate is: ");
            XString job = XString("Reading ") + m_currentTitle;
            if (cursor.day != XDate::kUnset)
                job += XString(" (") + first.Format(m_dateFormat) + " to " + last.Format(m_dateFormat) + ")";
            PutJobText(job + "...");
            if (m_extendWindowEnd)
                last = last + 1;

            FilterAttendance(first, last);
            Log(LogProprietary, "Write Attendance Table: Done Filtering Attendance", none);
            // A window that stages nothing would leave every row already sent
            // in it blanked, and the read-back would clear them on the host.
            ReadThroughColumnsOnly(true);
            bool opened = false;
            try {
                opened = OpenTable(true);
            } catch (...) {
                ReadThroughColumnsOnly(false);
                throw;
            }
            ReadThroughColumnsOnly(false);
            if (!opened)
                LogAndThrow(LogCritical,
                            XString("Write Attendance Table: the query of ") + m_currentTitle + " from " +
                                first.Format(m_dateFormat) + " to " + last.Format(m_dateFormat) +
                                " could not be opened.",
                            none);
            Log(LogProprietary, "Write Attendance Table: Table Opened", none);
            // The window before was staged while this window's query ran.
            settle(stager.Drain());

            for (bool more = GetFirstRecord(); more; more = GetNextRecord()) {
                if (filter && !(this->*filter)())
                    continue;
                stageRow();
            }
            stager.Flush();
        }
        settle(stager.Finish());
    } catch (...) {
        m_currentColumn = nullptr;
        // The worker is done with the connection before the transaction
        // ends; the rows it could not stage are logged.
        settle(stager.Abandon());
        m_stagedKeys.Stop();
        Log(LogInformational, "Write Attendance Table: Failed with Error.  Cleaning up.", none);
        // Nothing of the failed run stays: a window blanked and not staged
        // again would go out empty with the next run that reads back.
        RollBackAttendanceTransaction();
        ClearAttendanceFilter();
        throw;
    }
    m_stagedKeys.Stop();
    ClearAttendanceFilter();

    if (undatedRows > 0)
        Log(LogWarning,
            XString("SQLite Attendance: ") + XString(undatedRows) + " rows of " + m_currentAttendanceTable +
                " have no readable date and were not staged.",
            none);
    if (failedRows > 0) {
        RollBackAttendanceTransaction();
        LogAndThrow(LogCritical,
                    XString("SQLite Attendance: ") + XString(failedRows) + " rows of " + m_currentAttendanceTable +
                        " could not be staged.",
                    none);
    }
}

int QMXWriter::UpsertAttendanceRow(const char* table, const AttendanceRow& row)
{
    const AttendanceTable* known = AttendanceTables::Find(table);
    if (!known)
        return 0;
    StagingFailure failure;
    const int result = StageAttendanceRow(*known, row, failure);
    if (result < 0)
        LogStagingFailure(failure);
    return result;
}

int QMXWriter::InsertAttendanceRow(const char* table, const AttendanceRow& source)
{
    const AttendanceTable* known = AttendanceTables::Find(table);
    if (!known)
        return 0;
    AttendanceRow spare;
    const AttendanceRow& row = StagedForm(source, spare);
    StagingFailure failure;
    const int result = InsertStagedRow(*known, row, RowDate(row), failure);
    if (result < 0)
        LogStagingFailure(failure);
    return result;
}

void QMXWriter::LogStagingFailure(const StagingFailure& failure)
{
    const XString none;
    Log(LogError, failure.statement, none);
    Log(LogError, failure.error, none);
}

namespace {

void Describe(StagingFailure& failure, const char* prefix, const sqlite::Query* statement, const XException& e)
{
    failure.statement = XString(prefix) + (statement ? statement->ExpandedSql().Text() : "");
    failure.error = XString(prefix) + e.what();
}

}  // namespace

int QMXWriter::StageAttendanceRow(const AttendanceTable& known, const AttendanceRow& source, StagingFailure& failure)
{
    AttendanceRow spare;
    const AttendanceRow& row = StagedForm(source, spare);
    const XString date = RowDate(row);
    sqlite::Query* statement = nullptr;
    try {
        AttendanceStatements& statements = StatementsFor(known);
        // A key not staged yet into a table that was empty has no row to update.
        const bool mayExist = m_stagedKeys.MayHold(row, date);
        int result = 0;
        if (mayExist) {
            statement = &statements.update;
            BindUpdate(statements.update, row, date);
            statements.update.Step();
            result = m_attendanceDb.Changes();
        }
        if (result == 0) {
            result = InsertStagedRow(known, row, date, failure);
            if (result > 0)
                m_stagedKeys.Add(row, date);
        }
        if (row.code.Length() == 0 && mayExist) {
            // Known to the host as empty already: nothing to send.
            statement = &statements.updateSent;
            BindUpdate(statements.updateSent, row, date);
            statements.updateSent.Step();
            result = m_attendanceDb.Changes();
        }
        return result;
    } catch (const XException& e) {
        // Each failure is counted by the staging, which fails the run once
        // the rows it could stage are committed.
        Describe(failure, "Attendance: Update Row: ", statement, e);
        return -1;
    }
}

int QMXWriter::InsertStagedRow(const AttendanceTable& known, const AttendanceRow& row, const XString& date,
                               StagingFailure& failure)
{
    // A row the host has never had needs no empty code.
    if (row.code.Length() == 0)
        return 0;
    sqlite::Query* statement = nullptr;
    try {
        AttendanceStatements& statements = StatementsFor(known);
        statement = &statements.insert;
        statement->Reset();
        int index = 1;
        for (const XString* value : {&row.stdkey, &date, &row.reason, &row.excused, &row.absent, &row.tardy,
                                     &row.truant, &row.discipline, &row.keyValue, &row.header, &row.code})
            Bind(*statement, index++, *value);
        statement->Step();
        return m_attendanceDb.Changes();
    } catch (const XException& e) {
        Describe(failure, "Attendance: Insert Row: ", statement, e);
        return -1;
    }
}

// ---- the shared database of another component

bool QMXWriter::CheckSQLiteUpdateDate(const char* element)
{
    try {
        sqlite::Query query(m_attendanceDb, kUpdateConfigQuery);
        query.BindText(1, element);
        // With the element in place of its parameter, as the query runs.
        Log(LogProprietary, XString("UpdateConfig Query: ") + query.ExpandedSql().Text(), XString());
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
    const AttendanceTable* known = AttendanceTables::Find(table);
    if (!known || !CheckSQLiteUpdateDate(table))
        return;
    m_attendanceStatements.reset();
    try {
        // The name is one of the two constants, never outside text.
        m_attendanceDb.Execute((XString("DROP TABLE ") + known->name).Buffer());
    } catch (const XException& e) {
        Log(LogError, XString("Failed to Drop table: ") + table + ": " + e.what(), XString());
    }
}

void QMXWriter::DeleteAttendanceDatabase()
{
    m_attendanceStatements.reset();
    m_attendanceTransactionOpen = false;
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

// ---- the rows an update file sends

void QMXWriter::LeaveOutOfReadBack(const char* table)
{
    const AttendanceTable* known = AttendanceTables::Find(table);
    if (known && !IsLeftOutOfReadBack(*known))
        m_leftOutOfReadBack.push_back(known);
}

bool QMXWriter::IsLeftOutOfReadBack(const AttendanceTable& table) const
{
    for (const AttendanceTable* left : m_leftOutOfReadBack)
        if (left == &table)
            return true;
    return false;
}

void QMXWriter::BeginAttendanceTransaction()
{
    if (m_attendanceTransactionOpen || !m_attendanceDb.IsOpen())
        return;
    m_attendanceDb.Execute("begin transaction");
    m_attendanceTransactionOpen = true;
}

void QMXWriter::CommitAttendanceTransaction()
{
    if (!m_attendanceTransactionOpen)
        return;
    m_attendanceDb.Execute("commit transaction");
    m_attendanceTransactionOpen = false;
}

void QMXWriter::RollBackAttendanceTransaction() noexcept
{
    if (!m_attendanceTransactionOpen)
        return;
    m_attendanceTransactionOpen = false;
    try {
        m_attendanceDb.Execute("rollback transaction");
    } catch (const XException& e) {
        Log(LogError, XString("Attendance: the staging could not be rolled back: ") + e.what(), XString());
    }
}

void QMXWriter::NameUpdateFile(const XString& stamp)
{
    m_updateStamp = stamp;
    m_updateFileTarget = XFileSpec(m_importFolder.Path());
    m_updateFileTarget.SetName(UpdateFileName::For(stamp));
    m_updateFileTemporary = m_updateFileTarget;
    m_updateFileTemporary.SetName(XString(m_updateFileTarget.Name()) + kTemporarySuffix);
}

XFileSpec QMXWriter::TemporaryUpdateFile() const
{
    return m_updateFileTemporary;
}

void QMXWriter::DeleteTemporaryUpdateFiles()
{
    // What a run killed before its end leaves: its rows were never marked,
    // so the run that finds it sends them again.
    if (m_importFolder.PathLength() > 0)
        m_importFolder.DeleteFiles(nullptr, kTemporaryUpdateFileMask);
}

void QMXWriter::PublishUpdateFile()
{
    if (m_updateFileTarget.PathLength() == 0 || m_updateFile)
        return;
    const XFileSpec temporary = TemporaryUpdateFile();
    int synced = SyncToDisk(temporary.SystemPath(), false);
    const int error = synced != 0 ? synced : PutInPlace(temporary);
    if (error != 0) {
        const std::string target = m_updateFileTarget.Path();
        DiscardUpdateFile();
        XFileSpec::ThrowSystemError(error, "Could not complete the update file: " + target);
    }
    const XFileSpec published = m_updateFileTarget;
    m_updateFileTarget = XFileSpec();
    m_updateStamp = XString();
    if (!m_attendanceTransactionOpen)
        return;
    try {
        XFileSpec folder(published);
        folder.SetName(XString());
        synced = SyncToDisk(folder.SystemPath(), true);
        if (synced != 0)
            XFileSpec::ThrowSystemError(synced, "Could not write the update file's folder to the disk");
        CommitAttendanceTransaction();
    } catch (const XException& e) {
        // The rows stay unsent, so the file that sends them goes too: the next
        // run sends them in a file of its own.
        RollBackAttendanceTransaction();
        try {
            published.Delete();
        } catch (const XException& removal) {
            Log(LogError, XString("Could not remove the update file of a failed run: ") + removal.what(), XString());
        }
        LogAndThrow(LogCritical,
                    XString("Attendance: the rows of ") + published.Name() + " could not be marked as sent: " +
                        e.what(),
                    XString());
    }
}

int QMXWriter::PutInPlace(const XFileSpec& temporary)
{
    // Never over another update file: the rows of a file replaced would be
    // lost to the host while they count as sent. A name taken since the file
    // was begun (by a run that could not lock the folder, or by hand) gives
    // way to the next stamp.
    XString wanted = m_updateStamp;
    for (int attempt = 0; attempt < kPublishAttempts && wanted.Length() > 0; ++attempt) {
        m_updateStamp = UpdateFileName::Choose(m_importFolder, wanted);
        m_updateFileTarget.SetName(UpdateFileName::For(m_updateStamp));
        const int error = RenameWithoutReplacing(temporary.SystemPath(), m_updateFileTarget.SystemPath());
        if (error != EEXIST)
            return error;
        // Taken by something that is no update file, a folder say.
        wanted = UpdateFileName::After(m_updateStamp);
    }
    return EEXIST;
}

void QMXWriter::DiscardUpdateFile()
{
    if (m_updateFile) {
        m_updateFile->Release();
        m_updateFile = nullptr;
    }
    RollBackAttendanceTransaction();
    if (m_updateFileTarget.PathLength() == 0)
        return;
    const XFileSpec temporary = TemporaryUpdateFile();
    m_updateFileTarget = XFileSpec();
    m_updateStamp = XString();
    try {
        temporary.Delete();
    } catch (const XException& e) {
        Log(LogError, XString("Could not remove the update file of a failed run: ") + e.what(), XString());
    }
}
