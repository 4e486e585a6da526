#pragma once

#include <vector>

#include "XString.h"

// One existence check as the data layer sends it: the SQL text, the values
// bound in order to its '?' markers, and how its result decides. Names that
// the dialect writes as string literals travel as bound values; names used as
// identifiers (FROM, the select list) cannot be bound and are written as given.
struct CatalogueQuery {
    enum Decision {
        Opens,           // exists when the query opens
        HasRows,         // exists when the result has a row
        CountAboveZero,  // exists when the first column of the first row is above 0
        RunCatalogue,    // answered from the run's read of the catalogue, which this query (or listing) is
        AlwaysExists,    // no query: every table and column counts as existing
    };

    XString sql;
    std::vector<XString> parameters;
    Decision decision = Opens;
};
