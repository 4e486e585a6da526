/*
 * Runs one extraction from parameters to result. Execute publishes the parameters, creates the
 * import folder, reads the previous export's date from it, announces the progress total and then
 * calls RunTask, which does the actual work. That order matters: the date is read from the folder,
 * and the total depends on both the date and the parameters. Messages go out as signals, through
 * Log for the most part, and an exception from RunTask ends as a logged error and a false result.
 */
#include "BridgeTaskBase.h"

#include <QDir>

#include <functional>
#include <utility>

#include "LogManager.h"
#include "ParamKeys.h"
#include "SchoolConfigEntry.h"
#include "SchoolConfigFile.h"
#include "SharedConstants.h"
#include "XException.h"

namespace {

const XString kNoMethod;

constexpr char kUpdateDatePattern[] = "MMM DD YYYY";
constexpr char kTrueText[] = "true";

// The school year starts on 3 September; months before it belong to the year before.
constexpr int kSchoolYearStartMonth = 9;
constexpr int kSchoolYearStartDay = 3;
// Days of attendance read per progress step (deliberately not 7).
constexpr int kDaysPerAttendanceStep = 6;
// The set-up and end steps every run has.
constexpr int kFixedSteps = 2;

// The run parameters a scope sets, cleared again however the scope ends.
class RunParamsScope
{
public:
    RunParamsScope(std::function<void(const AppTaskBase::ParamMap*)> set,
                   const AppTaskBase::ParamMap* params)
        : set_(std::move(set))
    {
        // Only the pointer is handed on, so the map must outlive the scope; in Execute it is the
        // by-value parameter.
        set_(params);
    }
    // Runs on the early return for a failed folder as well, so no pointer to a finished run's map
    // stays behind.
    ~RunParamsScope() { set_(nullptr); }
    RunParamsScope(const RunParamsScope&) = delete;
    RunParamsScope& operator=(const RunParamsScope&) = delete;

private:
    std::function<void(const AppTaskBase::ParamMap*)> set_;
};

} // namespace

BridgeTaskBase::BridgeTaskBase()
    : m_schoolConfigEntries(kEntryGrowStep, &CompareSchoolConfigEntries)
{
}

BridgeTaskBase::~BridgeTaskBase()
{
    DeleteSchoolConfigEntries(&m_schoolConfigEntries);
}

int BridgeTaskBase::ProgressSize(int runMode)
{
    return CalculateProgressSize(runMode, totals_.setup, totals_.lookUp, totals_.import,
                                 totals_.dailyAttendance, totals_.periodAttendance, m_importFolder);
}

bool BridgeTaskBase::LoadList(const QString&, QStringList&, QStringList&, ParamMap)
{
    return notSetUp(QStringLiteral("BridgeTaskBase::LoadList"));
}

bool BridgeTaskBase::SetQMXFolder(const QString& path)
{
    const QDir dir(path);
    const QString absolute = dir.absolutePath();
    // mkpath also succeeds when the folder already exists, so repeated runs into one folder pass.
    if (!QDir().mkpath(absolute)) {
        const QString text = QStringLiteral("Could not create qmx folder: ") + absolute;
        emit writeLog(LogError, text, QStringLiteral("BridgeTaskBase::SetQMXFolder"));
        emit writeError(MessageTag::File, text);
        return false;
    }
    XFileSpec folder;
    folder.SetPath(XFileSpec::PathText(absolute));
    folder.MakeFolder();
    // Set only after the folder exists; on failure the previous import folder stays in place.
    m_importFolder = folder;
    return true;
}

void BridgeTaskBase::Log(int level, const XString& message, const XString& method)
{
    const QString text = message.ToQString();
    // The two progress levels reach the host as well as the log; every other level goes to the log
    // alone.
    if (level == LogProgress)
        emit writeProgressIncrement(text);
    else if (level == LogProgressWarning)
        emit writeProgressWarning(text);
    emit writeLog(level, text, method.ToQString());
}

void BridgeTaskBase::LogAndThrow(int level, const XString& message, const XString& method)
{
    Log(level, message, method);
    // When thrown inside RunTask, this is caught by Execute, which logs the message once more as
    // an error.
    throw XException(message);
}

void BridgeTaskBase::CheckLogWritten()
{
    LogManager* log = LogManager::existingInstance();
    if (log && !log->fileWriteError().isEmpty())
        LogAndThrow(LogCritical,
                    XString("The log file ") + XFileSpec::PathText(log->logFilePath()) +
                        " could not be written: " + XString(log->fileWriteError()),
                    XString());
}

