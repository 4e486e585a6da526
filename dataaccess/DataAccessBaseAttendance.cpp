// The staged attendance read back into the open update file: for each header
// name one cached table of the rows whose new code differs from the code last
// sent, or that were never sent. The rows to send are read first and marked
// afterwards (updating rows of a table while a SELECT over it is being
// stepped can return a row twice), and the marks stay in a transaction that
// commits only once the update file is complete under its own name.
//
// Nothing else is left to overlap the read-back, the run's last work, so each
// cached table is read on a connection and a thread of its own while the
// run's connection marks the rows. A reader holds its read lock from its
// first row to its last and so sees the rows as the staging left them: the
// marks stay in the run's connection until they commit. The file and the log
// come out as when the run reads each table itself, which it still does with
// the student filter, outside a marks transaction of its own, and from the
// first table a reader could not read whole on.
#include "DataAccessBase.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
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

struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Each reader's marks can be taken back alone with the later ones.
constexpr char kSavepoint[] = "SAVEPOINT readback%d";
constexpr char kRollbackTo[] = "ROLLBACK TO readback%d";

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

struct DataAccessBase::ReadAhead {
    enum class State { Reading, Holding, Done, Failed };

    struct Section {
        Section(const AttendanceTable& t, const XString& h) : table(&t), header(h) {}

        const AttendanceTable* table;
        XString header;
        // Set by the reader, under the mutex.
        State state = State::Reading;
        std::string expandedSql;
        // The rows as the update file has them, in a temporary file: memory
        // stays flat however many rows a table has.
        std::unique_ptr<std::FILE, CloseFile> rows;
        int count = 0;
        // Set by the run's connection before it takes the rows.
        bool savepoint = false;
        int changes = 0;
        bool markFailed = false;
        XString markError;
        XString markSql;
    };

    ~ReadAhead()
    {
        stop = true;
        for (std::thread& reader : readers)
            reader.join();
    }

    void Set(Section& section, State state)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            section.state = state;
        }
        changed.notify_all();
    }

    // Until the section is read whole (true) or the reader gave up.
    bool WaitUntilRead(const Section& section)
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return section.state == State::Done || section.state == State::Failed; });
        return section.state == State::Done;
    }

    // Until every reader holds its lock or has stopped; the number of
    // sections before the first reader that failed.
    std::size_t WaitUntilHolding()
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] {
            for (const Section& section : sections) {
                if (section.state == State::Reading)
                    return false;
            }
            return true;
        });
        std::size_t held = 0;
        while (held < sections.size() && sections[held].state != State::Failed)
            ++held;
        return held;
    }

    // The reader's thread. Every failure, std::bad_alloc among them, leaves
    // the section to the run.
    void Read(Section& section) noexcept
    {
        try {
            std::unique_ptr<std::FILE, CloseFile> rows(std::tmpfile());
            if (!rows)
                throw std::system_error(errno, std::generic_category());
            std::string block;
            auto writeBlock = [&] {
                if (std::fwrite(block.data(), 1, block.size(), rows.get()) != block.size())
                    throw std::system_error(errno, std::generic_category());
                block.clear();
            };
            sqlite::Database database;
            database.Open(path.c_str(), "", SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
            sqlite::Query query(database, SelectSql(*section.table, section.header));
            query.BindText(1, section.header);
            std::string expanded = query.ExpandedSql().Text();
            int count = 0;
            bool row = query.Step();
            Set(section, State::Holding);
            for (; row && !stop; row = query.Step()) {
                ++count;
                const char* values[kColumns];
                ReadValues(query, values);
                AppendRow(block, values, dateFormat);
                if (block.size() >= kWriteBlock)
                    writeBlock();
            }
            if (!row) {
                writeBlock();
                if (std::fflush(rows.get()) != 0 || std::fseek(rows.get(), 0, SEEK_SET) != 0)
                    throw std::system_error(errno, std::generic_category());
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    section.expandedSql = std::move(expanded);
                    section.rows = std::move(rows);
                    section.count = count;
                    section.state = State::Done;
                }
                changed.notify_all();
                return;
            }
        } catch (...) {
        }
        Set(section, State::Failed);
    }

    std::string path;
    XString dateFormat;
    // Not resized once the readers run.
    std::vector<Section> sections;
    // The section the run takes next; from usable on the run reads itself.
    std::size_t next = 0;
    std::size_t usable = 0;
    std::mutex mutex;
    std::condition_variable changed;
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
};

void DataAccessBase::CreateStudentAttendanceFromDB(bool useStudentFilter)
{
    if (!m_updateFile)
        throw XException("No update file is open");
    bool began = false;
    try {
        const bool open = m_attendanceMarksOpen;
        BeginAttendanceMarks();
        began = !open && m_attendanceMarksOpen;
    } catch (const XException& e) {
        // Without the transaction no row is marked: every row written now is
        // sent again by the next run, which loses nothing.
        Log(LogError, XString("Attendance: the rows written will be sent again: ") + e.what(), XString());
    }
    // Readers see only what is committed: in a transaction begun here every
    // staged row is. The filter's rows are marked one by one.
    std::unique_ptr<ReadAhead> ahead;
    if (began && !useStudentFilter)
        ahead = StartReadAhead();
    if (ahead)
        MarkAhead(*ahead);
    struct Clear {
        ReadAhead*& current;
        ~Clear() { current = nullptr; }
    } clear{m_readAhead};
    m_readAhead = ahead.get();
    CreateStudentDailyAttendanceFromDB(useStudentFilter);
    CreateStudentPeriodAttendanceFromDB(useStudentFilter);
}

