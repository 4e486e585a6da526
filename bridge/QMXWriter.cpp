/*
 * Runs one table at a time from a query to an import file. BeginTable makes the header, AddColumn
 * and AddHeaderField describe the columns, WriteTable opens the query and writes a line for each
 * record that passes the filter, and ResetTable clears columns and query for the next table. Rows
 * go either to a data file of their own or, in update mode, to the shared open update file,
 * between the header's columns and its end mark. The current header and current column are
 * borrowed pointers into the owned lists, so they are set to null whenever those lists are
 * emptied.
 */
#include "QMXWriter.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <unistd.h>

#include "AttendanceStatements.h"
#include "DeleteAllObjects.h"
#include "ImportSafeText.h"
#include "LogManager.h"
#include "MavoExpHeader.h"
#include "XTextFile.h"

namespace {

constexpr char kDefaultDateFormat[] = "mm/dd/yyyy";
constexpr char kDefaultTimeFormat[] = "HH:NN:SS AA";
constexpr char kDefaultDateTimeFormat[] = "mm/dd/yyyy HH:NN:SS AA";
// The daily attendance table is keyed by time frame unless its columns say otherwise.
constexpr char kDefaultDailyHeaderName[] = "AttTimeFrameRef";

constexpr char kFieldSeparator = '\t';
constexpr char kLineEnd[] = "\r\n";
constexpr char kBlankFieldName[] = "**Blank FieldName**";
// Type and creator codes of the data files; they travel with the path record only.
constexpr XTypeCode kDataFileType = XMakeTypeCode("TEXT");
constexpr XTypeCode kDataFileCreator = XMakeTypeCode("ttxt");

}  // namespace

QMXWriter::QMXWriter()
    : m_dateFormat(kDefaultDateFormat),
      m_timeFormat(kDefaultTimeFormat),
      m_dateTimeFormat(kDefaultDateTimeFormat),
      m_customFields(XString(), XString(), XString(), true),
      m_customFieldLists(kCustomFieldListGrowStep),
      m_dailyHeaderNames(kHeaderNameGrowStep, XCompareStrings),
      m_periodHeaderNames(kHeaderNameGrowStep, XCompareStrings),
      m_columns(kColumnGrowStep),
      m_headers(kHeaderGrowStep)
{
    m_dailyHeaderNames.Add(new XString(kDefaultDailyHeaderName));
}

QMXWriter::~QMXWriter()
{
    Log(LogInformational, TimeStampPrefix() + "QMX Writer Desctructor start", XString());
    DeleteAllObjects<XString>(&m_dailyHeaderNames);
    DeleteAllObjects<XString>(&m_periodHeaderNames);
    DeleteAllObjects<MavoExpHeader>(&m_headers);
    m_currentHeader = nullptr;
    DeleteAllObjects<QMXColumn>(&m_columns);
    m_currentColumn = nullptr;
    Log(LogInformational, TimeStampPrefix() + "QMX Writer Destructor end", XString());
}

void QMXWriter::ProcessFieldCommand(DataAccessField*)
{
}

XString QMXWriter::SourceFieldName(const DataAccessField*) const
{
    return XString();
}

void QMXWriter::AppendColumnValue(int, const QMXColumn& column, std::string& line)
{
    const XString value = (this->*column.valueGetter)();
    line.append(value.Buffer(), static_cast<std::size_t>(value.Length()));
}

void QMXWriter::ReadThroughColumnsOnly(bool)
{
}

// Has to run before AddHeaderField, which adds its column to the header made here. The header
// stays in m_headers after its table is done, until ClearHeaders or the destructor deletes it.
// File name and title are also kept on their own, so they outlast the header.
void QMXWriter::BeginTable(const XString& title, const XString& fileName, bool safeInclude)
{
    m_currentFileName = fileName;
    m_currentTitle = title;
    PutJobText(XString("Reading ") + title + "...");
    m_currentHeader = new MavoExpHeader(title, fileName, safeInclude ? 1 : 0);
    m_headers.Append(m_currentHeader);
}

void QMXWriter::AddColumn(DataAccessField* field, const XString& defaultText, ValueGetter getter,
                          int commandKind)
{
    // The default text is written as a field like any value, so it is cleaned
    // here once instead of once per row.
    m_columns.Append(new QMXColumn(field, ImportSafeText(defaultText), getter, commandKind));
}

void QMXWriter::AddHeaderField(const char* column, const char* customName, const char* customTitle,
                               const char* directive, const char* format)
{
    // The two halves are independent: a null column adds only the custom field, a null customName
    // only the header column. Without a current header the column name is dropped silently.
    if (column && m_currentHeader)
        m_currentHeader->AddField(column);
    if (customName)
        m_customFields.AddField(customName, customTitle, directive, format, 1);
}

