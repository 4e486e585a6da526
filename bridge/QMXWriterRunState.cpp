// The change test at the start of a run, the save of the run-state file at its
// end, and the clean-up that turns the next export into a full one.
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "LogManager.h"
#include "QMXWriter.h"
#include "SchoolConfigEntry.h"
#include "SchoolConfigFile.h"
#include "SchoolConfigKey.h"
#include "SharedConstants.h"
#include "XFileIterator.h"

namespace {

// Masks match without regard to case, so "*.qmv" also finds the "….QMV" files
// the writer names.
constexpr char kUpdateFileMask[] = "*.qmv";
constexpr char kMasterFileMask[] = "*.qmx";
constexpr char kKeptMasterFile[] = "CustomFieldConfig.qmx";
constexpr char kPeriodFolder[] = "PAT";
constexpr char kDailyFolder[] = "DAT";
constexpr char kPeriodEntryMask[] = "AATP*";
constexpr char kDailyEntryMask[] = "AATD*";
constexpr char kPeriodTable[] = "PERIOD_ATT";
constexpr char kDailyTable[] = "DAILY_ATT";
constexpr char kSavedLogLevel[] = "7";

constexpr char kDeleteUpdateFilesFailed[] =
    "Error: Failed while trying to remove QMV Files.\n Please manually remove all .qmv files from the Import "
    "Directory, and try extracting again.\n";
constexpr char kDeleteQMXFilesFailed[] =
    "Error: Failed while trying to remove QMX Files.\n Please manually remove all .qmx (except for "
    "CustomFieldConfig.qmx) files from the Import Directory, and try extracting again.\n";
constexpr char kExiting[] = "\nExiting Extractor.";

bool IsKey(const SchoolConfigKey& key, const SchoolConfigKey& other)
{
    return std::strcmp(key.element, other.element) == 0;
}

// The entries of folder that match mask, files and sub-folders alike, taken
// before anything is deleted so that the walk does not see its own deletions.
std::vector<XFileSpec> MatchingEntries(const XFileSpec& folder, const char* mask)
{
    std::vector<XFileSpec> entries;
    XFileIterator iterator(folder, mask, XFileIterator::kIncludeFolders);
    XFileSpec entry;
    for (bool more = iterator.First(entry); more; more = iterator.Next(entry))
        entries.push_back(entry);
    return entries;
}

}  // namespace

XString QMXWriter::CurrentSchoolConfigValue(const SchoolConfigKey& key)
{
    using namespace SchoolConfigKeys;
    if (IsKey(key, LastSchoolYear))
        return m_schoolYear;
    if (IsKey(key, LastSchoolNumber))
        return m_schoolNumber;
    if (IsKey(key, LastDistrict))
        return m_district;
    if (IsKey(key, LastDSN))
        return GetDataSource();
    if (IsKey(key, LastMasterFile))
        return m_masterFile.Path();
    if (IsKey(key, LastMasterFolder))
        return m_masterFolder.Path();
    if (IsKey(key, LastSecurityFile))
        return m_securityFile.Path();
    if (IsKey(key, GlobalFolder))
        return m_globalFolder.Path();
    if (IsKey(key, Mavo))
        return m_creatorAlias;
    if (IsKey(key, LastBridgeVersion))
        return RunParam(QStringLiteral("appVersion_"));
    return XString();
}

