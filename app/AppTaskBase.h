#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

class LogManager;

// The five progress counts of a task and the progress size computed from them.
struct ProgressTotals
{
    int setup = 0;
    int lookUp = 0;
    int import = 0;
    int periodAttendance = 0;
    int dailyAttendance = 0;
    int progressSize = 0;
};

// Root of the task object: the same host channel as the application object,
// the progress totals and the default bodies of the task's hooks.
class AppTaskBase : public QObject
{
    Q_OBJECT
public:
    using ParamMap = QMap<QString, QString>;

    AppTaskBase();
    ~AppTaskBase() override;

    virtual int ProgressSize(int runMode);
    virtual bool RunTask(ParamMap params, int runMode);
    virtual bool LoadList(const QString& paramkey, QStringList& keys, QStringList& names,
                          ParamMap params);
    virtual AppTaskBase* create();
    // The run entry the application calls for "run". The frame's own body
    // runs the hook with the parameters in place; the bridge task frame
    // replaces it with the full extraction frame.
    virtual bool Execute(ParamMap params, int runMode);

    bool notSetUp(const QString& method);
    void startProgress(int total);
    void endProgress();

    ProgressTotals& progressTotals() { return totals_; }
    const ProgressTotals& progressTotals() const { return totals_; }

signals:
    void writeLog(int loglevel, const QString& message, const QString& method);
    void writeVersion(const QString& alias, const QString& version, const QString& minversion,
                      const QString& vname, const QString& guide);
    void writeParams(const QString& paramkey, const QString& type, const QString& paramname,
                     const QString& help, const QString& defaultValues);
    void writeHiddenParam(const QString& paramkey, const QString& paramvalue,
                          const QString& defaultValue);
    void writeList(const QString& type, const QString& paramkey, const QString& displaykey,
                   const QString& displayname, const QString& defaultValue);
    void writeTree(const QString& paramkey, const QString& displaykey, const QString& parentKey,
                   const QString& displayname, const QString& defaultValue);
    void writeHidden(const QString& paramkey, const QString& type, const QString& paramname,
                     const QString& help, const QString& defaultValue);
    void writeFile(const QString& paramkey, const QString& extension, const QString& defaultValue);
    void writeNumber(const QString& paramkey, const QString& extension,
                     const QString& defaultValue);
    void writeDate(const QString& paramkey, const QString& startdate, const QString& enddate,
                   const QString& defaultValue);
    void writeTest(const QString& success, const QString& group, const QString& message);
    void writeStatus(const QString& success, const QString& group, const QString& message);
    void writeManage(const QString& success, const QString& message);
    void writeProgress(const QString& progress_type, int progress_total = -1);
    void writeProgressIncrement(const QString& progress_message = QString());
    void writeProgressWarning(const QString& progress_message = QString());
    void writeSetting(const QString& setting_type, int setting_total = -1);
    void writeSettingIncrement(const QString& setting_type, const QString& group,
                               const QString& key, const QString& value);
    void writeWarning(const QString& key, const QString& message);
    void writeMissing(const QString& paramkey, const QString& message);
    void writeError(const QString& key, const QString& message);
    void clearMessages();

protected:
    // The run's parameters; valid only while Execute runs.
    const ParamMap& runParams() const;
    void setRunParams(const ParamMap* params) { runParams_ = params; }

    LogManager* logManager_;
    ProgressTotals totals_;

private:
    const ParamMap* runParams_ = nullptr;
};
