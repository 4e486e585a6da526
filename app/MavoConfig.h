#pragma once

#include "AppBase.h"
#include "AppTaskBase.h"

#include <memory>
#include <mutex>

// The command-line driver: owns the task, declares the common parameters,
// parses the arguments, checks requirements and dispatches the one command of
// the process.
class MavoConfig : public AppBase
{
    Q_OBJECT
public:
    // Builds the application's task; called once, during construction, once
    // the frame's groups exist and before the task's signals are wired.
    using TaskFactory = AppTaskBase* (*)();

    explicit MavoConfig(TaskFactory createTask);
    ~MavoConfig() override;

    int processCommandLine(int argc, char** argv);

    void afterFinish() override;
    ParamItem* addParam(const QString& group, const QString& paramkey, const QString& paramname,
                        const QString& type, const QString& help,
                        const QString& defaultValue) override;
    ParamItem* setParam(const QString& group, const QString& paramkey, const QString& paramname,
                        const QString& type, const QString& help, const QString& defaultValue);
    int commandRun(int runMode) override;
    int commandDefaults() override;
    int loadList(const QString& paramkey) override;
    int validateRun(int variant) override;
    void declareParams() override;
    QString AppDataPath() override;

    AppTaskBase* task() const { return task_; }

    // Ends the command on a signal (SIGTERM, SIGINT, SIGHUP), on the thread
    // that takes them, once claimEnd(EndClaim::Signal) has given it the end:
    // a run logs the signal, writes its waiting log lines, copies its log as
    // at its end and records "Failed" in the status file and the finished
    // marker. The process then ends with exit code 1.
    void endOnSignal(int signal);

    // The run mode from the switches all, demo and att.
    int runMode() const;
    // The argument as the log may show it: a password value becomes "***".
    QString maskedArgument(const QStringList& arguments, int index) const;
    // The usage text of the registered switches and options.
    QString usageText(const QString& programName) const;

protected:
    AppTaskBase* task_;

private:
    // What a signal that ends the command writes; set as the run goes.
    struct SignalEnd
    {
        QString statusFolder;
        QString failure;
        QString logCopy;
    };
    std::mutex signalEndMutex_;
    SignalEnd signalEnd_;

    // Deleted with the application object at the very end of the process.
    std::unique_ptr<AppTaskBase> taskOwner_;
    AppTaskBase* createTask(TaskFactory factory);
    // Holds the import folder of a run until the process ends, waiting for
    // a run already in it (RunFolderLock); why it could not be held, or empty.
    QString lockRunFolder(const QString& outputFolder);
    void prepareRun(const QString& outputFolder);
    QString findHostConfigFile();
    void decodePasswordOptions();
    // The first folder or file option whose value holds bytes that are not
    // valid UTF-8; empty when there is none.
    QString inexactPathKey() const;
};