std::unique_ptr<DataAccessBase::ReadAhead> DataAccessBase::StartReadAhead()
{
    const char* path = sqlite3_db_filename(m_attendanceDb.Handle(), "main");
    if (!path || !*path)
        return nullptr;
    auto ahead = std::make_unique<ReadAhead>();
    ahead->path = path;
    ahead->dateFormat = m_dateFormat;
    const struct {
        const AttendanceTable& table;
        const XVector& headerNames;
        bool assumeDefault;
    } tables[] = {{AttendanceTables::Daily, m_dailyHeaderNames, false},
                  {AttendanceTables::Period, m_periodHeaderNames, true}};
    for (const auto& t : tables) {
        if (!TableExists(m_attendanceDb, t.table.name))
            continue;
        const std::vector<XString> names = HeaderNames(t.headerNames, t.table, t.assumeDefault);
        for (std::size_t i = 0; i < names.size(); ++i) {
            // A name given twice reads, the second time, what the first marked.
            for (std::size_t j = 0; j < i; ++j) {
                if (names[i] == names[j])
                    return nullptr;
            }
            ahead->sections.emplace_back(t.table, names[i]);
        }
    }
    if (ahead->sections.empty())
        return nullptr;
    ahead->usable = ahead->sections.size();
    for (std::size_t i = 0; i < ahead->sections.size(); ++i) {
        ReadAhead::Section& section = ahead->sections[i];
        try {
            ahead->readers.emplace_back([&reader = *ahead, &section] { reader.Read(section); });
        } catch (const std::system_error&) {
            for (std::size_t j = i; j < ahead->sections.size(); ++j)
                ahead->sections[j].state = ReadAhead::State::Failed;
            break;
        }
    }
    return ahead;
}

// The marks of the sections whose readers hold their rows, each behind a
// savepoint of its own, so that a reader failing later takes back only its
// own marks and those after them.
void DataAccessBase::MarkAhead(ReadAhead& ahead)
{
    const std::size_t held = ahead.WaitUntilHolding();
    for (std::size_t i = 0; i < held; ++i) {
        ReadAhead::Section& section = ahead.sections[i];
        std::unique_ptr<sqlite::Query> mark;
        try {
            m_attendanceDb.Execute(kSavepoint, static_cast<int>(i));
            section.savepoint = true;
            section.changes = MarkAllSent(*section.table, section.header, mark);
        } catch (const XException& e) {
            section.markFailed = true;
            section.markError = e.what();
            section.markSql = mark ? mark->ExpandedSql().Text() : "";
            return;
        }
    }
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

    if (!WriteReadAhead(table, headerName, texts))
        ReadBackRows(table, headerName, useStudentFilter, texts);

    WriteCurrentHeaderEnd(*m_updateFile);
    // Written out here, so that a table that cannot be written fails before
    // the run goes on.
    m_updateFile->Flush();
    m_updateDateTime = XClock::Now();
    m_updateDate = m_updateDateTime.date;
    EndTable();
}

bool DataAccessBase::WriteReadAhead(const AttendanceTable& table, const XString& headerName,
                                    const ReadBackTexts& texts)
{
    ReadAhead* ahead = m_readAhead;
    if (!ahead || ahead->next >= ahead->usable)
        return false;
    const std::size_t index = ahead->next++;
    ReadAhead::Section& read = ahead->sections[index];
    if (read.table != &table || !(read.header == headerName) || !ahead->WaitUntilRead(read)) {
        // From this table on the run reads and marks the rows itself.
        ahead->usable = index;
        if (read.savepoint) {
            XString rollback;
            rollback.Format(64, kRollbackTo, static_cast<int>(index));
            try {
                m_attendanceDb.Execute(rollback.Buffer());
            } catch (const XException& e) {
                MarkingFailed(texts, e.what(), rollback);
            }
        }
        return false;
    }

    const XString none;
    Log(LogProprietary, XString("Attendance Query: ") + read.expandedSql.c_str(), none);
    std::string block(kWriteBlock, '\0');
    for (;;) {
        const std::size_t size = std::fread(block.data(), 1, block.size(), read.rows.get());
        if (size > 0)
            m_updateFile->WriteBytes(block.data(), static_cast<int>(size));
        if (size < block.size())
            break;
    }
    // Rows missing from the file would still be marked sent: the run fails
    // instead, and its rows go out with the next run.
    if (std::ferror(read.rows.get()))
        LogAndThrow(LogCritical,
                    XString("Attendance: the rows read from ") + table.name + " could not be written: " +
                        std::strerror(errno),
                    none);
    read.rows.reset();
    LogReadBackCounts(read.count);

    // Readers run only in a marks transaction, and every section a reader
    // read whole was marked before, or failed to be.
    if (read.markFailed)
        MarkingFailed(texts, read.markError.Buffer(), read.markSql);
    if (read.count > 0 && read.changes != read.count && texts.markingFailed)
        Log(LogInformational, texts.markingFailed, none);
    return true;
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
    if (!m_attendanceMarksOpen || sent.Empty())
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
