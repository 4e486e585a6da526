#pragma once

#include "ParamItem.h"

#include <QDomElement>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

class LogManager;

// The generic frame of a host-driven console tool: identity texts, parameter
// registry and values, requirement checks, command handlers and the status
// files. It speaks to the host only through its signals.
class AppBase : public QObject
{
    Q_OBJECT
public:
    using ParamList = std::vector<std::unique_ptr<ParamItem>>;

    AppBase();
    ~AppBase() override;

    virtual void afterFinish() = 0;
    virtual int finish(int code, const QString& path, const QString& message);
    virtual void writeStatusFiles(int code, const QString& path, const QString& message);
    virtual void initApplication();
    virtual ParamItem* addParam(const QString& group, const QString& paramkey,
                                const QString& paramname, const QString& type,
                                const QString& help, const QString& defaultValue);
    virtual int checkParams(const QStringList& keys);
    virtual int checkParam(const QString& key);
    virtual int commandHelp();
    virtual int commandParams(QString& message);
    virtual int commandRun(int runMode) = 0;
    virtual int commandTest(const QString& group, QString& message);
    virtual int commandVersion();
    virtual int commandDefaults() = 0;
    virtual int testGroup(const QString& group, QString& message) = 0;
    virtual int loadList(const QString& paramkey) = 0;
    virtual int loadBridgeList(const QString& paramkey);
    virtual int loadDistrictList(const QString& paramkey);
    virtual int loadSchoolList(const QString& paramkey);
    virtual int loadYearList(const QString& paramkey);
    virtual int validateHelp(int variant);
    virtual int validateParams(int variant, QString& message);
    virtual int validateTest(int variant, const QString& group, QString& message);
    virtual int validateRun(int variant) = 0;
    virtual int validateVersion(int variant);
    virtual int validateDefaults(int variant);
    virtual int validateSpare(int variant);
    virtual void applySchoolConfig(const QDomElement& school);
    virtual void reportProblem(const QString& message);
    virtual QString configSubfolder();
    virtual void afterSchoolConfig();
    virtual void declareParams();
    virtual QString AppDataPath() = 0;

    // Registry access.
    const QString& paramValue(const QString& key) const;
    bool switchValue(const QString& key) const;
    QString optionValueAt(int i) const;
    bool switchValueAt(int i) const;
    ParamItem* paramItem(const QString& key) const;
    ParamItem* findParamItem(const QString& key) const;
    const ParamList* groupParams(const QString& group) const;
    const QMap<QString, QString>& paramValues() const { return paramValues_; }
    const QStringList& optionKeys() const { return optionKeys_; }
    const QStringList& switchKeys() const { return switchKeys_; }
    QStringList groupNames() const;
    void setParamValue(const QString& key, const QString& value) { paramValues_[key] = value; }
    void setSwitchValue(const QString& key, bool value) { switchValues_[key] = value; }

    void addRequirementSet(const QString& name, const QStringList& keys);
    void addRequiredGroup(const QString& name, const QString& group);
    int checkRequirements(const QString& name);

    int paramReturn(ParamItem* item, QString& message);
    int fileParamReturn(ParamItem* item);
    int numberParamReturn(ParamItem* item);
    int dateParamReturn(ParamItem* item);

    void LogHeader(const QString& extra);

    // Keys whose values are secrets: password-type options, their plain keys,
    // and the password keys of the protocol.
    bool isSecretKey(const QString& key) const;

    void setLogStyle(LogManager* logManager, const QString& word);
    const QString& logMode() const { return logMode_; }

    static void qMessageOutput(QtMsgType type, const QMessageLogContext& context,
                               const QString& text);
    static QString buildDate();

    QString statusFileName() const;

