/*
 * Runs the host-facing side of a console tool: it holds the declared parameters and their values,
 * checks what a command needs, answers the command and records the outcome in files. Declaring
 * fills the key lists and the item registry; the parsed values sit apart in paramValues_ and
 * switchValues_, and the checks and commands join the two by key. Answers leave as signals, which
 * the constructor ties to the message writer, while the returned code and the message text go to
 * finish. initApplication has to run before LogHeader, which logs the build date set there. A
 * validation variant replaces real answers with scripted ones.
 */
#include "AppBase.h"

#include "AppIdentity.h"
#include "HostSignalWiring.h"
#include "LogManager.h"
#include "MavoMessageWriter.h"
#include "ParamKeys.h"
#include "SharedConstants.h"
#include "StatusFiles.h"

#include <QCoreApplication>
#include <QDateTime>

#include <unistd.h>

#include <atomic>

namespace {

// Without an AM/PM mark in the pattern, hh counts 00 to 23, so three in the afternoon is written
// as 15.
const QString StatusTimePattern = QStringLiteral("yyyy/MM/dd hh:mm:ss");
const QString StatusFileSuffix = QStringLiteral("Status.tmp");
const QString SucceededWord = QStringLiteral("Succeeded");
const QString FailedWord = QStringLiteral("Failed");
const QString FinishedText = QStringLiteral("finished");
const QString EncodeMarker = QStringLiteral("encode");
const QString MissingSuffix = QStringLiteral(" missing or blank.");
const QString QtMessageMethod = QStringLiteral("AppBase::qMessageOutput");
const QString OptionsKey = QStringLiteral("options");
const QString HeaderMethod = QStringLiteral("AppBase::LogHeader");
const QString StatusFilesMethod = QStringLiteral("AppBase::writeStatusFiles");
const QString ProviderType = QStringLiteral("Provider");
const QString ProblemSuffix =
    QStringLiteral(" threw an uncaught exception, please contact Velmora Software Support to fix "
                   "this issue.");
// Sample names offered by the canned answer of a "bridgelist" parameter.
const QStringList SampleBridgeNames = {QStringLiteral("Alice"), QStringLiteral("Bruno"),
                                       QStringLiteral("Chloe")};
// Counted in characters and applied to flag parameters alone: a name of 15 passes, one of 16 is
// logged as an error and loses its last character.
constexpr int FlagNameLimit = 15;

// Who has claimed the end of the command: 0 nobody yet, else an EndClaim.
std::atomic<int> endClaimedBy{0};

} // namespace

// Removes each occurrence of the marker, matching case: "pinencode" gives "pin", while "pinEncode"
// comes back unchanged. registerParamKey relies on the unchanged result to tell that a key has no
// encoded form.
QString AppBase::withoutEncode(const QString& key)
{
    QString plain = key;
    plain.remove(EncodeMarker);
    return plain;
}

// Title, framework version and build date stay empty here. The build date is filled by
// initApplication; the other two have to be set before initApplication copies them into the
// parameter values.
AppBase::AppBase()
    : appType_(AppIdentity::Type)
    , appShortName_(AppIdentity::ShortName)
    , oldShortName_(AppIdentity::OldShortName)
    , appVersion_(AppIdentity::Version)
    , appMinVersion_(AppIdentity::MinVersion)
    , appAlias_(AppIdentity::Alias)
    , appUserGuideFileName_(AppIdentity::UserGuideFileName)
    , appCopyright_(AppIdentity::FirstCopyrightYear + QLatin1Char('-')
                    + AppIdentity::LastCopyrightYear)
    , appFinishedFile_(AppIdentity::FinishedFile)
    , logManager_(LogManager::instance())
{
    // storeParam refuses a group that is not registered, so the global group has to exist before
    // the first parameter is declared.
    registerGroup(Key::Global);
    LogManager::instance(appShortName_);

    MavoMessageWriter* w = MavoMessageWriter::instance();
    connectHostSignals(this, logManager_, w);
    // The signals only the application passes on to the host.
    const auto direct = Qt::DirectConnection;
    // A direct connection runs the writer's slot on the emitting thread before emit returns, so
    // the output of these signals keeps the order in which they are emitted.
    connect(this, &AppBase::writeTree, w, &MavoMessageWriter::outTree, direct);
    connect(this, &AppBase::writeHidden, w, &MavoMessageWriter::outHidden, direct);
    connect(this, &AppBase::writeStatus, w, &MavoMessageWriter::outStatus, direct);
    connect(this, &AppBase::writeManage, w, &MavoMessageWriter::outManage, direct);
    // qOverload picks the outSetting_increment that takes five strings, the last being the
    // grouping.
    connect(this, &AppBase::writeSettingIncrementGrouping, w,
            qOverload<const QString&, const QString&, const QString&, const QString&,
                      const QString&>(&MavoMessageWriter::outSetting_increment),
            direct);
}

