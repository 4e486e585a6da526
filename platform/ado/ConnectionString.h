#pragma once

#include <string>
#include <vector>

namespace ado {

// Turns the provider-style connection strings the data layer builds into the
// ODBC strings unixODBC takes. Both are UTF-8, the system's encoding, in
// which the driver manager looks data source names up. The only provider there is on Linux is ODBC
// itself: "Provider=MSDASQL" (or no provider) is translated, a string already
// in ODBC form ("DSN=...", "Driver=...") is used as it is, and any other
// provider fails as ADO fails when a provider is not installed.
class ConnectionString {
public:
    struct Setting {
        std::string key;
        std::string value;
    };

    // The ODBC string; throws ComError (adErrProviderNotFound for another
    // provider, DB_E_BADINITSTRING for a string that is not key=value settings).
    // The result holds the password in clear: the caller wipes it after use.
    static std::string ToOdbc(const std::string& text);

    // The settings of a provider-style string: ';'-separated key=value pairs,
    // keys and unquoted values trimmed, values optionally in "..." or '...'
    // with the quote doubled inside.
    static std::vector<Setting> Parse(const std::string& text);

    // Overwrites the text in place (it may hold a password).
    static void Wipe(std::string& text);
    static void Wipe(std::u16string& text);
};

}  // namespace ado
