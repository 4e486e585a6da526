#include "MavoConfig.h"

#include "AppIdentity.h"
#include "AppTaskBase.h"
#include "CommandLineParser.h"
#include "HostSignalWiring.h"
#include "LogManager.h"
#include "MavoMessageWriter.h"
#include "ParamCodec.h"
#include "ParamKeys.h"
#include "ProcessStart.h"
#include "RunFolderLock.h"
#include "SharedConstants.h"
#include "StatusFiles.h"
#include "SystemText.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextStream>
#include <QXmlStreamReader>

#include <cstdio>
#include <map>
#include <utility>

namespace {

const QString MaskedValue = QStringLiteral("***");
const QString StatusTimePattern = QStringLiteral("yyyy/MM/dd hh:mm:ss");
// The run flag travels under this spelling; the key object is all lower case.
const QString LogSchemaKey = QStringLiteral("logSchema");
const QString RunStatusFile = QStringLiteral("ViroduVtatus.tmp");
const QString RunningText = QStringLiteral("Extract Running");
const QString HostConfigFile = QStringLiteral("KQConfig.xml");
const QString HostDataFolder = QStringLiteral("Quorvandel");
const QString ProcessMethod = QStringLiteral("MavoConfig::processCommandLine");
const QString SignalMethod = QStringLiteral("MavoConfig::endOnSignal");
const QString RunFailed = QStringLiteral("Failed on extraction.");
const QString DefaultsMethod = QStringLiteral("MavoConfig::commandDefaults");
const QString AppDataMethod = QStringLiteral("MavoConfig::AppDataPath");
const QString PathErrorKey = QStringLiteral("Path Error");
// The host writes its configuration file a few levels deep.
constexpr int HostConfigDepthLimit = 256;
// Characters a log file base name may keep; every other one becomes '_'.
const QString BaseNameForbidden = QStringLiteral(
    "[^A-Z,a-z,0-9,\\^,\\&,\\',\\@,\\{,\\},\\[,\\],\\,,\\$,\\=,\\!,\\-,\\#,\\(,\\),\\%,\\.,\\+,\\~,\\_]");

// How the parser reads one argument: "--key=value" is the option key with
// value read as the next token, so a value that is itself a long option
// ("--user=--pwd=x", "--user=--pwd") is read again as an option.
struct OptionChain
{
    // Each "--key=" of the chain: the key and the index of its '='.
    QList<std::pair<QString, qsizetype>> keyed;
    // A last "--key" without a value: it takes the next argument as its value.
    QString waiting;
};

OptionChain readOptionChain(const QString& argument)
{
    OptionChain chain;
    qsizetype start = 0;
    while (argument.size() - start > 2 && argument.mid(start, 2) == QLatin1String("--")) {
        const qsizetype equals = argument.indexOf(QLatin1Char('='), start);
        if (equals < 0) {
            chain.waiting = argument.mid(start + 2);
            break;
        }
        chain.keyed.append({argument.mid(start + 2, equals - start - 2), equals});
        start = equals + 1;
    }
    return chain;
}

// True as soon as an element lies deeper than limit; false for a file that
// is not well formed before that (the document reader reports it).
bool nestedDeeperThan(QIODevice& device, int limit)
{
    QXmlStreamReader reader(&device);
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement && ++depth > limit)
            return true;
        if (token == QXmlStreamReader::EndElement)
            --depth;
    }
    return false;
}

} // namespace

MavoConfig::MavoConfig(TaskFactory createTaskFunction)
{
    appFrameworkVersion_ = AppIdentity::FrameworkVersion;
    appType_ = AppIdentity::Type;
    taskOwner_.reset(createTask(createTaskFunction));
    task_ = taskOwner_.get();
    registerGroup(Key::Connection);
    registerGroup(Key::School);

    connectHostSignals(task_, logManager_, MavoMessageWriter::instance());
}

MavoConfig::~MavoConfig()
{
    // The command has ended: the task is destroyed only to give its memory
    // back, so its destructor's log lines must not reach the host after the
    // last answer line.
    if (task_)
        QObject::disconnect(task_, nullptr, nullptr, nullptr);
}

AppTaskBase* MavoConfig::createTask(TaskFactory factory)
{
    return factory ? factory() : new AppTaskBase();
}

void MavoConfig::afterFinish()
{
}

// ---------------------------------------------------------------- declarations