AppBase::~AppBase()
{
    // paramItems_ holds plain pointers to items owned by paramGroups_, so the borrowed pointers go
    // first and none of them outlives its item.
    paramItems_.clear();
    paramGroups_.clear();
}

void AppBase::registerGroup(const QString& group)
{
    // operator[] creates an empty list for a new group and leaves an existing one alone, so
    // registering a group twice keeps its parameters.
    paramGroups_[group];
}

QStringList AppBase::groupNames() const
{
    QStringList names;
    // The map is ordered by key, so the names come out sorted and not in the order of
    // registration.
    for (const auto& entry : paramGroups_)
        names.append(entry.first);
    return names;
}

// ---------------------------------------------------------------- finish

QString AppBase::statusFileName() const
{
    // With the type "Provider" the name is "ProviderStatus.tmp".
    return appType_ + StatusFileSuffix;
}

// The claim is kept per process, not per object, and is not given back once taken.
bool AppBase::claimEnd(EndClaim by)
{
    int claimed = 0;
    // A failed exchange loads the present owner into claimed. The second test therefore lets the
    // same claimant in again: Finish, then Finish gives true twice, while Finish, then Signal
    // gives false for Signal.
    return endClaimedBy.compare_exchange_strong(claimed, int(by)) || claimed == int(by);
}

// The code comes back unchanged, so a caller can return it as its own result. afterFinish runs
// once the status files have been dealt with, whether or not they could be written.
int AppBase::finish(int code, const QString& path, const QString& message)
{
    // A signal has ended the command: its "Failed" stands, and the process
    // ends on the signal's thread.
    if (!claimEnd(EndClaim::Finish)) {
        // pause returns whenever a signal handler has run, hence the endless loop. This branch
        // does not return to the caller.
        for (;;)
            pause();
    }
    writeStatusFiles(code, path, message);
    afterFinish();
    return code;
}

void AppBase::writeStatusFiles(int code, const QString& path, const QString& message)
{
    // Without a folder there is nowhere to report to, and the command ends with its code alone.
    if (path.isEmpty())
        return;
    const QString time = QDateTime::currentDateTime().toString(StatusTimePattern);
    // Three fields in both cases: time, word, text. On success the text is the word itself and
    // message is dropped; code 1 with "No connection" gives the time, "Failed" and "No
    // connection".
    const QString line = code == 0
                             ? QStringList{time, SucceededWord, SucceededWord}.join(Common::Tab)
                             : QStringList{time, FailedWord, message}.join(Common::Tab);
    const QString name = statusFileName();
    const QString where = path + QLatin1Char('/') + name;
    // A status file that cannot be rewritten in place (another user's, read
    // only) is removed and written anew. One that stays must not sit beside
    // a fresh finished marker: the host would read an earlier run's answer as
    // this run's.
    bool written = writeStatusFile(path, name, line);
    if (!written) {
        const bool removed = removeStatusFile(path, name);
        written = writeStatusFile(path, name, line);
        // Either outcome means the earlier file is gone. If removal worked but the second attempt
        // failed, this warning is followed by the error below that the file could not be written.
        if (written || removed)
            emit writeLog(LogWarning,
                          QStringLiteral("The status file ") + where
                              + QStringLiteral(" could not be rewritten; the earlier one was removed")
                              + (written ? QStringLiteral(" and written anew.") : QStringLiteral(".")),
                          StatusFilesMethod);
    }
    // Checks the disk again instead of relying on removed, because what matters is whether an old
    // answer is still there for the host to read.
    if (!written && statusFileExists(path, name)) {
        emit writeLog(LogError,
                      QStringLiteral("The status file ") + where
                          + QStringLiteral(" of an earlier run can be neither rewritten nor removed; "
                                           "no finished marker is written."),
                      StatusFilesMethod);
        return;
    }
    if (!written)
        emit writeLog(LogError,
                      QStringLiteral("The status file ") + where + QStringLiteral(" could not be written."),
                      StatusFilesMethod);
    // Written last, so that a host waiting for the marker finds the status line already in place.
    // It is also written when no status file exists at all, which still tells the host that the
    // run is over.
    writeStatusFile(path, appFinishedFile_, FinishedText);
}

