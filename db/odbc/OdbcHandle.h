// Owning wrappers of the ODBC handles (environment, connection, statement)
// and the driver's diagnostics as text.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <string>
#include <utility>

namespace db::odbc {

// One ODBC handle of the given type, freed with the wrapper.
template <SQLSMALLINT Type>
class Handle {
public:
    Handle() = default;
    // Takes ownership of a handle that SQLAllocHandle gave.
    static Handle Adopt(SQLHANDLE h) {
        Handle owned;
        owned.h_ = h;
        return owned;
    }
    ~Handle() { reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle(Handle&& other) noexcept : h_(std::exchange(other.h_, SQLHANDLE{})) {}
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            reset();
            h_ = std::exchange(other.h_, SQLHANDLE{});
        }
        return *this;
    }

    SQLHANDLE get() const { return h_; }
    explicit operator bool() const { return h_ != SQL_NULL_HANDLE; }
    void reset() {
        if (h_ != SQL_NULL_HANDLE) SQLFreeHandle(Type, h_);
        h_ = SQL_NULL_HANDLE;
    }

private:
    SQLHANDLE h_ = SQL_NULL_HANDLE;
};

using EnvHandle = Handle<SQL_HANDLE_ENV>;
using StmtHandle = Handle<SQL_HANDLE_STMT>;

// A connection handle that also disconnects before it is freed.
class DbcHandle {
public:
    DbcHandle() = default;
    explicit DbcHandle(Handle<SQL_HANDLE_DBC> h) : h_(std::move(h)) {}
    ~DbcHandle() { Disconnect(); }
    DbcHandle(DbcHandle&&) = default;
    DbcHandle& operator=(DbcHandle&& other) noexcept {
        if (this != &other) {
            Disconnect();
            h_ = std::move(other.h_);
            connected_ = std::exchange(other.connected_, false);
        }
        return *this;
    }

    SQLHANDLE get() const { return h_.get(); }
    void SetConnected() { connected_ = true; }
    void Disconnect() {
        if (connected_ && h_) SQLDisconnect(h_.get());
        connected_ = false;
    }

private:
    Handle<SQL_HANDLE_DBC> h_;
    bool connected_ = false;
};

// The driver's diagnostic records of a handle, "[SQLSTATE] message" joined by "; ".
std::string Diagnostics(SQLSMALLINT type, SQLHANDLE handle);
// The SQLSTATE of the first diagnostic record; "" when none.
std::string FirstSqlState(SQLSMALLINT type, SQLHANDLE handle);
// One of the diagnostic records carries the server's error `number`.
bool HasServerError(SQLSMALLINT type, SQLHANDLE handle, SQLINTEGER number);

}  // namespace db::odbc
