/*
 * Runs one export of a school's data from its source database. RunTask reads the settings and
 * filter flags, checks the school number, detects and opens the database, works out the school
 * dates and fills the look-up caches; the bits of runMode then choose the data files, the
 * attendance or both. The order of the work lies in static tables of member pointers
 * (CacheFillers, ExportSteps, AttendanceSteps), which short loops walk, so a step is added or
 * moved by editing a row. The flags, the dates and the caches are members shared by these stages
 * and must be set before the steps run. Errors leave as exceptions; RunAttendance catches them
 * only to discard its update file and throws them on.
 */
#include "ExpEngine.h"

#include <cstring>

#include "AttendanceTable.h"
#include "DatabaseType.h"
#include "DeleteAllObjects.h"
#include "ImportFileNames.h"
#include "LogManager.h"
#include "ODBCField.h"
#include "ODBCTable.h"
#include "ParamKeys.h"
#include "XException.h"
#include "XStringPair.h"
#include "XTextFile.h"

namespace {

const XString kNoMethod;

constexpr char kTrueText[] = "true";

// Bounds the school dates start from: any calendar day of a current track
// moves them. 876581 is 3999-12-31.
constexpr int kNoStartDay = 876581;
// With the month and day below this makes 1969-06-28, the value the school's end date starts from.
// It has to lie before any real calendar day, because GetSchoolDates only moves the end forward.
constexpr int kNoEndYear = 1969;
constexpr int kNoEndMonth = 6;
constexpr int kNoEndDay = 28;

constexpr char kMinImporterVersion[] = "7.5.0";

// Progress steps the host is told to expect for a run of this engine.
constexpr int kSetupSteps = 2;
// Equals the number of rows in CacheFillers; a filler added or removed there changes this count
// too.
constexpr int kLookUpSteps = 11;
constexpr int kImportSteps = 48;
// One step for each row of AttendanceSteps: this one for the period row, the next constant for the
// daily row.
constexpr int kPeriodAttendanceSteps = 1;
constexpr int kDailyAttendanceSteps = 1;

// A key the host did not send gives an empty text, not an error, so the callers have to cope with
// empty values.
XString Param(const AppTaskBase::ParamMap& params, const QString& key)
{
    return XString(params.value(key));
}

// Only the exact text "true" switches a flag on. The comparison is case-sensitive, so "True", "1"
// or a missing parameter all leave it off.
bool Flag(const AppTaskBase::ParamMap& params, const QString& key)
{
    return params.value(key) == QLatin1String(kTrueText);
}

// A thrown run keeps no pointer to a text file that is gone.
class UpdateFileScope
{
public:
    // Binds to the caller's pointer by reference and leaves its value alone. Only the destructor
    // writes to it, on a normal return as well as on a throw.
    explicit UpdateFileScope(XTextFile*& current) : current_(current) {}
    ~UpdateFileScope() { current_ = nullptr; }
    // A copy would reset the shared pointer when it died, while the first scope and its file were
    // still in use.
    UpdateFileScope(const UpdateFileScope&) = delete;
    UpdateFileScope& operator=(const UpdateFileScope&) = delete;

private:
    XTextFile*& current_;
};

}  // namespace

