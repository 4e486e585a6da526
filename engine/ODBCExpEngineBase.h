#pragma once

#include "ODBCDataAccess.h"

// The level of the task object between the data layer and the engine of the
// source system. It adds nothing but the way the data layer is built: with the
// engine's access flags and no database type yet (detection sets it).
class ODBCExpEngineBase : public ODBCDataAccess
{
public:
    explicit ODBCExpEngineBase(unsigned accessFlags);
    ~ODBCExpEngineBase() override;
};
