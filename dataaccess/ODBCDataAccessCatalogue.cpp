// The existence checks ask the source database's catalogue, which needs an
// open connection. Until the connecting level exists they fail loudly, so a
// checked AddTable or AddField cannot pass for a successful check.
#include "ODBCDataAccess.h"

#include "ODBCTable.h"

bool ODBCDataAccess::DoTableExists(const XString&)
{
    throw XException("ODBCDataAccess::DoTableExists is not available: no connection to a source database");
}

bool ODBCDataAccess::DoFieldExists(const XString&, const XString&)
{
    throw XException("ODBCDataAccess::DoFieldExists is not available: no connection to a source database");
}

void ODBCDataAccess::LogTableContents(ODBCTable*)
{
    throw XException("ODBCDataAccess::LogTableContents is not available: no connection to a source database");
}
