#include "db/odbc/OdbcBackend.h"

namespace db {

std::string SqlOledbToOdbc(const std::string&) { return {}; }

std::unique_ptr<Backend> OpenOdbcBackend(const std::string&) {
    throw DbError("cannot open SQL Server: not available yet");
}

}  // namespace db
