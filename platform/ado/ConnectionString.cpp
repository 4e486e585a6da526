/*
 * Rewrites a provider-style connection string as an ODBC one. ToOdbc returns text that is in ODBC
 * form already; otherwise Parse splits it into settings, the provider is checked, provider-only
 * keys are dropped, known keys are renamed and the rest are written out in their original order.
 * For example, "Provider=MSDASQL;Data Source=shop;User ID=ann" becomes "DSN=shop;UID=ann".
 * Malformed text and foreign providers end in a ComError. Wipe zeroes strings that may hold a
 * password.
 */
#include "ConnectionString.h"

#include "ComError.h"

#include <cctype>
#include <cstring>
#include <strings.h>

namespace ado {

namespace {

constexpr char kSeparator = ';';
constexpr char kAssign = '=';
constexpr const char* kProviderKey = "Provider";
constexpr const char* kOdbcProvider = "MSDASQL";
// Strings that are ODBC strings already.
constexpr const char* kOdbcPrefixes[] = {"DSN=", "Driver="};

// One renaming, matched without regard to case. A key with no entry reaches the driver in the
// spelling it came with.
struct KeyMap {
    const char* provider;
    const char* odbc;
};
constexpr KeyMap kRenamedKeys[] = {
    {"Data Source", "DSN"},
    {"User ID", "UID"},
    {"Password", "PWD"},
    {"Database", "DATABASE"},
};
// Settings that mean something to the provider layer only; a driver would
// reject or misread them.
constexpr const char* kProviderOnlyKeys[] = {
    "Persist Security Info", "Collating Sequence", "Extended Properties", "Mode",
    "Connect Timeout",       "Locale Identifier",  "Prompt",              "OLE DB Services",
    "Window Handle",
};
// An ODBC value holding one of these, or starting or ending with a blank, goes
// in braces with every '}' doubled.
constexpr const char kOdbcSpecial[] = ";{}";

// The message is fixed and quotes nothing of the string, which may hold a password. The one Error
// passed along is what Connection::Open copies into its Errors collection.
[[noreturn]] void ThrowBadString() {
    const std::u16string text = u"Format of the initialization string is not valid.";
    throw ComError(DB_E_BADINITSTRING, u"ADODB.Connection", text,
                   {Error(DB_E_BADINITSTRING, u"", 0, u"ADODB.Connection", text)});
}

// The cast matters for UTF-8: bytes above 127 are negative where char is signed, and isspace is
// undefined for those.
bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

bool SameKey(const std::string& key, const char* name) { return strcasecmp(key.c_str(), name) == 0; }

std::string Trimmed(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

bool IsOdbcProvider(const std::string& provider) {
    size_t n = std::strlen(kOdbcProvider);
    if (strncasecmp(provider.c_str(), kOdbcProvider, n) != 0)
        return false;
    // The prefix matched, so a different size means a longer string and provider[n] exists.
    // "msdasql.1" passes, "MSDASQLX" does not.
    return provider.size() == n || provider[n] == '.';  // "MSDASQL.1"
}

// Example: the value a;b} is written as {a;b}}}, its own brace doubled and then the closing one.
// An empty value is written as nothing, without braces.
void AppendOdbcValue(std::string& out, const std::string& value) {
    bool braces = !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()));
    for (char c : value)
        if (std::strchr(kOdbcSpecial, c))
            braces = true;
    if (!braces) {
        out += value;
        return;
    }
    out += '{';
    for (char c : value) {
        out += c;
        if (c == '}')
            out += '}';
    }
    out += '}';
}

}  // namespace