QString AppBase::buildDate()
{
    // The preprocessor fills in both texts when this source file is compiled. A build that does
    // not recompile it keeps the earlier stamp.
    return QStringLiteral(__DATE__ " " __TIME__);
}

void AppBase::initApplication()
{
    // Comes first so that identity texts changed by an override are picked up by the copies below.
    // The call is virtual and has to wait until construction is over: made from the constructor,
    // it would reach the empty version in this class.
    declareParams();
    // These are copies. A member changed after this point does not change the value found under
    // its key, and the other way round.
    paramValues_[QStringLiteral("appTitle_")] = appTitle_;
    paramValues_[QStringLiteral("appType_")] = appType_;
    paramValues_[QStringLiteral("appShortName_")] = appShortName_;
    paramValues_[QStringLiteral("appVersion_")] = appVersion_;
    paramValues_[QStringLiteral("appFrameworkVersion_")] = appFrameworkVersion_;
    paramValues_[QStringLiteral("appAlias_")] = appAlias_;
    paramValues_[QStringLiteral("appUserGuideFileName_")] = appUserGuideFileName_;
    paramValues_[QStringLiteral("appCopyright_")] = appCopyright_;
    paramValues_[QStringLiteral("appFinishedFile_")] = appFinishedFile_;
    // Set after declareParams, so a build date assigned there would be overwritten.
    appBuildDate_ = buildDate();
    paramValues_[QStringLiteral("appBuildDate_")] = appBuildDate_;
}

void AppBase::declareParams()
{
}

// ---------------------------------------------------------------- registry

ParamItem* AppBase::addParam(const QString& group, const QString& paramkey,
                             const QString& paramname, const QString& type, const QString& help,
                             const QString& defaultValue)
{
    // The key is registered before the group is checked. With an unknown group the result is null,
    // yet the key remains in its list without an item, and LogHeader shows it as internal only.
    const QString method = QStringLiteral("AppBase::addParam");
    const QString name = registerParamKey(paramkey, paramname, type, method);
    return storeParam(group, paramkey, name, type, help, defaultValue, method);
}

QString AppBase::registerParamKey(const QString& paramkey, const QString& paramname,
                                  const QString& type, const QString& method)
{
    // Switches carry a bool and go to their own list; all other types, flags included, are options
    // with a text value.
    if (type == ParamType::Switch)
        switchKeys_.append(paramkey);
    else
        optionKeys_.append(paramkey);

    // A password declared as "pinencode" puts both "pinencode" and "pin" among the options, but
    // only the encoded key gets an item. If the key has no marker, it is already in the list and
    // just the warning is logged.
    if (type == ParamType::Password) {
        const QString plain = withoutEncode(paramkey);
        if (plain == paramkey)
            emit writeLog(LogWarning,
                          QStringLiteral("Parameter: ") + paramkey
                              + QStringLiteral(" is a Password style parameter, but does not use "
                                               "'encode' this means it will not be encoded."),
                          method);
        else
            optionKeys_.append(plain);
    }

    QString name = paramname;
    if (type == ParamType::Flag && name.size() > FlagNameLimit) {
        emit writeLog(LogError,
                      QStringLiteral("Parameter: ") + paramkey
                          + QStringLiteral(" has a paramname that is too long: ") + name,
                      method);
        name.truncate(FlagNameLimit);
    }
    return name;
}

ParamItem* AppBase::storeParam(const QString& group, const QString& paramkey,
                               const QString& paramname, const QString& type,
                               const QString& help, const QString& defaultValue,
                               const QString& method)
{
    // find is used instead of operator[], which would silently create the group for a mistyped
    // name.
    auto groupIt = paramGroups_.find(group);
    if (groupIt == paramGroups_.end()) {
        emit writeLog(LogError,
                      QStringLiteral("Tried to set a parameter for a non-existant group, please "
                                     "contact Velmora Support."),
                      method);
        return nullptr;
    }
    // Declaring a key again in its group refreshes the existing item in place, so pointers handed
    // out earlier stay valid.
    for (auto& item : groupIt->second) {
        if (item->paramkey == paramkey) {
            item->paramname = paramname;
            item->group = group;
            item->type = type;
            item->help = help;
            return item.get();
        }
    }
    groupIt->second.push_back(
        std::make_unique<ParamItem>(paramkey, paramname, group, type, help, defaultValue));
    ParamItem* item = groupIt->second.back().get();
    // The list holds unique pointers, so the item does not move when the list grows and this plain
    // pointer stays good. The index goes by key alone: the same key in a second group makes a
    // second item, and lookups then find the later one.
    paramItems_[paramkey] = item;
    return item;
}

