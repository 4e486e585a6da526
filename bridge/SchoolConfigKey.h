#pragma once

// One key of the run-state file "SchoolConfig.xml": the element name, the name
// of its one attribute, and, for the settings whose change forces a full
// export, the start of the log line that reports the change (null otherwise).
struct SchoolConfigKey
{
    const char* element;
    const char* valueName;
    const char* changeMessage;
};

namespace SchoolConfigKeys {
constexpr SchoolConfigKey UpdateDate{"UpdateDate", "UpdateDateValue", nullptr};
constexpr SchoolConfigKey UpdateDateTime{"UpdateDateTime", "UpdateDateTimeValue", nullptr};
constexpr SchoolConfigKey OverlapInDays{"OverlapInDays", "OverlapValue", nullptr};
constexpr SchoolConfigKey LastSchoolYear{"LastSchoolYear", "LastSchoolYearValue", "Year Changed. Old="};
constexpr SchoolConfigKey LastSchoolNumber{"LastSchoolNumber", "LastSchoolNumberValue",
                                           "School Changed. Old="};
constexpr SchoolConfigKey LastDistrict{"LastDistrict", "LastDistrictValue", "District Changed. Old="};
constexpr SchoolConfigKey LastDSN{"LastDSN", "LastDSNValue", "DSN Changed. Old="};
constexpr SchoolConfigKey LastMasterFile{"LastMasterFile", "LastMasterFileValue",
                                         "MasterFile Changed. Old="};
constexpr SchoolConfigKey LastMasterFolder{"LastMasterFolder", "LastMasterFolderValue",
                                           "MasterFolder Changed. Old="};
constexpr SchoolConfigKey LastSecurityFile{"LastSecurityFile", "LastSecurityFileValue",
                                           "Security File Changed. Old="};
constexpr SchoolConfigKey GlobalFolder{"GlobalFolder", "GlobalFolderValue", nullptr};
constexpr SchoolConfigKey Mavo{"Mavo", "MavoValue", "Mavo Changed. Old="};
constexpr SchoolConfigKey LastBridgeVersion{"LastBridgeVersion", "LastBridgeVersionValue",
                                            "Version Changed. Old="};
constexpr SchoolConfigKey LastBridgeLogLevel{"LastBridgeLogLevel", "LastBridgeLogLevelValue", nullptr};

constexpr int kCount = 14;
// Every key, in the order of the file's table (not the byte order of the file).
constexpr SchoolConfigKey kAll[kCount] = {
    UpdateDate,       UpdateDateTime,   OverlapInDays, LastSchoolYear, LastSchoolNumber,
    LastDistrict,     LastDSN,          LastMasterFile, LastMasterFolder, LastSecurityFile,
    GlobalFolder,     Mavo,             LastBridgeVersion, LastBridgeLogLevel,
};
} // namespace SchoolConfigKeys
