#pragma once

#include "AdoTypes.h"
#include "XString.h"

namespace ado {

// One item of a connection's Errors collection: an ODBC diagnostic record, or
// an error of the stand-in itself. Texts are in the ANSI code page.
class Error {
public:
    Error(HRESULT number, const XString& sqlState, long nativeError, const XString& source,
          const XString& description)
        : number_(number), sqlState_(sqlState), nativeError_(nativeError), source_(source),
          description_(description) {}

    HRESULT Number() const { return number_; }
    const XString& SQLState() const { return sqlState_; }
    long NativeError() const { return nativeError_; }
    const XString& Source() const { return source_; }
    const XString& Description() const { return description_; }

private:
    HRESULT number_;
    XString sqlState_;
    long nativeError_;
    XString source_;
    XString description_;
};

}  // namespace ado
