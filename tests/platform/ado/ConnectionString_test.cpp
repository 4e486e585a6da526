/*
 * Checks how ConnectionString turns the OLE DB style strings of the data layer into what unixODBC
 * accepts. Parse splits a string into key and value settings, honouring quotes. ToOdbc renames the
 * keys, drops those without an ODBC meaning and quotes values again in ODBC's own way. Strings
 * already in ODBC form pass through untouched. Providers other than MSDASQL, and malformed
 * strings, end in a ComError that must not reveal a password.
 */
#include "ComError.h"
#include "ConnectionString.h"

#include <gtest/gtest.h>

#include <string>

using ado::ComError;
using ado::ConnectionString;

namespace {

// A provider string and the exact ODBC string expected for it. Settings keep their order; Persist
// Security Info and Collating Sequence disappear, while Trusted_Connection is carried over. A
// value with a semicolon or with spaces at its ends is wrapped in braces and a closing brace
// inside is doubled, so a}b;c{ becomes {a}}b;c{}. Double quotes alone need no braces.
struct Translation {
    const char* provider;
    const char* odbc;
};

// The strings the data layer builds for each database type, and what unixODBC gets.
const Translation kTranslations[] = {
    // SQL Server through a data source (type 5), with and without a password and database.
    {"Provider=MSDASQL;Persist Security Info=False;Data Source=SchoolDsn;Database=Records;User ID=reader;",
     "DSN=SchoolDsn;DATABASE=Records;UID=reader"},
    {"Provider=MSDASQL;Persist Security Info=False;Data Source=SchoolDsn;User ID=reader;Password=secret;",
     "DSN=SchoolDsn;UID=reader;PWD=secret"},
    {"Provider=MSDASQL;Persist Security Info=False;Data Source=SchoolDsn;Trusted_Connection=yes;",
     "DSN=SchoolDsn;Trusted_Connection=yes"},
    // Passwords the data layer had to quote.
    {"Provider=MSDASQL;Data Source=S;User ID=u;Password=\"x;Database=other\";", "DSN=S;UID=u;PWD={x;Database=other}"},
    {"Provider=MSDASQL;Data Source=S;User ID=u;Password=\"a}b;c{\";", "DSN=S;UID=u;PWD={a}}b;c{}"},
    {"Provider=MSDASQL;Data Source=S;User ID=u;Password=\"say \"\"hi\"\"\";", "DSN=S;UID=u;PWD=say \"hi\""},
    {"Provider=MSDASQL;Data Source=S;User ID=u;Password=' it''s ';", "DSN=S;UID=u;PWD={ it's }"},
    {"Provider=MSDASQL.1;Data Source=S", "DSN=S"},
    // No provider: the ODBC provider is the default (types 3, 6, 7, 9, 11 built from a data source).
    {"Persist Security Info=False;Data Source=Fox;Collating Sequence=machine;User ID=u;Password=p;",
     "DSN=Fox;UID=u;PWD=p"},
    {"Data Source=src;User Id=u;Password=p;", "DSN=src;UID=u;PWD=p"},
    {"Database=/data/school.db", "DATABASE=/data/school.db"},
    {"Persist Security Info=False;Data Source=acc;User ID=u;Password=p", "DSN=acc;UID=u;PWD=p"},
    {"Data Source=ora;User ID=u;Password=p;Persist Security Info=True;", "DSN=ora;UID=u;PWD=p"},
    {"  data source = spaced ;  user id=  u  ", "DSN=spaced;UID=u"},
    // ODBC strings pass unchanged (types 10, 15, 16, 18, 19, 20, 21 and the Access file form).
    {"DSN=src;UID=u;PWD=p", "DSN=src;UID=u;PWD=p"},
    {"DSN=src;UID=u;PWD=p;ISOLATIONLEVEL=1;", "DSN=src;UID=u;PWD=p;ISOLATIONLEVEL=1;"},
    {"DSN=src;Uid=u;Pwd={p;q}}};", "DSN=src;Uid=u;Pwd={p;q}}};"},
    {"Driver={Microsoft Access Driver (*.mdb)};Dbq=C:\\a.mdb;Uid=Admin;Pwd=;",
     "Driver={Microsoft Access Driver (*.mdb)};Dbq=C:\\a.mdb;Uid=Admin;Pwd=;"},
};

TEST(ConnectionStringTest, TranslatesEveryStringTheDataLayerBuilds) {
    for (const Translation& t : kTranslations)
        EXPECT_EQ(ConnectionString::ToOdbc(t.provider), t.odbc) << t.provider;
}

TEST(ConnectionStringTest, OtherProvidersAreNotInstalled) {
    // Each entry holds a connection string and the provider name the error must mention. The name
    // is expected as written, including a version suffix such as ".1".
    const char* providers[][2] = {
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\db;Extended Properties=dBASE IV;",
         "Microsoft.Jet.OLEDB.4.0"},
        {"Provider=VFPOLEDB.1;Data Source=C:\\v\\a.dbc;User ID=u;Password=\"se;cret\";;Collating Sequence=machine",
         "VFPOLEDB.1"},
        {"Provider=VFPOLEDB.1;Data Source=C:\\v\\;SourceType=DBF;Collating Sequence=machine", "VFPOLEDB.1"},
        {"Provider=OraOLEDB.Oracle;Data Source=o;User ID=u;Password=se;Persist Security Info=True;",
         "OraOLEDB.Oracle"},
        {"Provider=MSDAORA;Data Source=o;Persist Security Info=True;", "MSDAORA"},
        {"Provider=Sybase ASE OLE DB Provider;Data source=s;User Id=u;Password=se;", "Sybase ASE OLE DB Provider"},
    };
    for (const auto& p : providers) {
        try {
            ConnectionString::ToOdbc(p[0]);
            ADD_FAILURE() << p[0];
        } catch (const ComError& e) {
            EXPECT_EQ(e.Hresult(), ado::AdoErrorHresult(ado::adErrProviderNotFound));
            const std::string description = e.what();
            // Searching backwards from position 0 can match only at the start, so this checks that
            // the description begins with the standard sentence. The provider name may follow
            // anywhere.
            EXPECT_EQ(description.rfind("Provider cannot be found. It may not be properly installed.", 0), 0u);
            EXPECT_NE(description.find(p[1]), std::string::npos) << description;
            // One string has a quoted password with a semicolon in it. Its full value must not
            // show up in the error.
            EXPECT_EQ(description.find("se;cret"), std::string::npos);
            ASSERT_EQ(e.Errors().size(), 1u);
            EXPECT_EQ(e.Errors()[0].Number(), e.Hresult());
        }
    }
}