// The caches are sorted by CompareKeys because they hold string pairs, the day and period key sets
// by XCompareStrings because they hold plain strings; a look-up must use the order its vector was
// built with. The three WholeNumberKeys members are missing from this list because their default
// initialisers bind them to the inclusion caches. Those caches are declared earlier in the class
// and so already exist by then; keep that order.
ExpEngine::ExpEngine()
    : ODBCExpEngineBase(kAccessFlags),
      m_contactFieldList("ContactCustomConfig.txt", "Contact User-Defined Fields", "ContactCustom.qtb", true),
      m_studentFieldList("StudentCustomConfig.txt", "Student User-Defined Fields", "StudentCustom.qtb", true),
      m_valueLookupCache(kCacheGrowStep, &CompareKeys),
      m_countryCache(kCacheGrowStep, &CompareKeys),
      m_studentFieldNameCache(kCacheGrowStep, &CompareKeys),
      m_studentFieldTypeCache(kCacheGrowStep, &CompareKeys),
      m_dataTypeCache(kCacheGrowStep, &CompareKeys),
      m_effortLegendCache(kCacheGrowStep, &CompareKeys),
      m_contactFieldNameCache(kCacheGrowStep, &CompareKeys),
      m_contactFieldTypeCache(kCacheGrowStep, &CompareKeys),
      m_salutationCache(kCacheGrowStep, &CompareKeys),
      m_studentStatusCache(kCacheGrowStep, &CompareKeys),
      m_studentStatusDateCache(kCacheGrowStep, &CompareKeys),
      m_includedStudentCache(kCacheGrowStep, &CompareKeys),
      m_includedStaffCache(kCacheGrowStep, &CompareKeys),
      m_includedTrackCache(kCacheGrowStep, &CompareKeys),
      m_staffNameCache(kCacheGrowStep, &CompareKeys),
      m_operandFields(kCacheGrowStep),
      m_dayKeySet(kCacheGrowStep, &XCompareStrings),
      m_periodKeySet(kCacheGrowStep, &XCompareStrings),
      m_studentIdField(this),
      m_staffIdField(this),
      m_genderField(this),
      m_apartmentField(this),
      m_houseNumberField(this),
      m_streetField(this),
      m_counsellorField(this),
      m_currentFlagField(this),
      m_markField(this),
      m_termEffortField(this),
      m_examEffortField(this),
      m_finalEffortField(this),
      m_dayNumberField(this),
      m_trackIdField(this),
      m_blockNumberField(this),
      m_staffInactiveField(this),
      m_attCodeField(this),
      m_exemptReasonField(this),
      m_administeredByField(this),
      m_doseField(this),
      m_frequencyField(this),
      m_medReasonField(this),
      m_dispensedByField(this),
      m_inclusionTrackField(this)
{
    SetDateFormat(kDateFormat);
    SetTimeFormat(kTimeFormat);
    m_minVersion = XVersion(kMinImporterVersion);
    // The form of the source is not known before a run; RunTask detects it afresh each time.
    SetDatabaseType(DbUnknown);
    AddCustomFieldList(&m_contactFieldList);
    AddCustomFieldList(&m_studentFieldList);

    totals_.periodAttendance = kPeriodAttendanceSteps;
    totals_.dailyAttendance = kDailyAttendanceSteps;
    totals_.setup = kSetupSteps;
    totals_.lookUp = kLookUpSteps;
    totals_.import = kImportSteps;
    m_gradesDontCreateSections = true;
}

ExpEngine::~ExpEngine()
{
    ClearCaches();
    // Operand fields are normally freed by ClearQuery. Those of a query that was never cleared,
    // for instance because a run threw, are freed here.
    DeleteAllObjects<ODBCField>(&m_operandFields);
}

// ---- the ordered tables of the run