const QString& AppBase::paramValue(const QString& key) const
{
    // Gives the returned reference something lasting to point at when the key is unknown. Callers
    // cannot tell an unset key from a blank one, and the checks treat both as missing.
    static const QString empty;
    auto it = paramValues_.constFind(key);
    return it == paramValues_.constEnd() ? empty : it.value();
}

bool AppBase::switchValue(const QString& key) const
{
    return switchValues_.value(key, false);
}

QString AppBase::optionValueAt(int i) const
{
    // value(i) yields an empty key for an index out of range instead of failing, and the lookup
    // then goes on with that key.
    return paramValue(optionKeys_.value(i));
}

bool AppBase::switchValueAt(int i) const
{
    return switchValue(switchKeys_.value(i));
}

ParamItem* AppBase::paramItem(const QString& key) const
{
    return paramItems_.value(key, nullptr);
}

// Finds the item by either form of a password key. With "pinencode" declared, "pin" misses at
// first and matches with the marker added; with only "pin" declared, "pinencode" matches at the
// last step, after the marker is removed.
ParamItem* AppBase::findParamItem(const QString& key) const
{
    if (ParamItem* item = paramItem(key))
        return item;
    if (ParamItem* item = paramItem(key + EncodeMarker))
        return item;
    return paramItem(withoutEncode(key));
}

const AppBase::ParamList* AppBase::groupParams(const QString& group) const
{
    auto it = paramGroups_.find(group);
    // Null means an unknown group; a registered group without parameters gives an empty list,
    // which commandParams answers as a success with a total of 0. The list remains owned by the
    // registry.
    return it == paramGroups_.end() ? nullptr : &it->second;
}

bool AppBase::isSecretKey(const QString& key) const
{
    // The protocol's own password keys count as secret even when no parameter was declared for
    // them. The others are judged by type, through the lookup that covers both forms of a key.
    if (key == Key::Pwd.name() || key == Key::Pwdencode.name())
        return true;
    if (const ParamItem* item = findParamItem(key))
        return item->type == ParamType::Password;
    return false;
}

// ---------------------------------------------------------------- requirements

void AppBase::addRequirementSet(const QString& name, const QStringList& keys)
{
    // Adds one alternative. Keys within a set are needed together, while sets under the same name
    // stand in for each other.
    requirementSets_[name].append(keys);
}

void AppBase::addRequiredGroup(const QString& name, const QString& group)
{
    // Adds a further demand, not an alternative: the groups listed under a name have to pass one
    // and all.
    requiredGroups_[name].append(group);
}

// Returns 0 when the key has a value and 1 after reporting it missing. An empty key asks for
// nothing and passes. The value is looked up under the key exactly as given, without trying its
// encoded or plain form.
int AppBase::checkParam(const QString& key)
{
    if (key.isEmpty() || !paramValue(key).isEmpty())
        return 0;
    if (const ParamItem* item = paramItem(key)) {
        emit writeMissing(key, item->paramname + MissingSuffix);
        return 1;
    }
    if (const ParamItem* item = findParamItem(key)) {
        // Reported under the key that was declared: a check of "pin" names "pinencode" when that
        // is the item found.
        emit writeMissing(item->paramkey, item->paramname + MissingSuffix);
        return 1;
    }
    emit writeMissing(key, QStringLiteral("Missing or blank."));
    return 1;
}

int AppBase::checkParams(const QStringList& keys)
{
    int result = 0;
    // Goes on after a miss, so the host learns of all the missing keys in one run.
    for (const QString& key : keys) {
        if (checkParam(key) != 0)
            result = 1;
    }
    return result;
}

// Required groups are checked first, by recursion, and the first that fails ends the check with
// its code. They must not lead back to name, as nothing else would stop the recursion.
int AppBase::checkRequirements(const QString& name)
{
    for (const QString& group : requiredGroups_.value(name)) {
        if (group.isEmpty())
            continue;
        const int code = checkRequirements(group);
        if (code != 0)
            return code;
    }
    const QList<QStringList> sets = requirementSets_.value(name);
    if (sets.isEmpty())
        return 0;
    for (const QStringList& keys : sets) {
        // An empty set is met by definition, and so is a name with no sets at all.
        if (keys.isEmpty())
            return 0;
        bool missing = false;
        for (const QString& key : keys) {
            if (checkParam(key) != 0)
                missing = true;
        }
        // One complete set is enough. With the sets {dsn} and {server, db} and just server and db
        // filled, dsn has already been reported missing by the time the second set passes,
        // although the result is 0.
        if (!missing)
            return 0;
    }
    emit writeWarning(name, QStringLiteral("Required parameter missing."));
    return 1;
}

