// The staged attendance read back into the open update file: for each header
// name one cached table of the rows whose new code differs from the code last
// sent, or that were never sent. The rows to send are read first and marked
// afterwards (updating rows of a table while a SELECT over it is being
// stepped can return a row twice), and the marks stay in a transaction that
// commits only once the update file is complete under its own name.
#include "DataAccessBase.h"

#include <memory>
#include <string>
#include <vector>

#include "AttendanceTable.h"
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

// A row written into the update file, to be marked as sent.
struct SentRow {
    std::string stdkey;
    std::string attdate;
    std::string keyValue;
    std::string newcode;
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
        BeginAttendanceMarks();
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
    if (!TableExists(m_attendanceDb, table.name)) {
        PutJobText(texts.missingTable);
        return;
    }
    Log(LogInformational, texts.exporting, XString());
    if (headerNames.Count() == 0 && texts.assumingDefault) {
        headerNames.Add(new XString(table.defaultHeader));
        Log(LogDebug, texts.assumingDefault, XString());
    }
    std::vector<XString> names;
    for (int i = 0; i < headerNames.Count(); ++i)
        names.push_back(*static_cast<const XString*>(headerNames.At(i)));
    for (const XString& name : names)
        ReadBackHeader(table, name, useStudentFilter, texts);
}

void DataAccessBase::ReadBackHeader(const AttendanceTable& table, const XString& headerName, bool useStudentFilter,
                                    const ReadBackTexts& texts)
{
    const XString none;
    QMXWriter::BeginTable(table.cachedTitle, table.fileName, false);
    ResetTable();
    for (const char* column : kLeadingColumns)
        AddHeaderField(column, nullptr, nullptr, nullptr, nullptr);
    AddHeaderField(headerName, nullptr, nullptr, nullptr, nullptr);
    for (const char* column : kTrailingColumns)
        AddHeaderField(column, nullptr, nullptr, nullptr, nullptr);
    WriteCurrentHeader(*m_updateFile);

    std::vector<SentRow> sent;
    std::string block;
    auto writeBlock = [&] {
        m_updateFile->WriteBytes(block.data(), static_cast<int>(block.size()));
        block.clear();
    };
    // Only errors of the query are logged and passed over, as the rows read so
    // far are sent and marked; a file that cannot be written, or marks that
    // cannot be made, fail the run.
    int count = 0;
    try {
        sqlite::Query query(m_attendanceDb, SelectSql(table, headerName));
        query.BindText(1, headerName);
        Log(LogProprietary, XString("Attendance Query: ") + query.ExpandedSql().Text(), none);
        while (query.Step()) {
            ++count;
            const char* values[kColumns];
            for (int c = 0; c < kColumns; ++c)
                values[c] = Text(query, c);
            if (useStudentFilter && !IsStudentIncluded(values[StdKey]))
                continue;
            XDate date;
            date.Parse(kStagedDatePattern, values[AttDate]);
            bool lineStart = true;
            AppendImportField(block, values[StdKey], lineStart);
            AppendImportField(block, date.Format(m_dateFormat), lineStart);
            for (Column c : {Key, NewCode, Reason, Excused, Absent, Tardy, Truant, Discipline})
                AppendImportField(block, values[c], lineStart);
            block += XTextFile::kLineEnd;
            sent.push_back({values[StdKey], values[AttDate], values[Key], values[NewCode]});
            if (block.size() >= kWriteBlock)
                writeBlock();
        }
        Log(LogDebug, XString("Students: Total:") + XString(m_studentCount), none);
        Log(LogDebug, XString("Students: Total After Filter:") + XString(m_filteredStudentCount), none);
        Log(LogDebug, XString("Attendance Query: Wrote") + XString(count) + " records.", none);
    } catch (const sqlite::SqlError& e) {
        Log(texts.errorLevel, XString(texts.errorPrefix) + e.what(), none);
    }
    writeBlock();

    // A row that cannot be marked, and every row after it, is sent again next run.
    if (m_attendanceMarksOpen && !sent.empty()) {
        bool marked = true;
        std::unique_ptr<sqlite::Query> mark;
        try {
            mark = std::make_unique<sqlite::Query>(m_attendanceDb, MarkSql(table, headerName));
            for (const SentRow& row : sent) {
                mark->Reset();
                int index = 1;
                for (const std::string* value : {&row.stdkey, &row.attdate, &row.keyValue, &row.newcode})
                    mark->BindText(index++, value->c_str());
                mark->BindText(index, headerName);
                mark->Step();
                if (m_attendanceDb.Changes() == 0) {
                    marked = false;
                    break;
                }
            }
        } catch (const XException& e) {
            Log(texts.errorLevel, XString(texts.errorPrefix) + e.what(), none);
            Log(LogProprietary, XString("Update Query: ") + (mark ? mark->ExpandedSql().Text() : ""), none);
            // SQLite may have ended the whole transaction on such an error (a
            // full disk does), and marks made after it would then count at
            // once, for a file that is not in place yet: the run fails, its
            // file goes and its rows are sent again next run.
            LogAndThrow(LogCritical, XString("Attendance: the rows written could not be marked as sent: ") + e.what(),
                        none);
        }
        if (!marked && texts.markingFailed)
            Log(LogInformational, texts.markingFailed, none);
    }

    WriteCurrentHeaderEnd(*m_updateFile);
    m_updateDateTime = XClock::Now();
    m_updateDate = m_updateDateTime.date;
    EndTable();
}
