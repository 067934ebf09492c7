#include <cctype>
#include <sys/stat.h>

#include "db/access/Backend.h"
#include "db/access/ConnectionSyntax.h"
#include "db/access/Text.h"
#include "db/jet/JetBackend.h"
#include "db/odbc/OdbcBackend.h"
#include "db/sqlite/SqliteBackend.h"

namespace db {

std::unique_ptr<Backend> OpenBackend(const std::string& connectionString, bool writable) {
    if (TrimControls(connectionString).empty()) throw DbError("cannot open database: the connection string is empty");
    // A plain ODBC string ("Driver=...;", ODBC syntax): only the tests build one.
    const size_t eq = connectionString.find('=');
    if (eq != std::string::npos && AsciiLower(TrimControls(connectionString.substr(0, eq))) == "driver")
        return OpenOdbcBackendRaw(connectionString);
    const std::vector<ConnectionPair> pairs = ParseOleDb(connectionString);
    const std::string provider = AsciiLower(OleDbLookup(pairs, "Provider"));
    if (provider.rfind("sqloledb", 0) == 0) return OpenOdbcBackend(connectionString);
    if (provider.rfind("microsoft.jet.oledb", 0) != 0)
        throw DbError("cannot open database: unknown provider \"" + OleDbLookup(pairs, "Provider") + "\"");

    const std::string path = OleDbLookup(pairs, "Data Source");
    if (path.empty()) throw DbError("cannot open database: no Data Source");
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) throw DbError("cannot open database " + path + ": file not found");
    if (!S_ISREG(info.st_mode)) throw DbError("cannot open database " + path + ": not a file");
    if (IsSqliteFile(path)) return OpenSqliteBackend(path, writable);
    if (IsJetFile(path)) {
        if (writable)
            throw DbError("cannot open database " + path +
                          " for writing: Jet (.mdb) files are read only here; the destination must be an "
                          "SQLite database or SQL Server");
        return OpenJetBackend(path, OleDbLookup(pairs, "Jet OLEDB:Database Password"));
    }
    throw DbError("cannot open database " + path + ": file is not a database");
}

}  // namespace db
