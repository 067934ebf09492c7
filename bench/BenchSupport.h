// What the benchmarks share: the example schemas, SQLite files built row by
// row, a JPEG picture of a given size, the process's peak resident memory.
#pragma once

#include <sqlite3.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QRandomGenerator>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "db/sqlite/SqliteBackend.h"
#include "ui/LangText.h"
#include "ui/MessageBox.h"

namespace bench_support {

[[noreturn]] inline void Die(const std::string& why) {
    std::cerr << "bench: " << why << "\n";
    std::exit(1);
}

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// A SQLite database file the benchmark builds or reads; any failure ends it.
class Db {
public:
    explicit Db(const std::string& path) {
        if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) Die("cannot open " + path);
    }
    ~Db() { sqlite3_close(db_); }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;
    sqlite3* get() const { return db_; }

    void Exec(const std::string& sql) {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK)
            Die(std::string(err ? err : "?") + " in: " + sql.substr(0, 200));
    }
    long long Count(const std::string& table) {
        sqlite3_stmt* stmt = nullptr;
        long long n = -1;
        if (sqlite3_prepare_v2(db_, ("SELECT count(*) FROM " + table).c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            n = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
        return n;
    }
    // Columns of a table: name and declared type.
    std::vector<std::pair<std::string, std::string>> Columns(const std::string& table) {
        std::vector<std::pair<std::string, std::string>> columns;
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db_, ("PRAGMA table_info(" + table + ")").c_str(), -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            columns.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)),
                                 reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2)));
        sqlite3_finalize(stmt);
        return columns;
    }
    // `rows` rows of `table`; value(column, type, row) gives each value as text ("" stores NULL).
    void Fill(const std::string& table, long long rows,
              const std::function<std::string(const std::string&, const std::string&, long long)>& value) {
        const auto columns = Columns(table);
        std::string sql = "INSERT INTO " + table + " VALUES (";
        for (size_t c = 0; c < columns.size(); ++c) sql += c ? ",?" : "?";
        sql += ")";
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) Die(sqlite3_errmsg(db_));
        Exec("BEGIN");
        for (long long r = 0; r < rows; ++r) {
            for (size_t c = 0; c < columns.size(); ++c) {
                const std::string v = value(columns[c].first, columns[c].second, r);
                if (v.empty())
                    sqlite3_bind_null(stmt, static_cast<int>(c + 1));
                else
                    sqlite3_bind_text(stmt, static_cast<int>(c + 1), v.data(), static_cast<int>(v.size()),
                                      SQLITE_TRANSIENT);
            }
            if (sqlite3_step(stmt) != SQLITE_DONE) Die(table + ": " + sqlite3_errmsg(db_));
            sqlite3_reset(stmt);
        }
        Exec("COMMIT");
        sqlite3_finalize(stmt);
    }

    // The tables and indexes of the database in `path`, empty.
    void CopySchema(const std::string& path) {
        Exec("ATTACH '" + path + "' AS model");
        sqlite3_stmt* stmt = nullptr;
        std::vector<std::string> statements;
        if (sqlite3_prepare_v2(db_,
                               "SELECT sql FROM model.sqlite_master WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite_%' "
                               "ORDER BY type = 'index', rowid",
                               -1, &stmt, nullptr) != SQLITE_OK)
            Die(sqlite3_errmsg(db_));
        while (sqlite3_step(stmt) == SQLITE_ROW)
            statements.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
        Exec("DETACH model");
        for (const std::string& sql : statements) Exec(sql);
    }

    // Every row of `from` inserted into `table` one statement at a time (one
    // prepared INSERT per row), as a converter posts its rows; the seconds.
    double CopyRowByRow(const std::string& from, const std::string& table) {
        const auto start = Clock::now();
        const auto columns = Columns(table);
        std::string sql = "INSERT INTO main." + table + " VALUES (";
        for (size_t c = 0; c < columns.size(); ++c) sql += c ? ",?" : "?";
        sql += ")";
        sqlite3_stmt* insert = nullptr;
        sqlite3_stmt* read = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &insert, nullptr) != SQLITE_OK ||
            sqlite3_prepare_v2(db_, ("SELECT * FROM " + from + "." + table).c_str(), -1, &read, nullptr) != SQLITE_OK)
            Die(sqlite3_errmsg(db_));
        while (sqlite3_step(read) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(read); ++c) sqlite3_bind_value(insert, c + 1, sqlite3_column_value(read, c));
            if (sqlite3_step(insert) != SQLITE_DONE) Die(table + ": " + sqlite3_errmsg(db_));
            sqlite3_reset(insert);
        }
        sqlite3_finalize(read);
        sqlite3_finalize(insert);
        return Seconds(start);
    }

private:
    sqlite3* db_ = nullptr;
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) Die("cannot read " + path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// As the program starts, without a display; before the QApplication is
// made. SQLite is configured first, as in the program, where its first use
// is the data layer's.
inline void StartHeadless() {
    db::ConfigureSqlite();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    InitLangText();
}

// Message boxes are printed, never shown.
inline void PrintBoxes() {
    SetMessageBoxSink([](const QString& text, const QString& title, int) {
        std::cerr << "box: " << title.toStdString() << ": " << text.toStdString() << "\n";
        return 1;
    });
}

// A new folder of this run under the temporary folder.
inline std::filesystem::path NewTemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "v2m-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) Die("cannot make a temporary folder");
    return pattern;
}

// The SQL text of examples/schema/`name`.
inline std::string Schema(const std::string& name) {
    return ReadFile(std::string(V2M_SOURCE_DIR) + "/examples/schema/" + name);
}

// A JPEG picture of about `kb` KB: noise, which compresses little, on a
// side found by halving.
inline QByteArray PhotoBytes(int kb) {
    const auto encode = [](int side) {
        QImage image(side, side * 4 / 3, QImage::Format_RGB32);
        QRandomGenerator noise(side);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, noise.generate() | 0xFF000000u);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 70);
        return bytes;
    };
    int low = 8, high = 2048;
    while (high - low > 2) {
        const int side = (low + high) / 2;
        (encode(side).size() < kb * 1024 ? low : high) = side;
    }
    return encode(low);
}

// The peak resident memory of this process so far.
inline long PeakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace bench_support
