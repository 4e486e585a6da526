#pragma once

#include "DataAccessField.h"
#include "XString.h"

class ODBCTable;

// A column of the query model; owned by the query's field list. Its ordinal is
// its position in the select list, by which the value readers find it.
class ODBCField : public DataAccessField
{
public:
    ODBCField(ODBCTable* table, const XString& name, int ordinal);
    ODBCField(ODBCTable* table, const XString& name, const XString& alias, int ordinal);

    XString GetName() const override { return m_name; }
    const ODBCField* AsOdbcField() const override { return this; }

    ODBCTable* Table() const { return m_table; }
    const XString& Alias() const { return m_alias; }
    int Ordinal() const { return m_ordinal; }
    const XString& Prefix() const { return m_prefix; }
    const XString& Suffix() const { return m_suffix; }
    void SetPrefix(const XString& prefix) { m_prefix = prefix; }
    void SetSuffix(const XString& suffix) { m_suffix = suffix; }

private:
    ODBCTable* m_table;  // not owned
    XString m_name;
    XString m_alias;
    int m_ordinal;
    XString m_prefix;
    XString m_suffix;
};
