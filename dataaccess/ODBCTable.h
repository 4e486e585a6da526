#pragma once

#include "DataAccessTable.h"
#include "XString.h"

// A table of the query model; owned by the query's table list.
class ODBCTable : public DataAccessTable
{
public:
    // The SQL name and the given name are both name.
    ODBCTable(const XString& name, const XString& alias);
    ODBCTable(const XString& sqlName, const XString& givenName, const XString& alias);

    XString GetName() const override { return m_sqlName; }
    // The name the export step asked for; the existence checks use it.
    const XString& GivenName() const { return m_givenName; }
    // Qualifies the table's columns; a copy of the SQL name when none was given.
    const XString& Alias() const { return m_alias; }

private:
    XString m_sqlName;
    XString m_givenName;
    XString m_alias;
};
