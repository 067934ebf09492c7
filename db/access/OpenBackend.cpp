#include <cctype>
#include <sys/stat.h>

#include "db/access/Backend.h"
#include "db/access/ConnectionSyntax.h"
#include "db/access/Text.h"
#include "db/access/Waiting.h"
#include "db/jet/JetBackend.h"
#include "db/odbc/OdbcBackend.h"
#include "db/sqlite/SqliteBackend.h"

namespace db {

std::unique_ptr<Backend> OpenBackend(const std::string& connectionString, bool writable) {
    if (TrimControls(connectionString).empty()) throw DbError(Reason(Fault::NoConnectionString));
    // A server's answer and a Jet file's reader child are waited for on a
    // worker thread, so that the caller's handler keeps running meanwhile.
    // A plain ODBC string ("Driver=...;", ODBC syntax): only the tests build one.
    const size_t eq = connectionString.find('=');
    if (eq != std::string::npos && AsciiLower(TrimControls(connectionString.substr(0, eq))) == "driver")
        return WaitOnWorker(OpenOdbcBackendRaw(connectionString));
    const std::vector<ConnectionPair> pairs = ParseOleDb(connectionString);
    const std::string provider = AsciiLower(OleDbLookup(pairs, "Provider"));
    if (provider.rfind("sqloledb", 0) == 0) return WaitOnWorker(OpenOdbcBackend(connectionString));
    if (provider.rfind("microsoft.jet.oledb", 0) != 0)
        throw DbError(Reason(Fault::UnknownProvider).Value(OleDbLookup(pairs, "Provider")));

    const std::string path = OleDbLookup(pairs, "Data Source");
    if (path.empty()) throw DbError(Reason(Fault::NoDataSource));
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) throw DbError(Reason(Fault::NoSuchFile).Database(path));
    if (!S_ISREG(info.st_mode)) throw DbError(Reason(Fault::NotAFile).Database(path));
    if (IsSqliteFile(path)) return OpenSqliteBackend(path, writable);
    if (IsJetFile(path)) {
        if (writable)
            throw DbError(Reason(Fault::ReadOnlyKind).Database(path));
        return WaitOnWorker(OpenJetBackend(path, OleDbLookup(pairs, "Jet OLEDB:Database Password")));
    }
    throw DbError(Reason(Fault::NotADatabase).Database(path));
}

}  // namespace db
