#pragma once

#include "AdoTypes.h"
#include "Error.h"

#include <exception>
#include <string>
#include <vector>

namespace ado {

// What a failing call of the stand-in throws: the counterpart of the COM error
// an ADO call raises, with its HRESULT, source and description, and a copy of
// the diagnostics behind it (also left in the connection's Errors collection).
class ComError : public std::exception {
public:
    ComError(HRESULT hresult, std::u16string source, std::u16string description,
             const std::vector<ado::Error>& errors = {});

    HRESULT Hresult() const { return hresult_; }
    // The system text for the HRESULT ("Code Meaning" in the data layer's log).
    std::u16string ErrorMessage() const;
    const std::u16string& Source() const { return source_; }
    const std::u16string& Description() const { return description_; }
    const std::vector<ado::Error>& Errors() const { return errors_; }
    // The description in UTF-8.
    const char* what() const noexcept override { return what_.c_str(); }

    // kRenewLostConnection or kRenewConnectTimeout when the failure means the
    // connection has to be renewed, else 0. Besides the Oracle texts the table
    // frame has always recognised, SQLSTATE class 08 (communication), the
    // PostgreSQL shutdown states 57P01..57P03 and HYT01 (connection time-out)
    // count; a query time-out (HYT00) does not.
    int RenewCode() const;

    // Throws ADO's own error of that number, with ADO's text for it; the detail,
    // when given, is appended in parentheses.
    [[noreturn]] static void ThrowAdo(ErrorValueEnum number, const char* source = "ADODB",
                                      const char* detail = nullptr);

private:
    HRESULT hresult_;
    std::u16string source_;
    std::u16string description_;
    std::string what_;
    std::vector<ado::Error> errors_;
};

}  // namespace ado