const std::vector<ExpEngine::ExportStep>& ExpEngine::ExportSteps()
{
    // The order is the import format's: later tables refer to earlier ones.
    namespace Files = ImportFileNames;
    // Built once, on the first call, and shared by all engines. The columns are the operation, its
    // data file, the skip flag, the second skip flag and the skip line. The student rows from
    // ExportStudentProtected to ExportStudentCustom have a flag but no skip line, so
    // m_filterStudent drops them without a word in the log, while ExportStudents itself has no
    // flag and still runs. The attendance codes carry two flags because both kinds of attendance
    // use them: they are left out only when both kinds are filtered.
    static const std::vector<ExportStep> steps = {
        {&ExpEngine::ExportCalendar, Files::Calendar, nullptr, nullptr, nullptr},
        {&ExpEngine::ExportReportPeriods, Files::Terms, nullptr, nullptr, nullptr},
        {&ExpEngine::ExportDays, Files::Days, nullptr, nullptr, nullptr},
        {&ExpEngine::ExportPeriods, Files::Periods, nullptr, nullptr, nullptr},
        {&ExpEngine::ExportGradingPeriods, Files::Bins, nullptr, nullptr, nullptr},
        {&ExpEngine::ExportCourses, Files::Courses, nullptr, nullptr, nullptr},
        {&ExpEngine::ExportSections, Files::Sections, nullptr, nullptr, nullptr},
        {&ExpEngine::ExportSectionTeachers, Files::SectionStaff, nullptr, nullptr, nullptr},
        {&ExpEngine::ExportSectionSchedule, Files::SectionSchedule, nullptr, nullptr, nullptr},
        {&ExpEngine::ExportSectionRooms, Files::SectionRooms, nullptr, nullptr, nullptr},
        {&ExpEngine::ExportStudents, Files::Students, nullptr, nullptr, nullptr},
        {&ExpEngine::ExportStudentGradeLevel, kStudentGradeLevelFile, nullptr, nullptr, nullptr},
        {&ExpEngine::ExportStudentSchedule, Files::StudentSched, nullptr, nullptr, nullptr},
        {&ExpEngine::ExportStudentTracks, Files::StudentTrack, nullptr, nullptr, nullptr},
        {&ExpEngine::ExportStudentProtected, Files::StudentLegal, &ExpEngine::m_filterStudent, nullptr, nullptr},
        {&ExpEngine::ExportStudentNotes, Files::StudentNotes, &ExpEngine::m_filterStudent, nullptr, nullptr},
        {&ExpEngine::ExportStudentLockers, Files::StudentLockers, &ExpEngine::m_filterStudent, nullptr, nullptr},
        {&ExpEngine::ExportStudentAddresses, Files::StudentPhysAddr, &ExpEngine::m_filterStudent, nullptr, nullptr},
        {&ExpEngine::ExportStudentHomeroom, Files::StudentHomeRoom, &ExpEngine::m_filterStudent, nullptr, nullptr},
        {&ExpEngine::ExportStudentCustom, Files::StudentCustom, &ExpEngine::m_filterStudent, nullptr, nullptr},
        {&ExpEngine::ExportStudentContacts, Files::StudentCon, nullptr, nullptr, nullptr},
        {&ExpEngine::ExportContactAddresses, Files::ConPhysAddr, &ExpEngine::m_filterContact, nullptr,
         "Filtering Extra Student Contact Info."},
        {&ExpEngine::ExportContactCustom, Files::ContactCustom, &ExpEngine::m_filterContact, nullptr,
         "Filtering Extra Student Contact Info."},
        {&ExpEngine::ExportStudentPhysician, Files::StudentDoctor, &ExpEngine::m_filterContact, nullptr,
         "Filtering Extra Student Contact Info."},
        {&ExpEngine::ExportStudentGrades, Files::StudentGrades, &ExpEngine::m_filterGrades, nullptr,
         "Filtering Grades"},
        {&ExpEngine::ExportGradesHistory, Files::StuGradesHist, &ExpEngine::m_filterGrades, nullptr,
         "Filtering Grades"},
        {&ExpEngine::ExportStudentConditions, Files::StuMedCond, &ExpEngine::m_filterHealthCond, nullptr,
         "Filtering Health Conditions"},
        {&ExpEngine::ExportStudentMedications, Files::StudentMed, &ExpEngine::m_filterHealthCond, nullptr,
         "Filtering Health Conditions"},
        {&ExpEngine::ExportHealthVisits, Files::StudentMedTreat, &ExpEngine::m_filterHealthHist, nullptr,
         "Filtering Health History"},
        {&ExpEngine::ExportImmunizations, Files::StudentMedImmun, &ExpEngine::m_filterHealthHist, nullptr,
         "Filtering Health History"},
        {&ExpEngine::ExportMedicationsAdministered, Files::StudentMedications, &ExpEngine::m_filterHealthHist, nullptr,
         "Filtering Health History"},
        {&ExpEngine::ExportStudentDiseases, Files::StudentMedHist, &ExpEngine::m_filterHealthHist, nullptr,
         "Filtering Health History"},
        {&ExpEngine::ExportIncidentTypes, Files::ConductInType, &ExpEngine::m_filterConduct, nullptr,
         "Filtering Conduct"},
        {&ExpEngine::ExportOutcomeTypes, Files::ConductOutType, &ExpEngine::m_filterConduct, nullptr,
         "Filtering Conduct"},
        {&ExpEngine::ExportConductSuspensionTypes, Files::ConductInType2, &ExpEngine::m_filterConduct, nullptr,
         "Filtering Conduct"},
        {&ExpEngine::ExportResolutionTypes, Files::ConductOutType2, &ExpEngine::m_filterConduct, nullptr,
         "Filtering Conduct"},
        {&ExpEngine::ExportIncidents, Files::ConductIncident, &ExpEngine::m_filterConduct, nullptr,
         "Filtering Conduct"},
        {&ExpEngine::ExportIncidentOffences, Files::StudentCndInfractions, &ExpEngine::m_filterConduct, nullptr,
         "Filtering Conduct"},
        {&ExpEngine::ExportOutcomes, Files::ConductOutcome, &ExpEngine::m_filterConduct, nullptr,
         "Filtering Conduct"},
        {&ExpEngine::ExportSuspensions, Files::ConductSuspensions, &ExpEngine::m_filterConduct, nullptr,
         "Filtering Conduct"},
        {&ExpEngine::ExportSuspensionResolutions, Files::SuspensionResolu, &ExpEngine::m_filterConduct, nullptr,
         "Filtering Conduct"},
        // The fees have no data file; their filters are only reported.
        {nullptr, nullptr, &ExpEngine::m_filterSchoolFees, nullptr, "Filtering School Fees"},
        {nullptr, nullptr, &ExpEngine::m_filterLunchFees, nullptr, "Filtering Lunch Fees"},
        {&ExpEngine::ExportStaff, Files::Staff, nullptr, nullptr, nullptr},
        {&ExpEngine::ExportStaffAddresses, Files::StaffPhysAddr, &ExpEngine::m_filterStaff, nullptr,
         "Filtering Extra Staff Info"},
        {&ExpEngine::ExportAttendanceCodes, Files::AttCodes, &ExpEngine::m_filterPeriod, &ExpEngine::m_filterDaily,
         "Filtering Attendance Codes"},
    };
    return steps;
}