// Returns the number of records written, not of lines: a record split by kEndLine columns counts
// once, and one the filter rejects does not count. A failure after the table has opened is logged
// and thrown again with the file name and the query in its text.
int QMXWriter::WriteTable(RowFilter filter, XString firstLine)
{
    const XString none;
    Log(LogDebug, "Opening Table", none);
    // The setting is meant for the opening alone, so it is switched back on both ways out, the
    // normal one and the throw.
    ReadThroughColumnsOnly(true);
    try {
        OpenTable(true);
    } catch (...) {
        ReadThroughColumnsOnly(false);
        throw;
    }
    ReadThroughColumnsOnly(false);

    XTextFile dataFile(kFieldSeparator);
    // After ClearHeaders there is no current header, and the name kept by BeginTable is used
    // instead.
    const XString fileName = m_currentHeader ? m_currentHeader->FileName() : m_currentFileName;
    Log(LogDebug, XString("Writing ") + fileName, none);

    // Stays null until a file is ready for writing, so the handler below does not release one that
    // was never obtained.
    XFile* out = nullptr;
    int count = 0;
    try {
        if (m_updateMode) {
            Log(LogDebug, "Writing QMV File", none);
            if (!m_updateFile)
                throw XException("No update file is open");
            out = m_updateFile;
            if (m_currentHeader)
                m_currentHeader->WriteColumns(*out);
            Log(LogDebug, "Wrote Current Header", none);
        } else {
            Log(LogDebug, "Writing QMX File", none);
            OpenDataFile(dataFile, fileName);
            out = &dataFile;
            Log(LogDebug, "Opened QMX FIle", none);
        }
        // This line comes before the first record and is not counted. The parameter is a copy, so
        // adding the line end leaves the caller's text alone.
        if (firstLine.Length() > 0) {
            firstLine += kLineEnd;
            out->Write(firstLine);
        }
        Log(LogDebug, "Generating QMX Entries", none);

        std::string line;
        for (bool more = GetFirstRecord(); more; more = GetNextRecord()) {
            // The filter looks at the record already fetched; skipping it still moves on, since
            // the loop header fetches the next one.
            if (filter && !(this->*filter)())
                continue;
            if (count == 0)
                Log(LogDebug, "Generating First QMX Entry", none);
            ++count;
            // Only the first record that passes the filter is traced column by column. For later
            // ones fieldName stays empty and the log texts are not built.
            const bool trace = count == 1;
            if (trace)
                Log(LogDebug, "Line Passed Filter", none);

            line.clear();
            bool lineStart = true;
            for (int i = 0; i < m_columns.Count(); ++i) {
                QMXColumn* column = static_cast<QMXColumn*>(m_columns.At(i));
                // A getter takes no argument; while it runs, this member tells which column is
                // being produced.
                m_currentColumn = column;
                XString fieldName;
                if (trace) {
                    fieldName = column->sourceField ? SourceFieldName(column->sourceField) : XString(kBlankFieldName);
                    Log(LogDebug, "Getting curColumns field...", none);
                    Log(LogProprietary, XString("Processing Field = ") + fieldName, none);
                }
                if (column->valueGetter) {
                    if (trace)
                        Log(LogDebug, "Getting valueStr", none);
                    // The separator depends on the position, not on the value, so an empty value
                    // keeps its place: A, empty, C gives A, TAB, TAB, C.
                    if (!lineStart)
                        line += kFieldSeparator;
                    lineStart = false;
                    // Marks where the value begins, after its separator. Cleaning starts here, so
                    // the TABs and line ends that already structure the line are kept.
                    const std::size_t start = line.size();
                    AppendColumnValue(i, *column, line);
                    CleanImportField(line, start);
                    if (trace)
                        Log(LogDebug, "Got valueStr", none);
                    if (trace)
                        Log(LogProprietary, XString("Wrote = ") + fieldName, none);
                    continue;
                }
                if (trace) {
                    Log(LogDebug, "Getting command", none);
                    Log(LogDebug, "Got command", none);
                }
                switch (column->commandKind) {
                case QMXColumn::kWriteDefault:
                    // Cleaned once when the column was added.
                    AppendImportField(line, column->defaultText, lineStart, false);
                    break;
                // The record goes on in a new line of the file. Setting lineStart keeps the next
                // field from getting a leading TAB.
                case QMXColumn::kEndLine:
                    line += kLineEnd;
                    lineStart = true;
                    break;
                // Nothing is added to line here and lineStart is unchanged, so the next field is
                // separated as if this column were not there. The record is still in memory at
                // this point: anything the command wrote straight to the file would land ahead of
                // it.
                case QMXColumn::kProcessField:
                    ProcessFieldCommand(column->sourceField);
                    break;
                default:
                    break;
                }
                if (trace) {
                    Log(LogDebug,
                        XString("Wrote Default Value Command ") + XString(column->commandKind) + " for " + fieldName,
                        none);
                    Log(LogDebug, XString("Wrote the value = ") + column->defaultText, none);
                }
            }
            // The record's last line end is added even when no column gave any text, so such a
            // record becomes an empty line.
            line += kLineEnd;
            out->WriteBytes(line.data(), static_cast<int>(line.size()));
        }
        m_currentColumn = nullptr;

        if (m_updateMode) {
            Log(LogDebug, "Writing qmv footer", none);
            if (m_currentHeader)
                m_currentHeader->WriteEnd(*out);
            // The update file stays open for the next table; a section that
            // cannot be written fails here, with its own table named.
            out->Flush();
            Log(LogDebug, XString("Finished QMV File. Lines= ") + XString(count), none);
        } else {
            Log(LogDebug, "Closing Table file", none);
            // Closed inside the try block, so an error on closing is reported with the table's
            // file name and query like a failed row.
            dataFile.Close();
            Log(LogDebug, XString("Closed Table File. Lines= ") + XString(count), none);
        }
    } catch (...) {
        m_currentColumn = nullptr;
        // In update mode this closes the update file itself: the steps after a
        // failed table cannot add to a file whose last section is broken.
        if (out)
            out->Release();
        Log(LogDebug, XString("Error writing line= ") + XString(count), none);
        XString cause;
        bool known = true;
        try {
            // Throws the exception being handled once more, only to sort it by type. The inner
            // handlers take its text as the cause, and the last one marks it as unknown.
            throw;
        } catch (const XException& e) {
            cause = e.what();
        } catch (const char* text) {
            cause = text;
        } catch (const XString& text) {
            cause = text;
        } catch (...) {
            known = false;
        }
        const XString sql = BuildQuery();
        // There is no else branch: LogAndThrow has to leave by throwing, or the unknown-error
        // message would follow the known one.
        if (known)
            LogAndThrow(LogCritical,
                        XString("Failed with error [") + cause + "] while writing file [" + fileName + "] with query: " + sql,
                        none);
        LogAndThrow(LogCritical,
                    XString("Failed with unknown error while writing file [") + fileName + "] with query: " + sql, none);
    }

    Log(LogDebug, XString("Wrote ") + fileName, none);
    return count;
}

