// SQLite files for the tests, built from SQL text in a temporary folder that
// goes away with the environment.
#pragma once

#include <sqlite3.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace testenv {

// Owns a temporary folder for the lifetime of the object and numbers the database files made in
// it.
class SqliteFiles {
public:
    SqliteFiles() {
        std::string pattern = (std::filesystem::temp_directory_path() / "v2m-sqlite-XXXXXX").string();
        // mkdtemp fills in the six X characters in place, so the buffer of `pattern` becomes the
        // name of the folder it created.
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
        dir_ = pattern;
    }
    ~SqliteFiles() {
        // The error_code overload keeps the destructor from throwing, and a folder that cannot be
        // removed is left behind.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    // Copying is deleted because each copy's destructor would remove the same folder.
    SqliteFiles(const SqliteFiles&) = delete;
    SqliteFiles& operator=(const SqliteFiles&) = delete;

    // A new database file (named like the program's .mdb files) holding what
    // the statements create.
    std::string MakeFile(const std::vector<std::string>& statements) {
        // The counter gives db1.mdb, db2.mdb and so on, so each call gets a new file.
        const std::string path = Path("db" + std::to_string(++count_) + ".mdb");
        sqlite3* db = nullptr;
        if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) throw std::runtime_error("cannot create " + path);
        // All statements run in one transaction, so a failing one closes the handle before COMMIT
        // and leaves none of them in the file.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (const auto& sql : statements) {
            char* err = nullptr;
            if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
                // SQLite may leave `err` null; "?" stands in.
                const std::string message = std::string(err ? err : "?") + " in: " + sql;
                sqlite3_free(err);
                sqlite3_close(db);
                throw std::runtime_error(message);
            }
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return path;
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    static std::string JetString(const std::string& path, const std::string& password = "") {
        return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path +
               ";Persist Security Info=False;Jet OLEDB:Database Password=" + password;
    }

private:
    std::filesystem::path dir_;
    int count_ = 0;
};

// The environment of the conformance suites.
struct SqliteEnv {
    std::string Create(const std::vector<std::string>& statements) {
        return SqliteFiles::JetString(files.MakeFile(statements));
    }
    SqliteFiles files;
};

}  // namespace testenv
