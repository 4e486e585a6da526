#pragma once

#include "Error.h"

#include <vector>

namespace ado {

// The Errors collection of a connection: the diagnostics of its last failed
// operation (a new failure replaces them).
class Errors {
public:
    long Count() const { return static_cast<long>(items_.size()); }
    // Throws a ComError (adErrItemNotFound) for an index outside 0..Count-1.
    const Error& Item(long index) const;

    void Clear() { items_.clear(); }
    void Assign(const std::vector<Error>& items) { items_ = items; }
    const std::vector<Error>& Items() const { return items_; }

private:
    std::vector<Error> items_;
};

}  // namespace ado
