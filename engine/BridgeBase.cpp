/*
 * Declares the parameters a host shows for a school export and answers the host's requests with
 * the help of the export engine. Construction fills in the application identity, calls
 * initApplication() and then declares the parameters and their requirements. Later requests hand
 * the shared paramValues_ to the engine, reached through engine(). Results leave as signals
 * carrying messages, list lines or settings, and the request methods also return an int, 0 for
 * success and 1 for failure. applySchoolConfig needs no engine: it turns the attributes of a
 * school element into setting lines.
 */
#include "BridgeBase.h"

#include "AppIdentity.h"
#include "ExpEngine.h"
#include "LogManager.h"
#include "ParamItem.h"
#include "ParamKeys.h"
#include "SharedConstants.h"

#include <QDomElement>

namespace {

const QString BeginningTest = QStringLiteral("Beginning test...");
const QString ConnectionSuccessful = QStringLiteral("Connection Successful.");
const QString ConnectionFailed = QStringLiteral("Connection Failed.");
const QString SchoolValidated = QStringLiteral("School Validated.");
const QString SchoolNotValid = QStringLiteral("School Not Valid.");
const QString GroupUndefinedKey = QStringLiteral("Group Undefined");
const QString GroupUndefined = QStringLiteral(
    "Group is undefined, there is a problem with the bridge, please report this problem to "
    "Velmora Support.");

// The host shows these texts as they are, two blanks after the first stop
// included.
const QString SchoolsFailedKey = QStringLiteral("Loading Schools Failed");
const QString SchoolsFailed = QStringLiteral(
    "Loading Schools failed.  Consult the logs to discover what the problem is.");
// Has no title of its own beside it: loadBridgeList heads this warning with the key of the
// parameter whose list failed.
const QString BridgeListFailed = QStringLiteral(
    "Loading Bridgelist failed.  Consult the logs to discover what the problem is.");
const QString DistrictFailedKey = QStringLiteral("Loading District Failed");
const QString DistrictFailed = QStringLiteral(
    "Loading Districts failed.  Consult the logs to discover what the problem is.");
const QString YearsFailedKey = QStringLiteral("Loading School Years Failed");
const QString YearsFailed = QStringLiteral(
    "Loading School Years failed.  Consult the logs to discover what the problem is.");

// Serves both as the parameter's name on the screen and as the item named in the log when the
// masks can't be attached.
const QString MasterFileName = QStringLiteral("Master File");
// The file masks the host offers for the master file.
const QStringList MasterFileMasks = {QStringLiteral("*.dbc"), QStringLiteral("*.dbf")};
// Group for a setting that belongs to neither the connection nor the school group; only the import
// folder uses it.
const QString DefaultGroup = QStringLiteral("default");

// The headers and labels of the source parameters: keys the shared key table
// does not hold.
const ParamKey FileHeader("fileheader");
const ParamKey FileLabel("filelabel");
const ParamKey DsnHeader("dsnheader");
const ParamKey DsnLabel("dsnlabel");
const ParamKey LoginLabel("loginlabel");
const ParamKey SchoolHeader("schoolheader");
const ParamKey SchoolLabel("schoollabel");
const ParamKey ConfigHeader("configheader");
const ParamKey ConfigLabel("configlabel");

// An export filter: a flag whose name fits the host's 15 characters.
struct FilterDeclaration
{
    const ParamKey& key;
    // Counts against the 15 characters with its blanks: "Health Conditns" is 6 + 1 + 8 = 15 and
    // just fits, which is why it is shortened.
    const char* name;
    const char* help;
};

} // namespace

