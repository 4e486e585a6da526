/*
 * Carries one exported table from start to end: BeginTable clears the earlier columns and query,
 * the column methods bind source fields to output columns, OpenTable runs the query with
 * reconnects, and EndTable closes it and drops what was bound. The database work goes through
 * virtual calls such as ExecuteQueryCode, Reconnect and AddField, which a derived class supplies.
 * Registered column handles are reset when the table ends. Separately, a lookup table filled at
 * construction turns relationship words into contact categories.
 */
#include "DataAccessBase.h"

#include <cctype>

#include "ColumnHandle.h"
#include "ConnectionStringQuoting.h"
#include "DataAccessField.h"
#include "LogManager.h"
#include "MavoExpCustomFieldList.h"
#include "XStringPair.h"

namespace {

constexpr char kOpenTableMethod[] = "DataAccessBase::OpenTable";

struct Relationship {
    const char* word;
    const char* category;
};

// Words must be upper-case letters without STEP, because GetRelationshipCategory reduces its input
// to that form before searching; an entry such as STEPDAD could never match.
constexpr Relationship kRelationships[] = {
    {"MOTHER", "Family"},      {"MOM", "Family"},        {"FATHER", "Family"},      {"DAD", "Family"},
    {"BROTHER", "Family"},     {"SISTER", "Family"},     {"AUNT", "Family"},        {"UNCLE", "Family"},
    {"GRANDMOTHER", "Family"}, {"GRANDMA", "Family"},    {"GRANDFATHER", "Family"}, {"GRANDPA", "Family"},
    {"PARTNER", "Family"},     {"DOCTOR", "Health"},     {"DENTIST", "Health"},     {"DR", "Health"},
    {"EMERGENCY", "Emergency"}, {"GUARDIAN", "Emergency"},
};

constexpr char kUnknownRelationship[] = "Contact";
constexpr char kPossessive[] = "'S";
constexpr char kStep[] = "STEP";

}  // namespace

DataAccessBase::DataAccessBase()
    : m_relationships(kRelationshipGrowStep, CompareKeys), m_columnHandles(1)
{
    // Not through the virtual interface: the derived levels do not exist yet.
    FillRelationshipTable();
}

DataAccessBase::~DataAccessBase()
{
    Log(LogInformational, "Start DataAccessBase Destructor", XString());
    DeleteStringPairs(&m_relationships);
    Log(LogInformational, "End DataAccessBase Destructor", XString());
}

// ---- row source

void DataAccessBase::WriteAttendanceTables()
{
    // False means no student filter, so IsStudentIncluded is not asked about the staged rows.
    CreateStudentAttendanceFromDB(false);
}

bool DataAccessBase::OpenTable(bool run)
{
    const XString title = GetTableTitle();
    const XString none;
    Log(LogDebug, XString("Opening ") + title + " table/query.", kOpenTableMethod);

    XString cause;
    bool known = true;
    try {
        // Without run, the code stays 1 and the table is skipped through the same path as a retry
        // count below 1.
        const int code = run ? ExecuteRenewing() : 1;
        if (code == 0) {
            Log(LogDebug, "Ran query", none);
            // Still inside the try, so an exception while counting fails the table just as one
            // from the query does.
            GetRecordCount();
            Log(LogDebug, XString("Opened ") + title + " table/query.", none);
            return true;
        }
        Log(LogInformational, XString("Open table ") + title + " failed, skipping.", none);
        return false;
    } catch (const XException& e) {
        cause = e.what();
    } catch (const char* text) {
        cause = text;
    } catch (const XString& text) {
        cause = text;
    } catch (...) {
        known = false;
    }
    // Reached only after an exception; the handlers just record the cause, so the message with the
    // SQL is built in one place.
    const XString sql = BuildQuery();
    if (known)
        LogAndThrow(LogCritical, XString("Failed with error [") + cause + "] while parsing query: " + sql, none);
    LogAndThrow(LogCritical, XString("Failed with unknown error while parsing query: ") + sql, none);
}

int DataAccessBase::ExecuteRenewing()
{
    int code = 1;
    for (int attempt = 1; attempt <= m_retryCount; ++attempt) {
        // Any non-zero code counts as a lost connection here. With a retry count of 3 the sequence
        // is run, reconnect, run, reconnect, run, throw. An exception from the run or from
        // Reconnect leaves at once, without a further attempt.
        code = ExecuteQueryCode();
        if (code == 0)
            return 0;
        if (attempt == m_retryCount)
            throw LostOnEveryAttempt("the query could not be run");
        Reconnect();
    }
    return code;
}

XException DataAccessBase::LostOnEveryAttempt(const XString& what) const
{
    XString text;
    text.Format(64, "The connection to the data source was lost on each of %d attempts: ", m_retryCount);
    return XException(text + what + ".");
}

XString DataAccessBase::GetDataSource()
{
    return m_dataSource;
}

// ---- interface operations of this level

bool DataAccessBase::IsStudentIncluded(const XString&)
{
    // This level drops nobody, but asking for the filter still makes ReadBackRows mark sent rows
    // one by one instead of in one statement.
    return true;
}

