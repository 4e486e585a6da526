#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include "AppTaskBase.h"
#include "XDate.h"
#include "XDateTime.h"
#include "XFileSpec.h"
#include "XString.h"
#include "XVector.h"

class XTextFile;

// The frame of every extraction run: the import folder, the date of the
// previous export, the progress total the host shows, and the logging that
// every later level of the task object reports through. Execute turns every
// failure of the run, exceptions included, into a logged line and false.
class BridgeTaskBase : public AppTaskBase
{
    Q_OBJECT
public:
    // Bits of the run mode.
    static constexpr int kRunModeTables = 1;
    static constexpr int kRunModeAttendance = 2;

    // Growth step of the run-state entry list.
    static constexpr int kEntryGrowStep = 5;

    BridgeTaskBase();
    ~BridgeTaskBase() override;

    int ProgressSize(int runMode) override;
    bool LoadList(const QString& paramkey, QStringList& keys, QStringList& names,
                  ParamMap params) override;
    bool Execute(ParamMap params, int runMode) override;

    // Creates the folder with its missing parents and makes it the import folder.
    bool SetQMXFolder(const QString& path);

    void Log(int level, const XString& message, const XString& method);
    // Log, then throw an XException with the message.
    [[noreturn]] void LogAndThrow(int level, const XString& message, const XString& method);
    // A progress step with a text, for the host and the log.
    void PutJobText(const XString& text);
    // Fails the run when a line could not be written into the log file: a
    // run whose log is lost on a full disk must not hand the host its import
    // as a success. Called before the run's results are put in place.
    void CheckLogWritten();

    // The number of progress steps the host is told to expect. The update date
    // is read again from the run-state file in folder, not taken from the member.
    int CalculateProgressSize(int runMode, int setup, int lookUp, int import, int dailyAtt,
                              int periodAtt, XFileSpec folder);

    const XFileSpec& ImportFolder() const { return m_importFolder; }
    const XDate& GetUpdateDate() const { return m_updateDate; }
    const XDateTime& GetUpdateDateTime() const { return m_updateDateTime; }

protected:
    // A run parameter as 8-bit text (Windows-1252); empty when absent or
    // outside a run.
    XString RunParam(const QString& key) const;
    // The run's parameter map; valid only while Execute runs (empty outside).
    const ParamMap& RunParams() const { return runParams(); }

    // Folder spec (path ending in the separator) that receives the import files.
    XFileSpec m_importFolder;
    // The update file being written; kept by the writer, not owned.
    XTextFile* m_updateFile = nullptr;
    // The run parameter "inactivedate" as the engine parses it.
    XDate m_inactiveCutoffDate;
    // Date (and date-time) of the previous export; read at the start of a run,
    // saved back at its end.
    XDate m_updateDate;
    XDateTime m_updateDateTime;
    // SchoolConfigEntry* sorted by CompareSchoolConfigEntries. The vector does
    // not own them: the run-state code deletes them (DeleteSchoolConfigEntries).
    XVector m_schoolConfigEntries;
    // Named by the creator pragma instead of "appAlias_" when not empty.
    XString m_creatorAlias;
    XString m_schoolNumber;
    XString m_district;
    XString m_schoolYear;
    // Scratch date-time some writers set to now just before formatting it.
    XDateTime m_timeStamp;
};
