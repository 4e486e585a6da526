/*
 * Ties a handle's registration with its owner to the handle's own lifetime.
 */
#include "ColumnHandle.h"

#include "DataAccessBase.h"

ColumnHandle::ColumnHandle(DataAccessBase* owner) : m_owner(owner)
{
    m_owner->RegisterColumnHandle(this);
}

ColumnHandle::~ColumnHandle()
{
    m_owner->UnregisterColumnHandle(this);
}
