// Connection strings per database type. Every value taken from outside (the
// data source, user, password, paths) goes through ConnectionStringQuoting in
// the syntax of its string: provider strings quote with "...", driver strings
// ("DSN=", "Driver=") with {...}.
#include "ODBCDataAccess.h"

#include "ConnectionStringQuoting.h"
#include "LogManager.h"

namespace {

constexpr char kUnknownTypeError[] = "Can't build connection string for unknown database type.";
constexpr char kUndefinedTypeError[] = "Database type not yet defined for BuildConnectionString, please define.";
constexpr char kUndefinedFileTypeError[] =
    "Database type not yet defined for BuildConnectionStringFromFile, please define.";
constexpr char kDefaultWorkgroupFile[] = "System.mdw";
constexpr char kDsnSeparator = ';';

// Shares its signature with Odbc, so either one can be handed to GivenPart or NonEmptyPart as the
// quote argument and the helpers stay independent of the string's syntax.
XString Ole(const XString& value)
{
    return ConnectionStringQuoting::OleDbValue(value);
}

XString Odbc(const XString& value)
{
    return ConnectionStringQuoting::OdbcValue(value);
}

// key + value when the value is given (not null), even when empty.
XString GivenPart(const char* key, const char* value, XString (*quote)(const XString&))
{
    // Null and empty differ here: a null user drops the key altogether, while "" still writes
    // ";UID=" followed by the quoted empty text. That is why callers pass the raw const char* and
    // not an XString, which could no longer tell the two apart.
    return value ? XString(key) + quote(value) : XString();
}

// key + value when the value is neither null nor empty.
XString NonEmptyPart(const char* key, const XString& value, XString (*quote)(const XString&))
{
    // Unlike GivenPart, an empty text drops the key too, so a blank setting never reaches the
    // string.
    return value.Length() > 0 ? XString(key) + quote(value) : XString();
}

// A spec that already names a folder is used as it is; taking its parent would land one level too
// high.
XString FolderOf(const XFileSpec& spec)
{
    return spec.IsFolder() ? XString(spec.Path()) : XString(spec.GetParent().Path());
}

}  // namespace

// Picks one template by m_databaseType and fills it from the arguments. The string is returned and
// not stored, and the log gets just the type name, so the password doesn't appear there. An
// unknown type, or one with no case below, throws XException after logging the same text.
XString ODBCDataAccess::BuildConnectionString(const char* source, const char* user, const char* password)
{
    const XString none;
    Log(LogDebug, XString("Build Connection String for: ") + GetDatabaseTypeName(), none);
    const XString src(source);
    // Templates that always write both settings take a missing text as empty.
    const XString userText(user);
    const XString passwordText(password);

    switch (m_databaseType) {
    case DbUnknown:
        Log(LogDebug, kUnknownTypeError, none);
        throw XException(kUnknownTypeError, 0);
    case DbDBaseOdbc:
        return XString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + Ole(m_dataSource) +
               ";Extended Properties=dBASE IV;";
    case DbDBaseXBase:
        Log(LogDebug, DatabaseTypeName(DbDBaseXBase), none);
        return src;
    case DbFoxProOdbc:
        return XString("Persist Security Info=False;Data Source=") + Ole(src) + ";Collating Sequence=machine" +
               GivenPart(";User ID=", user, Ole) + GivenPart(";Password=", password, Ole) + ";";
    case DbFoxProDbf:
        Log(LogDebug, "Build Connection String: Fox Pro DBF Driver", none);
        return XString("Provider=VFPOLEDB.1;Data Source=") + Ole(src) + ";Collating Sequence=MACHINE";
    case DbMsSql: {
        // The source is the data-source name, optionally followed by ';' and a database.
        const int split = src.Find(kDsnSeparator);
        // For "Sales;Main" split is 5, so dsn becomes "Sales" and database "Main". For "Sales;"
        // the rest is empty and NonEmptyPart leaves out the Database key. The two parts must be
        // separated before quoting, as the quoted text would take the ';' for part of the name.
        const XString dsn = src.Left(split);
        XString database = split < src.Length() ? src.Mid(split + 1) : XString();
        // Trimmed before the emptiness test in NonEmptyPart, so "Sales; " counts as having no
        // database.
        database.Trim();
        XString text = XString("Provider=MSDASQL;Persist Security Info=False;Data Source=") + Ole(dsn);
        text += NonEmptyPart(";Database=", database, Ole);
        // The user name decides the login mode: with one, user and any non-empty password are
        // written; without one, Windows authentication is requested and a password passed alone is
        // ignored.
        if (userText.Length() > 0)
            text += XString(";User ID=") + Ole(userText) + NonEmptyPart(";Password=", passwordText, Ole);
        else
            text += ";Trusted_Connection=yes";
        return text + ";";
    }
    case DbMySql:
        // Both login keys are written whatever the arguments hold, hence userText and passwordText
        // in place of GivenPart.
        return XString("Data Source=") + Ole(src) + ";User Id=" + Ole(userText) + ";Password=" +
               Ole(passwordText) + ";";
    case DbSqlite:
        return XString("Database=") + Ole(src);
    case DbDb2:
        return "DB2OLEDB";
    case DbAccess:
        return XString("Persist Security Info=False;Data Source=") + Ole(src) + GivenPart(";User ID=", user, Ole) +
               GivenPart(";Password=", password, Ole);
    case DbPostgres:
    case DbProgress:
    case DbTopSpeed:
        // These three types share one data-source-name template. A null user or password leaves
        // its key out, and an empty one is still written.
        return XString("DSN=") + Odbc(src) + GivenPart(";UID=", user, Odbc) + GivenPart(";PWD=", password, Odbc);
    case DbOracleOdbc:
        return XString("Data Source=") + Ole(src) + GivenPart(";User ID=", user, Ole) +
               GivenPart(";Password=", password, Ole) + ";Persist Security Info=True;";
    case DbOracleOle:
        return XString("Provider=OraOLEDB.Oracle;Data Source=") + Ole(src) + GivenPart(";User ID=", user, Ole) +
               GivenPart(";Password=", password, Ole) + ";Persist Security Info=True;";
    case DbOracleMsdaora:
        return XString("Provider=MSDAORA;Data Source=") + Ole(src) + GivenPart(";User ID=", user, Ole) +
               GivenPart(";Password=", password, Ole) + ";Persist Security Info=True;";
    case DbSybaseOle:
        return XString("Provider=Sybase ASE OLE DB Provider;Data source=") + Ole(src) +
               GivenPart(";User Id=", user, Ole) + GivenPart(";Password=", password, Ole) + ";";
    case DbSybaseOdbc:
        return XString("DSN=") + Odbc(src) + GivenPart(";UID=", user, Odbc) + GivenPart(";PWD=", password, Odbc) +
               ";";
    case DbInformix:
        // Here an empty user or password is left out just like a null one, in contrast to the DSN
        // templates that use GivenPart.
        return XString("DSN=") + Odbc(src) + NonEmptyPart(";UID=", userText, Odbc) +
               NonEmptyPart(";PWD=", passwordText, Odbc) + ";ISOLATIONLEVEL=1" + ";";
    case DbLotusNotes:
    case DbCaDatacom:
        // Uid and Pwd are both present even when no login was passed; their values are then the
        // quoted empty text.
        return XString("DSN=") + Odbc(src) + ";Uid=" + Odbc(userText) + ";Pwd=" + Odbc(passwordText) + ";";
    default:
        break;
    }
    // Reached by a type that has no case above, so a newly added database type fails here with a
    // message instead of yielding an empty string.
    Log(LogDebug, kUndefinedTypeError, none);
    throw XException(kUndefinedTypeError, 0);
}

