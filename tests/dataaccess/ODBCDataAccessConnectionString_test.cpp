/*
 * Pins down, character by character, the connection strings that the data access layer builds for
 * each database type, either from a data source text or from a database file. Three small helpers
 * turn one call into a plain std::string: two build a string on a fresh FakeDataAccess, the third
 * runs the password mask over a finished one. Most tests walk a table of inputs and expected texts
 * through these helpers. Those that check log entries or exceptions keep the FakeDataAccess object
 * themselves, because its recorded logs are gone once a helper returns. The last test joins both
 * halves by building strings with an awkward password and then masking them.
 */
#include <gtest/gtest.h>

#include <string>

#include "FakeDataAccess.h"
#include "XException.h"
#include "XFileSpec.h"

namespace {

// Each call gets its own object, so no state passes from one table row to the next. The text is
// copied into the std::string before the call's temporary result is destroyed. A null user or
// password is passed on as null, since several templates treat null and empty differently.
std::string Build(int type, const char* source, const char* user, const char* password)
{
    FakeDataAccess db(type);
    // This path differs from every source argument in the tables, so a template that reads the
    // layer's own text instead of the argument shows up in the result.
    db.SetDataSource("/data/vesk/");
    return static_cast<const char*>(db.BuildConnectionString(source, user, password));
}

// A null security pointer means that no security file was given at all. A pointer to an empty
// XFileSpec is a different case with its own expected string.
std::string FromFile(int type, const char* file, const XFileSpec* security, const char* user, const char* password)
{
    FakeDataAccess db(type);
    return static_cast<const char*>(db.BuildConnectionStringFromFile(XFileSpec(file), security, user, password));
}

// MaskPassword changes its argument in place, so it works on an XString copy and the caller's text
// stays available for comparison.
std::string Masked(std::string text)
{
    XString masked(text.c_str());
    DataAccessBase::MaskPassword(masked);
    return static_cast<const char*>(masked);
}

}  // namespace