void MavoConfig::declareParams()
{
    const QString none;
    const QString extractAll = QStringLiteral("Extract All Data");
    const QString extractAllHelp = QStringLiteral("Extract all available data.");
    addParam(Key::Global, Key::All, extractAll, ParamType::Switch, extractAllHelp, none);
    addParam(Key::Global, Key::Att, extractAll, ParamType::Switch, extractAllHelp, none);
    addParam(Key::Global, Key::Demo, extractAll, ParamType::Switch, extractAllHelp, none);
    addParam(Key::Global, Key::HelpSwitch, QStringLiteral("Help"), ParamType::Switch,
             QStringLiteral("Show command line usage."), none);
    addParam(Key::Global, Key::Group, QStringLiteral("Group"), ParamType::Default,
             QStringLiteral("Set group."), none);
    addParam(Key::Global, Key::Paramkey, QStringLiteral("Param Key"), ParamType::Default,
             QStringLiteral("Return parameter information"), none);
    addParam(Key::Global, Key::Path, QStringLiteral("QMX Folder"), ParamType::Folder,
             QStringLiteral("Set the QMX Folder"), none);
    addParam(Key::Global, Key::Logpath, QStringLiteral("Log Folder"), ParamType::Folder,
             QStringLiteral("Set the Log Folder"), none);
    addParam(Key::Global, Key::Log, QStringLiteral("Log"), ParamType::Default,
             QStringLiteral("Set the logging style."), none);
    addParam(Key::Global, Key::Validate, QStringLiteral("Validate"), ParamType::Default,
             QStringLiteral("Validate command line interface features."), none);
    addParam(Key::Global, Key::Inactivedate, QStringLiteral("Inactive Date"), ParamType::Default,
             QStringLiteral("Include Inactive Staff and Students after this date."), none);
    addParam(Key::Global, Key::Year, QStringLiteral("SchoolYear"), ParamType::Default,
             QStringLiteral("School Year, hidden used for testing"), none);
    addParam(Key::Global, Key::Teacher, QStringLiteral("Teacher"), ParamType::BridgeList,
             QStringLiteral("List of teachers available in associated bridge"), none);

    addRequirementSet(Key::Params, {Key::Group});
    addRequirementSet(Key::Params, {Key::Paramkey});
    addRequirementSet(Key::Test, {Key::Group});
    addRequirementSet(Key::Run, {Key::Path});
    addRequiredGroup(Key::Run, Key::Connection);
    addRequiredGroup(Key::Run, Key::School);
}

ParamItem* MavoConfig::addParam(const QString& group, const QString& paramkey,
                                const QString& paramname, const QString& type,
                                const QString& help, const QString& defaultValue)
{
    const QString name =
        registerParamKey(paramkey, paramname, type, QStringLiteral("MavoConfig::addParam"));
    ParamItem* item = setParam(group, paramkey, name, type, help, defaultValue);
    if (item) {
        if (optionKeys_.contains(Key::District.name())
            && (paramkey == Key::School.name() || paramkey == Key::Year.name()))
            item->addDependency(Key::District);
        if (paramkey == Key::Year.name())
            item->addDependency(Key::School);
    }
    return item;
}

ParamItem* MavoConfig::setParam(const QString& group, const QString& paramkey,
                                const QString& paramname, const QString& type,
                                const QString& help, const QString& defaultValue)
{
    return storeParam(group, paramkey, paramname, type, help, defaultValue,
                      QStringLiteral("MavoConfig::setParam"));
}

int MavoConfig::loadList(const QString& paramkey)
{
    const QString none;
    emit writeList(ParamType::List, paramkey, QStringLiteral("1"), QStringLiteral("List 1"), none);
    emit writeList(ParamType::List, paramkey, QStringLiteral("2"), QStringLiteral("List 2"), none);
    emit writeList(ParamType::List, paramkey, QStringLiteral("3"), QStringLiteral("List 3"), none);
    int variant = 0;
    return validationVariant(variant) ? variant : 0;
}

// ---------------------------------------------------------------- command line

int MavoConfig::runMode() const
{
    int mode = -1;
    if (switchValue(Key::All))
        mode = -1;
    if (switchValue(Key::Demo))
        mode = 1;
    if (switchValue(Key::Att))
        mode &= 2;
    return mode;
}

