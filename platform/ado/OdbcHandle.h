#pragma once

#include "OdbcApi.h"

namespace ado {

// Owns one ODBC handle and frees it through the call table.
class OdbcHandle {
public:
    explicit OdbcHandle(SQLSMALLINT type) : type_(type) {}
    ~OdbcHandle() { Free(); }
    OdbcHandle(const OdbcHandle&) = delete;
    OdbcHandle& operator=(const OdbcHandle&) = delete;

    // Allocates under the parent; returns the ODBC result.
    SQLRETURN Allocate(SQLHANDLE parent);
    void Free();

    SQLHANDLE Get() const { return handle_; }
    SQLSMALLINT Type() const { return type_; }
    explicit operator bool() const { return handle_ != SQL_NULL_HANDLE; }

private:
    SQLSMALLINT type_;
    SQLHANDLE handle_ = SQL_NULL_HANDLE;
};

}  // namespace ado
