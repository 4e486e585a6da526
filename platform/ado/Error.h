#pragma once

#include "AdoTypes.h"

#include <string>

namespace ado {

// One item of a connection's Errors collection: an ODBC diagnostic record, or
// an error of the stand-in itself. Texts are UTF-16, as ADO's strings are.
class Error {
public:
    Error(HRESULT number, std::u16string sqlState, long nativeError, std::u16string source,
          std::u16string description)
        : number_(number), sqlState_(std::move(sqlState)), nativeError_(nativeError), source_(std::move(source)),
          description_(std::move(description)) {}

    HRESULT Number() const { return number_; }
    const std::u16string& SQLState() const { return sqlState_; }
    long NativeError() const { return nativeError_; }
    const std::u16string& Source() const { return source_; }
    const std::u16string& Description() const { return description_; }

private:
    HRESULT number_;
    std::u16string sqlState_;
    long nativeError_;
    std::u16string source_;
    std::u16string description_;
};

}  // namespace ado