const std::vector<ExpEngine::AttendanceStep>& ExpEngine::AttendanceSteps()
{
    // The table name is stored beside the operation because a skipped step still needs it:
    // RunAttendance uses it to take that table out of the read-back.
    static const std::vector<AttendanceStep> steps = {
        {&ExpEngine::ExportPeriodAttendance, &ExpEngine::m_filterPeriod, "Filtering Period Attendance",
         AttendanceTables::Period.name},
        {&ExpEngine::ExportDailyAttendance, &ExpEngine::m_filterDaily, "Filtering Daily Attendance",
         AttendanceTables::Daily.name},
    };
    return steps;
}

// A null second member means that one filler serves both forms of the source. Only the student
// status row has a separate SQL Server form.
const std::vector<ExpEngine::CacheFiller>& ExpEngine::CacheFillers()
{
    // The fillers in the order of their dependencies (the data types before the
    // custom fields, the status dates before the student inclusion, the
    // students before the tracks).
    static const std::vector<CacheFiller> fillers = {
        {&ExpEngine::LoadValueLookupList, nullptr},
        {&ExpEngine::LoadSalutationList, nullptr},
        {&ExpEngine::LoadCountryList, nullptr},
        {&ExpEngine::LoadDataTypeList, nullptr},
        {&ExpEngine::LoadEffortLegendList, nullptr},
        {&ExpEngine::LoadStudentCustomFieldList, nullptr},
        {&ExpEngine::LoadContactCustomFieldList, nullptr},
        {&ExpEngine::LoadStudentStatus, &ExpEngine::LoadBuildingDates},
        {&ExpEngine::LoadStudentInclusion, nullptr},
        {&ExpEngine::LoadStaffInclusion, nullptr},
        {&ExpEngine::LoadIncludedTracks, nullptr},
    };
    return fillers;
}

