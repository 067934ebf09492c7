// A scripted SQL Server stand-in on a loopback port (tests/support/
// tds_listener.py, run with python3): it answers the login and then each
// batch or RPC from a JSON script, and records what the driver sent. The
// script format is described at the top of tds_listener.py.
//
//   TdsListener server(R"({"rules": [{"match": "SELECT 1",
//       "reply": [{"rows": {"columns": [{"name": "n", "type": "int"}], "rows": [[1]]}}]}]})");
//   auto db = db::OpenOdbcBackend(server.OledbString());
//   db->Select("SELECT 1", {});
//   server.Requests();   // the login, then {"kind": "batch", "text": "SELECT 1"}
#pragma once

#include <sys/types.h>

#include <QJsonObject>
#include <memory>
#include <string>
#include <vector>

class QTemporaryDir;

namespace tds_test {

class TdsListener {
public:
    // Starts the listener with a script; raises std::runtime_error when it
    // cannot start (python3 missing, no port).
    explicit TdsListener(const std::string& scriptJson = "{}");
    ~TdsListener();
    TdsListener(const TdsListener&) = delete;
    TdsListener& operator=(const TdsListener&) = delete;

    int Port() const { return port_; }
    // Replaces the script; the next request is answered by the new one.
    void SetScript(const std::string& scriptJson);

    // Every request recorded so far, oldest first (logins, batches, RPCs, cancels).
    std::vector<QJsonObject> Requests() const;
    // The texts of the batches and RPCs, oldest first.
    std::vector<std::string> Texts() const;
    // The last batch or RPC whose text contains `part`; empty when none.
    QJsonObject LastRequestWith(const std::string& part) const;

    // A "Provider=SQLOLEDB.1;..." string for the listener, SQL login sa,
    // database MARDON; `extra` is appended ("Connect Timeout=5").
    std::string OledbString(const std::string& extra = {}) const;

private:
    std::string Path(const char* name) const;

    std::unique_ptr<QTemporaryDir> folder_;   // the script and the log; removed with them
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace tds_test
