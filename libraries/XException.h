#pragma once

#include <exception>
#include <string>

// The exception every failure of the export side is reported with: a message,
// a numeric code (an OS error code, an SQLite result code, or 0) and an optional
// detail text that subclasses point at text they own (the SQLite errors point it
// at their copy of SQLite's own message).
class XException : public std::exception {
public:
    XException(const char* message, int code = 0);
    XException(const XException& other);
    XException& operator=(const XException& other);
    ~XException() override;

    const char* what() const noexcept override;
    int Code() const { return code_; }
    // Null for ordinary exceptions.
    const char* Detail() const { return detail_; }

protected:
    // The text is not copied: the subclass owns it and must re-point it when copied.
    void SetDetail(const char* detail) { detail_ = detail; }

private:
    std::string message_;
    int code_;
    const char* detail_ = nullptr;
};

// Messages of XThrowError are cut to this many characters; callers (the file
// layer's errors) have always produced messages of at most this length.
constexpr int kXThrowErrorMaxLength = 1024;

// Formats the message printf-style and throws an XException with it and the code.
[[noreturn]] void XThrowError(int code, const char* pattern, ...)
    __attribute__((format(printf, 2, 3)));
