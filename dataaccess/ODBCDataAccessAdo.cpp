// The connection, the running of a query, moving through its rows and the
// error texts, over the ADO stand-in (platform/ado).
#include "ODBCDataAccess.h"

#include "AdoText.h"
#include "ComError.h"
#include "Connection.h"
#include "Field.h"
#include "LogManager.h"
#include "Recordset.h"
#include "SharedConstants.h"

namespace {

constexpr char kRunQueryMethod[] = "ODBCDataAccess::RunQuery";
constexpr char kLogSchemaParam[] = "logSchema";
constexpr char kTrue[] = "true";
// The Windows build formatted each part of an error text into a block of this size.
constexpr int kErrorTextBlock = 1000;
constexpr char kUndefinedFieldStatus[] = "Undefined field status.";

// One row of a value-to-text table. The name points to a string literal, so a pointer taken from a
// row stays valid for the whole program.
struct NamedValue {
    int value;
    const char* name;
};

// ADO's DataTypeEnum names as the schema log shows them.
constexpr NamedValue kFieldTypeNames[] = {
    {0, "Empty"},          {2, "SmallInt"},       {3, "Integer"},          {4, "Single"},
    {5, "Double"},         {6, "Currency"},       {7, "Date"},             {8, "BSTR"},
    {9, "Dispatch"},       {10, "Error"},         {11, "Boolean"},         {12, "Variant"},
    {13, "Unknown"},       {14, "Decimal"},       {16, "TinyInt"},         {17, "UnsignedTinyInt"},
    {18, "UnsignedSmallInt"}, {19, "UnsignedInt"}, {20, "Big Int"},        {21, "UnsignedBigInt"},
    {64, "File Time"},     {72, "GUID"},          {128, "Binary"},         {129, "Char"},
    {130, "WChar"},        {131, "Numeric"},      {132, "User Defined"},   {133, "DBDate"},
    {134, "DBTime"},       {135, "DBTimeStamp"},  {136, "Chapter"},        {138, "Prop Variant"},
    {139, "Var Numeric"},  {200, "VarChar"},      {201, "LongVarChar"},    {202, "VarWChar"},
    {203, "LongVarWChar"}, {204, "VarBinary"},    {205, "LongVarBinary"},  {8192, "Array"},
};

// ADO's FieldStatusEnum: the enumerator and what the status means.
constexpr NamedValue kFieldStatusTexts[] = {
    {0, "adFieldOK - OK."},
    {2, "adFieldCantConvertValue - The field cannot be retrieved or stored without loss of data."},
    {3, "adFieldIsNull - A null value was returned."},
    {4, "adFieldTruncated - Variable-length data was truncated when reading from the data source."},
    {5, "adFieldSignMismatch - The value returned by the provider is signed and the data type of the ADO field "
        "value is unsigned."},
    {6, "adFieldDataOverflow - The data returned from the provider overflowed the data type of the field."},
    {7, "adFieldCantCreate - The field could not be added because the provider exceeded a limitation."},
    {8, "adFieldUnavailable - The provider could not determine the value when reading from the data source."},
    {9, "adFieldPermissionDenied - The field cannot be modified because it is defined as read-only."},
    {10, "adFieldIntegrityViolation - The field cannot be modified because it is a calculated or derived entity."},
    {11, "adFieldSchemaViolation - The value violates the data source schema constraint for the field."},
    {12, "adFieldBadStatus - An invalid status value was sent from ADO to the provider."},
    {13, "adFieldDefault - The default value for the field was used when setting data."},
    {15, "adFieldIgnore - The field was skipped when setting data values in the source."},
    {16, "adFieldDoesNotExist - The field does not exist."},
    {17, "adFieldInvalidURL - The data source URL contains invalid characters."},
    {18, "adFieldResourceLocked - The data source is locked by another application or process."},
    {19, "adFieldResourceExists - An object already exists at the destination and cannot be overwritten."},
    {20, "adFieldCannotComplete - The server could not complete the operation."},
    {21, "adFieldVolumeNotFound - The storage volume could not be found."},
    {22, "adFieldOutOfSpace - The provider could not obtain enough storage space to complete the operation."},
    {23, "adFieldCannotDeleteSource - The provider could not delete the source object during a move."},
    {24, "adFieldReadOnly - The field in the data source is defined as read-only."},
    {25, "adFieldResourceOutOfScope - The source or destination is outside the scope of the current record."},
    {26, "adFieldAlreadyExists - The field already exists."},
    {0x10000, "adFieldPendingInsert - The field is pending insertion."},
    {0x20000, "adFieldPendingDelete - The field is pending deletion."},
    {0x40000, "adFieldPendingChange - The field has been deleted and added again, or its value changed."},
    {0x80000, "adFieldPendingUnknown - The provider cannot determine which operation set the field status."},
    {0x100000, "adFieldPendingUnknownDelete - The provider cannot determine which operation set the field "
                "status, and the field will be deleted."},
};

// Scans the rows in order and returns the text of the first whose value is equal, otherwise the
// fallback. The result points into the table or at the fallback, so the caller must not free it.
// For example, 202 in the field type table gives "VarWChar", while 15 has no row and gives the
// fallback.
const char* Lookup(const NamedValue* table, size_t count, int value, const char* otherwise)
{
    for (size_t i = 0; i < count; ++i)
        if (table[i].value == value)
            return table[i].name;
    return otherwise;
}

using AdoText::Narrow;
using AdoText::Wide;

// One part of an error text, bounded as the Windows build bounded it.
XString Bounded(XString text)
{
    // A block of 1000 holds 999 characters and the terminator, so longer text loses its end.
    text.Truncate(kErrorTextBlock - 1);
    return text;
}

}  // namespace

