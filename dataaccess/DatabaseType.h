#pragma once

// The kinds of source database the data layer knows. The number selects the
// connection-string template, the SQL dialect, the catalogue queries and a few
// value conversions; detection sets only the FoxPro forms and the ODBC data
// source. The values are stored nowhere but must stay as they are: the
// engine's detection and its log texts rely on them.
enum DatabaseType : int {
    DbUnknown = 0,
    DbDBaseOdbc = 1,
    DbDBaseXBase = 2,  // a direct dBase reader the program does not have
    DbFoxProOdbc = 3,
    DbFoxProDbf = 4,
    DbMsSql = 5,
    DbMySql = 6,
    DbSqlite = 7,
    DbDb2 = 8,
    DbAccess = 9,
    DbPostgres = 10,
    DbOracleOdbc = 11,
    DbOracleOle = 12,
    DbOracleMsdaora = 13,
    DbSybaseOle = 14,
    DbSybaseOdbc = 15,
    DbProgress = 16,
    DbMimer = 17,
    DbInformix = 18,
    DbTopSpeed = 19,
    DbLotusNotes = 20,
    DbCaDatacom = 21,
    DbCatalogueAsDBase = 22,  // no name; catalogue checks as dBase (ODBC)
    DbAssumeExisting = 23,    // no name; every table and column counts as existing
};
