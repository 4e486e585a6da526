#pragma once

#include <cstdint>
#include <memory>

#include "QMXWriter.h"
#include "XBuffer.h"
#include "XDate.h"
#include "XDateTime.h"
#include "XString.h"
#include "XTime.h"
#include "XVector.h"

namespace sqlite {
class Query;
}

struct AttendanceTable;
class ColumnHandle;
class DataAccessField;
class DataAccessTable;
class MavoExpCustomFieldList;

// The database-neutral level of the task object: the row source the table
// writer pulls rows from, and one virtual interface through which the export
// steps build a query, run it, read field values and format them for the data
// files. The database-specific level (ODBCDataAccess) implements the
// operations left pure here.
class DataAccessBase : public QMXWriter
{
public:
    static constexpr int kDefaultConnectionTimeout = 15;  // seconds
    static constexpr int kDefaultCommandTimeout = 30;     // seconds
    // How many times a query runs, a new connection before each run after the
    // first, before a lost connection ends the run.
    static constexpr int kDefaultRetryCount = 3;
    static constexpr int kRelationshipGrowStep = 5;

    DataAccessBase();
    ~DataAccessBase() override;

    // ---- row source (declared by the writer)

    void WriteAttendanceTables() override;
    // Runs the current query (ExecuteRenewing); false only when it is not run
    // at all. Any exception, a connection lost on every attempt among them,
    // ends the run with a message that carries the SQL text.
    bool OpenTable(bool run) override;
    XString GetDataSource() override;

    // ---- the data-access interface, in the order of its slots

    virtual bool IsStudentIncluded(const XString& studentKey);

    // Column formatters: getters of the writer's columns, reading the current
    // column's source field.
    virtual XString ColumnText();
    virtual XString ColumnMultiLineText();
    virtual XString ColumnUpperText();
    virtual XString ColumnQuotedText();
    virtual XString ColumnNoZero();
    virtual XString ColumnNoZero(const XString& text);
    virtual XString ColumnBlankIfZero();
    virtual XString ColumnNoNA();
    virtual XString ColumnPhoneNoNA();
    virtual XString ColumnMemo();
    virtual XString ColumnSingleLine();
    virtual XString ColumnSingleLine(const XString& text);
    virtual XString ColumnCurrency();
    virtual XString ColumnDate();
    virtual XString ColumnDateNoSentinel(DataAccessField* field);
    virtual XString ColumnDateNoSentinel();
    virtual XString ColumnValidDate(DataAccessField* field);
    virtual XString ColumnValidDate();
    virtual XString ColumnDateNoZero();
    virtual XString ColumnTime();
    virtual XString ColumnDateTime();
    virtual XString ColumnDateTimeAsDate();
    virtual XString ColumnInt();
    virtual XString ColumnIntNoZero();
    virtual bool ColumnBool(DataAccessField* field);
    virtual XString ColumnYesNo(bool value);
    virtual XString ColumnYesNo();
    virtual XString ColumnNoYes();
    virtual XString ColumnNoYes(DataAccessField* field);
    virtual XString ColumnYesBlank(bool value);
    virtual XString ColumnYesBlank();
    virtual XString ColumnYesBlank(DataAccessField* field);
    virtual XString ColumnOneZero();
    virtual XString ColumnFlag();
    virtual bool IsColumnTrue();
    virtual XString ColumnWholeNumber();
    virtual XString ColumnFloatText();
    virtual XString ColumnFloat(DataAccessField* field);
    virtual XString ColumnFloat();
    virtual XString ColumnGroupType();
    // Writes the staged attendance into the open update file.
    virtual void CreateStudentAttendanceFromDB(bool useStudentFilter);
    virtual XString ColumnGsKey(const XString& text);
    virtual XString ColumnGsKey();

    // Query execution. ExecuteQueryCode gives 0 on success and a lost-connection
    // code (kLostConnection, kConnectTimeout) when the connection must be renewed.
    virtual bool ExecuteQuery() = 0;
    virtual int ExecuteQueryCode() = 0;
    virtual void Reconnect() = 0;
    virtual void CloseQuery() = 0;
    virtual void EndQuery();
    virtual int GetRecordCount() = 0;

    // Relationship word (in any spelling) to "Family", "Health", "Emergency" or "Contact".
    virtual void BuildRelationshipTable();
    virtual XString GetRelationshipCategory(const XString& relationship);

    // Fields of the current query.
    virtual DataAccessField* AddField(DataAccessTable* table, const XString& column, bool required) = 0;
    virtual DataAccessField* AddFieldUnchecked(DataAccessTable* table, const XString& column, bool required) = 0;

    // Values of the current row; a null field reads as empty (0, false, unset).
    virtual XString GetValue(DataAccessField* field) = 0;
    virtual XString GetString(DataAccessField* field) = 0;
    virtual XString GetSingleLineString(DataAccessField* field) = 0;
    virtual XBuffer GetByteArray(DataAccessField* field) = 0;
    virtual XDate GetDate(DataAccessField* field) = 0;
    virtual XDateTime GetDateTime(DataAccessField* field) = 0;
    virtual XTime GetTime(DataAccessField* field) = 0;
    virtual int GetInt(DataAccessField* field) = 0;
    // The whole number at 64 bits, for the text of a number: GetInt has room
    // for 32 only. This level has nothing wider to read than GetInt.
    virtual std::int64_t GetInt64(DataAccessField* field) { return GetInt(field); }
    virtual XString IntTextNoZero(DataAccessField* field);
    virtual std::int32_t GetLong(DataAccessField* field) = 0;
    virtual float GetFloat(DataAccessField* field) = 0;
    virtual double GetDouble(DataAccessField* field) = 0;
    virtual bool GetBool(DataAccessField* field) = 0;
    virtual XString GetBoolText(DataAccessField* field) = 0;
    virtual bool IsNull(DataAccessField* field) = 0;