QString MavoConfig::maskedArgument(const QStringList& arguments, int index) const
{
    const QString& argument = arguments.at(index);
    const OptionChain chain = readOptionChain(argument);
    for (const auto& [key, equals] : chain.keyed) {
        if (isSecretKey(key))
            return argument.left(equals + 1) + MaskedValue;
    }
    // The argument after one that leaves a secret option waiting is its value.
    if (index > 0 && isSecretKey(readOptionChain(arguments.at(index - 1)).waiting))
        return MaskedValue;
    return argument;
}

QString MavoConfig::usageText(const QString& programName) const
{
    QString text = programName + QStringLiteral("\n [") + Key::Command.name()
                   + QStringLiteral("]\n");
    for (const QString& key : switchKeys_)
        text += QStringLiteral("  [--") + key + QStringLiteral("]\n");
    for (const QString& key : optionKeys_) {
        const ParamItem* item = paramItem(key);
        if (item && HiddenParamTypes.contains(item->type))
            continue;
        text += QStringLiteral("   [--") + key + QStringLiteral("=value]\n");
    }
    return text;
}

// Qt's file classes, and so the log and the export's folder, would each spell
// such a value as another name.
QString MavoConfig::inexactPathKey() const
{
    for (const QString& key : optionKeys_) {
        const ParamItem* item = paramItem(key);
        if (item && (item->type == ParamType::Folder || item->type == ParamType::File)
            && !isExactText(paramValue(key)))
            return key;
    }
    return QString();
}

// Folder and file values are left exactly as given: the Windows original
// turned a '"' into a separator, the leftover of how its command lines quote
// a trailing backslash, but here '"' is an ordinary character of a file name.
void MavoConfig::decodePasswordOptions()
{
    for (const QString& key : optionKeys_) {
        const ParamItem* item = paramItem(key);
        if (!item)
            continue;
        const QString& value = paramValues_[key];
        if (item->type == ParamType::Password && !value.isEmpty()) {
            const QString plain = withoutEncode(key);
            if (plain == key)
                continue;
            if (value.size() % 2 != 0)
                emit writeLog(LogWarning,
                              QStringLiteral("The encoded value of ") + key
                                  + QStringLiteral(" has an odd length; its last character was "
                                                   "dropped."),
                              ProcessMethod);
            const QString decoded = decodeParamValue(value);
            paramValues_[plain] = decoded;
        }
    }
}