// ---- connection

bool ODBCDataAccess::IsConnected() const
{
    // A missing connection object counts as not connected, and the pointer test must come first
    // because State() is called through it.
    return m_connection && m_connection->State() == ado::adStateOpen;
}

void ODBCDataAccess::Connect(const XString& connectionString)
{
    // Reconnect passes the stored string itself.
    const XString text(connectionString);
    // The old connection is closed before the stored string changes and before OpenConnection sets
    // the mode and time-outs, which ADO accepts only on a closed connection.
    if (IsConnected())
        Disconnect();
    if (m_databaseType == DbDBaseXBase) {
        Log(LogInformational, "Connect - Could not connect need to define USE_XBASE", XString());
        return;
    }
    // Stored before the open is tried, so that after a failed open Reconnect still has this string
    // to try again.
    m_connectionString = text;
    OpenConnection(text);
}

// Sets the mode and both time-outs, opens, then asks the driver for its DBMS name. That order
// matters: the settings have to be in place when Open runs, and the name can be had only from an
// open connection.
void ODBCDataAccess::OpenConnection(const XString& connectionString)
{
    const XString none;
    try {
        if (m_accessFlags & AccessExclusive) {
            m_connection->PutMode(ado::adModeShareExclusive);
            Log(LogDebug, "Open in Exclusive Access Mode.", none);
        } else {
            m_connection->PutMode(ado::adModeRead);
            Log(LogDebug, "Open in Read Only Access Mode.", none);
        }
        m_connection->PutConnectionTimeout(m_connectionTimeout);
        m_connection->PutCommandTimeout(m_commandTimeout);
        m_connection->Open(Wide(connectionString));
    } catch (const ado::ComError& error) {
        // From here on callers see an XException with the collected text, no longer the ComError
        // and its renew code. A Reconnect that fails inside a retry loop therefore ends that loop
        // instead of counting as another attempt.
        throw ComErrorToException(m_connection.get(), error);
    }
    Log(LogDebug, "Connected to data source.", none);
    // Decides whether the SQL carries SQL Server's table hints. A driver that
    // cannot name its DBMS is taken for SQL Server, the source the export is
    // written for.
    try {
        SetConnectedDbms(Narrow(m_connection->DbmsName()));
    } catch (const ado::ComError&) {
        // Only the name is unknown at this point. The connection is open and stays in use, so the
        // error is not passed on.
        SetConnectedDbms(XString());
    }
}

void ODBCDataAccess::Disconnect()
{
    if (m_databaseType == DbDBaseXBase) {
        Log(LogInformational, "Disconnect: Xbase not defined!", XString());
        return;
    }
    try {
        // A connection the server has dropped closes without an error.
        if (m_connection->State() == ado::adStateOpen)
            m_connection->Close();
    } catch (const ado::ComError& error) {
        throw ComErrorToException(m_connection.get(), error);
    }
    // The DBMS name belongs to the connection just closed; OpenConnection asks for it again after
    // the next open. When Close throws, this line is not reached and the name stays.
    SetConnectedDbms(XString());
}

// Closes the connection if it still reads as open and opens it again from the stored string. It
// runs no query: a caller that lost its result has to run the query again.
void ODBCDataAccess::Reconnect()
{
    Connect(m_connectionString);
}

