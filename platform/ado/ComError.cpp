/*
 * Builds the exception for a data layer failure and decides from its contents whether the
 * connection should be renewed. ThrowAdo makes one from an ADO error number and its fixed text.
 * RenewCode searches the description and the attached errors, first for Oracle message numbers and
 * then for SQLSTATE values.
 */
#include "ComError.h"

#include "Utf.h"

#include <cstdio>
#include <cstring>

namespace ado {

namespace {

const char* AdoText(ErrorValueEnum number) {
    switch (number) {
    case adErrInvalidArgument:
        return "Arguments are of the wrong type, are out of acceptable range, or are in conflict with one another.";
    case adErrNoCurrentRecord:
        return "Either BOF or EOF is True, or the current record has been deleted. Requested operation requires a "
               "current record.";
    case adErrItemNotFound:
        return "Item cannot be found in the collection corresponding to the requested name or ordinal.";
    case adErrObjectClosed:
        return "Operation is not allowed when the object is closed.";
    case adErrObjectOpen:
        return "Operation is not allowed when the object is open.";
    case adErrProviderNotFound:
        return "Provider cannot be found. It may not be properly installed.";
    case adErrInvalidConnection:
        return "The connection cannot be used to perform this operation. It is either closed or invalid in this "
               "context.";
    }
    return "Unknown error.";
}

constexpr const char16_t* kLostConnectionTexts[] = {u"ORA-03135", u"ORA-03113"};
constexpr const char16_t* kConnectTimeoutTexts[] = {u"ORA-12170"};
constexpr const char16_t* kLostConnectionStates[] = {u"57P01", u"57P02", u"57P03"};
constexpr char16_t kCommunicationClass[] = u"08";
constexpr char16_t kConnectionTimeoutState[] = u"HYT01";

bool HasAny(const std::u16string& text, const char16_t* const* needles, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (text.find(needles[i]) != std::u16string::npos)
            return true;
    return false;
}

// The step through unsigned char keeps a byte above 0x7F from being sign-extended where char is
// signed: 0xE9 becomes 0x00E9, not 0xFFE9. Null gives an empty text.
std::u16string Wide(const char* ascii) {
    std::u16string text;
    for (; ascii && *ascii; ++ascii)
        text += static_cast<char16_t>(static_cast<unsigned char>(*ascii));
    return text;
}

}  // namespace

// what_ is converted from the member because the parameter has been moved from by then. This
// relies on description_ being declared before what_ in the class.
ComError::ComError(HRESULT hresult, std::u16string source, std::u16string description,
                   const std::vector<ado::Error>& errors)
    : hresult_(hresult), source_(std::move(source)), description_(std::move(description)),
      what_(Utf::ToUtf8(description_)), errors_(errors) {}

std::u16string ComError::ErrorMessage() const {
    if (hresult_ == E_FAIL_HRESULT)
        return u"Unspecified error";
    char text[64];
    // For example, adErrNoCurrentRecord (3021, hex BCD) reads "Unknown error 0x800A0BCD".
    std::snprintf(text, sizeof text, "Unknown error 0x%08X", static_cast<unsigned>(hresult_));
    return Wide(text);
}

int ComError::RenewCode() const {
    auto textsSay = [this](const char16_t* const* needles, size_t count) {
        if (HasAny(description_, needles, count))
            return true;
        for (const ado::Error& error : errors_)
            if (HasAny(error.Description(), needles, count))
                return true;
        return false;
    };
    // Texts are searched before states, so an error that says ORA-12170 under state 08001 returns
    // kRenewConnectTimeout, although its class alone would mean a lost connection.
    if (textsSay(kLostConnectionTexts, std::size(kLostConnectionTexts)))
        return kRenewLostConnection;
    if (textsSay(kConnectTimeoutTexts, std::size(kConnectTimeoutTexts)))
        return kRenewConnectTimeout;
    for (const ado::Error& error : errors_) {
        const std::u16string& state = error.SQLState();
        // rfind from position 0 can match only at the start, which makes this a prefix test: 08S01
        // passes, 40108 does not.
        if (state.rfind(kCommunicationClass, 0) == 0)
            return kRenewLostConnection;
        for (const char16_t* lost : kLostConnectionStates)
            if (state == lost)
                return kRenewLostConnection;
        if (state == kConnectionTimeoutState)
            return kRenewConnectTimeout;
    }
    // No known sign of a lost connection or a connect time-out was found.
    return 0;
}

void ComError::ThrowAdo(ErrorValueEnum number, const char* source, const char* detail) {
    std::u16string description = Wide(AdoText(number));
    if (detail) {
        description += u" (";
        // The detail is decoded as UTF-8, whereas source goes through Wide byte by byte and so
        // should be plain ASCII.
        description += Utf::ToUtf16(detail);
        description += u")";
    }
    HRESULT hresult = AdoErrorHresult(number);
    // The one list entry repeats the HRESULT, source and description, so code that walks the
    // errors meets this failure there too.
    throw ComError(hresult, Wide(source), description, {ado::Error(hresult, u"", 0, Wide(source), description)});
}

}  // namespace ado