TEST(ODBCDataAccessConnectionString, TemplatePerType)
{
    // Null and "" are separate inputs here. Type 10 with a null user and an empty password gives
    // "DSN=src;PWD=": the null drops its key, the empty text keeps it. Types 6 and 21 write both
    // keys even for null.
    struct Case {
        int type;
        const char* source;
        const char* user;
        const char* password;
        const char* expected;
    };
    const Case cases[] = {
        // dBase IV (ODBC) takes the layer's data-source text, not the argument.
        {1, "ignored", "u", "p", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/data/vesk/;Extended Properties=dBASE IV;"},
        {2, "/data/dbase/", "u", "p", "/data/dbase/"},
        {3, "/data/School.dbc", "reader", "pw",
         "Persist Security Info=False;Data Source=/data/School.dbc;Collating Sequence=machine;User ID=reader;Password=pw;"},
        {3, "/data/School.dbc", nullptr, nullptr, "Persist Security Info=False;Data Source=/data/School.dbc;Collating Sequence=machine;"},
        // Given but empty still writes the key.
        {3, "/data/School.dbc", "", "", "Persist Security Info=False;Data Source=/data/School.dbc;Collating Sequence=machine;User ID=;Password=;"},
        {4, "/data/", "u", "p", "Provider=VFPOLEDB.1;Data Source=/data/;Collating Sequence=MACHINE"},
        {6, "src", "u", "p", "Data Source=src;User Id=u;Password=p;"},
        {6, "src", nullptr, nullptr, "Data Source=src;User Id=;Password=;"},
        {7, "/data/school.db", "u", "p", "Database=/data/school.db"},
        {8, "src", "u", "p", "DB2OLEDB"},
        {9, "src", "u", "p", "Persist Security Info=False;Data Source=src;User ID=u;Password=p"},
        {9, "src", nullptr, nullptr, "Persist Security Info=False;Data Source=src"},
        {10, "src", "u", "p", "DSN=src;UID=u;PWD=p"},
        {10, "src", nullptr, "", "DSN=src;PWD="},
        {16, "src", "u", "p", "DSN=src;UID=u;PWD=p"},
        {19, "src", "u", nullptr, "DSN=src;UID=u"},
        {11, "src", "u", "p", "Data Source=src;User ID=u;Password=p;Persist Security Info=True;"},
        {11, "src", nullptr, nullptr, "Data Source=src;Persist Security Info=True;"},
        {12, "src", "u", "p", "Provider=OraOLEDB.Oracle;Data Source=src;User ID=u;Password=p;Persist Security Info=True;"},
        {13, "src", "u", "p", "Provider=MSDAORA;Data Source=src;User ID=u;Password=p;Persist Security Info=True;"},
        {14, "src", "u", "p", "Provider=Sybase ASE OLE DB Provider;Data source=src;User Id=u;Password=p;"},
        {14, "src", nullptr, nullptr, "Provider=Sybase ASE OLE DB Provider;Data source=src;"},
        {15, "src", "u", "p", "DSN=src;UID=u;PWD=p;"},
        {15, "src", nullptr, nullptr, "DSN=src;"},
        {18, "src", "u", "p", "DSN=src;UID=u;PWD=p;ISOLATIONLEVEL=1;"},
        // Informix leaves out empty texts too.
        {18, "src", "", "", "DSN=src;ISOLATIONLEVEL=1;"},
        {20, "src", "u", "p", "DSN=src;Uid=u;Pwd=p;"},
        {21, "src", nullptr, nullptr, "DSN=src;Uid=;Pwd=;"},
    };
    // EXPECT lets the remaining rows run after a mismatch. The printed type narrows down the
    // failing row, though several types have more than one.
    for (const Case& c : cases)
        EXPECT_EQ(Build(c.type, c.source, c.user, c.password), c.expected) << c.type;
}

// The user decides the kind of login: null or empty gives Trusted_Connection=yes, anything else
// gives User ID, followed by Password only when that is not empty. The source carries the database
// as well, so "SchoolDsn;" with nothing after the separator must leave out the Database key.
TEST(ODBCDataAccessConnectionString, SqlServerDataSource)
{
    struct Case {
        const char* source;
        const char* user;
        const char* password;
        const char* expected;
    };
    const Case cases[] = {
        // The example: the database after the first ';', trimmed.
        {"SchoolDsn; Records ", "reader", "",
         "Provider=MSDASQL;Persist Security Info=False;Data Source=SchoolDsn;Database=Records;User ID=reader;"},
        {"SchoolDsn;Records", "reader", "secret",
         "Provider=MSDASQL;Persist Security Info=False;Data Source=SchoolDsn;Database=Records;User ID=reader;"
         "Password=secret;"},
        // Windows authentication: no password even when one is given.
        {"SchoolDsn", "", "secret", "Provider=MSDASQL;Persist Security Info=False;Data Source=SchoolDsn;Trusted_Connection=yes;"},
        {"SchoolDsn", nullptr, nullptr, "Provider=MSDASQL;Persist Security Info=False;Data Source=SchoolDsn;Trusted_Connection=yes;"},
        {"SchoolDsn;", "reader", "pw", "Provider=MSDASQL;Persist Security Info=False;Data Source=SchoolDsn;User ID=reader;Password=pw;"},
        // Only the first ';' splits; the rest stays in the database name, quoted.
        {"SchoolDsn;Records;Extra", "reader", "",
         "Provider=MSDASQL;Persist Security Info=False;Data Source=SchoolDsn;Database=\"Records;Extra\";User ID=reader;"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Build(DbMsSql, c.source, c.user, c.password), c.expected) << c.source;
}

// A value containing a separator must stay one value. Unquoted, the password x;Database=other
// would end at the ';' and add a second key to the string.
TEST(ODBCDataAccessConnectionString, ValuesAreQuotedNeverSpliced)
{
    // Provider strings quote with "..." ('"' doubled), driver strings with {...} ('}' doubled).
    EXPECT_EQ(Build(DbMsSql, "SchoolDsn", "reader", "x;Database=other"),
              "Provider=MSDASQL;Persist Security Info=False;Data Source=SchoolDsn;User ID=reader;"
              "Password=\"x;Database=other\";");
    // The inner quote of re"ader is doubled, giving "re""ader". The password needs quotes only for
    // its leading space, which has to survive.
    EXPECT_EQ(Build(DbMsSql, "SchoolDsn", "re\"ader", " pw"),
              "Provider=MSDASQL;Persist Security Info=False;Data Source=SchoolDsn;User ID=\"re\"\"ader\";"
              "Password=\" pw\";");
    EXPECT_EQ(Build(DbMsSql, "School=Dsn", "reader", "a{b}"),
              "Provider=MSDASQL;Persist Security Info=False;Data Source=\"School=Dsn\";User ID=reader;"
              "Password=\"a{b}\";");
    EXPECT_EQ(Build(DbSybaseOdbc, "src", "u", "x;UID=sa"), "DSN=src;UID=u;PWD={x;UID=sa};");
    // The closing brace inside the value is doubled so that it does not end the quoted form: a}b
    // plus a space becomes {a}}b }, trailing space included.
    EXPECT_EQ(Build(DbSybaseOdbc, "src", "u", "a}b "), "DSN=src;UID=u;PWD={a}}b };");
    EXPECT_EQ(FromFile(DbFoxProOdbc, "/data/School.dbc", nullptr, "u", "a\"b"),
              "Provider=VFPOLEDB.1;Data Source=/data/School.dbc;User ID=u;Password=\"a\"\"b\";;Collating Sequence=machine");
    // Quoting applies to paths too. The file name is dropped first, then the remaining folder is
    // quoted because of its ';'.
    EXPECT_EQ(FromFile(DbFoxProDbf, "/data/my;school/School.dbc", nullptr, "", ""),
              "Provider=VFPOLEDB.1;Data Source=\"/data/my;school/\";SourceType=DBF;Collating Sequence=machine");
}

TEST(ODBCDataAccessConnectionString, BuildLogsTheTypeAndNeverTheString)
{
    FakeDataAccess db(DbMsSql);
    db.BuildConnectionString("SchoolDsn", "reader", "secret");
    // Exactly one entry means the finished string was not logged beside the type. ASSERT stops the
    // test here, as reading logs[0] from an empty list would be invalid.
    ASSERT_EQ(db.logs.size(), 1u);
    EXPECT_EQ(db.logs[0], "8|Build Connection String for: MSSQL|");

    // These two types have log texts of their own instead of the usual "for:" wording.
    FakeDataAccess fox(DbFoxProDbf);
    fox.BuildConnectionString("/data/", nullptr, nullptr);
    EXPECT_TRUE(fox.HasLog("8|Build Connection String: Fox Pro DBF Driver|"));
    FakeDataAccess xbase(DbDBaseXBase);
    xbase.BuildConnectionString("/data/", nullptr, nullptr);
    EXPECT_TRUE(xbase.HasLog("8|dBase IV (XBase)|"));
}

TEST(ODBCDataAccessConnectionString, TypesWithoutTemplateThrow)
{
    struct Case {
        int type;
        const char* message;
    };
    const Case cases[] = {
        {0, "Can't build connection string for unknown database type."},
        {17, "Database type not yet defined for BuildConnectionString, please define."},
        {22, "Database type not yet defined for BuildConnectionString, please define."},
        {23, "Database type not yet defined for BuildConnectionString, please define."},
    };
    for (const Case& c : cases) {
        FakeDataAccess db(c.type);
        try {
            db.BuildConnectionString("src", "u", "p");
            // Reached only when the call returns without throwing.
            ADD_FAILURE() << c.type;
        } catch (const XException& e) {
            EXPECT_STREQ(e.what(), c.message);
            EXPECT_EQ(e.Code(), 0);
        }
        // The type is logged by name even though the build fails. Type 17 has a name; the other
        // three leave it empty, which gives "8|Build Connection String for: |".
        const std::string name = c.type == 17 ? "Mimer" : "";
        EXPECT_TRUE(db.HasLog("8|Build Connection String for: " + name + "|")) << c.type;
        EXPECT_TRUE(db.HasLog(std::string("8|") + c.message + "|")) << c.type;
    }
}

// The templates differ from those for a data source text: type 1 names dBASE III here but dBASE IV
// there, and type 3 gains a Provider key.
TEST(ODBCDataAccessConnectionString, FromFilePerType)
{
    const XFileSpec workgroup("/secure/Work.mdw");
    const XFileSpec noPath;
    // For type 9 the security pointer selects among three results. Null fixes the user to Admin,
    // even when "u" is given, and writes no SystemDB. A spec with a path supplies SystemDB and
    // lets the given user through. An empty spec takes System.mdw from the database's folder, so
    // /data/School.mdb leads to /data/System.mdw.
    struct Case {
        int type;
        const char* file;
        const XFileSpec* security;
        const char* user;
        const char* password;
        const char* expected;
    };
    const Case cases[] = {
        {1, "/data/School.dbf", nullptr, "", "", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/data/School.dbf;Extended Properties=dBASE III;"},
        {3, "/data/School.dbc", nullptr, "", "", "Provider=VFPOLEDB.1;Data Source=/data/School.dbc;Collating Sequence=machine"},
        // A password leaves two ';' in a row.
        {3, "/data/School.dbc", nullptr, "reader", "pw",
         "Provider=VFPOLEDB.1;Data Source=/data/School.dbc;User ID=reader;Password=\"pw\";;Collating Sequence=machine"},
        // Free tables are opened by their folder, separator kept.
        {4, "/data/School.dbc", nullptr, "", "", "Provider=VFPOLEDB.1;Data Source=/data/;SourceType=DBF;Collating Sequence=machine"},
        {4, "/data/", nullptr, "", "", "Provider=VFPOLEDB.1;Data Source=/data/;SourceType=DBF;Collating Sequence=machine"},
        {4, "/data/School.dbc", nullptr, "reader", "pw",
         "Provider=VFPOLEDB.1;Data Source=/data/;User ID=reader;Password=\"pw\";;SourceType=DBF;Collating Sequence=machine"},
        {9, "/data/School.mdb", nullptr, "", "", "Driver={Microsoft Access Driver (*.mdb)};Dbq=/data/School.mdb;Uid=Admin;Pwd=;"},
        {9, "/data/School.mdb", nullptr, "u", "p", "Driver={Microsoft Access Driver (*.mdb)};Dbq=/data/School.mdb;Uid=Admin;Pwd=p;"},
        {9, "/data/School.mdb", &workgroup, "u", "p",
         "Driver={Microsoft Access Driver (*.mdb)};Dbq=/data/School.mdb;SystemDB=/secure/Work.mdw;Uid=u;Pwd=p;"},
        // A security file without a path: the workgroup file beside the database.
        {9, "/data/School.mdb", &noPath, "", "",
         "Driver={Microsoft Access Driver (*.mdb)};Dbq=/data/School.mdb;SystemDB=/data/System.mdw;Pwd=;"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FromFile(c.type, c.file, c.security, c.user, c.password), c.expected) << c.type << " " << c.file;
}

TEST(ODBCDataAccessConnectionString, FromFileLogsTheMaskedString)
{
    FakeDataAccess db(DbFoxProOdbc);
    // The caller must get the real password back; masking may touch only the logged text.
    const XString text = db.BuildConnectionStringFromFile(XFileSpec("/data/School.dbc"), nullptr, "reader", "pw");
    EXPECT_STREQ(text, "Provider=VFPOLEDB.1;Data Source=/data/School.dbc;User ID=reader;Password=\"pw\";;Collating Sequence=machine");
    ASSERT_EQ(db.logs.size(), 1u);
    // One star replaces each password character, so "pw" becomes "**" while its quotes stay.
    EXPECT_EQ(db.logs[0],
              "8|Connection String From File:Provider=VFPOLEDB.1;Data Source=/data/School.dbc;User ID=reader;"
              "Password=\"**\";;Collating Sequence=machine|");

    // A type without a file template reports the same message twice, in the exception and in the
    // log.
    FakeDataAccess sql(DbMsSql);
    try {
        sql.BuildConnectionStringFromFile(XFileSpec("/data/School.dbc"), nullptr, "", "");
        ADD_FAILURE();
    } catch (const XException& e) {
        EXPECT_STREQ(e.what(), "Database type not yet defined for BuildConnectionStringFromFile, please define.");
    }
    EXPECT_TRUE(sql.HasLog("8|Database type not yet defined for BuildConnectionStringFromFile, please define.|"));
}

TEST(ODBCDataAccessConnectionString, NoCharacterOfThePasswordSurvivesTheMask)
{
    // Letters that no template holds, around the characters that end a value
    // or a quoted form.
    const char* password = "Zj;X}J\"K{=Z";
    const std::string letters = "ZjXJK";
    std::vector<std::string> strings;
    // Types 1, 2, 4, 7 and 8 are left out because their templates carry no password, so masking
    // would have nothing to change and the final EXPECT_NE would fail.
    for (int type : {3, 5, 6, 9, 10, 11, 12, 13, 14, 15, 16, 18, 19, 20, 21})
        strings.push_back(Build(type, "SchoolDsn", "reader", password));
    const XFileSpec workgroup("/secure/Work.mdw");
    strings.push_back(FromFile(DbFoxProOdbc, "/data/School.dbc", nullptr, "reader", password));
    strings.push_back(FromFile(DbFoxProDbf, "/data/School.dbc", nullptr, "reader", password));
    strings.push_back(FromFile(DbAccess, "/data/School.mdb", nullptr, "reader", password));
    strings.push_back(FromFile(DbAccess, "/data/School.mdb", &workgroup, "reader", password));

    // The same password in both quoted forms: the provider form doubles its '"', the driver form
    // its '}'. Either way 11 characters grow to 12 between the delimiters.
    const std::string ole = "\"Zj;X}J\"\"K{=Z\"";
    const std::string odbc = "{Zj;X}}J\"K{=Z}";
    for (const std::string& text : strings) {
        const std::string masked = Masked(text);
        ASSERT_EQ(masked.size(), text.size()) << text;
        EXPECT_EQ(masked.find_first_of(letters), std::string::npos) << masked;
        // The whole quoted value is hidden; its quotes and the rest stay.
        std::string expected = text;
        // The form that is absent must be skipped: npos + 1 wraps to 0, so the stars would
        // overwrite the start of the string. For the form found, at + 1 and size - 2 leave the
        // delimiters alone and put 12 stars between them.
        for (const std::string* quoted : {&ole, &odbc}) {
            const std::size_t at = expected.find(*quoted);
            if (at != std::string::npos)
                expected.replace(at + 1, quoted->size() - 2, std::string(quoted->size() - 2, '*'));
        }
        EXPECT_EQ(masked, expected);
        // If a string held neither quoted form, expected would equal text and an idle mask would
        // pass the comparison above. This check catches that.
        EXPECT_NE(masked, text);
    }
}