void ODBCDataAccess::OpenDatabase(const XString& connectionString, bool keepOpen)
{
    QMXWriter::Start();
    // Kept for End, which leaves the connection open when this is set.
    m_keepOpen = keepOpen;
    // The database-type detection has just opened the connection the run
    // asks for: it serves the run, instead of a second connection (a login
    // and the driver's set-up statements, round trips on a server across a
    // network). A connection to anything else is opened anew.
    if (IsConnected() && connectionString == m_connectionString)
        Log(LogDebug, "Using the connection opened for the database type detection.", XString());
    else
        Connect(connectionString);
    // Has to come after the connection is open and before the run's first query: LogSchema puts
    // its listing into m_recordset and finishes with CloseQuery, which would discard a result
    // still being read.
    if (RunParam(kLogSchemaParam) == kTrue) {
        try {
            LogSchema();
        } catch (...) {
            // The schema log is a diagnostic; it never ends a run.
        }
    }
}

// Closes down in a fixed order: the connection first unless it is to be kept, then the
// configuration, the run data and the progress. BridgeComplete is emitted last, when the other
// steps are done. An exception from Disconnect leaves the method before the configuration is saved
// and before that signal.
void ODBCDataAccess::End()
{
    const XString none;
    Log(LogInformational, "Finished Extraction", none);
    Log(LogDebug, "Finishing Import", none);
    if (!m_keepOpen) {
        Log(LogDebug, "Disconnecting", none);
        Disconnect();
    }
    Log(LogDebug, "Saving Bridge Config", none);
    SaveSchoolConfig();
    Log(LogDebug, "Clearing Run Data", none);
    ClearHeaders();
    Log(LogProgress, "Export complete.", none);
    endProgress();
    Log(LogDebug, "End Extract Log", none);
    Log(LogDebug, "Extract Log Ended", none);
    emit writeProgress(MessageTag::BridgeComplete, -1);
}

// ---- queries

std::unique_ptr<ado::Recordset> ODBCDataAccess::CreateRecordset()
{
    // The caller owns the new, still unopened recordset. RunQuery keeps it as the current result,
    // while TrialQuery drops it on return.
    return std::make_unique<ado::Recordset>();
}

// Has three outcomes: 0 when the query has opened, a non-zero renew code when the connection was
// lost, and an XException for any other COM failure. The caller must look at the code, since after
// a lost connection m_recordset is set but not open.
int ODBCDataAccess::RunQuery(const XString& sql)
{
    Log(LogDebug, "Running Query", kRunQueryMethod);
    if (m_databaseType == DbDBaseXBase)
        return 0;
    try {
        m_recordset = CreateRecordset();
        // Whatever was remembered for the previous result must not be applied to this one, whose
        // columns can differ in number and order.
        m_fieldIndexCache.clear();
        m_columnPlans.clear();
        // Logged before the open, so the SQL is in the log even if Open never returns.
        Log(LogProprietary, sql, XString());
        if (m_readThroughColumnsOnly)
            m_recordset->PutFetchColumns(FieldsReadThroughColumns());
        m_recordset->PutCursorLocation(ado::adUseClient);
        m_recordset->PutCursorType(ado::adOpenStatic);
        // The cursor type passed to Open takes the place of the property set just above. Each flag
        // is tested by itself: with neither set the result is static and read-only, and
        // AccessForwardOnly alone gives forward-only and read-only.
        m_recordset->Open(Wide(sql), *m_connection,
                          (m_accessFlags & AccessForwardOnly) ? ado::adOpenForwardOnly : ado::adOpenStatic,
                          (m_accessFlags & AccessPessimisticLock) ? ado::adLockPessimistic : ado::adLockReadOnly,
                          ado::adCmdText);
        return 0;
    } catch (const ado::ComError& error) {
        const XString text = DescribeComError(m_connection.get(), error);
        Log(LogProprietary, XString("RunQuery: While executing: ") + sql + ", " + text, XString());
        // A lost connection (also the SQLSTATEs of the ODBC drivers) is renewed by
        // the table frame; a query time-out or any other failure ends the run.
        if (const int code = error.RenewCode())
            return code;
        // The exception carries only the short description. The SQL and the full error text have
        // already gone to the log.
        XThrowError(0, "While executing query: %s", Narrow(error.Description()).Buffer());
    }
}

// The SQL is built anew on each call, so a repeat after a reconnect uses the settings in force at
// that moment. The result is RunQuery's code, with 0 for success.
int ODBCDataAccess::ExecuteQueryCode()
{
    return RunQuery(m_ansiJoins ? BuildAnsiJoinQuery() : BuildQuery());
}

bool ODBCDataAccess::ExecuteQuery()
{
    // Its callers read the rows without looking at the result: a query left
    // unrun by a lost connection would read as one without rows.
    return ExecuteRenewing() == 0;
}