// ---------------------------------------------------------------- params

void AppBase::startEndProgress()
{
    // An empty progress, for answers with no steps to count. The end goes out with the signal's
    // default total of -1.
    emit writeProgress(MessageTag::StartProgress, 0);
    emit writeProgress(MessageTag::EndProgress);
}

bool AppBase::validationVariant(int& variant) const
{
    bool ok = false;
    // A blank or non-numeric text leaves ok false, meaning a real run. "0" is a valid variant, so
    // callers have to test the returned bool and not the number.
    variant = paramValue(Key::Validate).toInt(&ok, 10);
    return ok;
}

// Without a parameter key it describes all parameters of the group; with one it answers with the
// choices for that parameter, once its requirements are met. Failures found here leave their text
// in message and close with an empty progress.
int AppBase::commandParams(QString& message)
{
    const QString pk = paramValue(Key::Paramkey);
    if (pk.isEmpty()) {
        const ParamList* list = groupParams(paramValue(Key::Group));
        if (!list) {
            message = QStringLiteral("No parameters for this group");
            emit writeWarning(Key::Group, message);
            startEndProgress();
            return 1;
        }
        emit writeProgress(MessageTag::StartProgress, static_cast<int>(list->size()));
        for (const auto& item : *list)
            emit writeParams(item->paramkey, item->type, item->paramname, item->help,
                             item->defaultValue);
        emit writeProgress(MessageTag::EndProgress);
        return 0;
    }

    // An exact lookup: the plain form of an encoded password key is not accepted here.
    ParamItem* item = paramItem(pk);
    if (!item) {
        message = pk + QStringLiteral(" does not exist in this Application.");
        emit writeWarning(Key::Paramkey, message);
        startEndProgress();
        return 1;
    }
    // Checks the groups that the item's own group depends on, not the requirement sets stored
    // under the item's group itself.
    for (const QString& group : requiredGroups_.value(item->group)) {
        if (group.isEmpty())
            continue;
        const int code = checkRequirements(group);
        if (code != 0) {
            startEndProgress();
            message = QStringLiteral(
                "Requirements for group were not met, ie missing/incorrect parameters.");
            return code;
        }
    }
    // The keys of dependencies name the parameters that must have a value before this one can be
    // answered.
    if (checkParams(item->dependencies.keys()) != 0) {
        message = QStringLiteral("Required params missing.");
        emit writeWarning(Key::Params, message);
        startEndProgress();
        return 1;
    }
    // Checks that passed in the end may still have reported keys from an alternative that was not
    // met, so this goes out before the answer.
    emit clearMessages();
    return paramReturn(item, message);
}