int MavoConfig::processCommandLine(int argc, char** argv)
{
    LogManager::instance(appShortName_);
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(fromSystemText(argv[i]));
    if (argc > 0)
        paramValues_[Key::Apppath] = QString::fromLocal8Bit(argv[0]);

    for (int i = 0; i < arguments.size(); ++i)
        logManager_->log(LogDebug, QStringLiteral("Arguments: ") + maskedArgument(arguments, i),
                         ProcessMethod);

    // The parser writes into node-based maps whose entries stay put; the
    // values are copied into the registry afterwards.
    std::map<QString, QString> optionTargets;
    std::map<QString, bool> switchTargets;
    QString command;
    CommandLineParser parser(argc, argv);
    parser.addRequiredArgument(Key::Command, &command);
    for (const QString& key : switchKeys_)
        parser.addSwitch(key, &switchTargets[key]);
    for (const QString& key : optionKeys_)
        parser.addOption(key, &optionTargets[key], QString(), isSecretKey(key));
    qInstallMessageHandler(AppBase::qMessageOutput);
    const bool parsed = parser.parse();
    for (const auto& [key, value] : optionTargets)
        paramValues_[key] = value;
    for (const auto& [key, value] : switchTargets)
        switchValues_[key] = value;
    paramValues_[Key::Command] = command;
    emit writeLog(LogDebug,
                  QStringLiteral("Parsing arguments ")
                      + (parsed ? QStringLiteral("succeeded.") : QStringLiteral("failed.")),
                  QStringLiteral("MavoConfig:::processCommandLine"));

    if (!parsed || command == Key::Help.name() || switchValue(Key::HelpSwitch)) {
        QTextStream err(stderr, QIODevice::WriteOnly);
        err << "Usage: \n" << usageText(parser.programName()) << '\n';
        err.flush();
        commandHelp();
        return finish(1, QString(), QString());
    }

    decodePasswordOptions();

    int variant = 0;
    const bool validating = validationVariant(variant);

    const int required = checkRequirements(command);
    if (required != 0) {
        startEndProgress();
        return finish(required, QString(), QString());
    }

    QString message;
    QString outputFolder = paramValue(Key::Path);
    setLogStyle(logManager_, paramValue(Key::Log));

    const QString inexact = inexactPathKey();
    if (!inexact.isEmpty()) {
        message = QStringLiteral("The value of --") + inexact
                  + QStringLiteral(" is not valid UTF-8; it cannot be used as a path.");
        emit writeLog(LogError, message, ProcessMethod);
        emit writeError(PathErrorKey, message);
        startEndProgress();
        // The configuration file "defaults" reads is no folder for the
        // status files.
        return finish(1, command == Key::Defaults.name() ? QString() : outputFolder, message);
    }
    const int mode = runMode();

    if (command == Key::Params.name()) {
        const int code = validating ? validateParams(variant, message) : commandParams(message);
        if (code == 1)
            message = QStringLiteral("Failed retrieving parameters.");
        return finish(code, outputFolder, message);
    }
    if (command == Key::Defaults.name()) {
        const int code = validating ? validateDefaults(variant) : commandDefaults();
        // For this command "path" names the configuration file itself; the
        // status files go there only when it is a folder, so a missing file
        // never turns into a folder of that name.
        if (!QFileInfo(outputFolder).isDir())
            outputFolder.clear();
        return finish(code, outputFolder, QStringLiteral("Failed retrieving default settings."));
    }
    if (command == Key::Test.name()) {
        LogHeader(QString());
        message = QStringLiteral("Failed testing parameters.");
        const int code = validating ? validateTest(variant, paramValue(Key::Group), message)
                                    : commandTest(paramValue(Key::Group), message);
        return finish(code, outputFolder, message);
    }
    if (command == Key::Run.name()) {
        // A signal while the run waits for the folder ends it without a word
        // there: the folder's status belongs to the run that holds it.
        const QString unlocked = lockRunFolder(outputFolder);
        {
            std::lock_guard end(signalEndMutex_);
            signalEnd_.statusFolder = outputFolder;
            signalEnd_.failure = RunFailed;
        }
        prepareRun(outputFolder);
        if (!unlocked.isEmpty())
            emit writeLog(LogWarning,
                          QStringLiteral("The import folder could not be locked against another run (")
                              + unlocked + QStringLiteral("); this run goes on without the lock."),
                          ProcessMethod);
        const int code = validating ? validateRun(variant) : commandRun(mode);
        return finish(code, outputFolder, RunFailed);
    }
    if (command == Key::Version.name()) {
        const int code = validating ? validateVersion(variant) : commandVersion();
        return finish(code, outputFolder, QStringLiteral("Failed retrieving version."));
    }
    reportProblem(QStringLiteral("This command has not been defined: ") + command);
    return finish(1, outputFolder, QStringLiteral("Command not defined."));
}

// ---------------------------------------------------------------- run

QString MavoConfig::lockRunFolder(const QString& outputFolder)
{
    if (outputFolder.isEmpty())
        return QString();
    // Said before the wait, so that a run waiting for another is not taken
    // for a hung one. The log file may live in the folder: only the console
    // has it.
    return RunFolderLock::acquire(outputFolder, [&] {
        emit writeLog(LogInformational,
                      QStringLiteral("Another run is working in the import folder ") + outputFolder
                          + QStringLiteral("; waiting for it to end."),
                      ProcessMethod);
    });
}

void MavoConfig::prepareRun(const QString& outputFolder)
{
    QString logFolder = paramValue(Key::Logpath);
    if (logFolder.isEmpty())
        logFolder = outputFolder;
    QString baseName = appShortName_ + QLatin1Char('-') + AppIdentity::InstallationLabel
                       + QLatin1Char('-') + paramValue(Key::SchoolParam);
    logManager_->setFolder(logFolder);
    baseName.replace(QRegularExpression(BaseNameForbidden), QStringLiteral("_"));
    if (!logManager_->setLogFileBase(baseName)) {
        const QString fallback = fallbackLogFolder();
        emit writeError(QStringLiteral("Log File Error"),
                        QStringLiteral("Could not write to: ") + logFolder
                            + QStringLiteral(". Will now write to: ") + fallback
                            + QLatin1Char('/') + baseName);
        logManager_->setFolder(fallback);
        logManager_->setLogFileBase(baseName);
    }

    removeStatusFile(outputFolder, AppIdentity::FinishedFile);
    removeStatusFile(outputFolder, appFinishedFile_);
    paramValues_[LogSchemaKey] = statusFileSucceeded(outputFolder, RunStatusFile)
                                       ? QStringLiteral("false")
                                       : QStringLiteral("true");
    writeStatusFile(outputFolder, RunStatusFile,
                    QDateTime::currentDateTime().toString(StatusTimePattern) + Common::Tab
                        + RunningText);
    LogHeader(QString());
    if (paramValue(Key::Log) == Key::Extract.name())
        logManager_->setStyle(LogStyleConsoleOff);
}

