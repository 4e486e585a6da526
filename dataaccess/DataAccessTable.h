#pragma once

#include "XString.h"

// A table of the current query as the database-neutral layers see it.
class DataAccessTable
{
public:
    virtual ~DataAccessTable() = default;
    // The name written in FROM.
    virtual XString GetName() const = 0;
};
