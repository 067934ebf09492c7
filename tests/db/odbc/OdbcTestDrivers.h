// ODBC drivers registered for one test program, without root: a private
// odbcinst.ini in a temporary folder that ODBCSYSINI points at. Call before
// the program's first ODBC call (the driver manager reads the path once).
// Also a loopback port for the tests of a server that does not answer.
#pragma once

#include <arpa/inet.h>
#include <glob.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace odbc_test {

// The first file that matches one of the patterns; "" when none.
inline std::string FindLibrary(const std::vector<std::string>& patterns) {
    for (const auto& pattern : patterns) {
        glob_t g{};
        const bool found = glob(pattern.c_str(), 0, nullptr, &g) == 0 && g.gl_pathc > 0;
        std::string path = found ? g.gl_pathv[0] : "";
        globfree(&g);
        if (found) return path;
    }
    return {};
}

inline std::string SqliteOdbcLibrary() {
    return FindLibrary({"/usr/lib/*/odbc/libsqlite3odbc.so", "/usr/lib/odbc/libsqlite3odbc.so",
                        "/usr/lib64/libsqlite3odbc.so", "/usr/local/lib/libsqlite3odbc.so"});
}

inline std::string FreeTdsLibrary() {
    return FindLibrary({"/usr/lib/*/odbc/libtdsodbc.so", "/usr/lib/odbc/libtdsodbc.so",
                        "/usr/lib64/libtdsodbc.so", "/usr/local/lib/libtdsodbc.so"});
}

// Writes odbcinst.ini with the given (name, library) drivers, skipping those
// whose library is missing, and points the driver manager at it. Returns the folder.
inline std::string RegisterDrivers(const std::vector<std::pair<std::string, std::string>>& drivers) {
    static std::string folder;
    if (!folder.empty()) return folder;
    char pattern[] = "/tmp/v2m-odbcini-XXXXXX";
    folder = mkdtemp(pattern) ? pattern : "/tmp";
    std::ofstream ini(folder + "/odbcinst.ini");
    for (const auto& [name, library] : drivers) {
        if (library.empty()) continue;
        ini << "[" << name << "]\nDriver=" << library << "\nUsageCount=1\n\n";
    }
    ini.close();
    std::ofstream(folder + "/odbc.ini").close();
    std::atexit([] {
        std::remove((folder + "/odbcinst.ini").c_str());
        std::remove((folder + "/odbc.ini").c_str());
        rmdir(folder.c_str());
    });
    setenv("ODBCSYSINI", folder.c_str(), 1);
    setenv("ODBCINSTINI", "odbcinst.ini", 1);
    setenv("ODBCINI", (folder + "/odbc.ini").c_str(), 1);
    return folder;
}

// A TCP port on this machine: listening (the kernel completes the handshake,
// nobody ever answers) or closed again (nothing listens).
class LocalPort {
public:
    explicit LocalPort(bool listening) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
            (listening && listen(fd_, 8) != 0)) {
            if (fd_ >= 0) close(fd_);
            throw std::runtime_error("cannot take a loopback port");
        }
        port_ = ntohs(address.sin_port);
        if (!listening) close(std::exchange(fd_, -1));
    }
    ~LocalPort() {
        if (fd_ >= 0) close(fd_);
    }
    LocalPort(const LocalPort&) = delete;
    LocalPort& operator=(const LocalPort&) = delete;
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace odbc_test