int MavoConfig::commandRun(int mode)
{
    if (logMode_ == Key::Extract.name())
        setLogStyle(logManager_, Key::Consoleoff);
    const QString logFileName = QFileInfo(logManager_->logFilePath()).fileName();
    const QString destination = paramValue(Key::Path) + QLatin1Char('/');
    if (!logFileName.isEmpty()) {
        std::lock_guard end(signalEndMutex_);
        signalEnd_.logCopy = destination + logFileName;
    }

    bool ok = task_->Execute(paramValues_, mode);
    // Whatever the run got as far as, a log that lost lines makes it a
    // failure the host is told of (the run itself refuses to put its results
    // in place once it knows).
    if (!logManager_->fileWriteError().isEmpty()) {
        ok = false;
        emit writeError(QStringLiteral("Log File Error"),
                        QStringLiteral("Could not write to: ") + logManager_->logFilePath()
                            + QStringLiteral(": ") + logManager_->fileWriteError());
    }

    // Never replaces a copy of an earlier run of the same day.
    if (!logFileName.isEmpty())
        logManager_->copyLogFile(destination + logFileName);
    return ok ? 0 : 1;
}

void MavoConfig::endOnSignal(int signal)
{
    SignalEnd end;
    {
        std::lock_guard lock(signalEndMutex_);
        end = signalEnd_;
    }
    // Into the log file only: the host may have stopped reading the console
    // when it sent the signal, and a write there could then wait for ever.
    if (logManager_->style() & LogTargetFile)
        logManager_->write(LogError,
                           LogTargetFile,
                           QStringLiteral("Ended by the signal %1.").arg(QLatin1String(endSignalName(signal))),
                           SignalMethod);
    logManager_->flushFile();
    if (!end.logCopy.isEmpty())
        logManager_->copyLogFile(end.logCopy);
    writeStatusFiles(1, end.statusFolder, end.failure);
    logManager_->flushFile();
}

int MavoConfig::validateRun(int variant)
{
    static const QStringList steps = {
        QStringLiteral("Start Extraction..."),
        QStringLiteral("Validate Connection Successful, using Oracle (ODBC) with prefix."),
        QStringLiteral("Reading Look up Tables"),
        QStringLiteral("Reading Custom Field List..."),
        QStringLiteral("Reading Student Transportation..."),
        QStringLiteral("Reading Student Demographics..."),
        QStringLiteral("Reading Student Grades..."),
        QStringLiteral("Reading Student Period Attendance (08/25/2008 to 08/31/2008)..."),
        QStringLiteral("Reading Cached Period Attendance..."),
        QStringLiteral("Export complete."),
    };
    switch (variant) {
    case 0:
        emit writeProgress(MessageTag::StartProgress, static_cast<int>(steps.size()));
        for (const QString& step : steps)
            emit writeProgressIncrement(step);
        emit writeProgress(MessageTag::EndProgress);
        break;
    default:
        return validateFallback(variant);
    }
    return variant;
}

// ---------------------------------------------------------------- host configuration

QString MavoConfig::AppDataPath()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!base.isEmpty())
        QDir().mkpath(base);
    if (base.isEmpty() || !QFileInfo(base).isDir()) {
        emit writeLog(LogWarning,
                      QStringLiteral("appPath: ") + base
                          + QStringLiteral(" doesn't exist or is blank"),
                      AppDataMethod);
        return base;
    }
    const QString hostFolder = base + QLatin1Char('/') + HostDataFolder + QLatin1Char('/');
    if (oldShortName_.isNull()) {
        emit writeLog(LogError,
                      QStringLiteral("oldShortName_ not defined, please set in ApplicationBase, "
                                     "will try from base appPath folder"),
                      AppDataMethod);
        return hostFolder;
    }
    emit writeLog(LogInformational, QStringLiteral("appPath: ") + hostFolder + oldShortName_,
                  AppDataMethod);
    return hostFolder + oldShortName_;
}

