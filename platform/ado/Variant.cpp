/*
 * Builds tagged field values and reads their text. Each factory sets the type first and then the
 * one union member that belongs to it, so the readers depend on type and member staying matched.
 * Text and Bytes store just a pointer and a length, and the memory behind them must outlive the
 * Variant.
 */
#include "Variant.h"

#include "Utf.h"

namespace ado {

Variant Variant::Null() { return Variant(VT_NULL); }

Variant Variant::Bool(bool value) {
    Variant v(VT_BOOL);
    v.integer_ = value ? 1 : 0;
    return v;
}

Variant Variant::I2(std::int16_t value) {
    Variant v(VT_I2);
    v.integer_ = value;
    return v;
}

Variant Variant::I4(std::int32_t value) {
    Variant v(VT_I4);
    v.integer_ = value;
    return v;
}

Variant Variant::I8(std::int64_t value) {
    Variant v(VT_I8);
    v.integer_ = value;
    return v;
}

Variant Variant::UI1(std::uint8_t value) {
    Variant v(VT_UI1);
    v.integer_ = value;
    return v;
}

Variant Variant::UI2(std::uint16_t value) {
    Variant v(VT_UI2);
    v.integer_ = value;
    return v;
}

Variant Variant::UI4(std::uint32_t value) {
    Variant v(VT_UI4);
    v.integer_ = value;
    return v;
}

Variant Variant::UI8(std::uint64_t value) {
    Variant v(VT_UI8);
    // Values above the signed maximum are stored as negatives, and UnsignedValue casts them back:
    // 2^64 - 1 is held as -1.
    v.integer_ = static_cast<std::int64_t>(value);
    return v;
}

Variant Variant::R4(float value) {
    Variant v(VT_R4);
    // Widened to double without loss, so RealValue serves both real widths.
    v.real_ = value;
    return v;
}

Variant Variant::R8(double value) {
    Variant v(VT_R8);
    v.real_ = value;
    return v;
}

Variant Variant::Date(double oleDate) {
    Variant v(VT_DATE);
    v.real_ = oleDate;
    return v;
}

Variant Variant::Dec(const Decimal& value) {
    Variant v(VT_DECIMAL);
    v.decimal_ = value;
    return v;
}

Variant Variant::Text(const char* utf8, int length) {
    Variant v(VT_BSTR);
    v.text_ = utf8;
    v.length_ = length;
    return v;
}

Variant Variant::Bytes(const unsigned char* data, int length) {
    Variant v(VT_ARRAY | VT_UI1);
    v.bytes_ = data;
    v.length_ = length;
    return v;
}

std::string_view Variant::Utf8Text() const {
    // The type is tested first because text_ shares its storage with the numbers. Empty text gives
    // a default view, whatever its pointer.
    if (type_ != VT_BSTR || length_ == 0)
        return std::string_view();
    return std::string_view(text_, static_cast<size_t>(length_));
}

std::u16string Variant::TextValue() const { return Utf::ToUtf16(Utf8Text()); }

}  // namespace ado