void QMXWriter::SaveSchoolConfig()
{
    using namespace SchoolConfigKeys;
    for (const SchoolConfigKey* key : {&Mavo, &LastBridgeVersion, &LastSchoolNumber, &LastDistrict, &LastSchoolYear,
                                       &LastDSN, &LastMasterFile, &LastMasterFolder, &LastSecurityFile, &GlobalFolder})
        SetSchoolConfigEntry(&m_schoolConfigEntries, MakeSchoolConfigEntry(*key, CurrentSchoolConfigValue(*key)));

    if (m_updateDate.day == XDate::kUnset || m_updateDate.day == 0)
        m_updateDate = m_updateDateTime.date;
    // An unset date stays unset: it must not become a date near the epoch.
    if (m_updateDate.day != XDate::kUnset)
        m_updateDate = m_updateDate - 1;
    if (m_updateDateTime.date.day != XDate::kUnset)
        m_updateDateTime.date = m_updateDateTime.date - 1;
    SetSchoolConfigEntry(&m_schoolConfigEntries,
                         MakeSchoolConfigEntry(UpdateDate, m_updateDate.Format(SchoolConfigFile::kDatePattern)));

    if (m_updateDateTime.IsUnset())
        m_updateDateTime = XDateTime(m_updateDate);
    SetSchoolConfigEntry(&m_schoolConfigEntries,
                         MakeSchoolConfigEntry(UpdateDateTime,
                                               m_updateDateTime.Format(SchoolConfigFile::kDateTimePattern)));

    SetSchoolConfigEntry(&m_schoolConfigEntries, MakeSchoolConfigEntry(OverlapInDays, m_overlap));
    SetSchoolConfigEntry(&m_schoolConfigEntries, MakeSchoolConfigEntry(LastBridgeLogLevel, kSavedLogLevel));

    // What the run sends becomes the host's in this order: the run-state
    // file is written whole beside the previous one, the update file takes
    // its name and the marks of its rows are committed, and the run-state
    // file replaces the previous one last. A failure on the way leaves the
    // previous run-state file and sends nothing; only a rename of the
    // run-state file that fails after the commit leaves an update file whose
    // rows are marked while the earlier update date stays, so the next run
    // reads a wider window and loses nothing.
    try {
        CheckLogWritten();
        WriteSchoolConfig(m_importFolder, m_schoolConfigEntries, [this] { PublishUpdateFile(); });
    } catch (...) {
        DiscardUpdateFile();
        DeleteSchoolConfigEntries(&m_schoolConfigEntries);
        throw;
    }
    DeleteSchoolConfigEntries(&m_schoolConfigEntries);
}

bool QMXWriter::ConfigurationChanged()
{
    LoadSchoolConfig(m_importFolder, m_schoolConfigEntries);
    if (m_schoolConfigEntries.Count() != SchoolConfigKeys::kCount)
        return true;

    bool changed = false;
    for (int i = 0; i < m_schoolConfigEntries.Count(); ++i) {
        const auto* entry = static_cast<const SchoolConfigEntry*>(m_schoolConfigEntries.At(i));
        const XString name = entry->Name();
        const XString valueName = entry->ValueName();
        for (const SchoolConfigKey& key : SchoolConfigKeys::kAll) {
            if (!key.changeMessage || name.CompareNoCase(key.element) != 0 ||
                valueName.CompareNoCase(key.valueName) != 0)
                continue;
            const XString old = entry->Value();
            const XString current = CurrentSchoolConfigValue(key);
            if (old.ToLower() == current.ToLower())
                continue;
            Log(LogInformational, XString(key.changeMessage) + old + " new=" + current, XString());
            changed = true;
        }
    }
    return changed;
}

void QMXWriter::Start()
{
    const XString none;
    Log(LogInformational, "Starting QMX Writer", none);
    m_globalFolder = ReadSchoolConfigGlobalFolder(m_importFolder);
    if (ConfigurationChanged()) {
        Log(LogInformational, "Bridge Configuration Changed.", none);
        DeleteUpdateFiles(m_importFolder);
        // Both values go: a run without attendance saves the date part of the
        // date-time when the date is unset, and the next run would then be
        // incremental on the staging database just deleted, so attendance
        // before that date would never be sent.
        m_updateDate = XDate();
        m_updateDateTime = XDateTime();
    } else {
        Log(LogInformational, "Bridge Configuration Did Not Change.", none);
    }
    Log(LogInformational, XString("Import Folder: ") + m_importFolder.DisplayPath(), none);
}