    // The end of the command belongs to the first to claim it: finish on the
    // command's thread, or the end on a signal on the thread that takes the
    // signals (ProcessStart.h). The one that comes second writes nothing: a
    // signal after finish has begun changes nothing, and finish after a
    // signal waits for the process to end. True when by has the end.
    enum class EndClaim { Finish = 1, Signal = 2 };
    static bool claimEnd(EndClaim by);

signals:
    void writeLog(int logLevel, const QString& message, const QString& method);
    void writeVersion(const QString& alias, const QString& version, const QString& minversion,
                      const QString& vname, const QString& guide);
    void writeParams(const QString& paramkey, const QString& type, const QString& paramname,
                     const QString& help, const QString& defaultValue);
    void writeHiddenParam(const QString& paramkey, const QString& paramvalue,
                          const QString& defaultValue);
    void writeList(const QString& type, const QString& paramkey, const QString& displaykey,
                   const QString& displayname, const QString& defaultValue);
    void writeTree(const QString& paramkey, const QString& displaykey, const QString& parentkey,
                   const QString& displayname, const QString& defaultValue);
    void writeHidden(const QString& paramkey, const QString& type, const QString& paramname,
                     const QString& help, const QString& defaultValue);
    void writeFile(const QString& paramkey, const QString& extension, const QString& defaultValue);
    void writeNumber(const QString& paramkey, const QString& extension,
                     const QString& defaultValue);
    void writeDate(const QString& paramkey, const QString& startdate, const QString& enddate,
                   const QString& defaultValue);
    void writeTest(const QString& success, const QString& group, const QString& message);
    void writeStatus(const QString& success, const QString& date, const QString& message);
    void writeManage(const QString& success, const QString& message);
    void writeProgress(const QString& progress_type, int progress_total = -1);
    void writeProgressIncrement(const QString& progress_message = QString());
    void writeProgressWarning(const QString& progress_message = QString());
    void writeSetting(const QString& setting_type, int setting_total = -1);
    void writeSettingIncrement(const QString& setting_type, const QString& group,
                               const QString& key, const QString& value);
    void writeSettingIncrementGrouping(const QString& setting_type, const QString& group,
                                       const QString& key, const QString& value,
                                       const QString& grouping);
    void writeWarning(const QString& key, const QString& message);
    void writeMissing(const QString& paramkey, const QString& message);
    void writeError(const QString& key, const QString& message);
    void clearMessages();

protected:
    void registerGroup(const QString& group);
    bool validationVariant(int& variant) const;
    void startEndProgress();
    int validateFallback(int variant);

    // The part of declaring a parameter that every addParam shares: the key
    // joins the parser's lists (an encoded password key with its plain twin),
    // and a flag's name over the length limit is cut. Returns the name to
    // store; method is the text of the log lines.
    QString registerParamKey(const QString& paramkey, const QString& paramname,
                             const QString& type, const QString& method);
    // Creates the key's item in its group, or updates the item the group
    // already has (keeping its default value); none when there is no such
    // group.
    ParamItem* storeParam(const QString& group, const QString& paramkey,
                          const QString& paramname, const QString& type, const QString& help,
                          const QString& defaultValue, const QString& method);
    // The key with every "encode" removed: the plain twin of an encoded key.
    static QString withoutEncode(const QString& key);

    QString appTitle_;
    QString appType_;
    QString appShortName_;
    QString oldShortName_;
    QString appVersion_;
    QString appFrameworkVersion_;
    QString appMinVersion_;
    QString appAlias_;
    QString appUserGuideFileName_;
    QString appCopyright_;
    QString appFinishedFile_;
    QString appBuildDate_;
    QString logMode_;
    LogManager* logManager_;
    QStringList switchKeys_;
    QStringList optionKeys_;
    QMap<QString, QString> paramValues_;
    QMap<QString, bool> switchValues_;
    std::map<QString, ParamList> paramGroups_;
    QMap<QString, ParamItem*> paramItems_;
    QMap<QString, QList<QStringList>> requirementSets_;
    QMap<QString, QStringList> requiredGroups_;
};
