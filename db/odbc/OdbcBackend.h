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

}  // namespace db
