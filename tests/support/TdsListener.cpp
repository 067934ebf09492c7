#include "tests/support/TdsListener.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QJsonDocument>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace tds_test {

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFileAtomically(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out) throw std::runtime_error("cannot write " + temporary);
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
        throw std::runtime_error("cannot replace " + path);
}

}  // namespace

TdsListener::TdsListener(const std::string& scriptJson) {
    char pattern[] = "/tmp/v2m-tds-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("cannot create a folder for the TDS listener");
    folder_ = pattern;
    WriteFileAtomically(Path("script.json"), scriptJson);
    std::ofstream(Path("requests.jsonl")).close();

    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("cannot create a pipe for the TDS listener");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    const std::string program = std::string(V2M_SOURCE_DIR) + "/tests/support/tds_listener.py";
    const std::string script = Path("script.json"), log = Path("requests.jsonl");
    const char* argv[] = {"python3", program.c_str(), "--script", script.c_str(), "--log", log.c_str(), nullptr};
    const int spawned = posix_spawnp(&pid_, "python3", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        pid_ = -1;
        throw std::runtime_error("cannot start python3 for the TDS listener");
    }

    // The first line the listener prints is its port.
    std::string line;
    pollfd p{out[0], POLLIN, 0};
    while (line.find('\n') == std::string::npos && poll(&p, 1, 20000) > 0) {
        char buffer[64];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        line.append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
    port_ = std::atoi(line.c_str());
    if (port_ <= 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
        throw std::runtime_error("the TDS listener did not report its port");
    }
}

TdsListener::~TdsListener() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    for (const char* name : {"script.json", "script.json.new", "requests.jsonl"})
        std::remove(Path(name).c_str());
    rmdir(folder_.c_str());
}

void TdsListener::SetScript(const std::string& scriptJson) {
    WriteFileAtomically(Path("script.json"), scriptJson);
}

std::vector<QJsonObject> TdsListener::Requests() const {
    std::vector<QJsonObject> requests;
    std::istringstream lines(ReadFile(Path("requests.jsonl")));
    for (std::string line; std::getline(lines, line);) {
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(line));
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

QJsonObject TdsListener::LastRequestWith(const std::string& part) const {
    QJsonObject found;
    for (const auto& r : Requests())
        if (r.value("text").toString().toStdString().find(part) != std::string::npos) found = r;
    return found;
}

std::string TdsListener::OledbString(const std::string& extra) const {
    std::string s = "Provider=SQLOLEDB.1;Password=pa55word;Persist Security Info=True;User ID=sa;"
                    "Initial Catalog=MARDON;Data Source=127.0.0.1," + std::to_string(port_);
    if (!extra.empty()) s += ";" + extra;
    return s;
}

std::string TdsListener::Path(const char* name) const { return folder_ + "/" + name; }

}  // namespace tds_test
