// Connection-string text as the ADO stand-in reads it (settings, quoting, the
// translation into an ODBC string) and as the log masks it. Any text either
// reads or fails with the stand-in's own error; masking changes nothing but
// characters it turns into '*', and never the length.

#include "ComError.h"
#include "ConnectionString.h"
#include "ConnectionStringQuoting.h"
#include "FuzzSupport.h"

#include <cctype>

namespace {

bool Trimmed(const std::string& text)
{
    return text.empty() || (!std::isspace(static_cast<unsigned char>(text.front())) &&
                            !std::isspace(static_cast<unsigned char>(text.back())));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The program's connection strings are C strings.
    const std::string bytes = fuzz::Bytes(data, size);
    const XString text(bytes.c_str());

    try {
        for (const ado::ConnectionString::Setting& setting : ado::ConnectionString::Parse(std::string(text)))
            fuzz::Require(!setting.key.empty() && Trimmed(setting.key), "a setting has a trimmed key");
    } catch (const ado::ComError&) {
    }
    try {
        std::string odbc = ado::ConnectionString::ToOdbc(std::string(text));
        ado::ConnectionString::Wipe(odbc);
    } catch (const ado::ComError&) {
    }

    XString masked(text);
    ConnectionStringQuoting::MaskPasswords(masked);
    fuzz::Require(masked.Length() == text.Length(), "masking keeps the length");
    for (int i = 0; i < text.Length(); ++i)
        fuzz::Require(masked[i] == text[i] || masked[i] == '*', "masking only writes '*'");
    return 0;
}
