#pragma once

#include "AdoTypes.h"
#include "Decimal.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ado {

// A field value as ADO hands it over. Text (VT_BSTR) and byte arrays
// (VT_ARRAY | VT_UI1) are not copied: they point into the recordset's buffer
// and stay valid until the recordset moves to another row (forward-only) or is
// closed. The buffer holds text as UTF-8 (see Utf.h); TextValue gives it as
// the UTF-16 of a BSTR. Everything else is held by value. Reading a value as
// the wrong type gives 0 / empty.
class Variant {
public:
    Variant() = default;  // VT_EMPTY

    static Variant Null();
    static Variant Bool(bool value);
    static Variant I2(std::int16_t value);
    static Variant I4(std::int32_t value);
    static Variant I8(std::int64_t value);
    static Variant UI1(std::uint8_t value);
    static Variant UI2(std::uint16_t value);
    static Variant UI4(std::uint32_t value);
    static Variant UI8(std::uint64_t value);
    static Variant R4(float value);
    static Variant R8(double value);
    static Variant Date(double oleDate);
    static Variant Dec(const Decimal& value);
    // utf8: length bytes of UTF-8 (WTF-8) text.
    static Variant Text(const char* utf8, int length);
    static Variant Bytes(const unsigned char* data, int length);

    VARTYPE Type() const { return type_; }
    bool IsNull() const { return type_ == VT_NULL; }

    bool BoolValue() const { return type_ == VT_BOOL && integer_ != 0; }
    // The integer kinds, each at its own width and signedness.
    std::int64_t IntegerValue() const { return integer_; }
    std::uint64_t UnsignedValue() const { return static_cast<std::uint64_t>(integer_); }
    // VT_R4, VT_R8 and VT_DATE.
    double RealValue() const { return real_; }
    const Decimal& DecimalValue() const { return decimal_; }
    // The text as a BSTR holds it: UTF-16.
    std::u16string TextValue() const;
    // The text as the buffer holds it, without a copy.
    std::string_view Utf8Text() const;
    const unsigned char* ByteData() const { return type_ == (VT_ARRAY | VT_UI1) ? bytes_ : nullptr; }
    int ByteCount() const { return type_ == (VT_ARRAY | VT_UI1) ? length_ : 0; }

private:
    Variant(VARTYPE type) : type_(type) {}

    VARTYPE type_ = VT_EMPTY;
    std::int32_t length_ = 0;
    union {
        std::int64_t integer_ = 0;
        double real_;
        const char* text_;
        const unsigned char* bytes_;
    };
    Decimal decimal_;
};

}  // namespace ado