void BridgeTaskBase::PutJobText(const XString& text)
{
    emit writeProgressIncrement(text.ToQString());
    // Logged as informational because the step was already reported above; with LogProgress, Log
    // would emit a second increment.
    Log(LogInformational, text, "BridgeTaskBase::PutJobText");
}

// For example, with setup 3, lookUp 4, import 10, dailyAtt 2, periodAtt 0, both run mode bits set,
// no filters and an update date 20 days back: 3 + 4 + 2 fixed + 10 = 19, then 20 / 6 = 3 steps
// give 3 * 2 + 1 = 7, in total 26.
int BridgeTaskBase::CalculateProgressSize(int runMode, int setup, int lookUp, int import,
                                          int dailyAtt, int periodAtt, XFileSpec folder)
{
    const struct {
        int total;
        const char* note;
    } notes[] = {
        {setup, "Calculating Progress Size: Setup total is 0 or less"},
        {lookUp, "Calculating Progress Size: LUT total is 0 or less"},
        {import, "Calculating Progress Size: Import total is 0 or less"},
        {dailyAtt, "Calculating Progress Size: Daily Att total is 0 or less"},
        {periodAtt, "Calculating Progress Size: Period Att total is 0 or less"},
    };
    // A total of 0 or less is only noted and does not stop the calculation.
    for (const auto& note : notes) {
        if (note.total <= 0)
            emit writeLog(LogInformational, QString::fromLatin1(note.note),
                          QStringLiteral("BridgeTaskBase::CalculateProgressSize"));
    }

    int size = setup + lookUp + kFixedSteps;
    if (runMode & kRunModeTables)
        size += import;
    if (!(runMode & kRunModeAttendance))
        return size;

    XDate today;
    today.SetToday();
    XDate since = ReadSchoolConfigUpdateDate(folder);
    // Without a previous export the count starts at the school year: a run in February 2024 counts
    // from 3 September 2023.
    if (since.day == XDate::kUnset) {
        int year = 0, month = 0, day = 0;
        today.GetYMD(&year, &month, &day);
        if (month < kSchoolYearStartMonth)
            --year;
        since.SetYMD(year, kSchoolYearStartMonth, kSchoolYearStartDay);
    }
    // The division rounds down, so 5 days give 0 and are raised to 1 below; a start of today or
    // later also counts as one step.
    int steps = since >= today ? 1 : (today - since) / kDaysPerAttendanceStep;
    if (steps < 1)
        steps = 1;

    // Outside a run the map is empty, so neither filter applies and both attendance kinds are
    // counted.
    const ParamMap& params = runParams();
    // Only the exact text "true" leaves the kind out; an absent parameter or "TRUE" does not.
    if (params.value(Key::Filterdaily) != QLatin1String(kTrueText) && dailyAtt > 0)
        size += steps * dailyAtt + 1;
    if (params.value(Key::Filterperiod) != QLatin1String(kTrueText) && periodAtt > 0)
        size += steps * periodAtt + 1;
    return size;
}

XString BridgeTaskBase::RunParam(const QString& key) const
{
    return XString(runParams().value(key));
}

bool BridgeTaskBase::Execute(ParamMap params, int runMode)
{
    Log(LogProgress, "Starting Execution...", kNoMethod);
    // Must come before ProgressSize, which reads the filter parameters through runParams.
    RunParamsScope scope([this](const ParamMap* p) { setRunParams(p); }, &params);

    if (!SetQMXFolder(params.value(Key::Path)))
        return false;
    Log(LogInformational, XString("QMX Folder is: ") + m_importFolder.DisplayPath(), kNoMethod);

    m_updateDate = ReadSchoolConfigUpdateDate(m_importFolder);
    m_updateDateTime = ReadSchoolConfigUpdateDateTime(m_importFolder);
    Log(LogInformational, XString("Update Date is: ") + m_updateDate.Format(kUpdateDatePattern),
        kNoMethod);

    const int size = ProgressSize(runMode);
    totals_.progressSize = size;
    startProgress(size);

    try {
        // A false result is reported as a progress line, since RunTask returned normally;
        // exceptions are logged as errors below.
        const bool ok = RunTask(params, runMode);
        if (!ok)
            Log(LogProgress, "Bridge execution failed, consult logs for more information.",
                kNoMethod);
        return ok;
    } catch (const XException& error) {
        Log(LogError, error.what(), kNoMethod);
    } catch (...) {
        Log(LogError, "Execute failed for an unkown reason, please consult Velmora support.",
            kNoMethod);
    }
    return false;
}