// Tells whether the SQL opens, without reading a row. The result has its own recordset, so
// m_recordset and the position in it are left alone. Every failure gives false, a lost connection
// included, so false does not prove that a table or column is missing.
bool ODBCDataAccess::TrialQuery(const XString& sql)
{
    try {
        std::unique_ptr<ado::Recordset> trial = CreateRecordset();
        trial->Open(Wide(sql), *m_connection, ado::adOpenForwardOnly, ado::adLockReadOnly, ado::adCmdText);
        return true;
    } catch (...) {
        return false;
    }
}

// Can be called again, or when no query ran: the built query is cleared in each case, and without
// a recordset there is nothing more to close.
void ODBCDataAccess::CloseQuery()
{
    ClearQuery();
    if (m_databaseType == DbDBaseXBase)
        return;
    m_fieldIndexCache.clear();
    if (!m_recordset)
        return;
    try {
        // A query that failed leaves a recordset that was never opened, and ADO reports an error
        // when a closed recordset is closed.
        if (m_recordset->State() == ado::adStateOpen)
            m_recordset->Close();
    } catch (const ado::ComError& error) {
        // Dropped before the throw, so that a later call does not meet the same recordset and fail
        // on it again. The error text comes from the connection and the caught error, not from the
        // recordset.
        m_recordset.reset();
        throw ComErrorToException(m_connection.get(), error);
    }
    m_recordset.reset();
}

// ---- rows

bool ODBCDataAccess::GetFirstRecord()
{
    // A query that failed leaves its recordset closed: there are no rows.
    if (m_databaseType == DbDBaseXBase || !m_recordset || m_recordset->State() != ado::adStateOpen)
        return false;
    try {
        // ADO sets both marks only when there are no rows, and MoveFirst would then raise an
        // error. After a full pass only EndOfFile is set, so the rows can be started again from
        // the first.
        if (m_recordset->EndOfFile() && m_recordset->BOF())
            return false;
        m_recordset->MoveFirst();
        return !m_recordset->EndOfFile();
    } catch (const ado::ComError& error) {
        Log(LogDebug, XString("GetFirstRecord Error: ") + Narrow(error.Description()), XString());
        // A first row that cannot be read does not make the result empty.
        throw ComErrorToException(m_connection.get(), error);
    } catch (...) {
        Log(LogDebug, "GetFirstRecord Error: Unknown", XString());
        // Anything other than a COM error goes on unchanged, with its own type.
        throw;
    }
}

bool ODBCDataAccess::GetNextRecord()
{
    if (m_databaseType == DbDBaseXBase || !m_recordset || m_recordset->State() != ado::adStateOpen)
        return false;
    try {
        // Tested before moving, because MoveNext raises an error once the position is past the
        // last row. Further calls at the end simply return false again.
        if (m_recordset->EndOfFile())
            return false;
        m_recordset->MoveNext();
        // With two rows, GetFirstRecord returns true, the first call here returns true on row two,
        // and the second returns false.
        return !m_recordset->EndOfFile();
    } catch (const ado::ComError& error) {
        // A row that cannot be read is not the end of the rows: the table would
        // end short in a run reported as a success.
        throw ComErrorToException(m_connection.get(), error);
    }
}

// Asks the driver first and walks the rows if it gives no count. The walk leaves the position past
// the last row, so a caller that wants to read the rows afterwards must start with GetFirstRecord.
int ODBCDataAccess::GetRecordCount()
{
    if (m_databaseType == DbDBaseXBase || !m_recordset)
        return 0;
    const XString none;
    long count = -1;
    try {
        count = m_recordset->RecordCount();
        Log(LogDebug, "GetRecordCount: Finishing Getting Record Count.", none);
    } catch (const ado::ComError& error) {
        // A COM error from RecordCount is treated like a driver that does not know the count: it
        // is logged and the rows are counted below. An error while counting is not absorbed, since
        // the two row methods throw it.
        count = -1;
        Log(LogDebug, XString("GetRecordCount: ") + DescribeComError(m_connection.get(), error), none);
    }
    Log(LogDebug, "GetRecordCount: Validating RecordCount.", none);
    // Only -1 means unknown; a count of 0 is a real answer and is not checked again. With three
    // rows and -1, the loop counts 1, 2, 3 and stops when GetNextRecord returns false. An unopened
    // result counts as 0.
    if (count == -1) {
        Log(LogDebug, "GetRecordCount: Lets determine record count manually.", none);
        count = 0;
        if (GetFirstRecord()) {
            do
                ++count;
            while (GetNextRecord());
        }
    } else {
        Log(LogDebug, "GetRecordCount: Driver supports RecordCount", none);
    }
    Log(LogDebug, XString("GetRecordCount: Found Record Count of ") + XString(count), none);
    return static_cast<int>(count);
}

