/*
 * Bounds-checked access to the stored diagnostics; negative indexes are refused before the cast to
 * size_t.
 */
#include "Errors.h"

#include "ComError.h"

namespace ado {

const Error& Errors::Item(long index) const {
    if (index < 0 || index >= Count())
        ComError::ThrowAdo(adErrItemNotFound);
    return items_[static_cast<size_t>(index)];
}

}  // namespace ado