// The unary plus turns the lambda into a plain function pointer. engine() relies on this factory
// making an ExpEngine, so a different task type here means changing the cast there too.
BridgeBase::BridgeBase()
    : MavoConfig(+[]() -> AppTaskBase* { return new ExpEngine(); })
{
    // The identity fields are filled before initApplication() runs, so that it finds them set;
    // keep new ones above that call.
    appTitle_ = AppIdentity::Title;
    appType_ = AppIdentity::Type;
    appShortName_ = AppIdentity::ShortName;
    oldShortName_ = AppIdentity::OldShortName;
    appVersion_ = AppIdentity::Version;
    appMinVersion_ = AppIdentity::MinVersion;
    appAlias_ = AppIdentity::Alias;
    appUserGuideFileName_ = AppIdentity::UserGuideFileName;
    // Joins the two years with a hyphen, so 2001 and 2009 would give "2001-2009".
    appCopyright_ = AppIdentity::FirstCopyrightYear + QLatin1Char('-')
                    + AppIdentity::LastCopyrightYear;
    appFinishedFile_ = AppIdentity::BridgeFinishedFile;
    initApplication();

    declareSourceParams();
    emit writeLog(LogDebug, QStringLiteral("School Params set."),
                  QStringLiteral("BridgeBase::BridgeBase"));
    declareRequirements();
}

BridgeBase::~BridgeBase() = default;

ExpEngine* BridgeBase::engine() const
{
    // An unchecked downcast: it holds only as long as task_ is the object made by the factory
    // passed in the constructor.
    return static_cast<ExpEngine*>(task_);
}

ParamItem* BridgeBase::addConnectionParam(const QString& paramkey, const QString& paramname,
                                          const QString& type, const QString& help,
                                          const QString& defaultValue)
{
    return addParam(Key::Connection, paramkey, paramname, type, help, defaultValue);
}

ParamItem* BridgeBase::addSchoolParam(const QString& paramkey, const QString& paramname,
                                      const QString& type, const QString& help,
                                      const QString& defaultValue)
{
    return addParam(Key::School, paramkey, paramname, type, help, defaultValue);
}

