/*
 * Holds the fixed strings in namespaces by use, so that other code names a constant instead of
 * spelling the word again. One word can occur in several namespaces: ParamType::List and
 * MessageTag::List both hold list. Other constants share a name but not a value, as Password does
 * in ParamType and HostConfigKey. The compiler accepts either one, so the namespace has to be
 * chosen by where the text comes from or goes to. HiddenParamTypes copies ParamType constants and
 * must stay below them, because globals within one source file are initialised in the order of
 * their definitions.
 */
#pragma once

// The vocabulary shared with the host: parameter type names, message tags and
// the element names of the host's configuration file. The constants have
// internal linkage on purpose: every source file that includes this header
// builds its own copies before any of its own globals, so no file depends on
// another file's static initialisation order.

#include <QString>
#include <QStringList>

namespace ParamType {
// Label and Header are both listed in HiddenParamTypes, so the usage text passes over options of
// these types.
const QString Label = QStringLiteral("label");
const QString Header = QStringLiteral("header");
const QString List = QStringLiteral("list");
// The list types are separate words and not variants of list: a test for equality with List does
// not match school_list, district_list, year_list or filter_list.
const QString SchoolList = QStringLiteral("school_list");
const QString DistrictList = QStringLiteral("district_list");
const QString YearList = QStringLiteral("year_list");
const QString FilterList = QStringLiteral("filter_list");
// Written as one word, unlike school_list and its neighbours. MessageTag::BridgeList has the same
// spelling, so an underscore added here alone would make the two differ.
const QString BridgeList = QStringLiteral("bridgelist");
const QString Edit = QStringLiteral("edit");
const QString Password = QStringLiteral("password");
const QString Flag = QStringLiteral("flag");
// Begins with the whole of Flag's value. Compare for equality, since a prefix test for flag would
// match flagtext too.
const QString FlagText = QStringLiteral("flagtext");
const QString File = QStringLiteral("file");
const QString Folder = QStringLiteral("folder");
const QString Date = QStringLiteral("date");
const QString Number = QStringLiteral("number");
// Also a member of HiddenParamTypes, while the similar sounding Flag and FlagText are not.
const QString Switch = QStringLiteral("switch");
const QString Default = QStringLiteral("default");
// The value is the same as MessageTag::Hidden but differs from MessageTag::HiddenParam, which is
// hidden_param.
const QString Hidden = QStringLiteral("hidden");
const QString Tree = QStringLiteral("tree");
} // namespace ParamType

// Option types the usage text leaves out.
const QStringList HiddenParamTypes = {ParamType::Label, ParamType::Header, ParamType::Switch,
                                      ParamType::Hidden};

namespace Common {
// Date in log file names.
const QString DatePattern = QStringLiteral("yyyy-MM-dd");
// The same character as MessageTag::Tab; a change to one does not carry over to the other.
const QString Tab = QStringLiteral("\t");
} // namespace Common

