// The staged attendance read back into the open update file: for each header
// name one cached table of the rows whose new code differs from the code last
// sent, or that were never sent. The rows to send are read first and marked
// afterwards (updating rows of a table while a SELECT over it is being
// stepped can return a row twice), in the run's transaction of the staging
// database, which commits only once the update file is complete under its
// own name.
#include "DataAccessBase.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AttendanceTable.h"
#include "ColumnFormat.h"
#include "ImportSafeText.h"
#include "LogManager.h"
#include "SqliteError.h"
#include "SqliteQuery.h"
#include "XClock.h"
#include "XTextFile.h"

namespace {

using T = AttendanceTable;

// The columns of every cached table; the third is the header name itself.
constexpr const char* kLeadingColumns[] = {"AttStdRef", "AttDate"};
constexpr const char* kTrailingColumns[] = {"AttAttCodeRef", "AttAttReasonRef", "AttExcused", "AttAbs",
                                            "AttTardy",      "AttTruant",       "AttDiscipline"};
constexpr char kStagedDatePattern[] = "YYYY-MM-DD";
// Rows are collected and written in blocks of about this size.
constexpr std::size_t kWriteBlock = 1 << 16;

// The columns of the query, in the order read below.
enum Column { StdKey, AttDate, Reason, Excused, Absent, Tardy, Truant, Discipline, Key, OldCode, NewCode, kColumns };

// The keys of the rows written into the update file, to mark them as sent:
// student, date, key value and new code of each, one after another, each
// ended by a zero byte (no text of the database holds one).
class SentRows
{
public:
    static constexpr int kParts = 4;

    void Add(const char* const (&parts)[kParts])
    {
        for (const char* part : parts)
            m_texts.append(part, std::strlen(part) + 1);
        ++m_count;
    }
    int Count() const { return m_count; }
    bool Empty() const { return m_count == 0; }
    void Clear()
    {
        m_texts.clear();
        m_count = 0;
    }
    // Calls mark with the parts of each row in turn while it returns true.
    template <class Mark>
    void ForEach(Mark mark) const
    {
        const char* next = m_texts.data();
        for (int i = 0; i < m_count; ++i) {
            const char* parts[kParts];
            for (const char*& part : parts) {
                part = next;
                next += std::strlen(next) + 1;
            }
            if (!mark(parts))
                return;
        }
    }

private:
    std::string m_texts;
    int m_count = 0;
};

// Rows staged without a header belong to the table's default header.
XString HeaderCondition(const AttendanceTable& table, const XString& headerName)
{
    return headerName == table.defaultHeader ? XString("(header = ? OR header = '')") : XString("header = ?");
}

XString SelectSql(const AttendanceTable& t, const XString& headerName)
{
    XString sql;
    sql.Format(512,
               "SELECT %s, %s, %s, %s, %s, %s, %s, %s, %s, %s, %s FROM %s WHERE %s IS NOT NULL AND (%s <> %s OR %s IS "
               "NULL) AND %s",
               T::kStdKey, T::kAttDate, T::kReason, T::kExcused, T::kAbsent, T::kTardy, T::kTruant, T::kDiscipline,
               t.keyColumn, T::kOldCode, T::kNewCode, t.name, T::kNewCode, T::kNewCode, T::kOldCode, T::kOldCode,
               HeaderCondition(t, headerName).Buffer());
    return sql;
}

// The mark of every row the select above returned, in one statement.
XString MarkAllSql(const AttendanceTable& t, const XString& headerName)
{
    XString sql;
    sql.Format(256, "UPDATE %s SET %s=%s WHERE %s IS NOT NULL AND (%s <> %s OR %s IS NULL) AND %s", t.name,
               T::kOldCode, T::kNewCode, T::kNewCode, T::kNewCode, T::kOldCode, T::kOldCode,
               HeaderCondition(t, headerName).Buffer());
    return sql;
}

XString MarkSql(const AttendanceTable& t, const XString& headerName)
{
    XString sql;
    sql.Format(256, "UPDATE %s SET %s=%s WHERE %s=? AND %s=? AND %s=? AND %s=? AND %s", t.name, T::kOldCode,
               T::kNewCode, T::kStdKey, T::kAttDate, t.keyColumn, T::kNewCode, HeaderCondition(t, headerName).Buffer());
    return sql;
}

const char* Text(sqlite::Query& query, int column)
{
    const char* text = query.StringColumn(column);
    return text ? text : "";
}

// The current row of the select; the old code decides in the select and is
// not written.
void ReadValues(sqlite::Query& query, const char* (&values)[kColumns])
{
    for (int c = 0; c < kColumns; ++c)
        values[c] = c == OldCode ? "" : Text(query, c);
}

// One row of the select as the update file has it.
void AppendRow(std::string& block, const char* const (&values)[kColumns], const XString& dateFormat)
{
    XDate date;
    date.Parse(kStagedDatePattern, values[AttDate]);
    bool lineStart = true;
    AppendImportField(block, values[StdKey], std::strlen(values[StdKey]), lineStart);
    block += '\t';
    ColumnFormat::AppendDate(block, date, dateFormat);
    for (Column c : {Key, NewCode, Reason, Excused, Absent, Tardy, Truant, Discipline})
        AppendImportField(block, values[c], std::strlen(values[c]), lineStart);
    block += XTextFile::kLineEnd;
}

// The header names a table's read-back goes through, in order.
std::vector<XString> HeaderNames(const XVector& headerNames, const AttendanceTable& table, bool assumeDefault)
{
    std::vector<XString> names;
    for (int i = 0; i < headerNames.Count(); ++i)
        names.push_back(*static_cast<const XString*>(headerNames.At(i)));
    if (names.empty() && assumeDefault)
        names.push_back(table.defaultHeader);
    return names;
}

}  // namespace

