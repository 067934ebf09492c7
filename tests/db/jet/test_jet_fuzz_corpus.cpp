// Replays the inputs that made the Jet reader crash, hang or run out of
// memory during fuzzing (tests/db/jet/fuzz/*.txt). Each is a real sample file
// with a few bytes changed; see the README there.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>
#include <sstream>

#include "db/jet/JetBackend.h"
#include "db/jet/JetFile.h"
#include "tests/db/jet/JetTestFiles.h"

using namespace jettest;

namespace {

struct Entry {
    std::string name;
    std::string note;
    bool fixed = false;   // the reader itself copes; otherwise only the child process does
    std::string bytes;
};

Entry Load(const std::string& path) {
    Entry e;
    e.name = path.substr(path.rfind('/') + 1);
    std::istringstream in(ReadBytes(path));
    std::string line, base;
    std::vector<std::pair<size_t, int>> changes;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        if (line[0] == '#') e.note += line.substr(1);
        else if (line.rfind("base ", 0) == 0) base = line.substr(5);
        else if (line.rfind("expect ", 0) == 0) e.fixed = line.substr(7) == "fixed";
        else changes.emplace_back(std::stoul(line.substr(0, line.find(' ')), nullptr, 16),
                                  std::stoi(line.substr(line.find(' ') + 1), nullptr, 16));
    }
    e.bytes = ReadBytes(JetSamplesFolder() + "/" + base);
    if (e.bytes.empty()) throw std::runtime_error(e.name + ": no base file " + base);
    for (const auto& [offset, value] : changes) {
        if (offset >= e.bytes.size()) throw std::runtime_error(e.name + ": change past the end");
        e.bytes[offset] = static_cast<char>(value);
    }
    return e;
}

std::vector<std::string> CorpusFiles() {
    const QDir dir(QString(V2M_SOURCE_DIR) + "/tests/db/jet/fuzz");
    std::vector<std::string> files;
    for (const auto& name : dir.entryList({"*.txt"}, QDir::Files, QDir::Name))
        files.push_back(dir.filePath(name).toStdString());
    return files;
}

// Opens and reads every table in this process, inside a child so that a
// crash fails the test instead of ending it. True when the child ended
// normally within 60 seconds.
bool ReadsInProcess(const Entry& e, std::string& why) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(60);
        try {
            db::jet::JetFile file(e.bytes.data(), e.bytes.size(), e.name);
            for (const auto& table : file.ReadSchema().tables) {
                try {
                    file.ReadRows(table.name, [](std::vector<db::Variant>&) {});
                } catch (const db::DbError&) {
                }
            }
        } catch (const db::DbError&) {
        }
        _exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) why = "signal " + std::to_string(WTERMSIG(status));
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

TEST(JetFuzzCorpus, KnownBadFilesFailCleanly) {
    SKIP_WITHOUT_JET_SAMPLES();
    const auto files = CorpusFiles();
    ASSERT_FALSE(files.empty());
    ScopedEnv timeout("V2M_JET_READER_TIMEOUT", "5");
    QTemporaryDir dir;
    for (const auto& path : files) {
        const Entry e = Load(path);
        SCOPED_TRACE(e.name + ":" + e.note);
        const std::string copy = dir.filePath(QString::fromStdString(e.name + ".mdb")).toStdString();
        WriteBytes(copy, e.bytes);
        try {
            auto backend = db::OpenJetBackend(copy, {});
            for (const auto& table : backend->TableNames()) {
                try {
                    backend->Select("SELECT * FROM [" + table + "]", {});
                } catch (const db::DbError& err) {
                    EXPECT_NE(std::string(err.what()).find(copy), std::string::npos) << err.what();
                }
            }
        } catch (const db::DbError& err) {
            EXPECT_NE(std::string(err.what()).find(copy), std::string::npos) << err.what();
        }
        if (e.fixed) {
            std::string why;
            EXPECT_TRUE(ReadsInProcess(e, why)) << "the reader no longer copes in this process: " << why;
        }
    }
}
