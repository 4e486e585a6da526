#pragma once

#include "Field.h"

#include <string_view>
#include <vector>

namespace ado {

// The columns of an open recordset, by ordinal (0-based) or by name (without
// regard to case). Empty while the recordset is closed.
class Fields {
public:
    long Count() const { return static_cast<long>(items_.size()); }
    // Throws ComError (adErrItemNotFound) for an unknown ordinal or name.
    Field& Item(long index);
    Field& Item(std::u16string_view name);

    void Reset(Recordset* owner, int count);

private:
    std::vector<Field> items_;
};

}  // namespace ado