// Headers and labels are declared like real parameters, but carry their text in the name argument
// and have neither help nor default. Real parameters put the short caption there and the
// explanation in the help.
void BridgeBase::declareSourceParams()
{
    // Stands for an absent help text as well as an absent default; no parameter declared here is
    // given a default value.
    const QString none;

    addConnectionParam(FileHeader, QStringLiteral("Vesk Master File"), ParamType::Header, none,
                       none);
    addConnectionParam(FileLabel,
                       QStringLiteral("The Master File entered below will be used to access Vesk "
                                      "information. This is a file with a .DBC extension in "
                                      "your database folder."),
                       ParamType::Label, none, none);
    // The returned item is kept because the file masks can't be passed to addParam and have to be
    // attached afterwards.
    ParamItem* masterfile = addConnectionParam(
        Key::Masterfile, MasterFileName, ParamType::File,
        QStringLiteral("Master File for the Vesk data folder.  See User Guide for more info"),
        none);
    // A null item costs only the masks: the error is logged and the remaining parameters are still
    // declared.
    if (masterfile) {
        masterfile->values.append(MasterFileMasks);
    } else {
        emit writeLog(LogError,
                      QStringLiteral("Tried to set values on a non-existent item: ")
                          + MasterFileName,
                      QStringLiteral("MavoConfig"));
    }
    addConnectionParam(DsnHeader, QStringLiteral("Data Source Name and Login Information"),
                       ParamType::Header, none, none);
    addConnectionParam(DsnLabel,
                       QStringLiteral("Please enter the Data Source Name of the ODBC Data Source "
                                      "that you set up to connect to the Vorn Database"),
                       ParamType::Label, none, none);
    addConnectionParam(Key::Dsn, QStringLiteral("ODBC DSN"), ParamType::Edit,
                       QStringLiteral("Name of DSN from existing Data Source"), none);
    addConnectionParam(
        LoginLabel,
        QStringLiteral("Please enter the user name and password you use to log into Vesk."),
        ParamType::Label, none, none);
    addConnectionParam(Key::User, QStringLiteral("Username"), ParamType::Edit,
                       QStringLiteral("Username corresponding to Vesk Login"), none);
    // Declared under the encoded key, the same one applySchoolConfig uses to send the stored
    // password back, so the two must change together.
    addConnectionParam(Key::Pwdencode, QStringLiteral("Password"), ParamType::Password,
                       QStringLiteral("Password  corresponding to Vesk Login"), none);

    addSchoolParam(SchoolHeader, QStringLiteral("School Information"), ParamType::Header, none,
                   none);
    addSchoolParam(SchoolLabel, QStringLiteral("Please select the School Number of this school:"),
                   ParamType::Label, none, none);
    // The choices are not known at this point; loadSchoolList sends them when the host asks,
    // tagged with the parameter's key.
    addSchoolParam(Key::SchoolParam, QStringLiteral("Vesk School"), ParamType::SchoolList,
                   QStringLiteral("Choose the School or Building number for your school"), none);
    addSchoolParam(ConfigHeader, QStringLiteral("Filter Export"), ParamType::Header, none, none);
    addSchoolParam(ConfigLabel,
                   QStringLiteral("You can remove the types of data that are exported from Vesk "
                                  "by selecting the the checkboxes below"),
                   ParamType::Label, none, none);

    // Each flag is worded as an exclusion, so setting it leaves data out. A new filter needs only
    // a row here, with a name of at most 15 characters.
    const FilterDeclaration filters[] = {
        {Key::Filterstudent, "Extra Std Demo", "Exclude extra student demographics information."},
        {Key::Filtercontact, "Extra Contacts", "Exclude extra student contacts information."},
        {Key::Filterclasses, "Inactive Class", "Exclude inactive class information."},
        {Key::Filtergrades, "Marks", "Exclude marks information."},
        {Key::Filterhealthcond, "Health Conditns", "Exclude health conditions information."},
        {Key::Filterhealthhist, "Health Hist.", "Exclude health history information."},
        {Key::Filterhealth, "Health Care #", "Exclude Health Care Number"},
        {Key::Filterconduct, "Conduct", "Exclude conduct information."},
        {Key::Filterschoolfees, "Schl Fee", "Exclude School Fee information."},
        {Key::Filterlunchfees, "Lunch Fee", "Exclude Lunch Fee information."},
        {Key::Filterstaff, "Extra Staff", "Exclude extra staff information."},
        {Key::Filterperiod, "Period Attend", "Exclude period attendance information."},
        {Key::Filterdaily, "Daily Attend", "Exclude daily attendance information."},
    };
    for (const FilterDeclaration& filter : filters)
        addSchoolParam(filter.key, QString::fromLatin1(filter.name), ParamType::Flag,
                       QString::fromLatin1(filter.help), none);
}

// The connection group gets two separate sets, one for the data source login and one for the
// master file, instead of one set of four keys. The school group also depends on the connection
// group, since schools are loaded and validated with the connection values.
void BridgeBase::declareRequirements()
{
    addRequirementSet(Key::School, {Key::SchoolParam});
    addRequiredGroup(Key::School, Key::Connection);
    addRequirementSet(Key::Connection, {Key::Dsn, Key::User, Key::Pwd});
    addRequirementSet(Key::Connection, {Key::Masterfile});
}

// ---------------------------------------------------------------- host requests

int BridgeBase::testGroup(const QString& group, QString& message)
{
    // Sent before the group is looked at, so even an unknown group is reported as begun.
    emit writeProgressIncrement(BeginningTest);
    bool ok = false;
    // The match is exact and case-sensitive; a group written in other letters ends in the
    // undefined branch.
    if (group == Key::Connection.name()) {
        ok = engine()->TestConnection(paramValues_);
        message = ok ? ConnectionSuccessful : ConnectionFailed;
    } else if (group == Key::School.name()) {
        ok = engine()->ValidateSchool(paramValues_);
        message = ok ? SchoolValidated : SchoolNotValid;
    } else {
        // An unknown group is an error and not a failed test: the host gets writeError and no
        // writeTest line, while the caller still receives the text through message.
        message = GroupUndefined;
        emit writeError(GroupUndefinedKey, message);
        return 1;
    }
    // The tag, the text and the return value all follow from ok, so they can't disagree. Note the
    // reversal: true becomes 0.
    emit writeTest(ok ? MessageTag::Success : MessageTag::Fail, group, message);
    return ok ? 0 : 1;
}

