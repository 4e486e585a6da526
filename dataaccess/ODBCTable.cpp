/*
 * Builds a table of the query model, its alias falling back to the SQL name.
 */
#include "ODBCTable.h"

ODBCTable::ODBCTable(const XString& name, const XString& alias) : ODBCTable(name, name, alias)
{
}

ODBCTable::ODBCTable(const XString& sqlName, const XString& givenName, const XString& alias)
    : m_sqlName(sqlName), m_givenName(givenName), m_alias(alias.Length() > 0 ? alias : sqlName)
{
}