// Takes one of two paths. In validation it emits fixed sample data and calls no loader; otherwise
// it hands over to the loader for the type. message is filled for an unsupported type or an
// exception; a loader that returns a failing code leaves it as it was.
int AppBase::paramReturn(ParamItem* item, QString& message)
{
    const QString noReturnKey = QStringLiteral("No Parameter Return Type Set");
    const QString noReturnText = QStringLiteral("No parameter return set for type: ") + item->type;
    const QString& key = item->paramkey;
    const QString& type = item->type;

    int variant = 0;
    if (validationVariant(variant)) {
        const QString none;
        if (type == ParamType::List) {
            emit writeList(ParamType::YearList, key, QStringLiteral("1"), QStringLiteral("List 1"), none);
            emit writeList(ParamType::YearList, key, QStringLiteral("2"), QStringLiteral("List 2"), none);
            emit writeList(ParamType::YearList, key, QStringLiteral("3"), QStringLiteral("List 3"), none);
        } else if (type == ParamType::BridgeList) {
            // Display keys count from 1: index 0 goes out as "1" with "Alice", index 2 as "3" with
            // "Chloe".
            for (int i = 0; i < SampleBridgeNames.size(); ++i)
                emit writeList(ParamType::BridgeList, key, QString::number(i + 1),
                               SampleBridgeNames.at(i), none);
        } else if (type == ParamType::DistrictList) {
            emit writeList(ParamType::YearList, key, QStringLiteral("1"), QStringLiteral("First District (1)"), none);
            emit writeList(ParamType::YearList, key, QStringLiteral("2"), QStringLiteral("Second District (2)"), none);
            emit writeList(ParamType::YearList, key, QStringLiteral("3"), QStringLiteral("Third District (3)"), none);
        } else if (type == ParamType::SchoolList) {
            emit writeList(ParamType::YearList, key, QStringLiteral("1"), QStringLiteral("Elementary (1)"), none);
            emit writeList(ParamType::YearList, key, QStringLiteral("2"), QStringLiteral("Middle (2)"), none);
            emit writeList(ParamType::YearList, key, QStringLiteral("3"), QStringLiteral("High School (3)"), none);
        } else if (type == ParamType::YearList) {
            emit writeList(ParamType::YearList, key, QStringLiteral("2008"), QStringLiteral("2008-2009"), none);
            emit writeList(ParamType::YearList, key, QStringLiteral("2009"), QStringLiteral("2009-2010"), none);
            emit writeList(ParamType::YearList, key, QStringLiteral("2010"), QStringLiteral("2010-2011"), none);
        } else if (type == ParamType::File) {
            emit writeFile(key, QStringLiteral("*.dat"), none);
            emit writeFile(key, QStringLiteral("*.exe"), none);
            emit writeFile(key, QStringLiteral("*.*"), none);
        } else if (type == ParamType::Number) {
            emit writeNumber(key, QStringLiteral("min=3"), none);
            emit writeNumber(key, QStringLiteral("max=9"), none);
        } else if (type == ParamType::Date) {
            emit writeDate(key, QStringLiteral("2009-09-08"), QStringLiteral("2010-06-18"), none);
        } else {
            message = noReturnText;
            emit writeError(noReturnKey, noReturnText);
            emit writeProgress(MessageTag::EndProgress);
            return 1;
        }
        // The variant itself is the result, so variant 0 reads as success.
        return variant;
    }

    emit writeProgress(MessageTag::StartProgress, 0);
    int result = 0;
    // Loaders may be overridden and may throw. Catching here turns that into code 1 and lets the
    // end of the progress below still be sent.
    try {
        if (type == ParamType::List)
            result = loadList(key);
        else if (type == ParamType::BridgeList)
            result = loadBridgeList(key);
        else if (type == ParamType::DistrictList)
            result = loadDistrictList(key);
        else if (type == ParamType::SchoolList)
            result = loadSchoolList(key);
        else if (type == ParamType::YearList)
            result = loadYearList(key);
        else if (type == ParamType::File)
            result = fileParamReturn(item);
        else if (type == ParamType::Number)
            result = numberParamReturn(item);
        else if (type == ParamType::Date)
            result = dateParamReturn(item);
        else {
            message = noReturnText;
            emit writeError(noReturnKey, noReturnText);
            emit writeProgress(MessageTag::EndProgress);
            return 1;
        }
    } catch (...) {
        message = QStringLiteral("Application") + ProblemSuffix;
        emit writeError(QStringLiteral("App Problem"), message);
        result = 1;
    }
    emit writeProgress(MessageTag::EndProgress);
    return result;
}

int AppBase::fileParamReturn(ParamItem* item)
{
    // One line per stored value; an item without values writes nothing and still succeeds.
    for (const QString& value : item->values)
        emit writeFile(item->paramkey, value, QString());
    return 0;
}

int AppBase::numberParamReturn(ParamItem* item)
{
    for (const QString& value : item->values)
        emit writeNumber(item->paramkey, value, QString());
    return 0;
}

int AppBase::dateParamReturn(ParamItem* item)
{
    const QStringList& v = item->values;
    // The number of values decides their meaning: two are start and end, three add a default, none
    // means there is nothing to send. One value, or more than three, cannot be assigned and is an
    // error.
    switch (v.size()) {
    case 0:
        return 0;
    case 2:
        emit writeDate(item->paramkey, v.at(0), v.at(1), QString());
        return 0;
    case 3:
        emit writeDate(item->paramkey, v.at(0), v.at(1), v.at(2));
        return 0;
    default:
        emit writeError(QStringLiteral("Date Settings Incorrect"),
                        QStringLiteral("Incorrect application settings for this date parameter: ")
                            + item->paramkey);
        return 1;
    }
}

// The answer for a list type the tool does not support: a warning and code 1. A tool that declares
// such a parameter has to override the matching loader.
int AppBase::loadBridgeList(const QString& paramkey)
{
    emit writeWarning(QStringLiteral("Not defined"),
                      QStringLiteral("Tried to call undefined method: ") + paramkey);
    return 1;
}

int AppBase::loadDistrictList(const QString& paramkey)
{
    // The qualified call skips virtual dispatch, so a tool that overrides loadBridgeList does not
    // have its bridge list served for districts. The school and year loaders do the same.
    return AppBase::loadBridgeList(paramkey);
}

