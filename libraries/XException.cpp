/*
 * Turns a printf-style pattern and its arguments into a thrown XException, ending the va_list
 * first because the throw leaves the function.
 */
#include "XException.h"

#include "XText.h"

#include <cstdarg>

// Null becomes empty text, since std::string cannot be built from it.
XException::XException(const char* message, int code) : message_(message ? message : ""), code_(code) {}

XException::XException(const XException& other) = default;

XException& XException::operator=(const XException& other) = default;

XException::~XException() = default;

const char* XException::what() const noexcept { return message_.c_str(); }

void XThrowError(int code, const char* pattern, ...) {
    va_list args;
    va_start(args, pattern);
    std::string message = XVFormat(pattern, args);
    va_end(args);
    if (message.size() > size_t(kXThrowErrorMaxLength))
        message.resize(kXThrowErrorMaxLength);
    throw XException(message.c_str(), code);
}