namespace HostConfigKey {
// Begins with the whole of the next key, KQSchoolConf, as KQUserFile does with KQUser. A lookup by
// prefix would confuse the two, so compare complete names.
const QString KQSchoolConfFile = QStringLiteral("KQSchoolConfFile");
const QString KQSchoolConf = QStringLiteral("KQSchoolConf");
const QString KQUserFile = QStringLiteral("KQUserFile");
const QString KQUser = QStringLiteral("KQUser");
const QString Import = QStringLiteral("Import");
const QString Demo = QStringLiteral("Demo");
const QString MavoName = QStringLiteral("MavoName");
const QString MavoImportFolder = QStringLiteral("MavoImportFolder");
// Differs from MessageTag::SchoolNumber in case alone. QString comparison is case-sensitive by
// default, so the two do not match each other.
const QString SchoolNumber = QStringLiteral("SchoolNumber");
const QString MavoSchoolName = QStringLiteral("MavoSchoolName");
const QString MavoSchoolDistrict = QStringLiteral("MavoSchoolDistrict");
const QString MavoSchoolYear = QStringLiteral("MavoSchoolYear");
const QString MavoSchoolType = QStringLiteral("MavoSchoolType");
const QString MavoUserName = QStringLiteral("MavoUserName");
const QString MavoPassword = QStringLiteral("MavoPassword");
const QString MavoInactiveCutoff = QStringLiteral("MavoInactiveCutoff");
const QString MavoDSN = QStringLiteral("MavoDSN");
const QString MavoMasterFolder = QStringLiteral("MavoMasterFolder");
const QString UseClones = QStringLiteral("UseClones");
const QString UseStdKeyMask = QStringLiteral("UseStdKeyMask");
// The word order changes within the pair: UseStdKeyMask goes with StdKeyMaskField, not with a key
// ending in KeyMask. The Staff pair below follows the same pattern.
const QString StdKeyMaskField = QStringLiteral("StdKeyMaskField");
const QString UseStaffKeyMask = QStringLiteral("UseStaffKeyMask");
const QString StaffKeyMaskField = QStringLiteral("StaffKeyMaskField");
const QString MavoAttChangeTime = QStringLiteral("MavoAttChangeTime");
const QString MavoVersion = QStringLiteral("MavoVersion");
const QString MavoExtraParams = QStringLiteral("MavoExtraParams");
const QString UseDemoData = QStringLiteral("UseDemoData");
// The StudPhoto keys have a StaffPhoto twin each, with the same endings: Import, ImportFolder,
// IndexType, UseIndexFile, IndexFile and Crop. A key added to one set probably needs its twin in
// the other.
const QString StudPhotoImport = QStringLiteral("StudPhotoImport");
const QString StudPhotoImportFolder = QStringLiteral("StudPhotoImportFolder");
const QString StudPhotoIndexType = QStringLiteral("StudPhotoIndexType");
const QString StudPhotoUseIndexFile = QStringLiteral("StudPhotoUseIndexFile");
const QString StudPhotoIndexFile = QStringLiteral("StudPhotoIndexFile");
const QString StudPhotoCrop = QStringLiteral("StudPhotoCrop");
const QString StaffPhotoImport = QStringLiteral("StaffPhotoImport");
// The one StaffPhoto key without a StudPhoto twin, so code that derives one set of names from the
// other must leave it out.
const QString StaffPhotoUseStudSettings = QStringLiteral("StaffPhotoUseStudSettings");
const QString StaffPhotoImportFolder = QStringLiteral("StaffPhotoImportFolder");
const QString StaffPhotoIndexType = QStringLiteral("StaffPhotoIndexType");
const QString StaffPhotoUseIndexFile = QStringLiteral("StaffPhotoUseIndexFile");
const QString StaffPhotoIndexFile = QStringLiteral("StaffPhotoIndexFile");
const QString StaffPhotoCrop = QStringLiteral("StaffPhotoCrop");
const QString ForceRebuild = QStringLiteral("ForceRebuild");
const QString MinPasswordChars = QStringLiteral("MinPasswordChars");
const QString LockoutAttempts = QStringLiteral("LockoutAttempts");
const QString LockoutMinutes = QStringLiteral("LockoutMinutes");
const QString ID = QStringLiteral("ID");
const QString Name = QStringLiteral("Name");
// Capitalised, whereas ParamType::Password is all lower case; one cannot stand in for the other.
const QString Password = QStringLiteral("Password");
const QString Destination = QStringLiteral("Destination");
const QString ServerPort = QStringLiteral("ServerPort");
} // namespace HostConfigKey

namespace MessageTag {
// Repeats Common::Tab, so code that uses the message tags finds the character in the same
// namespace.
const QString Tab = QStringLiteral("\t");
const QString Waiting = QStringLiteral("waiting");
const QString Loading = QStringLiteral("loading");
const QString Success = QStringLiteral("success");
const QString Fail = QStringLiteral("fail");
const QString Warning = QStringLiteral("warning");
const QString Error = QStringLiteral("error");
const QString Missing = QStringLiteral("missing");
const QString Log = QStringLiteral("log");
const QString Version = QStringLiteral("version");
const QString Params = QStringLiteral("params");
const QString HiddenParam = QStringLiteral("hidden_param");
// List and the four tags after it are spelled exactly like the ParamType constants of the same
// names. If one side is renamed, text that is compared with the other stops matching.
const QString List = QStringLiteral("list");
const QString BridgeList = QStringLiteral("bridgelist");
const QString SchoolList = QStringLiteral("school_list");
const QString DistrictList = QStringLiteral("district_list");
const QString YearList = QStringLiteral("year_list");
const QString Tree = QStringLiteral("tree");
const QString Hidden = QStringLiteral("hidden");
const QString File = QStringLiteral("file");
const QString Number = QStringLiteral("number");
const QString Date = QStringLiteral("date");
const QString Manage = QStringLiteral("manage");
const QString Test = QStringLiteral("test");
const QString Status = QStringLiteral("status");
const QString StartProgress = QStringLiteral("start_progress");
const QString IncProgress = QStringLiteral("inc_progress");
const QString WarnProgress = QStringLiteral("warn_progress");
const QString EndProgress = QStringLiteral("end_progress");
const QString StartSetting = QStringLiteral("start_setting");
const QString Setting = QStringLiteral("setting");
// Equal to ParamType::Default, so the word alone does not tell a tag from a parameter type.
const QString Default = QStringLiteral("default");
const QString Path = QStringLiteral("path");
const QString EndSetting = QStringLiteral("end_setting");
const QString BridgeComplete = QStringLiteral("bridge_complete");
const QString ProviderComplete = QStringLiteral("provider_complete");
const QString DestinationComplete = QStringLiteral("destination_complete");
// One word in lower case, unlike the underscored tags such as school_list.
const QString SchoolNumber = QStringLiteral("schoolnumber");
const QString School = QStringLiteral("school");
const QString Connection = QStringLiteral("connection");
const QString Dataset = QStringLiteral("dataset");
const QString Recipient = QStringLiteral("recipient");
const QString Destination = QStringLiteral("destination");
const QString Paramkey = QStringLiteral("paramkey");
} // namespace MessageTag
