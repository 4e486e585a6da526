// The source settings the host passes (data source, user, password, master
// file) as they become connection strings, for every database type. Each
// string must read back, with the reader of its own syntax, as exactly the
// settings that were given: a value can neither end its setting early nor
// add another. The masked copy the log shows must hide every password
// setting whole and leave every other setting as it was.
//
// Input: one byte choosing null user and password, the workgroup file and the
// database type, then source, user, password and the workgroup file's path,
// NUL-separated.

#include "ComError.h"
#include "ConnectionString.h"
#include "DataAccessBase.h"
#include "DatabaseType.h"
#include "ExpEngine.h"
#include "FuzzSupport.h"
#include "XException.h"
#include "XFileSpec.h"

#include <strings.h>

#include <cctype>
#include <optional>

namespace {

using Settings = std::vector<ado::ConnectionString::Setting>;

std::string Trim(const std::string& text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

// ODBC's own syntax ("DSN=...;PWD={...}"), as the driver manager reads it: a
// value in braces runs to the '}' that is not doubled. Nothing when the text
// is not well formed.
std::optional<Settings> ReadOdbc(const std::string& text)
{
    Settings settings;
    std::size_t p = 0;
    while (p < text.size()) {
        const std::size_t equals = text.find('=', p);
        const std::size_t semicolon = text.find(';', p);
        if (equals == std::string::npos || equals > semicolon) {
            if (Trim(text.substr(p, semicolon - p)).empty() && semicolon != std::string::npos) {
                p = semicolon + 1;
                continue;
            }
            return std::nullopt;
        }
        ado::ConnectionString::Setting setting;
        setting.key = Trim(text.substr(p, equals - p));
        p = equals + 1;
        if (p < text.size() && text[p] == '{') {
            for (++p;; ++p) {
                if (p >= text.size())
                    return std::nullopt;
                if (text[p] == '}') {
                    if (p + 1 < text.size() && text[p + 1] == '}') {
                        setting.value += '}';
                        ++p;
                        continue;
                    }
                    ++p;
                    break;
                }
                setting.value += text[p];
            }
            if (p < text.size() && text[p] != ';')
                return std::nullopt;
        } else {
            const std::size_t end = text.find(';', p);
            setting.value = Trim(text.substr(p, end == std::string::npos ? std::string::npos : end - p));
            p = end == std::string::npos ? text.size() : end;
        }
        settings.push_back(setting);
        ++p;
    }
    return settings;
}

bool IsOdbcSyntax(const std::string& text)
{
    return strncasecmp(text.c_str(), "DSN=", 4) == 0 || strncasecmp(text.c_str(), "Driver=", 7) == 0;
}

// The settings of a string with the reader of its syntax.
std::optional<Settings> Read(const std::string& text, bool odbc)
{
    if (odbc)
        return ReadOdbc(text);
    try {
        return ado::ConnectionString::Parse(text);
    } catch (const ado::ComError&) {
        return std::nullopt;
    }
}

bool KeyIs(const std::string& key, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        if (strcasecmp(key.c_str(), name) == 0)
            return true;
    }
    return false;
}

bool IsPasswordKey(const std::string& key)
{
    return KeyIs(key, {"Password", "PWD"});
}

bool IsUserKey(const std::string& key)
{
    return KeyIs(key, {"User ID", "UID"});
}

// The settings read back as given, in ODBC's syntax when odbc is true
// whatever the text begins with (what the stand-in hands the driver manager,
// which is never logged).
Settings CheckReadBack(const XString& built, const std::string& user, const std::string& password, bool odbc)
{
    const std::string text(static_cast<const char*>(built));
    const std::optional<Settings> settings = Read(text, odbc || IsOdbcSyntax(text));
    fuzz::Require(settings.has_value(), "a built connection string reads back", text);

    int passwords = 0;
    int users = 0;
    for (const auto& setting : *settings) {
        if (IsPasswordKey(setting.key)) {
            ++passwords;
            fuzz::Require(setting.value == password || setting.value.empty(), "the password reads back as given", text);
        } else if (IsUserKey(setting.key)) {
            ++users;
            fuzz::Require(setting.value == user || setting.value.empty(), "the user reads back as given", text);
        }
    }
    fuzz::Require(passwords <= 1 && users <= 1, "no value adds a setting", text);
    return *settings;
}

void Check(const XString& built, const std::string& user, const std::string& password)
{
    const bool odbc = IsOdbcSyntax(static_cast<const char*>(built));
    const Settings settings = CheckReadBack(built, user, password, odbc);
    XString masked(built);
    DataAccessBase::MaskPassword(masked);
    fuzz::Require(masked.Length() == built.Length(), "masking keeps the length");
    const std::optional<Settings> shown = Read(static_cast<const char*>(masked), odbc);
    fuzz::Require(shown.has_value() && shown->size() == settings.size(), "the masked string has the same settings",
                  std::string(static_cast<const char*>(masked)));
    for (std::size_t i = 0; i < settings.size(); ++i) {
        const auto& before = settings[i];
        const auto& after = (*shown)[i];
        fuzz::Require(before.key == after.key, "masking keeps every key");
        if (IsPasswordKey(before.key))
            fuzz::Require(after.value.find_first_not_of('*') == std::string::npos, "a password is masked whole",
                          std::string(static_cast<const char*>(masked)));
        else
            fuzz::Require(before.value == after.value, "masking leaves every other setting", std::string(static_cast<const char*>(masked)));
    }
}

ExpEngine& Engine()
{
    static ExpEngine* engine = new ExpEngine();
    return *engine;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const unsigned flags = data[0];
    std::vector<std::string> pieces = fuzz::Split(fuzz::Bytes(data + 1, size - 1), '\0');
    pieces.resize(4);
    const std::string& source = pieces[0];
    const std::string& user = pieces[1];
    const std::string& password = pieces[2];
    const char* userArgument = flags & 1 ? nullptr : user.c_str();
    const char* passwordArgument = flags & 2 ? nullptr : password.c_str();

    ExpEngine& engine = Engine();
    engine.SetDataSource(source.c_str());
    // The other five bits choose the database type: 0 to 23 a data source,
    // 24 to 27 a database file, 28 to 31 all of them.
    const unsigned choice = flags >> 3;
    for (int type = DbUnknown; type <= DbAssumeExisting; ++type) {
        if (choice < 24 && unsigned(type) != choice)
            continue;
        if (choice >= 24 && choice < 28)
            break;
        if (type == DbDBaseXBase || type == DbDb2)
            continue; // the source text itself, and a fixed text
        engine.SetDatabaseType(type);
        XString built;
        try {
            built = engine.BuildConnectionString(source.c_str(), userArgument, passwordArgument);
        } catch (const XException&) {
            continue; // a type without a template
        }
        const std::string expectedUser = userArgument ? user : std::string();
        const std::string expectedPassword = passwordArgument ? password : std::string();
        Check(built, expectedUser, expectedPassword);

        // The string the driver manager gets.
        try {
            std::string odbc = ado::ConnectionString::ToOdbc(std::string(built));
            CheckReadBack(XString(odbc.c_str()), expectedUser, expectedPassword, true);
            ado::ConnectionString::Wipe(odbc);
        } catch (const ado::ComError&) {
            // Another provider than ODBC: ADO's "provider not found".
        }
    }
    if (choice < 24)
        return 0;

    XFileSpec file;
    XFileSpec security;
    try {
        file.SetPath(("/" + source).c_str());
        security.SetPath(("/" + pieces[3]).c_str());
    } catch (const XException&) {
        return 0;
    }
    const int fileTypes[] = {DbDBaseOdbc, DbFoxProOdbc, DbFoxProDbf, DbAccess};
    for (int i = 0; i < 4; ++i) {
        if (choice < 28 && choice - 24 != unsigned(i))
            continue;
        const int type = fileTypes[i];
        engine.SetDatabaseType(type);
        const XString built = engine.BuildConnectionStringFromFile(file, flags & 4 ? &security : nullptr,
                                                                   user.c_str(), password.c_str());
        // Without a workgroup file the Access template logs in as its fixed user.
        const bool fixedUser = type == DbAccess && !(flags & 4);
        Check(built, fixedUser ? "Admin" : user, password);
    }
    return 0;
}