int AppBase::loadSchoolList(const QString& paramkey)
{
    return AppBase::loadBridgeList(paramkey);
}

int AppBase::loadYearList(const QString& paramkey)
{
    return AppBase::loadBridgeList(paramkey);
}

// ---------------------------------------------------------------- commands

int AppBase::commandHelp()
{
    startEndProgress();
    return 1;
}

int AppBase::commandVersion()
{
    emit writeProgress(MessageTag::StartProgress, 1);
    // A provider goes by its short name alone; other types are added in brackets, so "Abc" with
    // type "Client" becomes "Abc (Client)".
    const QString vname = appType_ == ProviderType
                              ? appShortName_
                              : appShortName_ + QStringLiteral(" (") + appType_ + QLatin1Char(')');
    // Built from the folder of the executable, not the current folder. Whether the guide exists is
    // not checked.
    const QString guide = QCoreApplication::applicationDirPath() + QStringLiteral("/help/")
                          + appUserGuideFileName_;
    emit writeVersion(appAlias_, appVersion_, appMinVersion_, vname, guide);
    emit writeProgress(MessageTag::EndProgress);
    return 0;
}

// testGroup runs only when the group's requirements are met. In that case the test result line is
// left to testGroup, since this method writes one just for unmet requirements. The progress is
// closed on all paths, exceptions included.
int AppBase::commandTest(const QString& group, QString& message)
{
    emit writeProgress(MessageTag::StartProgress, 0);
    int code = checkRequirements(group);
    if (code != 0) {
        message = QStringLiteral("Parameter not valid.");
        emit writeTest(MessageTag::Fail, group, message);
    } else {
        try {
            code = testGroup(group, message);
        } catch (...) {
            message = appType_ + ProblemSuffix;
            emit writeError(appType_ + QStringLiteral(" Problem"), message);
            code = 1;
        }
    }
    emit writeProgress(MessageTag::EndProgress);
    return code;
}

// A hook with no effect here; a tool that reads settings from the school element overrides it.
void AppBase::applySchoolConfig(const QDomElement&)
{
}

void AppBase::reportProblem(const QString& message)
{
    emit writeError(QStringLiteral("App Problem"), message);
}

QString AppBase::configSubfolder()
{
    return QString();
}

void AppBase::afterSchoolConfig()
{
}

// ---------------------------------------------------------------- validation

int AppBase::validateHelp(int variant)
{
    // As in the other validate methods, the variant comes back as the result, so the caller sees
    // which script was played.
    startEndProgress();
    return variant;
}

int AppBase::validateVersion(int variant)
{
    // Variant 0 gives the real version answer, but its return code is dropped in favour of the
    // variant. Variant 1 opens a progress and leaves it open, and 2 stays silent.
    switch (variant) {
    case 0:
        commandVersion();
        break;
    case 1:
        emit writeProgress(MessageTag::StartProgress, 1);
        break;
    case 2:
        break;
    default:
        startEndProgress();
        break;
    }
    return variant;
}

// Plays a passed test for 0 and a failed one for 1. No requirement is checked and testGroup is not
// called, so the success text says nothing about a real connection.
int AppBase::validateTest(int variant, const QString& group, QString& message)
{
    switch (variant) {
    case 0:
        emit writeProgress(MessageTag::StartProgress, 0);
        emit writeProgressIncrement(QStringLiteral("Beginning test..."));
        message = QStringLiteral("Connection Successful.");
        emit writeTest(MessageTag::Success, group, message);
        emit writeProgress(MessageTag::EndProgress);
        break;
    case 1:
        emit writeProgress(MessageTag::StartProgress, 0);
        message = QStringLiteral("Parameter not valid.");
        emit writeTest(MessageTag::Fail, group, message);
        emit writeProgress(MessageTag::EndProgress);
        break;
    default:
        return validateFallback(variant);
    }
    return variant;
}

// The answer of every variant a command has no scripted answer of its own
// for: 2 writes nothing, 3 leaves the progress open, any other one is an
// empty progress.
int AppBase::validateFallback(int variant)
{
    switch (variant) {
    case 2:
        break;
    case 3:
        emit writeProgress(MessageTag::StartProgress, 0);
        break;
    default:
        startEndProgress();
        break;
    }
    return variant;
}

int AppBase::validateDefaults(int variant)
{
    return validateFallback(variant);
}

int AppBase::validateSpare(int variant)
{
    // Names the base version outright, so overriding validateDefaults does not change this answer.
    return AppBase::validateDefaults(variant);
}

