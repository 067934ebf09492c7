// The two real Jet files of the shared test data, mdb-export as a second
// opinion, and damaged copies made in a temporary folder.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <QTemporaryDir>

#include "tests/support/SharedTestData.h"

namespace jettest {

inline std::string Jet4File() { return JetSamplesFolder() + "/DateTest-jet4.mdb"; }
inline std::string Jet3File() { return JetSamplesFolder() + "/nwind-jet3.mdb"; }

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            had_ = true;
            old_ = old;
        }
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (had_) ::setenv(name_.c_str(), old_.c_str(), 1);
        else ::unsetenv(name_.c_str());
    }

private:
    std::string name_, old_;
    bool had_ = false;
};

// mdb-export's rows of a table: NULL as "\x01", dates as "YYYY-MM-DD
// HH:MM:SS", binary as upper-case hex. Jet 3 text is read as CP1252.
inline std::vector<std::vector<std::string>> Export(const std::string& file, const std::string& table) {
    const std::string cmd = "MDB_JET3_CHARSET=CP1252 mdb-export -H -Q -d '\x1f' -R '\x1e' -0 '\x01' "
                            "-T '%Y-%m-%d %H:%M:%S' -b hex '" + file + "' '" + table + "'";
    FILE* pipe = ::popen(cmd.c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot run mdb-export");
    std::string out;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    if (::pclose(pipe) != 0) throw std::runtime_error("mdb-export failed on " + table);
    std::vector<std::vector<std::string>> rows;
    size_t start = 0;
    while (start < out.size()) {
        size_t end = out.find('\x1e', start);
        if (end == std::string::npos) end = out.size();
        std::vector<std::string> row;
        const std::string line = out.substr(start, end - start);
        size_t a = 0;
        for (;;) {
            const size_t b = line.find('\x1f', a);
            row.push_back(line.substr(a, b == std::string::npos ? std::string::npos : b - a));
            if (b == std::string::npos) break;
            a = b + 1;
        }
        rows.push_back(row);
        start = end + 1;
    }
    return rows;
}

// A damaged copy of a file in `dir`, made by `damage`.
template <typename F>
std::string DamagedCopy(const QTemporaryDir& dir, const std::string& source, const std::string& name, F damage) {
    std::string bytes = ReadBytes(source);
    damage(bytes);
    const std::string path = dir.filePath(QString::fromStdString(name)).toStdString();
    WriteBytes(path, bytes);
    return path;
}

}  // namespace jettest