// What differs between the daily and the period read-back.
struct DataAccessBase::ReadBackTexts {
    const char* missingTable;
    const char* exporting;
    // Logged when the header set is empty and the default header is assumed;
    // null when the set is never empty.
    const char* assumingDefault;
    int errorLevel;
    const char* errorPrefix;
    // Logged when a row could not be marked; null for none.
    const char* markingFailed;
};

void DataAccessBase::CreateStudentAttendanceFromDB(bool useStudentFilter)
{
    if (!m_updateFile)
        throw XException("No update file is open");
    try {
        BeginAttendanceTransaction();
    } catch (const XException& e) {
        // Without the transaction no row is marked: every row written now is
        // sent again by the next run, which loses nothing.
        Log(LogError, XString("Attendance: the rows written will be sent again: ") + e.what(), XString());
    }
    CreateStudentDailyAttendanceFromDB(useStudentFilter);
    CreateStudentPeriodAttendanceFromDB(useStudentFilter);
}

void DataAccessBase::CreateStudentDailyAttendanceFromDB(bool useStudentFilter)
{
    static const ReadBackTexts texts = {
        "Daily Attendance Table does not exist, skipping",
        "Exporting Daily Attendance from DB",
        nullptr,
        LogDebug,
        "CreateStudentDailyAttendanceFromDB Error: ",
        nullptr,
    };
    ReadBackAttendance(AttendanceTables::Daily, m_dailyHeaderNames, useStudentFilter, texts);
}

void DataAccessBase::CreateStudentPeriodAttendanceFromDB(bool useStudentFilter)
{
    static const ReadBackTexts texts = {
        "Period Attendance Table does not exist, skipping",
        "Exporting Period Attendance from DB",
        "CreateStudentPeriodAttendanceFromDB: Either no data returned or No Period Timeframe header set, assuming "
        "AttPerRef",
        LogWarning,
        "CreateStudentPeriodAttendanceFromDB Warning: ",
        "CreateStudentPeriodAttendanceFromDB At least 1 update failed.",
    };
    ReadBackAttendance(AttendanceTables::Period, m_periodHeaderNames, useStudentFilter, texts);
}

void DataAccessBase::ReadBackAttendance(const AttendanceTable& table, XVector& headerNames, bool useStudentFilter,
                                        const ReadBackTexts& texts)
{
    if (IsLeftOutOfReadBack(table))
        return;
    if (!TableExists(m_attendanceDb, table.name)) {
        PutJobText(texts.missingTable);
        return;
    }
    Log(LogInformational, texts.exporting, XString());
    if (headerNames.Count() == 0 && texts.assumingDefault) {
        headerNames.Add(new XString(table.defaultHeader));
        Log(LogDebug, texts.assumingDefault, XString());
    }
    for (const XString& name : HeaderNames(headerNames, table, false))
        ReadBackHeader(table, name, useStudentFilter, texts);
}