int AppBase::validateParams(int variant, QString& message)
{
    const QString pk = paramValue(Key::Paramkey);
    switch (variant) {
    case 0:
        // The real path, with its own return code instead of the variant. paramReturn reads the
        // variant again from the parameter value, not from this argument, and picks its sample
        // data by that.
        return commandParams(message);
    case 1:
        if (!pk.isEmpty()) {
            emit writeWarning(Key::Connection, QStringLiteral("Required parameter missing."));
            emit writeMissing(Key::Dsn, QStringLiteral("DSN missing or blank."));
            startEndProgress();
            message = QStringLiteral(
                "Requirements for group were not met, ie missing/incorrect parameters.");
        } else {
            startEndProgress();
        }
        break;
    // Plays the two unknown-name failures: an unknown group when no parameter key is given,
    // otherwise an unknown parameter.
    case 4:
        if (pk.isEmpty()) {
            message = QStringLiteral("No parameters for this group");
            emit writeWarning(Key::Group, message);
        } else {
            message = pk + QStringLiteral(" does not exist in this App.");
            emit writeWarning(Key::Paramkey, message);
        }
        startEndProgress();
        break;
    default:
        return validateFallback(variant);
    }
    return variant;
}

// ---------------------------------------------------------------- logging

void AppBase::setLogStyle(LogManager* logManager, const QString& word)
{
    // Starts from full logging, and the word then narrows it. An unknown or blank word therefore
    // leaves everything on.
    logManager->setStyle(LogStyleAll);
    if (word == Key::Off.name())
        logManager->setStyle(LogStyleOff);
    if (word == Key::Consoleoff.name())
        logManager->setStyle(LogStyleConsoleOff);
    if (word == Key::Fileoff.name())
        logManager->setStyle(LogStyleFileOff);
    if (word == Key::Extract.name()) {
        // The one word here that also changes logMode_; the others leave the mode as it was.
        logMode_ = Key::Extract;
        logManager->setStyle(LogStyleAll);
    }
}

// Has the signature of a Qt message handler. Such a handler is a plain function without an object,
// so this goes to the log and writer singletons directly instead of emitting signals.
void AppBase::qMessageOutput(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    LogManager* log = LogManager::existingInstance();
    if (!log)
        log = LogManager::instance();
    MavoMessageWriter* writer = MavoMessageWriter::instance();
    switch (type) {
    case QtDebugMsg:
    // Debug and info texts stay in the log, both at debug level; from warning upwards the host is
    // told as well.
    case QtInfoMsg:
        log->log(LogDebug, text, QtMessageMethod);
        break;
    case QtWarningMsg:
        log->log(LogWarning, text, QtMessageMethod);
        writer->outWarning(OptionsKey, text);
        break;
    case QtCriticalMsg:
        log->log(LogError, text, QtMessageMethod);
        writer->outError(OptionsKey, text);
        break;
    // Qt ends the process after the handler returns from a fatal message, so this is the last
    // chance to record it.
    case QtFatalMsg:
        log->log(LogCritical, text, QtMessageMethod);
        writer->outError(OptionsKey, text);
        break;
    }
}

void AppBase::LogHeader(const QString& extra)
{
    // Hands over the texts that are known only after startup; before initApplication the build
    // date would still be empty.
    LogManager::instance(QString(), QString(), QString(), appTitle_, appVersion_, appBuildDate_);
    auto fileLine = [this](const QString& text) {
        // Aimed at the file target alone, so the dump of settings does not go to the console.
        logManager_->write(LogDebug, LogTargetFile, text, HeaderMethod);
    };
    fileLine(QStringLiteral("App Framework Version: ") + appFrameworkVersion_);
    fileLine(extra);
    fileLine(QStringLiteral("Command: ") + paramValue(Key::Command));

    QStringList set;
    for (const QString& key : switchKeys_) {
        if (switchValue(key))
            set.append(key);
    }
    // With no switch set, an empty line is written in this place.
    fileLine(set.isEmpty() ? QString() : QStringLiteral("Switches: ") + set.join(QStringLiteral(", ")));

    for (const QString& key : optionKeys_) {
        const QString& value = paramValue(key);
        if (value.isEmpty())
            continue;
        // Secrets are never written, not even into the log file.
        if (!paramItem(key) || isSecretKey(key))
            fileLine(key + QStringLiteral(" is internal only."));
        else
            fileLine(key + QLatin1Char('=') + value);
    }
    fileLine(QStringLiteral("appath=") + paramValue(Key::Apppath));
}