// Builds the string for a database opened by file path, for the four file-based types handled
// below. Each case just fills text, so that the masking and logging after the switch apply to all
// of them; a return inside a case would bypass that step.
XString ODBCDataAccess::BuildConnectionStringFromFile(const XFileSpec& file, const XFileSpec* securityFile,
                                                      const XString& user, const XString& password)
{
    const XString none;
    const XString path(file.Path());
    // The FoxPro provider gets its password quoted whatever it holds.
    const XString foxProLogin =
        NonEmptyPart(";User ID=", user, Ole) +
        (password.Length() > 0 ? XString(";Password=") + ConnectionStringQuoting::OleDbQuoted(password) + ";"
                               : XString());
    XString text;
    switch (m_databaseType) {
    case DbDBaseOdbc:
        text = XString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + Ole(path) + ";Extended Properties=dBASE III;";
        break;
    case DbFoxProOdbc:
        // foxProLogin is put together ahead of the switch because both FoxPro cases insert it; it
        // is empty when neither user nor password is given.
        text = XString("Provider=VFPOLEDB.1;Data Source=") + Ole(path) + foxProLogin + ";Collating Sequence=machine";
        break;
    case DbFoxProDbf:
        // The data source is the folder and not the file: for free tables the provider treats a
        // directory as the database and each DBF in it as a table.
        text = XString("Provider=VFPOLEDB.1;Data Source=") + Ole(FolderOf(file)) + foxProLogin +
               ";SourceType=DBF;Collating Sequence=machine";
        break;
    case DbAccess: {
        XString security;
        if (securityFile) {
            const XString securityFolder = FolderOf(*securityFile);
            // The given workgroup file is used if it has both a path and a folder. Otherwise, as
            // with an empty spec, System.mdw in the database's own folder is taken.
            const XString workgroup = securityFile->PathLength() > 0 && securityFolder.Length() > 0
                                          ? XString(securityFile->Path())
                                          : FolderOf(file) + kDefaultWorkgroupFile;
            security = XString(";SystemDB=") + Odbc(workgroup) + NonEmptyPart(";Uid=", user, Odbc);
        } else {
            // Without a security file the login is the built-in Admin account of Access, and the
            // user argument has no effect.
            security = ";Uid=Admin";
        }
        // Pwd is written in every case. An empty password skips the quoting, which leaves a bare
        // ";Pwd=;".
        text = XString("Driver={Microsoft Access Driver (*.mdb)};Dbq=") + Odbc(path) + security + ";Pwd=" +
               (password.Length() > 0 ? Odbc(password) : XString()) + ";";
        break;
    }
    default:
        Log(LogDebug, kUndefinedFileTypeError, none);
        throw XException(kUndefinedFileTypeError, 0);
    }
    // Masking changes its argument, so it works on a copy; the caller needs text with the real
    // password to connect.
    XString masked(text);
    MaskPassword(masked);
    Log(LogDebug, XString("Connection String From File:") + masked, none);
    return text;
}
