#pragma once

#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "BridgeTaskBase.h"
#include "MavoExpCustomFieldList.h"
#include "QMXColumn.h"
#include "SqliteDatabase.h"
#include "StagedKeyFilter.h"
#include "XDate.h"
#include "XDateTime.h"
#include "XFileSpec.h"
#include "XString.h"
#include "XVector.h"
#include "XVersion.h"

class AttendanceStatements;
class DataAccessField;
class MavoExpHeader;
class XFile;
class XTextFile;

struct AttendanceRow;
struct AttendanceTable;
struct SchoolConfigKey;
struct StagingFailure;

// The level of the task object that turns query results into the host's import
// files: the data files of a full export with the master file that lists them,
// the update files of an incremental one, the custom-field files, and the
// run-state file with the change test that chooses between the two.
//
// Rows come from the row source that the data-access layer implements (the pure
// virtual operations below); column texts and the row filter are member
// operations of the task object further down the chain.
class QMXWriter : public BridgeTaskBase
{
public:
    using ValueGetter = QMXValueGetter;
    using RowFilter = QMXRowFilter;

    static constexpr int kColumnGrowStep = 5;
    static constexpr int kHeaderGrowStep = 5;
    static constexpr int kHeaderNameGrowStep = 1;
    static constexpr int kCustomFieldListGrowStep = 1;

    // A getter or filter of a derived class as the writer stores it; T must
    // derive from QMXWriter without virtual inheritance.
    template <class T>
    static ValueGetter Getter(XString (T::*getter)())
    {
        static_assert(std::is_base_of_v<QMXWriter, T>, "the getter must belong to the task object");
        return static_cast<ValueGetter>(getter);
    }
    template <class T>
    static RowFilter Filter(bool (T::*filter)())
    {
        static_assert(std::is_base_of_v<QMXWriter, T>, "the filter must belong to the task object");
        return static_cast<RowFilter>(filter);
    }

    QMXWriter();
    ~QMXWriter() override;

    // ---- virtual operations, in the order of the task chain

    // The hook of command kind 4; does nothing here.
    virtual void ProcessFieldCommand(DataAccessField* field);
    // Start of the run: change test and, on a change, clean-up for a full export.
    virtual void Start();
    // End of the run: saves the run-state file, drops the headers, reports completion.
    virtual void End();
    virtual void StartImport();
    // The master file, then the custom-field configuration files.
    virtual void FinishImport();
    // Opens an update file on a text file object that the caller owns. The
    // file is written under a temporary name (the name followed by ".tmp").
    virtual void BeginUpdateFile(XTextFile* file);
    // Ends and closes the update file, still under its temporary name: the
    // save of the run-state file puts it in place (PublishUpdateFile).
    virtual void EndUpdateFile();

    // The row source, implemented by the data-access layer.
    virtual void FilterAttendance(const XDate& from, const XDate& to) = 0;
    virtual void ClearAttendanceFilter() = 0;
    virtual void WriteAttendanceTables() = 0;
    // Runs the current query; the table writer does not look at the result.
    virtual bool OpenTable(bool run) = 0;
    virtual bool GetFirstRecord() = 0;
    virtual bool GetNextRecord() = 0;
    virtual void ClearQuery() = 0;
    // The SQL text of the current query (for error messages).
    virtual XString BuildQuery() = 0;
    virtual XString GetDataSource() = 0;

    // Deletes the master files of folder except "CustomFieldConfig.qmx".
    virtual void DeleteQMXFiles(XFileSpec folder);

    // Appends the text of a column with a getter for the current row to line:
    // the getter's text here. A level below may write the texts of its own
    // formatters straight from the row; index is the column's place in the
    // column list.
    virtual void AppendColumnValue(int index, const QMXColumn& column, std::string& line);
    // While set, the rows of the queries run are read only through the
    // columns (their getters and source fields) and the row filter, as the
    // table writer's loops read them: the data layer may leave the other
    // fields of the result unread.
    virtual void ReadThroughColumnsOnly(bool only);
    // Whether the shared database's UPDATECONFIG entry for element is missing
    // or older than 12 hours.
    virtual bool CheckSQLiteUpdateDate(const char* element);
    // Whether the export includes the student of a staged row's key. The
    // blanking passes over the rows of the others: the source still holds
    // them, and the host keeps what it was sent of them. Every student here.
    virtual bool IsStagedStudentIncluded(const char* studentKey);

    // ---- tables

