#include "ComError.h"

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

constexpr const char* kLostConnectionTexts[] = {"ORA-03135", "ORA-03113"};
constexpr const char* kConnectTimeoutTexts[] = {"ORA-12170"};
constexpr const char* kLostConnectionStates[] = {"57P01", "57P02", "57P03"};
constexpr const char kCommunicationClass[] = "08";
constexpr const char kConnectionTimeoutState[] = "HYT01";

bool HasAny(const XString& text, const char* const* needles, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (text.FindText(needles[i]))
            return true;
    return false;
}

}  // namespace

ComError::ComError(HRESULT hresult, const XString& source, const XString& description,
                   const std::vector<ado::Error>& errors)
    : hresult_(hresult), source_(source), description_(description), errors_(errors) {}

XString ComError::ErrorMessage() const {
    if (hresult_ == E_FAIL_HRESULT)
        return XString("Unspecified error");
    XString text;
    text.Format(64, "Unknown error 0x%08X", static_cast<unsigned>(hresult_));
    return text;
}

int ComError::RenewCode() const {
    auto textsSay = [this](const char* const* needles, size_t count) {
        if (HasAny(description_, needles, count))
            return true;
        for (const ado::Error& error : errors_)
            if (HasAny(error.Description(), needles, count))
                return true;
        return false;
    };
    if (textsSay(kLostConnectionTexts, std::size(kLostConnectionTexts)))
        return kRenewLostConnection;
    if (textsSay(kConnectTimeoutTexts, std::size(kConnectTimeoutTexts)))
        return kRenewConnectTimeout;
    for (const ado::Error& error : errors_) {
        const XString& state = error.SQLState();
        if (state.ComparePrefix(kCommunicationClass) == 0)
            return kRenewLostConnection;
        for (const char* lost : kLostConnectionStates)
            if (state == lost)
                return kRenewLostConnection;
        if (state == kConnectionTimeoutState)
            return kRenewConnectTimeout;
    }
    return 0;
}

void ComError::ThrowAdo(ErrorValueEnum number, const char* source, const char* detail) {
    XString description(AdoText(number));
    if (detail) {
        description += " (";
        description += detail;
        description += ")";
    }
    HRESULT hresult = AdoErrorHresult(number);
    throw ComError(hresult, XString(source), description,
                   {ado::Error(hresult, XString(), 0, XString(source), description)});
}

}  // namespace ado
