#include <cctype>
#include <sys/stat.h>

#include "db/access/Backend.h"
#include "db/access/Text.h"
#include "db/access/Waiting.h"
#include "db/jet/JetBackend.h"
#include "db/odbc/OdbcBackend.h"
#include "db/sqlite/SqliteBackend.h"

namespace db {

namespace {

// The value of key in "Key=Value;Key2=Value2", keys without regard to case;
// a value may be quoted with " or '. "" when absent.
std::string ValueOf(const std::string& connectionString, const std::string& key) {
    const std::string wanted = AsciiLower(key);
    size_t pos = 0;
    const std::string& s = connectionString;
    while (pos < s.size()) {
        const size_t eq = s.find('=', pos);
        if (eq == std::string::npos) break;
        const std::string name = AsciiLower(TrimControls(s.substr(pos, eq - pos)));
        size_t v = eq + 1;
        while (v < s.size() && (s[v] == ' ' || s[v] == '\t')) ++v;
        std::string value;
        size_t next;
        if (v < s.size() && (s[v] == '"' || s[v] == '\'')) {
            const char quote = s[v];
            const size_t close = s.find(quote, v + 1);
            value = s.substr(v + 1, close == std::string::npos ? std::string::npos : close - v - 1);
            next = close == std::string::npos ? s.size() : s.find(';', close);
        } else {
            next = s.find(';', v);
            value = TrimControls(s.substr(v, next == std::string::npos ? std::string::npos : next - v));
        }
        if (name == wanted) return value;
        if (next == std::string::npos) break;
        pos = next + 1;
    }
    return {};
}

}  // namespace

std::unique_ptr<Backend> OpenBackend(const std::string& connectionString, bool writable) {
    if (TrimControls(connectionString).empty()) throw DbError("cannot open database: the connection string is empty");
    const std::string provider = AsciiLower(ValueOf(connectionString, "Provider"));
    // A plain ODBC string ("Driver=...;"): only the tests build one.
    if (provider.empty() && !ValueOf(connectionString, "Driver").empty())
        return WaitOnWorker(OpenOdbcBackendRaw(connectionString));
    // A server's answer and a Jet file's reader child are waited for on a
    // worker thread, so that the caller's handler keeps running meanwhile.
    if (provider.rfind("sqloledb", 0) == 0) return WaitOnWorker(OpenOdbcBackend(connectionString));
    if (provider.rfind("microsoft.jet.oledb", 0) != 0)
        throw DbError("cannot open database: unknown provider \"" + ValueOf(connectionString, "Provider") + "\"");

    const std::string path = ValueOf(connectionString, "Data Source");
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
        return WaitOnWorker(OpenJetBackend(path, ValueOf(connectionString, "Jet OLEDB:Database Password")));
    }
    throw DbError("cannot open database " + path + ": file is not a database");
}

}  // namespace db