TEST(ConnectionStringTest, MalformedStringsFailWithoutShowingTheirValues) {
    // The four ways to be malformed are text with no equals sign, a quote that is never closed,
    // characters after a closing quote, and a value without a key.
    for (const char* text : {"DB2OLEDB", "Data Source=s;Password=\"unclosed;", "Password=\"pw\"x;Data Source=s",
                             "=value"}) {
        try {
            ConnectionString::ToOdbc(text);
            ADD_FAILURE() << text;
        } catch (const ComError& e) {
            EXPECT_EQ(e.Hresult(), ado::DB_E_BADINITSTRING) << text;
            // Messages often reach logs, so the parser may say what is wrong but not repeat the
            // password it was reading.
            EXPECT_EQ(std::string(e.what()).find("pw"), std::string::npos) << text;
        }
    }
}

TEST(ConnectionStringTest, ParseKeepsQuotedSeparatorsAndTrimsPlainValues) {
    // The empty part between two semicolons is skipped, but D, which has a key and no value, is
    // kept, so four settings remain. Spaces around keys and plain values are trimmed. Inside
    // quotes a semicolon is data and a doubled quote stands for one: "x;y""z" gives x;y"z.
    auto settings = ConnectionString::Parse(" A = 1 ;B=\"x;y\"\"z\";;C='q''r' ; D=");
    ASSERT_EQ(settings.size(), 4u);
    EXPECT_EQ(settings[0].key, "A");
    EXPECT_EQ(settings[0].value, "1");
    EXPECT_EQ(settings[1].value, "x;y\"z");
    EXPECT_EQ(settings[2].value, "q'r");
    EXPECT_EQ(settings[3].key, "D");
    EXPECT_EQ(settings[3].value, "");
}

}  // namespace
