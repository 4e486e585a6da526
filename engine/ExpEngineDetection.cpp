// Which form the school's database takes, and the host's requests that reach
// the engine without a run: the connection test, the school test, the school
// list and the teacher list.
//
// Unlike the Windows original there is no FoxPro provider on Linux: the
// database-container attempt fails with the provider-not-found error, and a
// free-table site is recognised but cannot be opened, so its connection test
// fails as its runs do.
#include "ExpEngine.h"

#include <filesystem>
#include <system_error>

#include <QLatin1String>

#include "DatabaseType.h"
#include "LogManager.h"
#include "ODBCField.h"
#include "ODBCTable.h"
#include "ParamKeys.h"
#include "XException.h"

namespace {

const XString kNoMethod;
constexpr char kLoadBridgeListMethod[] = "ExpEngine::LoadBridgeList";
// The file that marks a folder of free tables.
constexpr char kFreeTableMarker[] = "School.dbf";
constexpr char kTeacherParamKey[] = "teacher";

XString Param(const AppTaskBase::ParamMap& params, const QString& key)
{
    return XString(params.value(key));
}

bool SameNameNoCase(const std::string& a, const char* b)
{
    const XString left(a.c_str());
    return left.CompareNoCase(b) == 0;
}

// Whether the folder holds the marker of free tables as a regular file. The
// tables come from Windows, where names ignore case, so any spelling counts.
bool HasFreeTableMarker(const XFileSpec& folder)
{
    if (folder.PathLength() == 0)
        return false;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder.SystemPath(), error);
    if (error)
        return false;
    for (const auto& entry : entries) {
        if (!SameNameNoCase(entry.path().filename().string(), kFreeTableMarker))
            continue;
        std::error_code typeError;
        if (entry.is_regular_file(typeError))
            return true;
    }
    return false;
}

}  // namespace

bool ExpEngine::IsValidSchoolNumber(const XString& school)
{
    return school.Length() > 0 && school.IsAllDigits();
}

void ExpEngine::StoreSourceSettings(const XString& dataSource, const XFileSpec& masterFile, const XString& user,
                                    const XString& password)
{
    SetDataSource(dataSource);
    m_masterFile = masterFile;
    m_userName = user;
    m_password = password;
}

void ExpEngine::TakeSourceSettings(const ParamMap& params)
{
    m_userName = Param(params, Key::User);
    m_password = Param(params, Key::Pwd);
    SetDataSource(Param(params, Key::Dsn));
    XFileSpec master;
    master.SetPath(XFileSpec::PathText(params.value(Key::Masterfile)));
    m_masterFile = master;
}

