// SQL Server through unixODBC and the FreeTDS driver.
#pragma once

#include <memory>
#include <string>

#include "db/access/Backend.h"

namespace db {

// The ODBC connection string for a "Provider=SQLOLEDB.1;..." string.
std::string SqlOledbToOdbc(const std::string& connectionString);
// Opens SQL Server as the string names it; raises DbError with the driver's
// diagnostic (never the password) when it cannot.
std::unique_ptr<Backend> OpenOdbcBackend(const std::string& connectionString);

// Opens any ODBC connection string as it stands ("Driver=...;..."). The
// program itself only reaches SQL Server; the tests use it to run the
// backend over another ODBC driver.
std::unique_ptr<Backend> OpenOdbcBackendRaw(const std::string& odbcConnectionString);

// The connection string with every password value (Password=, PWD=) replaced
// by "***", for messages.
std::string MaskPasswords(const std::string& connectionString);

}  // namespace db