// Puts the name first and the id in brackets: id "12" with name "North" gives "North (12)".
// Without a name, or with a name equal to the id, the id stands alone, which avoids "12 (12)".
QString BridgeBase::displayName(const QString& id, const QString& name)
{
    if (name.isEmpty() || name == id)
        return id;
    return name + QStringLiteral(" (") + id + QLatin1Char(')');
}

int BridgeBase::loadSchoolList(const QString& paramkey)
{
    ExpEngine::IdNameList schools;
    // On failure no list line is sent, only the warning. A load that succeeds with no schools
    // sends no line either, but returns 0, so the return value tells the two apart.
    if (!engine()->LoadSchools(schools, paramValues_)) {
        emit writeWarning(SchoolsFailedKey, SchoolsFailed);
        return 1;
    }
    // The bare id travels as the value and the composed name only for display, so what the host
    // stores does not depend on the display format.
    for (const auto& [id, name] : schools)
        emit writeList(MessageTag::SchoolList, paramkey, id, displayName(id, name), QString());
    return 0;
}

int BridgeBase::loadBridgeList(const QString& paramkey)
{
    ExpEngine::IdNameList entries;
    // The key goes to the engine too, which lets one method serve several list parameters.
    if (!engine()->LoadBridgeList(entries, paramkey, paramValues_)) {
        emit writeWarning(paramkey, BridgeListFailed);
        return 1;
    }
    // The engine supplies the finished display text here, so it is not passed through displayName.
    for (const auto& [id, display] : entries)
        emit writeList(MessageTag::BridgeList, paramkey, id, display, QString());
    return 0;
}

// No list is loaded for districts: every request gets the warning and 1, whatever the key.
int BridgeBase::loadDistrictList(const QString&)
{
    emit writeWarning(DistrictFailedKey, DistrictFailed);
    return 1;
}

// Answers like loadDistrictList, with the texts for school years.
int BridgeBase::loadYearList(const QString&)
{
    emit writeWarning(YearsFailedKey, YearsFailed);
    return 1;
}

// The host reads these lines back into its parameter screens. The password
// goes back exactly as the host stored it, under the encoded key: the host
// needs the line to keep the value it already holds, and the line goes to the
// host's own pipe only, never into a log.
void BridgeBase::applySchoolConfig(const QDomElement& school)
{
    struct Setting
    {
        // Name of the XML attribute to read; the other two members say under which group and key
        // its value is sent.
        const QString& attribute;
        const QString& group;
        const ParamKey& key;
    };
    // Only these five settings are sent back. The master file and the filter flags have no row, so
    // no line is written for them.
    const Setting settings[] = {
        {HostConfigKey::MavoImportFolder, DefaultGroup, Key::Path},
        {HostConfigKey::MavoDSN, Key::Connection, Key::Dsn},
        {HostConfigKey::MavoUserName, Key::Connection, Key::User},
        {HostConfigKey::MavoPassword, Key::Connection, Key::Pwdencode},
        {HostConfigKey::SchoolNumber, Key::School, Key::SchoolParam},
    };
    // Lines go out in table order, one per row. A missing attribute reads as an empty string, and
    // its line is still sent, with an empty value.
    for (const Setting& setting : settings)
        emit writeSettingIncrement(MessageTag::Setting, setting.group, setting.key,
                                   school.attribute(setting.attribute));
}
