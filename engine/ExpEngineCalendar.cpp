// The calendar and school-structure steps: the calendar days, the terms with
// a merged Year line per track, the days of the cycle, the periods and the
// grading periods, each limited to the included tracks. Terms, days and
// periods are written by their own row loops; the days and periods also
// record the keys the section schedule may point to.
#include "ExpEngine.h"

#include "DeleteAllObjects.h"
#include "ImportFileNames.h"
#include "ODBCField.h"
#include "ODBCTable.h"
#include "TermRange.h"
#include "XException.h"
#include "XTextFile.h"

namespace {

constexpr char kFieldSeparator = '\t';

// The Year line that sums up the terms of a track with two or more.
constexpr char kYearKeyPrefix[] = "YR";
constexpr char kYearName[] = "Year";
constexpr char kYearLineNumber[] = "0";

int CompareTermRanges(const TermRange* a, const TermRange* b)
{
    return a->key.Compare(b->key);
}

// The merge list of the terms step; its ranges go with it, also when a row
// fails.
class TermRangeList
{
public:
    TermRangeList() : ranges_(ExpEngine::kCacheGrowStep, &CompareTermRanges) {}
    ~TermRangeList() { DeleteAllObjects<TermRange>(&ranges_); }
    TermRangeList(const TermRangeList&) = delete;
    TermRangeList& operator=(const TermRangeList&) = delete;

    XVector& Ranges() { return ranges_; }

private:
    XVector ranges_;
};

}  // namespace

// ---- helpers

void ExpEngine::MergeTermRange(XVector& list, const XString& key, XDate start, XDate end)
{
    const TermRange probe(key, XDate(), XDate());
    auto* range = static_cast<TermRange*>(list.Search(&probe, nullptr));
    if (range)
        range->Merge(start, end);
    else
        list.Add(new TermRange(key, start, end));
}

void ExpEngine::ForEachIncludedTrackRow(const std::function<void()>& writeRow)
{
    // A query that cannot be opened leaves no row: the data file stays empty.
    OpenTable(true);
    for (bool row = GetFirstRecord(); row; row = GetNextRecord()) {
        if (IsTrackIncluded())
            writeRow();
    }
}

void ExpEngine::EndOwnFileTable(XTextFile& file)
{
    // The buffered lines go first: a file whose lines cannot be written ends
    // the step before its table is done. The close itself comes after, as
    // the table writer's steps have it.
    file.Flush();
    EndTable();
    file.Close();
}

// ---- the steps

void ExpEngine::ExportCalendar()
{
    BeginTable("Calendar", ImportFileNames::Calendar, false);
    ODBCTable* calendar = AddTable(TableName("Calendar"), "CAL", true, XString());
    ODBCTable* track = AddTable(TableName("Track"), "TRK", true, XString());

    m_inclusionTrackField =
        AddColumn(calendar, "itrackid", Getter<DataAccessBase>(&DataAccessBase::ColumnText), "CalKey", true, 0);
    AddColumn(calendar, "Ddate", Getter<DataAccessBase>(&DataAccessBase::ColumnDate), "CalDate", false, 0);
    AddColumn(calendar, "cdaynumber", Getter(&ExpEngine::ConvDayDesc), "CalDateDesc", false, 0);
    m_dayNumberField = AddColumn(calendar, "cdaynumber", Getter(&ExpEngine::ConvCalDayRef), "CalDateDayRef", false, 0);
    m_trackIdField = AddColumn(calendar, "itrackid", nullptr, false, 0);
    // Computed from the day number alone.
    AddColumn(nullptr, XString(), Getter(&ExpEngine::ConvCalAttValue), "CalDateAttValue", false, 0);

    AddCondition("", m_inclusionTrackField, "=", AddField(track, "itrackid", true), 0);
    AddSchoolCondition(calendar);
    AddSchoolCondition(track);
    WriteTable(Filter<ExpEngine>(&ExpEngine::IsTrackIncluded), XString());
    EndTable();
}

void ExpEngine::ExportReportPeriods()
{
    XTextFile file(kFieldSeparator);
    OpenDataFile(file, ImportFileNames::Terms);
    BeginTable("Report Periods", ImportFileNames::Terms, false);
    ODBCTable* terms = AddTable(TableName("Term"), "Terms", true, XString());

    // The header names all five columns whatever the source lacks, so that
    // every field of a line stays under its name: a missing column leaves
    // its field empty. The sixth field, the line's running number, has no name.
    ODBCField* termField = AddField(terms, "iTermID", true);
    ODBCField* nameField = AddField(terms, "cName", false);
    ODBCField* startField = AddField(terms, "dStartDate", false);
    ODBCField* endField = AddField(terms, "dEndDate", false);
    m_inclusionTrackField = AddField(terms, "iTrackID", false);
    for (const char* column : {"TermKey", "TermName", "TermStartDate", "TermEndDate", "TermCalRef"})
        AddHeaderField(column, nullptr, nullptr, nullptr, nullptr);

    AddSoleSchoolCondition(terms);

    try {
        TermRangeList years;
        int lineNumber = 0;
        ForEachIncludedTrackRow([&] {
            const XString track = HandleText(m_inclusionTrackField);
            const XDate start = GetDate(startField);
            const XDate end = GetDate(endField);
            MergeTermRange(years.Ranges(), track, start, end);
            WriteDataLine(file, {GetString(termField), GetString(nameField), start.Format(m_dateFormat),
                                 end.Format(m_dateFormat), track, XString(++lineNumber)});
        });
        for (int i = 0; i < years.Ranges().Count(); ++i) {
            const auto* range = static_cast<const TermRange*>(years.Ranges().At(i));
            if (range->count > 1)
                WriteDataLine(file, {XString(kYearKeyPrefix) + range->key, kYearName,
                                     range->firstStart.Format(m_dateFormat), range->lastEnd.Format(m_dateFormat),
                                     range->key, kYearLineNumber});
        }
        // The lines reach the disk here: one that cannot be written is a
        // failure of writing the report periods.
        file.Flush();
    } catch (const XException& e) {
        throw XException(XString("Failed with error [") + e.what() + "] while writing Report Period.");
    } catch (...) {
        throw XException("Failed with Unknown Error while writing Report Period.");
    }
    EndOwnFileTable(file);
}