void DataAccessBase::EndQuery()
{
}

void DataAccessBase::BuildRelationshipTable()
{
    FillRelationshipTable();
}

void DataAccessBase::FillRelationshipTable()
{
    // Emptied first, so that building the table again does not duplicate its entries.
    DeleteStringPairs(&m_relationships);
    for (const Relationship& entry : kRelationships)
        m_relationships.Add(new XStringPair(entry.word, entry.category));
}

// Reduces the word to bare upper-case letters and looks that up: "Step-Mother's" becomes
// STEP-MOTHER'S, STEP-MOTHER, STEPMOTHER, then MOTHER, which gives Family. A word without an exact
// match, an empty one included, gives Contact.
XString DataAccessBase::GetRelationshipCategory(const XString& relationship)
{
    XString key(relationship);
    for (int i = 0; i < key.Length(); ++i)
        key[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(key[i])));
    // Must come before the punctuation is removed: once the apostrophe is gone, MOTHER'S would be
    // left as MOTHERS and match nothing.
    key.RemoveText(kPossessive);
    // Blanks, punctuation, digits and brackets go; letters and bytes outside
    // printable ASCII stay.
    key.RemoveCharRange(32, 64);
    key.RemoveCharRange(91, 96);
    key.RemoveCharRange(123, 126);
    key.RemoveText(kStep);
    const XStringPair probe(key, XString());
    const auto* found = static_cast<const XStringPair*>(m_relationships.Search(&probe, nullptr));
    if (found && found->key == key)
        return found->value;
    return kUnknownRelationship;
}

// ---- table frame

void DataAccessBase::BeginTable(const XString& title, const XString& fileName, bool safeInclude)
{
    QMXWriter::BeginTable(title, fileName, safeInclude);
    ResetTable();
}

void DataAccessBase::EndTable()
{
    // ReadBackHeader also ends its tables here without having called OpenTable, so CloseQuery has
    // to cope with no query having been run.
    CloseQuery();
    ResetTable();
    ResetColumnHandles();
    EndQuery();
    QMXWriter::EndTable();
}

XString DataAccessBase::GetTableTitle() const
{
    return m_currentTitle;
}

DataAccessField* DataAccessBase::AddColumn(DataAccessTable* table, const XString& column, ValueGetter getter,
                                           bool required, int commandKind)
{
    DataAccessField* field = nullptr;
    if (table) {
        field = AddField(table, column, required);
        // Leaving before the writer's AddColumn keeps a missing optional column out of the output.
        // Null is also the normal result for a computed column, so callers cannot tell the two
        // apart by it.
        if (!field)
            return nullptr;
    }
    QMXWriter::AddColumn(field, column, getter, commandKind);
    return field;
}

DataAccessField* DataAccessBase::AddColumn(DataAccessTable* table, const XString& column, ValueGetter getter,
                                           const char* fileColumn, bool required, int commandKind,
                                           const char* customName, const char* customTitle, const char* directive,
                                           const char* format)
{
    DataAccessField* field = nullptr;
    if (table) {
        field = AddField(table, column, required);
        if (!field)
            return nullptr;
    }
    QMXWriter::AddColumn(field, column, getter, commandKind);
    // Added only once the column itself is in, so that header and values stay in step when an
    // optional column is missing.
    AddHeaderField(fileColumn, customName, customTitle, directive, format);
    return field;
}

DataAccessField* DataAccessBase::AddListColumn(MavoExpCustomFieldList* list, DataAccessTable* table,
                                               const XString& column, ValueGetter getter, const char* fileColumn,
                                               bool required, int commandKind, const char* customName,
                                               const char* customTitle, const char* directive, const char* format)
{
    DataAccessField* field = nullptr;
    if (table) {
        field = AddField(table, column, required);
        if (!field)
            return nullptr;
    }
    QMXWriter::AddColumn(field, column, getter, commandKind);
    // Without a list the column is still written, but no header or custom field is recorded for
    // it.
    if (!list)
        return field;
    if (customName)
        list->AddFieldWithHeader(fileColumn, customName, customTitle, directive, format, list->FieldFlag());
    else if (fileColumn)
        list->AddHeaderField(fileColumn);
    return field;
}

// ---- helpers

void DataAccessBase::MaskPassword(XString& connectionString)
{
    // Changes the caller's string in place, so pass a copy if the original is still needed to
    // connect.
    ConnectionStringQuoting::MaskPasswords(connectionString);
}

void DataAccessBase::RegisterColumnHandle(ColumnHandle* handle)
{
    // The pointer is dereferenced at every reset, so a handle must be unregistered before it is
    // destroyed.
    m_columnHandles.Append(handle);
}

void DataAccessBase::UnregisterColumnHandle(ColumnHandle* handle)
{
    m_columnHandles.Remove(handle);
}

void DataAccessBase::ResetColumnHandles()
{
    // Reset must not unregister handles, as removing one during this loop by index could skip
    // another.
    for (int i = 0; i < m_columnHandles.Count(); ++i)
        static_cast<ColumnHandle*>(m_columnHandles.At(i))->Reset();
}
