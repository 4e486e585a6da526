#include "Fields.h"

#include "ComError.h"
#include "XCodePage.h"

#include <cwctype>

namespace ado {

namespace {

bool SameName(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size())
        return false;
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

Field& Fields::Item(const XString& name) {
    std::u16string wanted = XCodePage::ToUtf16(name.Buffer(), name.Length());
    for (Field& field : items_)
        if (SameName(field.Name(), wanted))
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