    void BeginTable(const XString& title, const XString& fileName, bool safeInclude);
    void AddColumn(DataAccessField* field, const XString& defaultText, ValueGetter getter,
                   int commandKind);
    void AddHeaderField(const char* column, const char* customName, const char* customTitle,
                        const char* directive, const char* format);
    // Writes the current table (a data file, or a section of the update file);
    // returns the number of rows written.
    int WriteTable(RowFilter filter, XString firstLine);
    void EndTable();
    void ResetTable();
    void WriteCurrentHeader(XFile& file);
    void WriteCurrentHeaderEnd(XFile& file);
    void ClearHeaders();
    void AddCustomFieldList(MavoExpCustomFieldList* list);

    // A data file that a step writes with its own row loop, in the form
    // WriteTable writes one: opened (created or emptied) in the import folder,
    // one line per row, each field cleaned as WriteTable cleans a field.
    void OpenDataFile(XTextFile& file, const XString& fileName);
    void WriteDataLine(XFile& file, std::initializer_list<XString> fields);
    // Removes the data file of that name from the import folder unless this
    // import wrote it (a file or a link; a folder stays). One that cannot be
    // removed is a warning: the master file no longer lists it.
    void RemoveDataFileUnlessWritten(const XString& fileName);

    void SetDateFormat(const char* format);
    void SetTimeFormat(const char* format);
    void WriteCachedAttendance();

    // ---- master file and update files

    void WriteMasterFile();
    void WriteCustomFieldFiles();
    void WriteBanner(XFile& file);
    void WritePragmas(XFile& file);
    void WriteUpdatePragmas(XFile& file);
    // Writes line followed by an empty line; the description is not written.
    void WritePragma(XFile& file, const XString& description, const XString& line);
    void WriteTiming(XFile& file);

    // ---- run state and clean-up

    void SaveSchoolConfig();
    bool ConfigurationChanged();
    void DeleteUpdateFiles(XFileSpec folder);

    // The end of a failed run's update file: closes and deletes the file not
    // yet in place and rolls back the marks of its rows, so that the next run
    // sends them again. Never throws.
    void DiscardUpdateFile();
    // Renames the completed update file into place and commits the marks of
    // the attendance rows it carries: a row counts as sent only once the file
    // that sends it is complete under its own name. Nothing when no update
    // file waits.
    void PublishUpdateFile();

    // ---- attendance staging database

    // Opens folder/Attendance/Attendance.db unless a connection is open.
    bool SetAttendanceDatabase(const char* folder);
    // Creates DAILY_ATT or PERIOD_ATT; false when that fails (it does when the
    // table exists).
    bool CreateAttendanceTable(const char* table);
    // Empties newcode of the rows dated from from to to (either unset: no
    // bound) whose student the export includes; a failure ends the staging.
    void BlankNewCodeInSQLiteDB(const char* table, const XDate& from, const XDate& to = XDate());
    // Prepares the staging of DAILY_ATT or PERIOD_ATT and begins its import
    // table: opens the database and sets the update date to the first day to
    // read, the earlier of the saved update date and the table's last staged
    // day, less the overlap (unset for a table that holds no row).
    void StartAttTable(const char* table, bool applyOverlap, bool extendWindowEnd);
    // Stages the rows of the current query that the filter accepts, window by
    // window from the update date to today (within the school's dates),
    // after blanking the new codes of exactly the days it reads (when the
    // table was started with the overlap).
    void WriteAttendanceTable(const XDate& schoolStart, const XDate& schoolEnd, RowFilter filter,
                              bool extendLastWindow);
    // Updates the staged row, or inserts it when it has a code; the number of
    // rows changed, -1 on failure (logged).
    int UpsertAttendanceRow(const char* table, const AttendanceRow& row);
    int InsertAttendanceRow(const char* table, const AttendanceRow& row);
    bool TableExists(sqlite::Database& database, const char* name);
    // Whether DAILY_ATT or PERIOD_ATT holds no row; false when that cannot be read.
    bool TableIsEmpty(const char* table);
    // Drops DAILY_ATT or PERIOD_ATT when CheckSQLiteUpdateDate agrees.
    void DropAttendanceTable(const char* table);
    // Closes the connection and deletes the import folder's staging database.
    void DeleteAttendanceDatabase();
    // Leaves DAILY_ATT or PERIOD_ATT out of this run's read-back: a side
    // that the run did not stage. Read back, the rows an earlier run left in
    // it would go out again.
    void LeaveOutOfReadBack(const char* table);
    bool IsLeftOutOfReadBack(const AttendanceTable& table) const;
    // Opens the run's transaction of the staging database, unless it is open:
    // the blanking and staging of both tables and the marks of the rows the
    // read-back writes into the update file. PublishUpdateFile commits it;
    // a failure rolls it back, so a failed run leaves the staging database
    // as the last good run left it. Nothing without a connection.
    void BeginAttendanceTransaction();
    // Commits it: what the run staged and marked counts from now on.
    void CommitAttendanceTransaction();

protected:
    // The name of a column's source field for the trace lines of the first row;
    // the data-access layer, which knows the field type, supplies it.
    virtual XString SourceFieldName(const DataAccessField* field) const;