// ---- the run

bool ExpEngine::RunTask(ParamMap params, int runMode)
{
    Log(LogInformational, "Logging Execute...", kNoMethod);
    TakeSourceSettings(params);
    m_schoolNumber = Param(params, Key::School);
    ReadRunParams(params);

    // The number goes into SQL text without quotes, so it is checked before the database is
    // opened. "12" passes; an empty text or "12a" ends the run here.
    if (!IsValidSchoolNumber(m_schoolNumber))
        throw XException(XString("School number \"") + m_schoolNumber +
                         "\" is not a number; it must consist of digits only.");

    // The engine object may run more than once. Entries left from an earlier run could belong to
    // another school and would let the wrong rows through the filters.
    ClearCaches();
    // Has to come before the fillers, which choose their form by the database type.
    DetectDatabaseType(m_dataSource, m_masterFile, m_userName, m_password);
    const XString connection = MakeConnectionString(m_dataSource, m_masterFile, m_userName, m_password);
    OpenDatabase(connection, false);

    // The log lines name the source but not the login; the password must stay out of them.
    Log(LogInformational, XString("DSN: ") + m_dataSource, kNoMethod);
    Log(LogInformational, XString("Master File: ") + m_masterFile.DisplayPath(), kNoMethod);
    Log(LogInformational, XString("School Number: ") + m_schoolNumber, kNoMethod);
    Log(LogInformational, XString("Inactive Cutoff: ") + m_inactiveCutoffDate.Format(m_dateFormat), kNoMethod);

    // Kept in members because RunAttendance uses the two dates later as its window.
    GetSchoolDates(m_schoolStartDate, m_schoolEndDate);
    Log(LogDebug, XString("School Start Date is: ") + m_schoolStartDate.Format(m_dateFormat), kNoMethod);
    Log(LogDebug, XString("School End Date is: ") + m_schoolEndDate.Format(m_dateFormat), kNoMethod);

    // Runs whichever mode bits are set, and before both parts, since the row filters and
    // converters of the steps look things up in these caches.
    RunCacheFillers();

    // runMode is a set of bits, not a single choice. With both bits set the tables are written
    // first and the attendance follows.
    if (runMode & kRunModeTables) {
        StartImport();
        RunExportSteps();
        FinishImport();
        // Only now: a run that fails before its master file is in place
        // leaves the import of the night before as it was.
        RemoveDataFilesNotWritten();
    }
    // With both attendance filters set no update file is even begun. With just one set,
    // RunAttendance still runs and passes over that step itself.
    if ((runMode & kRunModeAttendance) && !(m_filterPeriod && m_filterDaily))
        RunAttendance();

    // Reached only when nothing above threw. The update file that RunAttendance finished is put in
    // place here, so this call must stay behind it.
    End();
    // Failure is reported by an exception, never by returning false.
    return true;
}