bool ExpEngine::DetectDatabaseType(XString dataSource, XFileSpec masterFile, XString user, XString password)
{
    Log(LogInformational, "Detecting Database Type", kNoMethod);
    StoreSourceSettings(dataSource, masterFile, user, password);

    const bool hasMasterFile = m_masterFile.PathLength() > 0;
    if (m_dataSource.Length() == 0 && !hasMasterFile) {
        emit writeMissing(Key::Dsn, Key::Dsn.name() + QLatin1String(" is blank or missing, cannot export staff"));
        emit writeMissing(Key::Masterfile,
                          Key::Masterfile.name() + QLatin1String(" is blank or missing, cannot export staff"));
        Log(LogInformational, "Cannot set database type because dsn and masterfolder are not set!", kNoMethod);
        return false;
    }

    // A failed attempt is only logged (its cause, masked): the next form is tried.
    auto logFailure = [this](const char* form, const char* cause) {
        XString text = XString(form) + " not reachable: " + cause;
        MaskPassword(text);
        Log(LogDebug, text, kNoMethod);
    };

    if (m_dataSource.Length() > 0) {
        try {
            SetDatabaseType(DbMsSql);
            Connect(BuildConnectionString(m_dataSource, m_userName, m_password));
            Log(LogInformational, "Set Database type : M$ SQL Server", kNoMethod);
            return true;
        } catch (const std::exception& error) {
            logFailure("ODBC data source", error.what());
        } catch (...) {
            logFailure("ODBC data source", "unknown error");
        }
    }

    try {
        SetDatabaseType(DbFoxProOdbc);
        Connect(BuildConnectionStringFromFile(m_masterFile, nullptr, XString(), XString()));
        Log(LogInformational, "Set Database Type : FoxPro DBC", kNoMethod);
        return true;
    } catch (const std::exception& error) {
        logFailure("FoxPro database container", error.what());
    } catch (...) {
        logFailure("FoxPro database container", "unknown error");
    }

    SetDatabaseType(DbFoxProDbf);
    // Without a master file there is no folder to look in: the folder of an
    // empty path would be the working folder, and an unreachable data source
    // would pass the connection test on whatever lies there.
    if (hasMasterFile) {
        try {
            m_masterFile.SetName(nullptr);
            if (HasFreeTableMarker(m_masterFile)) {
                Log(LogInformational, "Set Database Type : FoxPro DBF", kNoMethod);
                return true;
            }
        } catch (const std::exception& error) {
            logFailure("FoxPro free tables", error.what());
        } catch (...) {
            logFailure("FoxPro free tables", "unknown error");
        }
    }

    // Without a master file the data source is the only form the settings
    // name: a run then opens it and fails with its own error ("Data source
    // name not found"), not with the FoxPro provider's.
    if (!hasMasterFile)
        SetDatabaseType(DbMsSql);

    Log(LogInformational, "Could not set database type since neither SQL Server or FoxPro DBC/DBF worked.",
        kNoMethod);
    Log(LogWarning, "masterfile", "Could not set database type, check Source settings");
    return false;
}

XString ExpEngine::MakeConnectionString(XString dataSource, XFileSpec masterFile, XString user, XString password)
{
    StoreSourceSettings(dataSource, masterFile, user, password);
    switch (GetDatabaseType()) {
    case DbMsSql:
        return BuildConnectionString(m_dataSource, m_userName, m_password);
    case DbFoxProOdbc:
        return BuildConnectionStringFromFile(m_masterFile, nullptr, XString(), XString());
    case DbFoxProDbf:
        m_masterFile.SetName(nullptr);
        return BuildConnectionStringFromFile(m_masterFile, nullptr, XString(), XString());
    default:
        LogAndThrow(LogCritical, "Do not use MakeConnectionString until the db has been set!", kNoMethod);
    }
}

bool ExpEngine::TestConnection(ParamMap params)
{
    TakeSourceSettings(params);
    if (!DetectDatabaseType(m_dataSource, m_masterFile, m_userName, m_password))
        return false;
    if (GetDatabaseType() != DbFoxProDbf)
        return true;
    // Free tables are recognised by their marker file alone. Linux has no
    // FoxPro provider, so the test opens what a run would open and, like the
    // run, fails with the provider's reason instead of promising a run that
    // cannot work.
    try {
        Connect(MakeConnectionString(m_dataSource, m_masterFile, m_userName, m_password));
        return true;
    } catch (const std::exception& error) {
        XString reason(error.what());
        MaskPassword(reason);
        Log(LogError, reason, kNoMethod);
        return false;
    }
}

bool ExpEngine::ValidateSchool(ParamMap params)
{
    m_schoolNumber = Param(params, Key::School);
    Log(LogDebug, "Validating School Number...", kNoMethod);
    if (m_schoolNumber.Length() == 0) {
        emit writeMissing(Key::School, Key::School.name() + QLatin1String(" missing or blank."));
        return false;
    }
    // The run refuses any other school number, so the test does too.
    if (!IsValidSchoolNumber(m_schoolNumber)) {
        Log(LogWarning, "School Number must consist of decimal digits only.", kNoMethod);
        return false;
    }
    Log(LogDebug, "School Number Valid!", kNoMethod);
    return true;
}