void QMXWriter::End()
{
    SaveSchoolConfig();
    ClearHeaders();
    Log(LogProgress, "Export complete.", XString());
    emit writeProgress(MessageTag::BridgeComplete, -1);
}

void QMXWriter::DeleteUpdateFiles(XFileSpec folder)
{
    const XString none;
    auto trace = [&](const char* text) { Log(LogDebug, text, none); };
    // Names below are appended to the folder: without one they would land in
    // the root of the file system.
    if (folder.PathLength() == 0)
        return;
    if (!folder.IsFolder())
        folder.MakeFolder();
    try {
        trace("DeleteUpdateFiles: Assigned import folder");
        folder.DeleteFiles(nullptr, kUpdateFileMask);
        trace("Deleted qmv files");

        XFileSpec spec(folder.Path());
        spec.SetName(SchoolConfigFile::kFileName);
        trace("Changed FileName to SchoolConfig");
        // The run-state file only: a folder of that name is nobody's to lose
        // here (the save at the end of the run then fails on it). A link is
        // removed itself, never followed.
        std::error_code error;
        if (!std::filesystem::is_directory(std::filesystem::symlink_status(spec.SystemPath(), error))) {
            spec.Delete();
            trace("Deleted SchoolConfig");
        }

        // The staging folders of the attendance components; a symbolic link
        // among them is removed itself, never followed.
        trace("Got Parent Folder");
        spec = XFileSpec(folder.Path());
        spec.AppendFolder(kPeriodFolder);
        trace("Appended PAT");
        if (XFileSpec::Exists(spec.Path())) {
            trace("Found PAT Folder");
            spec.Delete();
            trace("Deleted PAT Folder");
        }
        trace("Reset QMX Folder");
        spec = XFileSpec(folder.Path());
        spec.AppendFolder(kDailyFolder);
        trace("Appended DAT Folder");
        if (XFileSpec::Exists(spec.Path())) {
            trace("Found DAT Folder");
            spec.Delete();
            trace("Deleted DAT Folder");
        }

        trace("Assigned AATP Iterator");
        for (const XFileSpec& entry : MatchingEntries(folder, kPeriodEntryMask)) {
            trace("Iterating AATP Folder");
            entry.Delete();
            trace("Deleted AATP Folder");
        }
        trace("Assigned AATD Iterator");
        for (const XFileSpec& entry : MatchingEntries(folder, kDailyEntryMask)) {
            trace("Iterating AATD Folder");
            entry.Delete();
            trace("Deleted AATD Folder");
        }

        DeleteAttendanceDatabase();

        if (m_globalFolder.PathLength() > 0 && XFileSpec::Exists(m_globalFolder.Path()) &&
            SetAttendanceDatabase(m_globalFolder.Path())) {
            DropAttendanceTable(kPeriodTable);
            DropAttendanceTable(kDailyTable);
        }
    } catch (const XException& e) {
        LogAndThrow(LogCritical, XString(kDeleteUpdateFilesFailed) + e.what() + kExiting, none);
    }
}

void QMXWriter::DeleteQMXFiles(XFileSpec folder)
{
    const XString none;
    if (folder.PathLength() == 0)
        return;
    if (!folder.IsFolder())
        folder.MakeFolder();
    try {
        Log(LogDebug, "DeleteQMXFiles: Assigned import folder", none);
        for (const XFileSpec& entry : MatchingEntries(folder, kMasterFileMask)) {
            // The user's own custom-field file, however its name is cased.
            if (entry.IsFolder() || XString(entry.Name()).CompareNoCase(kKeptMasterFile) == 0)
                continue;
            entry.Delete();
        }
    } catch (const XException& e) {
        LogAndThrow(LogCritical, XString(kDeleteQMXFilesFailed) + e.what() + kExiting, none);
    }
}
