/*
 * Looks up result columns by bounds-checked ordinal or by the first case-insensitive name match,
 * in a list rebuilt for each result. Rebuilding invalidates references handed out earlier.
 */
#include "Fields.h"

#include "ComError.h"

#include <cwctype>

namespace ado {

namespace {

bool SameName(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size())
        return false;
    // Compares one UTF-16 unit at a time, so folding follows the current C locale.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i])))
            return false;
    return true;
}

}  // namespace

Field& Fields::Item(long index) {
    if (index < 0 || index >= Count())
        ComError::ThrowAdo(adErrItemNotFound, "ADODB.Fields");
    return items_[static_cast<size_t>(index)];
}

Field& Fields::Item(std::u16string_view name) {
    // With duplicate column names the lowest ordinal wins; later ones are reachable only by
    // ordinal.
    for (Field& field : items_)
        if (SameName(field.Name(), name))
            return field;
    ComError::ThrowAdo(adErrItemNotFound, "ADODB.Fields");
}

void Fields::Reset(Recordset* owner, int count) {
    items_.clear();
    items_.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        items_.emplace_back(owner, i);
}

}  // namespace ado
