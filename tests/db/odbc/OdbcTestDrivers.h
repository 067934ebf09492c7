// ODBC drivers registered for one test program, without root: a private
// odbcinst.ini in a temporary folder that ODBCSYSINI points at. Call before
// the program's first ODBC call (the driver manager reads the path once).
#pragma once

#include <glob.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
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

}  // namespace odbc_test