void ExpEngine::ReadRunParams(const ParamMap& params)
{
    // Reset first, so that the cutoff of an earlier run cannot survive when this run brings no
    // date.
    m_inactiveCutoffDate = XDate();
    m_inactiveCutoffDate.Parse(kDateFormat, Param(params, Key::Inactivedate));
    // A cutoff that is still unset after the parse becomes today. A text such as "20240630" is
    // read as 30 June 2024.
    if (m_inactiveCutoffDate.day == XDate::kUnset)
        m_inactiveCutoffDate.SetToday();

    // Pairs each filter member with its parameter key. All the flags are assigned on each run, so
    // one the host no longer sends falls back to false. A new filter needs a row here, or it keeps
    // its initial false.
    const struct {
        bool ExpEngine::*flag;
        const ParamKey& key;
    } flags[] = {
        {&ExpEngine::m_filterStudent, Key::Filterstudent},
        {&ExpEngine::m_filterContact, Key::Filtercontact},
        {&ExpEngine::m_filterGrades, Key::Filtergrades},
        {&ExpEngine::m_filterPeriod, Key::Filterperiod},
        {&ExpEngine::m_filterDaily, Key::Filterdaily},
        {&ExpEngine::m_filterHealthCond, Key::Filterhealthcond},
        {&ExpEngine::m_filterHealthHist, Key::Filterhealthhist},
        {&ExpEngine::m_filterHealth, Key::Filterhealth},
        {&ExpEngine::m_filterConduct, Key::Filterconduct},
        {&ExpEngine::m_filterSchoolFees, Key::Filterschoolfees},
        {&ExpEngine::m_filterLunchFees, Key::Filterlunchfees},
        {&ExpEngine::m_filterStaff, Key::Filterstaff},
        {&ExpEngine::m_filterClasses, Key::Filterclasses},
    };
    for (const auto& entry : flags)
        this->*entry.flag = Flag(params, entry.key);
}

void ExpEngine::RunCacheFillers()
{
    for (const CacheFiller& filler : CacheFillers()) {
        // The SQL Server form is taken only if the source is SQL Server and the row has such a
        // form; in all other cases the first member runs.
        auto run = GetDatabaseType() == DbMsSql && filler.sqlServerRun ? filler.sqlServerRun : filler.run;
        (this->*run)();
    }
    // The status dates serve only the fillers (a withdrawn student's leave
    // date decides his inclusion): a year of status rows of a large school
    // need not stay for the steps.
    DeleteStringPairs(&m_studentStatusCache);
    // An export step that looked into the status caches after this point would find them empty. A
    // step that needs them calls for moving this clean-up.
    DeleteStringPairs(&m_studentStatusDateCache);
}

void ExpEngine::RunExportSteps()
{
    // The skip line of the row just before, or null if that row ran or had no line. With
    // m_filterContact set, the three rows from ExportContactAddresses to ExportStudentPhysician
    // share one text: the first logs it and the other two find it here and stay quiet. The texts
    // are compared with strcmp, since equal literals need not share an address.
    const char* lastSkipLine = nullptr;
    for (const ExportStep& step : ExportSteps()) {
        bool skip = step.skipFlag && this->*step.skipFlag;
        // The second flag can only cancel a skip, never cause one. With m_filterPeriod set and
        // m_filterDaily clear, skip goes from true back to false and the attendance codes are
        // written.
        if (skip && step.secondSkipFlag)
            skip = this->*step.secondSkipFlag;
        if (!skip) {
            // A row that runs ends the group, so the same skip line would be logged again after
            // it.
            lastSkipLine = nullptr;
            // The fee rows have no operation; with their filter off they do nothing at all.
            if (step.run)
                (this->*step.run)();
            continue;
        }
        // The rows of a group share their skip line, which is logged once.
        if (step.skipLine && !(lastSkipLine && std::strcmp(step.skipLine, lastSkipLine) == 0))
            Log(LogInformational, step.skipLine, kNoMethod);
        lastSkipLine = step.skipLine;
    }
}

void ExpEngine::RemoveDataFilesNotWritten()
{
    // Goes over all rows, skipped or not, because a file left from an earlier import is just what
    // a row skipped this time leaves behind. Rows without a data file, such as the fees, are
    // passed over.
    for (const ExportStep& step : ExportSteps()) {
        if (step.dataFile)
            RemoveDataFileUnlessWritten(step.dataFile);
    }
}

