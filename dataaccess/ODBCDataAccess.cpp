#include "ODBCDataAccess.h"

#include <cstring>
#include <strings.h>

#include "Connection.h"
#include "LogManager.h"
#include "ODBCField.h"
#include "Recordset.h"
#include "XClock.h"
#include "XDateTime.h"

namespace {

constexpr char kDefaultTableProbe[] = "SELECT * FROM %s";
constexpr char kDefaultFieldProbe[] = "SELECT %s FROM %s";

// Display names by type; the types past the end have none.
constexpr const char* kDatabaseTypeNames[] = {
    "",                                // 0
    "dBase IV (ODBC)",                 // 1
    "dBase IV (XBase)",                // 2
    "FoxPro (ODBC)",                   // 3
    "FoxPro (DBF)",                    // 4
    "MSSQL",                           // 5
    "MySQL",                           // 6
    "SQLite",                          // 7
    "DB2",                             // 8
    "Access",                          // 9
    "Postgres",                        // 10
    "Oracle (ODBC)",                   // 11
    "Oracle (OLE)",                    // 12
    "Oracle Microsoft OLE (MSDAORA)",  // 13
    "Sybase (OLE)",                    // 14
    "Sybase ODBC",                     // 15
    "Progress",                        // 16
    "Mimer",                           // 17
    "Informix",                        // 18
    "Top Speed",                       // 19
    "Lotus Notes",                     // 20
    "CA-Datacom",                      // 21
};

// What SQL Server's ODBC drivers report as the DBMS name (SQL_DBMS_NAME).
constexpr char kSqlServerDbmsName[] = "Microsoft SQL Server";

}  // namespace

ODBCDataAccess::ODBCDataAccess(unsigned accessFlags, int databaseType)
    : m_accessFlags(accessFlags),
      m_databaseType(databaseType),
      m_tableProbeTemplate(kDefaultTableProbe),
      m_fieldProbeTemplate(kDefaultFieldProbe),
      m_tables(kListGrowStep),
      m_fields(kListGrowStep),
      m_conditions(kListGrowStep),
      m_joins(kListGrowStep),
      m_orders(kListGrowStep),
      m_groupBy(kListGrowStep),
      m_connection(std::make_unique<ado::Connection>())
{
    // No COM on Linux: the connection object is ours and cannot fail to exist.
}

ODBCDataAccess::~ODBCDataAccess()
{
    Log(LogDebug, TimeStampPrefix() + "Start ODBCDataAccess Destructor", XString());
    Log(LogDebug, TimeStampPrefix() + "End ODBCDataAccess Destructor", XString());
    // The result first: it detaches from the connection it was read through.
    m_recordset.reset();
    m_connection.reset();
    DeleteQueryLists();
}

const char* ODBCDataAccess::DatabaseTypeName(int type)
{
    constexpr int count = static_cast<int>(sizeof kDatabaseTypeNames / sizeof kDatabaseTypeNames[0]);
    return type > 0 && type < count ? kDatabaseTypeNames[type] : "";
}

const char* ODBCDataAccess::GetDatabaseTypeName() const
{
    return DatabaseTypeName(m_databaseType);
}

bool ODBCDataAccess::UsesSqlServerHints() const
{
    // Without a connection the text is SQL Server's: the export is written for
    // it. A data source served by another engine (a copy of the data in SQLite
    // or PostgreSQL) would reject the hints.
    if (m_databaseType != DbMsSql)
        return false;
    return m_connectedDbms.Length() == 0 ||
           strncasecmp(m_connectedDbms, kSqlServerDbmsName, std::strlen(kSqlServerDbmsName)) == 0;
}

XString ODBCDataAccess::SourceFieldName(const DataAccessField* field) const
{
    return field ? field->GetName() : XString();
}