void DataAccessBase::ReadBackHeader(const AttendanceTable& table, const XString& headerName, bool useStudentFilter,
                                    const ReadBackTexts& texts)
{
    QMXWriter::BeginTable(table.cachedTitle, table.fileName, false);
    ResetTable();
    for (const char* column : kLeadingColumns)
        AddHeaderField(column, nullptr, nullptr, nullptr, nullptr);
    AddHeaderField(headerName, nullptr, nullptr, nullptr, nullptr);
    for (const char* column : kTrailingColumns)
        AddHeaderField(column, nullptr, nullptr, nullptr, nullptr);
    WriteCurrentHeader(*m_updateFile);

    ReadBackRows(table, headerName, useStudentFilter, texts);

    WriteCurrentHeaderEnd(*m_updateFile);
    // Written out here, so that a table that cannot be written fails before
    // the run goes on.
    m_updateFile->Flush();
    m_updateDateTime = XClock::Now();
    m_updateDate = m_updateDateTime.date;
    EndTable();
}

void DataAccessBase::ReadBackRows(const AttendanceTable& table, const XString& headerName, bool useStudentFilter,
                                  const ReadBackTexts& texts)
{
    const XString none;
    SentRows sent;
    std::string block;
    auto writeBlock = [&] {
        m_updateFile->WriteBytes(block.data(), static_cast<int>(block.size()));
        block.clear();
    };
    // Only errors of the query are logged and passed over, as the rows read so
    // far are sent and marked; a file that cannot be written, or marks that
    // cannot be made, fail the run.
    int count = 0;
    bool selectedAll = false;
    try {
        sqlite::Query query(m_attendanceDb, SelectSql(table, headerName));
        query.BindText(1, headerName);
        Log(LogProprietary, XString("Attendance Query: ") + query.ExpandedSql().Text(), none);
        while (query.Step()) {
            ++count;
            const char* values[kColumns];
            ReadValues(query, values);
            if (useStudentFilter && !IsStudentIncluded(values[StdKey]))
                continue;
            AppendRow(block, values, m_dateFormat);
            sent.Add({values[StdKey], values[AttDate], values[Key], values[NewCode]});
            if (block.size() >= kWriteBlock)
                writeBlock();
        }
        selectedAll = true;
        LogReadBackCounts(count);
    } catch (const sqlite::SqlError& e) {
        Log(texts.errorLevel, XString(texts.errorPrefix) + e.what(), none);
    }
    writeBlock();

    // A row that cannot be marked, and every row after it, is sent again next run.
    if (!m_attendanceTransactionOpen || sent.Empty())
        return;
    bool marked = true;
    std::unique_ptr<sqlite::Query> mark;
    try {
        // Every row the select returned was sent: one statement with the
        // select's own condition marks exactly those, as the mark of each
        // by its key does (a row it also reaches, the same key under the
        // other header, is either sent itself or already marked).
        if (selectedAll && !useStudentFilter) {
            marked = MarkAllSent(table, headerName, mark) == sent.Count();
            sent.Clear();
        } else {
            mark = std::make_unique<sqlite::Query>(m_attendanceDb, MarkSql(table, headerName));
        }
        sent.ForEach([&](const char* const (&parts)[SentRows::kParts]) {
            mark->Reset();
            int index = 1;
            for (const char* part : parts)
                mark->BindText(index++, part);
            mark->BindText(index, headerName);
            mark->Step();
            marked = m_attendanceDb.Changes() != 0;
            return marked;
        });
    } catch (const XException& e) {
        MarkingFailed(texts, e.what(), mark ? XString(mark->ExpandedSql().Text()) : XString());
    }
    if (!marked && texts.markingFailed)
        Log(LogInformational, texts.markingFailed, none);
}

void DataAccessBase::LogReadBackCounts(int count)
{
    const XString none;
    Log(LogDebug, XString("Students: Total:") + XString(m_studentCount), none);
    Log(LogDebug, XString("Students: Total After Filter:") + XString(m_filteredStudentCount), none);
    Log(LogDebug, XString("Attendance Query: Wrote") + XString(count) + " records.", none);
}

int DataAccessBase::MarkAllSent(const AttendanceTable& table, const XString& headerName,
                                std::unique_ptr<sqlite::Query>& mark)
{
    mark = std::make_unique<sqlite::Query>(m_attendanceDb, MarkAllSql(table, headerName));
    mark->BindText(1, headerName);
    mark->Step();
    return m_attendanceDb.Changes();
}

void DataAccessBase::MarkingFailed(const ReadBackTexts& texts, const char* error, const XString& markSql)
{
    const XString none;
    Log(texts.errorLevel, XString(texts.errorPrefix) + error, none);
    Log(LogProprietary, XString("Update Query: ") + markSql, none);
    // SQLite may have ended the whole transaction on such an error (a full
    // disk does), and marks made after it would then count at once, for a
    // file that is not in place yet: the run fails, its file goes and its
    // rows are sent again next run.
    LogAndThrow(LogCritical, XString("Attendance: the rows written could not be marked as sent: ") + error, none);
}
