// Text passed to and from the ODBC driver manager as UTF-16. The connection
// is made with SQLDriverConnectW, so that the login (user, password,
// database) reaches the driver as the Unicode text typed; on such a
// connection unixODBC would turn every narrow text argument into UTF-16
// through the process's locale, so every call that takes or gives text goes
// through the wide entry points here, and the program's UTF-8 text arrives
// intact whatever the locale. Data buffers (SQL_C_CHAR values) are not
// affected: the driver converts them with its own client character set.
#pragma once

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <string>

namespace db::odbc {

// The wide calls, with UTF-8 text in and out (a byte that starts no valid
// UTF-8 sequence, or a lone surrogate, becomes U+FFFD).
SQLRETURN DriverConnect(SQLHDBC dbc, const std::string& connectionString);
SQLRETURN ExecDirect(SQLHSTMT stmt, const std::string& sql);
// The name, type, size, scale and nullability of a result column.
SQLRETURN DescribeCol(SQLHSTMT stmt, SQLUSMALLINT column, std::string& name, SQLSMALLINT& type,
                      SQLULEN& size, SQLSMALLINT& scale, SQLSMALLINT& nullable);
// A text attribute of a result column (type name, base table, base column).
SQLRETURN ColAttributeText(SQLHSTMT stmt, SQLUSMALLINT column, SQLUSMALLINT field, std::string& value);
SQLRETURN Tables(SQLHSTMT stmt, const std::string& tableTypes);
// An empty schema is passed as absent.
SQLRETURN Statistics(SQLHSTMT stmt, const std::string& schema, const std::string& table);
SQLRETURN PrimaryKeys(SQLHSTMT stmt, const std::string& table);
// Diagnostic record `record` (from 1) of a handle; the server's own error
// number into `native` when given.
SQLRETURN DiagRec(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record, std::string& state,
                  std::string& message, SQLINTEGER* native = nullptr);

}  // namespace db::odbc