    // ---- the table frame of every export step

    // The writer's BeginTable, then drops the column list and the query.
    void BeginTable(const XString& title, const XString& fileName, bool safeInclude);
    // Closes the query, drops the column list and the query, resets every
    // column handle, then the writer's EndTable.
    void EndTable();
    XString GetTableTitle() const;

    // Binds a source field to a column of the current data file. With a table
    // the field comes from AddField; null (an optional column the source lacks)
    // adds nothing at all. Without a table the column is computed (or a
    // command) and no field is added.
    DataAccessField* AddColumn(DataAccessTable* table, const XString& column, ValueGetter getter, bool required,
                               int commandKind);
    // The same, also naming the column in the table's header and, with a
    // custom name, adding a custom field to the writer's own list.
    DataAccessField* AddColumn(DataAccessTable* table, const XString& column, ValueGetter getter,
                               const char* fileColumn, bool required, int commandKind,
                               const char* customName = nullptr, const char* customTitle = nullptr,
                               const char* directive = nullptr, const char* format = nullptr);
    // The same against an explicit custom-field list.
    DataAccessField* AddListColumn(MavoExpCustomFieldList* list, DataAccessTable* table, const XString& column,
                                   ValueGetter getter, const char* fileColumn, bool required, int commandKind,
                                   const char* customName = nullptr, const char* customTitle = nullptr,
                                   const char* directive = nullptr, const char* format = nullptr);

    // ---- the staged attendance read back into the update file

    // The staged rows whose code differs from the one last sent, one cached
    // table per header name, each written row marked as sent in the
    // transaction that the end of the update file commits.
    void CreateStudentDailyAttendanceFromDB(bool useStudentFilter);
    void CreateStudentPeriodAttendanceFromDB(bool useStudentFilter);

    // ---- column getters taken by member-function pointer (not in the interface)

    XString ConstantYes();
    // The column's text as a phone number in the host's form.
    XString ColumnPhone();
    // A text that is no phone number comes back as it is, and the reason is logged.
    XString FormatPhone(const XString& text);

    // ---- helpers

    // Hides the password of a connection string before it is logged.
    static void MaskPassword(XString& connectionString);

    void SetDataSource(const XString& dataSource) { m_dataSource = dataSource; }

    // Column handles register here to be reset when their fields are freed.
    void RegisterColumnHandle(ColumnHandle* handle);
    void UnregisterColumnHandle(ColumnHandle* handle);

    // The codes ExecuteQueryCode gives when the connection was lost.
    static constexpr int kLostConnection = 1629;
    static constexpr int kConnectTimeout = 12170;

protected:
    // Sets every registered column handle to null: their fields are gone.
    void ResetColumnHandles();
    // ColumnHandle*, not owned: the handles registered now.
    const XVector& ColumnHandles() const { return m_columnHandles; }

    // Runs the current query; when the connection is lost, renews it and runs
    // the query again, up to the retry count in all. 0 when the query ran, 1
    // when the retry count allows no attempt. A query that loses the
    // connection on every attempt throws: written as a table without rows, as
    // the design had it, its rows would be missing from a run reported as a
    // success.
    int ExecuteRenewing();
    // What ends the run when every attempt lost the connection; what names
    // the thing that could not be done.
    XException LostOnEveryAttempt(const XString& what) const;

    int m_connectionTimeout = kDefaultConnectionTimeout;
    int m_commandTimeout = kDefaultCommandTimeout;
    int m_retryCount = kDefaultRetryCount;
    int m_studentCount = 0;
    int m_filteredStudentCount = 0;
    // Owned XStringPair*, sorted by CompareKeys.
    XVector m_relationships;
    // The ODBC data-source name or the folder of the master file.
    XString m_dataSource;

private:
    void FillRelationshipTable();

    // What differs between the daily and the period read-back.
    struct ReadBackTexts;
    // One table's read-back, unless the run left it out or it does not exist.
    void ReadBackAttendance(const AttendanceTable& table, XVector& headerNames, bool useStudentFilter,
                            const ReadBackTexts& texts);
    // One cached table of the update file: the rows staged under the header name.
    void ReadBackHeader(const AttendanceTable& table, const XString& headerName, bool useStudentFilter,
                        const ReadBackTexts& texts);
    // The rows of one cached table read here, and marked.
    void ReadBackRows(const AttendanceTable& table, const XString& headerName, bool useStudentFilter,
                      const ReadBackTexts& texts);
    // The lines that end a cached table's rows read whole.
    void LogReadBackCounts(int count);
    // The marks of every row a cached table sends; the rows changed.
    int MarkAllSent(const AttendanceTable& table, const XString& headerName, std::unique_ptr<sqlite::Query>& mark);
    [[noreturn]] void MarkingFailed(const ReadBackTexts& texts, const char* error, const XString& markSql);

    // ColumnHandle*, not owned.
    XVector m_columnHandles;
};