// One pass with p, which never moves beyond end. Settings keep their order and duplicate keys stay
// separate entries; empty text, or text of blanks and separators, gives an empty list.
std::vector<ConnectionString::Setting> ConnectionString::Parse(const std::string& text) {
    std::vector<Setting> settings;
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        // Skipping separators here makes ";;" and a trailing ';' harmless.
        while (p < end && (IsBlank(*p) || *p == kSeparator))
            ++p;
        if (p == end)
            break;
        const char* keyStart = p;
        while (p < end && *p != kAssign && *p != kSeparator)
            ++p;
        // The key ran into a ';' or the end of the text without an '=', so this is no key=value
        // pair.
        if (p == end || *p != kAssign)
            ThrowBadString();
        Setting setting;
        setting.key = Trimmed(std::string(keyStart, p));
        if (setting.key.empty())
            ThrowBadString();
        ++p;
        while (p < end && IsBlank(*p) && *p != kSeparator)
            ++p;
        if (p < end && (*p == '"' || *p == '\'')) {
            char quote = *p++;
            bool closed = false;
            while (p < end) {
                if (*p == quote) {
                    // A doubled quote stands for one quote of the value: "a""b" is read as a"b. A
                    // ';' inside quotes is ordinary text.
                    if (p + 1 < end && p[1] == quote) {
                        setting.value += quote;
                        p += 2;
                        continue;
                    }
                    ++p;
                    closed = true;
                    break;
                }
                setting.value += *p++;
            }
            while (p < end && IsBlank(*p))
                ++p;
            // After the closing quote just blanks may come before the next ';' or the end. The
            // values read so far are wiped before the throw.
            if (!closed || (p < end && *p != kSeparator)) {
                Wipe(setting.value);
                for (Setting& s : settings)
                    Wipe(s.value);
                ThrowBadString();
            }
        } else {
            // Only ';' ends an unquoted value, so an '=' may be part of it: "a=b=c" gives key a
            // and value b=c. Nothing after the '=' gives an empty value.
            const char* valueStart = p;
            while (p < end && *p != kSeparator)
                ++p;
            setting.value = Trimmed(std::string(valueStart, p));
        }
        settings.push_back(std::move(setting));
    }
    return settings;
}

std::string ConnectionString::ToOdbc(const std::string& text) {
    const char* start = text.c_str();
    while (*start && IsBlank(*start))
        ++start;
    // The prefixes include the '=', so "DSN = shop" does not match; it goes through Parse and
    // comes out as "DSN=shop".
    for (const char* prefix : kOdbcPrefixes)
        if (strncasecmp(start, prefix, std::strlen(prefix)) == 0)
            return text;

    std::vector<Setting> settings = Parse(text);
    // A destructor does the wiping so that it also happens when the provider check below throws.
    struct WipeOnExit {
        std::vector<Setting>& settings;
        ~WipeOnExit() {
            for (Setting& s : settings)
                Wipe(s.value);
        }
    } wipe{settings};

    // Runs before any output is built and looks at each Provider setting, repeated ones included.
    // A string without one passes as ODBC.
    for (const Setting& setting : settings)
        if (SameKey(setting.key, kProviderKey) && !IsOdbcProvider(setting.value))
            ComError::ThrowAdo(adErrProviderNotFound, "ADODB.Connection", setting.value.c_str());

    std::string odbc;
    for (const Setting& setting : settings) {
        if (SameKey(setting.key, kProviderKey))
            continue;
        bool dropped = false;
        for (const char* key : kProviderOnlyKeys)
            dropped = dropped || SameKey(setting.key, key);
        if (dropped)
            continue;
        // Points into the setting or at a constant from the table; both outlive its use in this
        // round.
        const char* key = setting.key.c_str();
        for (const KeyMap& map : kRenamedKeys)
            if (SameKey(setting.key, map.provider))
                key = map.odbc;
        if (!odbc.empty())
            odbc += kSeparator;
        odbc += key;
        odbc += kAssign;
        AppendOdbcValue(odbc, setting.value);
    }
    return odbc;
}

void ConnectionString::Wipe(std::string& text) {
    // Writing through volatile keeps the compiler from dropping the zeroing as dead stores. It has
    // to precede clear, which sets the size that bounds the loop to 0.
    volatile char* p = text.data();
    for (size_t i = 0; i < text.size(); ++i)
        p[i] = 0;
    text.clear();
}

void ConnectionString::Wipe(std::u16string& text) {
    volatile char16_t* p = text.data();
    for (size_t i = 0; i < text.size(); ++i)
        p[i] = 0;
    text.clear();
}

}  // namespace ado