void QMXWriter::OpenDataFile(XTextFile& file, const XString& fileName)
{
    XFileSpec spec(m_importFolder.Path(), kDataFileType, kDataFileCreator);
    spec.SetName(fileName);
    file.Open(spec, XFile::kWrite, false);
    // Noted only once the file has opened, and kept even if a later row fails.
    // RemoveDataFileUnlessWritten relies on this set.
    m_writtenDataFiles.insert(fileName.Buffer());
}

// Belongs after the tables that may write the file: called earlier, it finds no entry for the name
// and deletes what is in the folder. Names are compared exactly as they were given to
// OpenDataFile.
void QMXWriter::RemoveDataFileUnlessWritten(const XString& fileName)
{
    if (m_writtenDataFiles.count(fileName.Buffer()) > 0)
        return;
    XFileSpec spec(m_importFolder.Path());
    spec.SetName(fileName);
    if (::unlink(spec.SystemPath().c_str()) == 0) {
        Log(LogInformational, XString("Removed ") + fileName + ", which this export does not write.", XString());
        return;
    }
    // Saved at once, because building the log text below could change errno. A file that was not
    // there is the wanted result and is not logged.
    const int error = errno;
    if (error != ENOENT)
        Log(LogWarning,
            XString("Could not remove ") + fileName + ", which this export does not write: " + std::strerror(error),
            XString());
}

// Writes a row outside the column list, with each field cleaned on the way. The fields A, empty
// and B-TAB-C give A, TAB, TAB, then B and C with a blank between them, then CR LF.
void QMXWriter::WriteDataLine(XFile& file, std::initializer_list<XString> fields)
{
    std::string line;
    bool lineStart = true;
    for (const XString& field : fields)
        AppendImportField(line, field, lineStart, true);
    line += kLineEnd;
    file.WriteBytes(line.data(), static_cast<int>(line.size()));
}

void QMXWriter::EndTable()
{
    Log(LogDebug, XString("Finished ") + m_currentTitle + " table/query.", XString());
}

// Clears the columns and the query but leaves the header, title and file name, which the next
// BeginTable replaces.
void QMXWriter::ResetTable()
{
    m_currentColumn = nullptr;
    DeleteAllObjects<QMXColumn>(&m_columns);
    ClearQuery();
}

void QMXWriter::WriteCurrentHeader(XFile& file)
{
    if (m_currentHeader)
        m_currentHeader->WriteColumns(file);
}

void QMXWriter::WriteCurrentHeaderEnd(XFile& file)
{
    if (m_currentHeader)
        m_currentHeader->WriteEnd(file);
}

// From here until the next BeginTable, AddHeaderField drops its column names and the two
// header-writing methods above do nothing.
void QMXWriter::ClearHeaders()
{
    m_currentHeader = nullptr;
    DeleteAllObjects<MavoExpHeader>(&m_headers);
}

// Stores the pointer and not a copy, so the list must stay alive as long as the writer uses it.
void QMXWriter::AddCustomFieldList(MavoExpCustomFieldList* list)
{
    m_customFieldLists.Append(list);
}

void QMXWriter::SetDateFormat(const char* format)
{
    m_dateFormat = format;
}

void QMXWriter::SetTimeFormat(const char* format)
{
    m_timeFormat = format;
}

void QMXWriter::WriteCachedAttendance()
{
    WriteAttendanceTables();
}