QString MavoConfig::findHostConfigFile()
{
    QString folder = QDir::cleanPath(AppDataPath());
    const QFileInfo direct(folder + QLatin1Char('/') + HostConfigFile);
    if (direct.isFile() && !direct.isSymLink())
        return direct.absoluteFilePath();

    while (QFileInfo(folder).fileName() != HostDataFolder) {
        const QString parent = QFileInfo(folder).absolutePath();
        if (QDir(folder).isRoot() || parent == folder || !QFileInfo(parent).isDir()) {
            emit writeLog(LogDebug, QStringLiteral("Cannot find AppDataPath: ") + folder,
                          DefaultsMethod);
            return QString();
        }
        folder = parent;
    }

    // Every product folder of the host is tried from the host folder itself.
    QString lastEntered = folder;
    const QDir hostDir(folder);
    const QStringList entries =
        hostDir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QString& entry : entries) {
        QDir candidate(folder);
        if (!candidate.cd(entry))
            continue;
        lastEntered = candidate.absolutePath();
        const QString sub = configSubfolder();
        if (!sub.isEmpty() && !candidate.cd(sub))
            continue;
        lastEntered = candidate.absolutePath();
        if (QFileInfo(candidate.filePath(HostConfigFile)).isFile())
            return candidate.absoluteFilePath(HostConfigFile);
    }
    return QDir(lastEntered).absoluteFilePath(HostConfigFile);
}

int MavoConfig::commandDefaults()
{
    QString path = paramValue(Key::Path);
    if (path.isEmpty()) {
        path = findHostConfigFile();
        if (path.isEmpty()) {
            startEndProgress();
            return 1;
        }
    }
    emit writeLog(LogDebug, QStringLiteral("Path to KQConfig.xml: ") + path, DefaultsMethod);

    QFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly)) {
        emit writeProgress(MessageTag::StartProgress, 0);
        emit writeLog(LogWarning, QStringLiteral("Could not open: ") + path, DefaultsMethod);
        emit writeProgress(MessageTag::EndProgress);
        return 1;
    }

    // The document reader's time grows with the square of the nesting depth:
    // a file nested far deeper than the host ever writes would keep it busy
    // for minutes. The stream reader tells the depth in one linear pass.
    if (nestedDeeperThan(file, HostConfigDepthLimit)) {
        emit writeLog(LogError,
                      QStringLiteral("The file nests elements deeper than %1 levels; it is not a "
                                     "KQConfig.xml file.")
                          .arg(HostConfigDepthLimit),
                      DefaultsMethod);
        startEndProgress();
        return 1;
    }
    file.seek(0);

    // A file that cannot be parsed is reported at error level, so the
    // reason reaches the host's console log and not only a log file that
    // "defaults" never opens.
    QDomDocument document;
    QString error;
    int line = 0;
    int column = 0;
    if (!document.setContent(&file, true, &error, &line, &column)) {
        emit writeLog(LogError,
                      QCoreApplication::translate("MavoConfig",
                                                  "XML parse error at line %1, column %2: %3")
                          .arg(line)
                          .arg(column)
                          .arg(error),
                      DefaultsMethod);
        startEndProgress();
        return 1;
    }
    const QDomElement root = document.documentElement();
    if (root.isNull() || root.tagName() != HostConfigKey::KQSchoolConfFile) {
        emit writeLog(LogDebug,
                      QStringLiteral("The file is not a valid KQConfig.xml file.  May be empty."),
                      DefaultsMethod);
        startEndProgress();
        return 1;
    }

    const QDomNodeList schools = root.elementsByTagName(HostConfigKey::KQSchoolConf);
    emit writeProgress(MessageTag::StartProgress, schools.count());
    for (int i = 0; i < schools.count(); ++i) {
        emit writeSetting(MessageTag::StartSetting);
        applySchoolConfig(schools.at(i).toElement());
        afterSchoolConfig();
        emit writeSetting(MessageTag::EndSetting);
    }
    emit writeProgress(MessageTag::EndProgress);
    return 0;
}