    // The value this run has for a compared or saved key of the run-state file.
    XString CurrentSchoolConfigValue(const SchoolConfigKey& key);

    // "dd/mm/yyyy|hh:nn:ss " of now, which also becomes the time stamp member.
    XString TimeStampPrefix();

    // The latest day of a row staged in table (unset when it holds none);
    // false when it cannot be read.
    bool LastStagedDay(const AttendanceTable& table, XDate& day);
    // The prepared statements of the table's per-row staging.
    AttendanceStatements& StatementsFor(const AttendanceTable& table);
    // UpsertAttendanceRow and InsertAttendanceRow without the log, which only
    // the main thread may write: a failure leaves its lines in failure. They
    // touch nothing but the staging database, its statements and the staged
    // keys, so the staging's worker thread runs them. Virtual, so that a test
    // can fail the worker thread where it stages.
    virtual int StageAttendanceRow(const AttendanceTable& table, const AttendanceRow& row, StagingFailure& failure);
    // date is the row's date as staged (RowDate), made once per row; it is
    // bound without a copy, so it must outlive the statement's run.
    int InsertStagedRow(const AttendanceTable& table, const AttendanceRow& row, const XString& date,
                        StagingFailure& failure);
    void LogStagingFailure(const StagingFailure& failure);
    // name joins the header names (a sorted set) unless it is there.
    void AddHeaderName(XVector& names, const XString& name);
    // The update file's name and its temporary one, from its stamp.
    void NameUpdateFile(const XString& stamp);
    // The open update file's name, as begun, followed by ".tmp".
    XFileSpec TemporaryUpdateFile() const;
    void DeleteTemporaryUpdateFiles();
    void RollBackAttendanceTransaction() noexcept;
    // Gives the complete update file (at temporary) its name without
    // replacing any file, taking the next stamp while the name is taken;
    // 0, or the errno of the failure.
    int PutInPlace(const XFileSpec& temporary);

    bool m_updateMode = false;
    XDateTime m_startTime;
    XDateTime m_endTime;

    // Pragma values.
    XString m_exportSource;
    XString m_schoolName;
    XString m_nameFormat;
    XString m_dateFormat;
    XString m_timeFormat;
    XString m_dateTimeFormat;
    bool m_crsKeyInSecKey = false;
    bool m_verify = false;
    bool m_showInfo = false;
    bool m_gradesDontCreateSections = false;
    bool m_attendanceDoesntCreateDates = true;
    bool m_termsAreBins = false;
    XVersion m_minVersion;
    XString m_quotes;
    int m_maxExpectedTimeSlots = 0;
    int m_maxExpectedDays = 0;
    int m_maxExpectedPeriods = 0;
    int m_maxExpectedTerms = 0;
    int m_maxExpectedBins = 0;

    // The custom fields the master file carries itself.
    MavoExpCustomFieldList m_customFields;
    // MavoExpCustomFieldList*, in order of registration; owned by the engine.
    XVector m_customFieldLists;

    XString m_currentFileName;
    int m_attendanceConditionCount = 0;
    bool m_warnHeaders = true;
    XString m_currentTitle;
    // Owned XString*, sorted.
    XVector m_dailyHeaderNames;
    XVector m_periodHeaderNames;
    XString m_currentAttendanceTable;
    bool m_extendWindowEnd = false;
    // The staging blanks the days it reads (StartAttTable's applyOverlap).
    bool m_blankReadDays = false;

    // Owned QMXColumn*, in the order added.
    XVector m_columns;
    QMXColumn* m_currentColumn = nullptr;
    // Owned MavoExpHeader*, one per table begun since the import started.
    XVector m_headers;
    // The names of the data files opened since the import started.
    std::set<std::string> m_writtenDataFiles;
    MavoExpHeader* m_currentHeader = nullptr;

    sqlite::Database m_attendanceDb;
    // Statements of the staging, prepared on the first row of a table.
    std::unique_ptr<AttendanceStatements> m_attendanceStatements;
    // The keys staged into a table that was empty when its staging began.
    StagedKeyFilter m_stagedKeys;
    // The run's transaction of the staging database is open.
    bool m_attendanceTransactionOpen = false;
    // The tables this run does not read back.
    std::vector<const AttendanceTable*> m_leftOutOfReadBack;
    // The open update file's name; it is written under a temporary one.
    XFileSpec m_updateFileTarget;
    // The stamp of that name, which its update pragma carries too.
    XString m_updateStamp;
    XFileSpec m_updateFileTemporary;

    XFileSpec m_masterFile;
    XFileSpec m_masterFolder;
    XFileSpec m_securityFile;
    XFileSpec m_globalFolder;
    XString m_overlap;
};
