// A write to an SQLite file whose write lock another program holds: how
// often the connection's handler runs while the write waits, how soon the
// wait ends once the handler asks to stop, and when a wait runs out.
// Prints "name: value unit" lines.
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "db/access/Connection.h"
#include "db/access/Query.h"
#include "db/sqlite/SqliteBackend.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void Insert(db::Connection& conn) {
    db::Query q;
    q.SetConnection(&conn);
    q.SQL.Add(" INSERT INTO T VALUES (1) ");
    q.ExecSQL();
}

}  // namespace

int main() {
    std::string dir = (std::filesystem::temp_directory_path() / "v2m-lock-wait-XXXXXX").string();
    if (!mkdtemp(dir.data())) return 1;
    const std::string path = dir + "/new.db";
    sqlite3* other = nullptr;
    sqlite3_open(path.c_str(), &other);
    sqlite3_exec(other, "CREATE TABLE T (a INT); PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    {
        db::Connection conn;
        conn.ConnectionString = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path;
        conn.RequireWritable = true;
        conn.Open();
        sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);

        // The handler asks to stop once the write has waited a second.
        constexpr std::chrono::seconds kCancelAfter{1};
        const auto start = Clock::now();
        auto last = start;
        Clock::duration longestGap{};
        Clock::time_point cancelAt{};
        conn.SetWhileWaiting([&] {
            const auto now = Clock::now();
            if (now - last > longestGap) longestGap = now - last;
            last = now;
            if (now - start < kCancelAfter) return false;
            if (cancelAt == Clock::time_point{}) cancelAt = now;
            return true;
        });
        try {
            Insert(conn);
        } catch (const db::Cancelled&) {
        }
        const auto end = Clock::now();
        std::printf("lock_wait.longest_handler_gap: %.1f ms\n", Ms(longestGap));
        std::printf("lock_wait.cancel_to_statement_end: %.1f ms\n", Ms(end - cancelAt));

        // A wait that runs out.
        conn.SetWhileWaiting([] { return false; });
        dynamic_cast<db::SqliteBackend&>(conn.backend()).SetLockWait(2000);
        const auto waitStart = Clock::now();
        try {
            Insert(conn);
        } catch (const db::RowsLostError&) {
        }
        std::printf("lock_wait.run_out_after_2000ms_wait: %.1f ms\n", Ms(Clock::now() - waitStart));
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    sqlite3_close(other);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return 0;
}