// Gives 0 without a result, so a loop over the columns does not run and asks for no field.
int ODBCDataAccess::GetFieldCount()
{
    if (m_databaseType == DbDBaseXBase || !m_recordset)
        return 0;
    return static_cast<int>(m_recordset->GetFields().Count());
}

XString ODBCDataAccess::GetFieldName(int index)
{
    if (m_databaseType == DbDBaseXBase || !m_recordset)
        return XString();
    // The index starts at 0 and has to fit into a short. The outer cast to long picks the look-up
    // by position, as Item also takes a column name.
    return Narrow(m_recordset->GetFields().Item(static_cast<long>(static_cast<short>(index))).Name());
}

XString ODBCDataAccess::GetFieldTypeName(int index)
{
    if (m_databaseType == DbDBaseXBase || !m_recordset)
        return XString();
    return FieldTypeName(m_recordset->GetFields().Item(static_cast<long>(static_cast<short>(index))).Type());
}

// Compares the whole value and does not split combined types: an array of type 17 is 8192 + 17 =
// 8209, which has no row and reads as "UNKNOWN!".
const char* ODBCDataAccess::FieldTypeName(int adoType)
{
    return Lookup(kFieldTypeNames, std::size(kFieldTypeNames), adoType, "UNKNOWN!");
}

// ---- errors

XString ODBCDataAccess::DescribeComError(ado::Connection* connection, const ado::ComError& error)
{
    // The text is built from the connection's own error list, one line per entry, followed by the
    // COM error itself. With a null connection or an empty list only that last part appears.
    XString text;
    if (connection) {
        const ado::Errors& errors = connection->GetErrors();
        for (long i = 0; i < errors.Count(); ++i) {
            const ado::Error& item = errors.Item(i);
            XString line;
            // The cast makes the number print as plain hexadecimal, so -2147467259 shows as
            // 80004005. The narrowed description is a temporary that lives to the end of this
            // statement, so its Buffer() must not be kept in a variable and used later.
            line.Format(kErrorTextBlock, "Error number: %x\t%s\r\n", static_cast<unsigned>(item.Number()),
                        Narrow(item.Description()).Buffer());
            text += Bounded(line);
        }
    }
    XString tail;
    // The code goes through 32 bits before it is widened. Where long has 64 bits, a direct cast of
    // a negative HRESULT would extend the sign and print ffffffff80004005 instead of 80004005.
    tail.Format(kErrorTextBlock, "COM Error Code = %08lx, Code Meaning = %s\r\nSource = %s, Description = %s",
                static_cast<unsigned long>(static_cast<std::uint32_t>(error.Hresult())),
                Narrow(error.ErrorMessage()).Buffer(), Narrow(error.Source()).Buffer(),
                Narrow(error.Description()).Buffer());
    text += Bounded(tail);
    // Each call writes the text to the log, so callers that turn the error into an exception need
    // not log it again.
    Log(LogDebug, text, XString());
    return text;
}

// Builds the exception but does not throw it; the throw stands at the call. The code is 0, so only
// the text tells one COM failure from another.
XException ODBCDataAccess::ComErrorToException(ado::Connection* connection, const ado::ComError& error)
{
    return XException(DescribeComError(connection, error), 0);
}

// Matches the whole status, so a value made of several flags, such as 0x10000 + 0x40000, has no
// row and gives the undefined text.
const char* ODBCDataAccess::FieldStatusText(int status)
{
    return Lookup(kFieldStatusTexts, std::size(kFieldStatusTexts), status, kUndefinedFieldStatus);
}

XException ODBCDataAccess::FieldStatusToException(ado::Connection* connection, const ado::ComError& error,
                                                  const ado::Field* field)
{
    // A field read past the last row has no status; the text says so instead
    // of failing a second time.
    int status = -1;
    // Reading the status can raise a second COM error, which would replace the one being reported.
    // Without a field, or after such an error, the status stays -1, which has no row in the table,
    // and the first error's text is still delivered.
    if (field) {
        try {
            status = field->Status();
        } catch (const ado::ComError&) {
            status = -1;
        }
    }
    const XString text = DescribeComError(connection, error) + " Field Status: " + FieldStatusText(status);
    // The status travels as the exception's code, unlike ComErrorToException with its fixed 0, so
    // a handler can tell the cases apart without reading the text.
    return XException(text, status);
}
