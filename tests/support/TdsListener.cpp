/*
 * Runs tests/support/tds_listener.py under python3 as a child process, with a JSON script and a
 * request log in a private temporary folder. The constructor writes the script, starts the child
 * with its standard output piped back, and takes the port from the first line the child prints.
 * The destructor stops the child and waits for it. SetScript replaces the script between test
 * steps. Requests, Texts and LastRequestWith read the log, and OledbString builds a connection
 * string aimed at the reported port.
 */
#include "tests/support/TdsListener.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <stdexcept>

extern char** environ;

namespace tds_test {

namespace {

// Written whole or not at all (a new file renamed over the old one): the
// listener never reads half a script.
void WriteFileAtomically(const std::string& path, const std::string& text) {
    QSaveFile out(QString::fromStdString(path));
    if (!out.open(QIODevice::WriteOnly) || out.write(text.data(), static_cast<qint64>(text.size())) < 0 ||
        !out.commit())
        throw std::runtime_error("cannot write " + path);
}

}  // namespace

TdsListener::TdsListener(const std::string& scriptJson) {
    // The trailing XXXXXX is replaced with unique characters, so parallel listeners get separate
    // folders.
    folder_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/v2m-tds-XXXXXX");
    if (!folder_->isValid()) throw std::runtime_error("cannot create a folder for the TDS listener");
    WriteFileAtomically(Path("script.json"), scriptJson);

    int out[2];
    // Both ends are close-on-exec. The dup2 action gives the child a copy on its standard output
    // without that flag, so the child keeps only its output end.
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("cannot create a pipe for the TDS listener");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    const std::string program = std::string(V2M_SOURCE_DIR) + "/tests/support/tds_listener.py";
    const std::string script = Path("script.json"), log = Path("requests.jsonl");
    const char* argv[] = {"python3", program.c_str(), "--script", script.c_str(), "--log", log.c_str(), nullptr};
    const int spawned = posix_spawnp(&pid_, "python3", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its write end, so read returns 0 once the child exits instead of blocking.
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        pid_ = -1;
        throw std::runtime_error("cannot start python3 for the TDS listener");
    }

    // The first line the listener prints is its port.
    std::string line;
    pollfd p{out[0], POLLIN, 0};
    // Each poll waits up to 20 s for data. Reading stops at the first newline, at end of file, or
    // on an error or timeout.
    while (line.find('\n') == std::string::npos && poll(&p, 1, 20000) > 0) {
        char buffer[64];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        line.append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
    // atoi stops at the newline: "5123\n" gives 5123. No output, or text that is not a number,
    // gives 0 and kills the child.
    port_ = std::atoi(line.c_str());
    if (port_ <= 0) {
        // The child is killed and reaped here, so no process or zombie is left behind when the
        // constructor throws.
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
        throw std::runtime_error("the TDS listener did not report its port");
    }
}

// The child is terminated and reaped in the destructor body, before the folder_ member is
// destroyed and its files removed.
TdsListener::~TdsListener() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

void TdsListener::SetScript(const std::string& scriptJson) {
    WriteFileAtomically(Path("script.json"), scriptJson);
}

std::vector<QJsonObject> TdsListener::Requests() const {
    std::vector<QJsonObject> requests;
    QFile log(QString::fromStdString(Path("requests.jsonl")));
    if (!log.open(QIODevice::ReadOnly)) return requests;
    // A line that is not a JSON object is skipped, such as the empty piece after a trailing
    // newline or a line still being written.
    for (const QByteArray& line : log.readAll().split('\n')) {
        const QJsonDocument doc = QJsonDocument::fromJson(line);
        if (doc.isObject()) requests.push_back(doc.object());
    }
    return requests;
}

std::vector<std::string> TdsListener::Texts() const {
    std::vector<std::string> texts;
    for (const auto& r : Requests())
        if (r.contains("text")) texts.push_back(r.value("text").toString().toStdString());
    return texts;
}

// The last matching request wins; if none matches the result is empty. An empty `part` matches
// every request, so the last one is returned.
QJsonObject TdsListener::LastRequestWith(const std::string& part) const {
    QJsonObject found;
    for (const auto& r : Requests())
        if (r.value("text").toString().toStdString().find(part) != std::string::npos) found = r;
    return found;
}

std::string TdsListener::OledbString(const std::string& extra) const {
    std::string s = "Provider=SQLOLEDB.1;Password=pa55word;Persist Security Info=True;User ID=sa;"
                    "Initial Catalog=MARDON;Data Source=127.0.0.1," + std::to_string(port_);
    // `extra` is appended after a semicolon, as one more key=value pair.
    if (!extra.empty()) s += ";" + extra;
    return s;
}

std::string TdsListener::Path(const char* name) const { return folder_->filePath(name).toStdString(); }

}  // namespace tds_test
