#pragma once

#include "XString.h"

class ODBCField;

// A field of the current query as the database-neutral layers see it; the
// writer's columns point at one. Every operation that receives one converts it
// to the record of the data layer that made it.
class DataAccessField
{
public:
    virtual ~DataAccessField() = default;
    // The column name.
    virtual XString GetName() const = 0;
    // The record of the ODBC data layer, or null for a field of another one:
    // the checked down-cast of every value read, without a run-time type lookup.
    virtual const ODBCField* AsOdbcField() const { return nullptr; }
};
