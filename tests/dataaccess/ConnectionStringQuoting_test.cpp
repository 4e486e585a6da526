/*
 * Checks how values are quoted for OLE DB and ODBC connection strings, and how password values in
 * such a string are masked. The quoting tests compare both styles on the same input. The masking
 * test goes through Masked, which works on a copy of the text.
 */
#include <gtest/gtest.h>

#include <string>

#include "ConnectionStringQuoting.h"

namespace {

// MaskPasswords changes its argument in place; the std::string returned lets EXPECT_EQ compare
// contents, not pointers.
std::string Masked(const char* text)
{
    XString masked(text);
    ConnectionStringQuoting::MaskPasswords(masked);
    return static_cast<const char*>(masked);
}

}  // namespace

TEST(ConnectionStringQuoting, PlainValuesStayAsTheyAre)
{
    for (const char* value : {"", "reader", "Records 2024", "C:\\data\\School.dbc", "p@ss.w0rd!"}) {
        EXPECT_STREQ(ConnectionStringQuoting::OleDbValue(value), value);
        EXPECT_STREQ(ConnectionStringQuoting::OdbcValue(value), value);
    }
}

TEST(ConnectionStringQuoting, ValuesWithMeaningfulCharactersAreQuoted)
{
    struct Case {
        const char* value;
        const char* oleDb;
        const char* odbc;
    };
    // OLE DB style doubles a quote mark inside the value, ODBC style a closing brace: a}b becomes
    // {a}}b}, while an opening brace stays single. A space or tab at either end also calls for
    // quoting.
    const Case cases[] = {
        {"x;Database=other", "\"x;Database=other\"", "{x;Database=other}"},
        {"a\"b", "\"a\"\"b\"", "{a\"b}"},
        {"a}b", "\"a}b\"", "{a}}b}"},
        {"{a", "\"{a\"", "{{a}"},
        {"a=b", "\"a=b\"", "{a=b}"},
        {"'a", "\"'a\"", "{'a}"},
        {" a", "\" a\"", "{ a}"},
        {"a\t", "\"a\t\"", "{a\t}"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(ConnectionStringQuoting::OleDbValue(c.value), c.oleDb) << c.value;
        EXPECT_STREQ(ConnectionStringQuoting::OdbcValue(c.value), c.odbc) << c.value;
    }
    // OleDbQuoted adds quotes even to a plain or empty value, which OleDbValue leaves bare.
    EXPECT_STREQ(ConnectionStringQuoting::OleDbQuoted("pw"), "\"pw\"");
    EXPECT_STREQ(ConnectionStringQuoting::OleDbQuoted(""), "\"\"");
}

TEST(ConnectionStringQuoting, MaskHidesEveryPasswordValueWhole)
{
    struct Case {
        const char* text;
        const char* masked;
    };
    // Each hidden character becomes one star, so the length stays the same. Unquoted spaces count,
    // so " abc " gives five stars, and a doubled quote counts as two, so a;b""c gives six.
    const Case cases[] = {
        {"DSN=x;UID=u;PWD=abc;", "DSN=x;UID=u;PWD=***;"},
        {"DSN=x;PWD=abc", "DSN=x;PWD=***"},
        // Every password key, in any case.
        {"PWD=ab;Password=cde;pwd=f;PASSWORD=gh;Pwd=i", "PWD=**;Password=***;pwd=*;PASSWORD=**;Pwd=*"},
        {" Password = abc ;UID=u", " Password =*****;UID=u"},
        // Quoted values are hidden between their quotes, whatever they hold.
        {"Password=\"pw\";;Collating Sequence=machine", "Password=\"**\";;Collating Sequence=machine"},
        {"Password=\"a;b\"\"c\";User ID=u", "Password=\"******\";User ID=u"},
        {"PWD={a;}}b};UID=u", "PWD={*****};UID=u"},
        {"PWD='a;b';UID=u", "PWD='***';UID=u"},
        // An unclosed quote runs to the end.
        {"Password=\"a;b", "Password=\"***"},
        // Other keys are left alone, also those that only contain a password key.
        {"User ID=Password;OldPassword=x;Data Source=PWD=", "User ID=Password;OldPassword=x;Data Source=PWD="},
        {"DB2OLEDB", "DB2OLEDB"},
        {"", ""},
        {"Password=", "Password="},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Masked(c.text), c.masked) << c.text;
}
