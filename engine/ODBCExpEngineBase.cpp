/*
 * Starts the data layer as DbUnknown, whatever access flags are given.
 */
#include "ODBCExpEngineBase.h"

#include "DatabaseType.h"

ODBCExpEngineBase::ODBCExpEngineBase(unsigned accessFlags)
    : ODBCDataAccess(accessFlags, DbUnknown)
{
}

ODBCExpEngineBase::~ODBCExpEngineBase() = default;