bool ExpEngine::LoadSchools(IdNameList& list, ParamMap params)
{
    TakeSourceSettings(params);
    try {
        Log(LogInformational, "Loading School List...", kNoMethod);
        list.clear();
        DetectDatabaseType(m_dataSource, m_masterFile, m_userName, m_password);

        ClearQuery();
        ODBCTable* table = AddTable(TableName("School"), "School", true, XString());
        ODBCField* idField = AddField(table, "ischoolid", true);
        ODBCField* nameField = AddField(table, "cname", true);
        SetDistinct(true);

        Log(LogDebug, "Getting School List...", kNoMethod);
        ExecuteQuery();
        for (bool row = GetFirstRecord(); row; row = GetNextRecord()) {
            const XString id = GetString(idField);
            const XString name = GetString(nameField);
            if (id.Length() > 0)
                list.append(qMakePair(id.ToQString(), name.ToQString()));
        }
        SetDistinct(false);
        CloseQuery();
        Log(LogInformational, "Finished Loading School List", kNoMethod);
        return true;
    } catch (...) {
        SetDistinct(false);
        Log(LogInformational, "Error Loading School List", kNoMethod);
        Log(LogWarning, "school", "School List Failed");
        return false;
    }
}

bool ExpEngine::LoadBridgeList(IdNameList& list, const QString& paramkey, ParamMap params)
{
    if (paramkey != Key::Teacher.name()) {
        Log(LogInformational, XString("This bridge is not set up for this type of paramkey:  ") + XString(paramkey),
            kNoMethod);
        return false;
    }
    TakeSourceSettings(params);
    m_schoolNumber = Param(params, Key::School);

    try {
        Log(LogProgress, "Loading Teacher List", kLoadBridgeListMethod);
        list.clear();
        DetectDatabaseType(m_dataSource, m_masterFile, m_userName, m_password);
        ClearQuery();
        SetDistinct(true);

        ODBCTable* staff = AddTable(TableName("Staff"), "stf", false, XString());
        if (!staff) {
            SetDistinct(false);
            Log(LogInformational, "Bridge List Failed, cannot find required staff tables", kLoadBridgeListMethod);
            Log(LogWarning, kTeacherParamKey, "Teacher List Failed, can't find staff tables");
            return false;
        }
        ODBCField* idField = AddField(staff, "iStaffID", true);
        ODBCField* lastField = AddField(staff, "cLastName", true);
        ODBCField* firstField = AddField(staff, "cFirstName", true);
        ODBCField* schoolField = AddField(staff, "iSchoolID", true);

        // The number is written into the SQL text as it is.
        if (!IsValidSchoolNumber(m_schoolNumber))
            throw XException("The school number must consist of decimal digits only.");
        AddCondition("", schoolField, "=", m_schoolNumber, 0);
        AddCondition("OR", schoolField, "=", "0", 0);

        // Staff without a last name come after the named ones.
        ODBCField* order = AddFieldExpression("case", lastField, "when '' then 1 else 0 end", "order1");
        AddOrder(order, false);
        AddOrder(lastField, false);
        AddOrder(firstField, false);
        AddOrder(idField, false);

        ExecuteQuery();
        bool found = GetRecordCount() > 0;
        if (found) {
            Log(LogProgress, "Found Teachers...", kLoadBridgeListMethod);
            for (bool row = GetFirstRecord(); row; row = GetNextRecord()) {
                const XString id = GetString(idField);
                XString display;
                JoinText(display, GetString(lastField), GetString(firstField), ", ");
                if (id.Length() > 0)
                    list.append(qMakePair(id.ToQString(), display.ToQString()));
            }
        } else {
            Log(LogInformational, "Bridge List Returned 0 Teachers.", kLoadBridgeListMethod);
        }
        SetDistinct(false);
        CloseQuery();
        Disconnect();
        return found;
    } catch (...) {
        SetDistinct(false);
        Log(LogInformational, "Bridge List Failed", kLoadBridgeListMethod);
        Log(LogWarning, kTeacherParamKey, "Teacher List Failed, unknown reason");
        return false;
    }
}
