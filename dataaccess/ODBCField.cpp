/*
 * Builds a column of the query model; prefix and suffix start empty and are set later.
 */
#include "ODBCField.h"

ODBCField::ODBCField(ODBCTable* table, const XString& name, int ordinal)
    : m_table(table), m_name(name), m_ordinal(ordinal)
{
}

ODBCField::ODBCField(ODBCTable* table, const XString& name, const XString& alias, int ordinal)
    : m_table(table), m_name(name), m_alias(alias), m_ordinal(ordinal)
{
}