void ExpEngine::ExportDays()
{
    BeginTable("Days", ImportFileNames::Days, false);
    ODBCTable* days = AddTable(TableName("Days"), "DAY", true, XString());
    ODBCTable* track = AddTable(TableName("Track"), "TRK", true, XString());

    m_dayNumberField = AddField(days, "idaynumber", true);
    ODBCField* nameField = AddField(days, "cname", false);
    m_trackIdField = AddField(days, "itrackid", false);
    m_inclusionTrackField = m_trackIdField;
    AddCondition("", m_trackIdField, "=", AddField(track, "itrackid", true), 0);
    AddSchoolCondition(days);

    XTextFile file(kFieldSeparator);
    OpenDataFile(file, ImportFileNames::Days);
    for (const char* column : {"DayKey", "DayName", "DayCalRef"})
        AddHeaderField(column, nullptr, nullptr, nullptr, nullptr);
    ForEachIncludedTrackRow([&] {
        WriteDataLine(file, {ConvDayKey(), GetString(nameField), HandleText(m_trackIdField)});
        AddDayKey();
    });
    EndOwnFileTable(file);
}

void ExpEngine::ExportPeriods()
{
    BeginTable("Periods", ImportFileNames::Periods, false);
    ODBCTable* periods = AddTable(TableName("Blocks"), "PERS", true, XString());

    m_blockNumberField = AddField(periods, "iblocknumber", true);
    m_trackIdField = AddField(periods, "itrackid", false);
    m_inclusionTrackField = m_trackIdField;
    ODBCField* nameField = AddField(periods, "cname", false);
    ODBCField* startField = AddField(periods, "tstarttime", false);
    ODBCField* endField = AddField(periods, "tendtime", false);
    AddSoleSchoolCondition(periods);

    XTextFile file(kFieldSeparator);
    OpenDataFile(file, ImportFileNames::Periods);
    for (const char* column : {"PerKey", "PerCalRef", "PerName", "PerCode", "PerStartTime", "PerEndTime", "PerOrder"})
        AddHeaderField(column, nullptr, nullptr, nullptr, nullptr);
    ForEachIncludedTrackRow([&] {
        const XString name = GetString(nameField);
        WriteDataLine(file, {ConvPeriodKey(), HandleText(m_trackIdField), name, StripBlockWord(name),
                             GetTime(startField).Format(m_timeFormat), GetTime(endField).Format(m_timeFormat),
                             ConvPeriodNumber()});
        AddPeriodKey();
    });
    EndOwnFileTable(file);
}

void ExpEngine::ExportGradingPeriods()
{
    BeginTable("Grading Periods", ImportFileNames::Bins, false);
    ODBCTable* reportPeriods = AddTable(TableName("ReportPeriod"), "RepPer", true, XString());
    ODBCTable* terms = AddTable(TableName("Term"), "Terms", true, XString());
    const ValueGetter text = Getter<DataAccessBase>(&DataAccessBase::ColumnText);
    const ValueGetter date = Getter<DataAccessBase>(&DataAccessBase::ColumnDate);

    AddColumn(reportPeriods, "iReportPeriodID", text, "BinKey", true, 0);
    AddColumn(reportPeriods, "cName", text, "BinName", false, 0);
    AddColumn(reportPeriods, "dStartDate", date, "BinStartDate", false, 0);
    AddColumn(reportPeriods, "dEndDate", date, "BinEndDate", false, 0);
    m_inclusionTrackField = AddColumn(terms, "iTrackID", text, "BinCalRef", false, 0);

    // Each field a statement of its own: the order of a call's arguments is
    // the compiler's, and the order fields are added is the SQL's.
    ODBCField* periodTerm = AddField(reportPeriods, "iTermID", true);
    ODBCField* termKey = AddField(terms, "iTermID", true);
    AddCondition("", periodTerm, "=", termKey, 0);
    AddSchoolCondition(terms);
    AddSchoolCondition(reportPeriods);
    WriteTable(Filter<ExpEngine>(&ExpEngine::IsTrackIncluded), XString());
    EndTable();
}