void ExpEngine::RunAttendance()
{
    // Staged without their codes every row would be rejected after the window
    // was blanked, and the host told to clear them all: the update file goes
    // without attendance tables then.
    const bool codesReadable = AttendanceCodesReadable();
    // Lives only as long as this call, while the engine refers to it through m_updateFile.
    XTextFile file('\t');
    // Declared after the file so that it is destroyed before it: the pointer is cleared while the
    // file still exists. Swapping the two lines would leave m_updateFile dangling for a moment.
    UpdateFileScope scope(m_updateFile);
    try {
        BeginUpdateFile(&file);
        // A start date still at kNoStartDay means that no dated calendar row of a current track
        // was found, so there is no window to stage. The update file is then still begun and
        // ended, but without attendance tables.
        if (codesReadable && m_schoolStartDate.day != kNoStartDay && m_schoolEndDate.day != 0) {
            for (const AttendanceStep& step : AttendanceSteps()) {
                if (this->*step.skipFlag) {
                    Log(LogInformational, step.skipLine, kNoMethod);
                    // What this run has not staged it does not read back.
                    LeaveOutOfReadBack(step.table);
                } else {
                    (this->*step.run)(m_schoolStartDate, m_schoolEndDate);
                }
            }
            // Comes after the loop because it reads back what the steps have staged and must know
            // which tables were left out.
            WriteAttendanceTables();
        }
        // Put in place with the run-state file at the end of the run.
        EndUpdateFile();
    } catch (...) {
        // Nothing of a failed run reaches the host: the rows stay unsent.
        DiscardUpdateFile();
        // Passed on so that RunTask does not go on to End after a failed attendance run.
        throw;
    }
}

// ---- school dates

void ExpEngine::GetSchoolDates(XDate& start, XDate& end)
{
    Log(LogDebug, "Determining School Start and End Dates...", kNoMethod);
    ClearQuery();

    ODBCTable* calendar = AddTable(TableName("Calendar"), "CAL", true, XString());
    ODBCTable* track = AddTable(TableName("Track"), "TRK", true, XString());
    m_inclusionTrackField = AddColumn(calendar, "itrackid", nullptr, true, 0);
    ODBCField* dayField = AddColumn(calendar, "Ddate", nullptr, true, 0);
    m_trackIdField = AddColumn(calendar, "itrackid", nullptr, false, 0);

    XDate today;
    today.SetToday();
    const XString todayLiteral = SQLDate(today, DbUnknown);
    // The join stands first, with an empty conjunction, because the conditions after it are joined
    // to what precedes them with AND.
    AddCondition("", m_inclusionTrackField, "=", OperandField(track, "itrackid"), 0);
    AddSchoolCondition(calendar);
    AddSchoolCondition(track);
    AddCondition("AND", OperandField(track, "dStartDate"), "<=", todayLiteral, 0);
    // The bracket opened here is closed by the "NULL )" of the next condition, giving AND
    // (dEndDate >= today OR dEndDate IS NULL). Without it the OR would stand beside the whole
    // chain and let in open-ended tracks regardless of the join, the school and the start date. A
    // track without an end date counts as current.
    AddCondition("AND (", OperandField(track, "dEndDate"), ">=", todayLiteral, 0);
    AddCondition("OR", OperandField(track, "dEndDate"), "IS", "NULL )", 0);

    Log(LogDebug, "Getting School Dates", kNoMethod);
    ExecuteQuery();

    // Start begins far too late and end far too early, so the first dated row replaces both. If no
    // row has a date, the two come back as set here.
    start = XDate(kNoStartDay);
    end.SetYMD(kNoEndYear, kNoEndMonth, kNoEndDay);
    for (bool row = GetFirstRecord(); row; row = GetNextRecord()) {
        const XDate day = GetDate(dayField);
        // A calendar row without a date says nothing about the school year;
        // counted, it would sort before every date and unset the start.
        if (day.day == XDate::kUnset)
            continue;
        if (day < start)
            start = day;
        // A separate test, not an else of the one above, because a single day can be both first
        // and last. Rows dated 2025-01-10, 2024-09-03 and 2025-06-20 give 2024-09-03 to
        // 2025-06-20, whatever order they arrive in. With several current tracks the result spans
        // them all.
        if (day > end)
            end = day;
    }
    CloseQuery();
}
