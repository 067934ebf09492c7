// Figures of the data-access layer on SQLite files: Locate cost at two table
// sizes, and update-or-append posted row by row beside a plain prepared
// INSERT loop in one transaction. Prints "name: value unit" lines.
#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "db/access/Connection.h"
#include "db/access/Query.h"
#include "db/sqlite/SqliteBackend.h"

namespace {

using Clock = std::chrono::steady_clock;

// The time elapsed since `since` on the steady clock, in seconds as a double, so rounds can be
// compared and divided.
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Runs one SQL statement; any failure prints the statement with SQLite's message and ends the
// benchmark with status 1.
void Exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, err ? err : "?");
        std::exit(1);
    }
}

// CardNo is the primary key, so a Locate on it matches at most one row; columns left unbound on
// insert take their defaults or NULL.
const char* kCreate =
    "CREATE TABLE CardData (CardNo VARCHAR(20), HolderNo VARCHAR(20), CardType SMALLINT DEFAULT '0', "
    "Counter INT DEFAULT '0', StartDate DATETIME, Enabled BIT, PRIMARY KEY (CardNo))";

// A database file with the table and rows 0..rows-1.
std::string MakeFile(const std::filesystem::path& dir, const std::string& name, int rows) {
    // Row i gets CardNo "C"+i, HolderNo "H"+(i % 1000) and Counter i; for i = 1234 that is C1234,
    // H234, 1234. With rows 0 the file holds only the empty table.
    const std::string path = (dir / name).string();
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    Exec(db, kCreate);
    // All inserts go in one transaction, so the file is written once at COMMIT.
    Exec(db, "BEGIN");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO CardData (CardNo, HolderNo, Counter) VALUES (?, ?, ?)", -1, &insert, nullptr);
    for (int i = 0; i < rows; ++i) {
        const std::string card = "C" + std::to_string(i);
        sqlite3_bind_text(insert, 1, card.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, ("H" + std::to_string(i % 1000)).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 3, i);
        sqlite3_step(insert);
        // Resetting the statement lets the next row bind new values to the same prepared INSERT.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    Exec(db, "COMMIT");
    sqlite3_close(db);
    return path;
}

// The SQLite file's path goes in the Data Source part of the string handed to db::Connection.
std::string JetString(const std::string& path) {
    return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path + ";Persist Security Info=False";
}

// Nanoseconds per Locate on a numeric and on a text key.
double LocateCost(const std::filesystem::path& dir, int rows) {
    // Opens a query over the whole table and times random Locates on both keys; the result is
    // nanoseconds per single Locate.
    db::Connection conn;
    conn.ConnectionString = JetString(MakeFile(dir, "locate" + std::to_string(rows) + ".mdb", rows));
    conn.Open();
    db::Query q;
    q.SetConnection(&conn);
    q.SQL.Add(" SELECT * FROM CardData ");
    q.Open();
    // The warm-up calls keep first-use work out of the timed rounds.
    q.Locate("Counter", {"0"});   // the index is built on first use
    q.Locate("CardNo", {"C0"});
    // The fixed seed repeats the same key sequence each run, and keys span 0..rows-1, so every key
    // exists.
    std::mt19937 random(42);
    std::uniform_int_distribution<int> pick(0, rows - 1);
    const int lookups = 100000;
    // The best of five rounds: the least disturbed by the rest of the machine.
    double best = 1e18;
    for (int round = 0; round < 5; ++round) {
        int found = 0;
        const auto start = Clock::now();
        for (int i = 0; i < lookups; ++i) {
            const int key = pick(random);
            // The rewind to the first row is part of each measured lookup pair.
            q.First();
            found += q.Locate("Counter", {std::to_string(key)});
            found += q.Locate("CardNo", {"C" + std::to_string(key)});
        }
        // Each iteration does two Locates, hence 2 * lookups; 0.2 s for 200,000 Locates gives
        // 1,000 ns.
        best = std::min(best, Seconds(start) * 1e9 / (2.0 * lookups));
        // Every key exists, so a short count means a Locate missed; it is reported but the round
        // still counts.
        if (found != 2 * lookups) std::fprintf(stderr, "locate: %d of %d found\n", found, 2 * lookups);
    }
    const double ns = best;
    return ns;
}

}  // namespace

int main() {
    db::ConfigureSqlite();   // as in the program, before any use of SQLite
    // mkdtemp replaces the XXXXXX with a unique name and creates the folder; failing that, the
    // benchmark returns 1.
    std::string pattern = (std::filesystem::temp_directory_path() / "v2m-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 1;
    const std::filesystem::path dir = pattern;

    const double small = LocateCost(dir, 1000);
    const double large = LocateCost(dir, 200000);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is in KiB on Linux, so dividing by 1024 gives MB.
    const double peakAfterLocate = usage.ru_maxrss / 1024.0;
    std::printf("locate_1000_rows: %.0f ns\n", small);
    std::printf("locate_200000_rows: %.0f ns\n", large);
    std::printf("locate_ratio_200000_to_1000: %.2f x\n", large / small);
    // A snapshot of 200,000 six-column rows with two Locate indexes, at its peak.
    std::printf("peak_memory_after_200000_row_snapshot: %.0f MB\n", peakAfterLocate);

    const int rows = 100000;
    double appendRate = 0;
    // Update-or-append posted one by one, as a converter writes: first into
    // an empty table (every row appended), then again (every row updated).
    {
        db::Connection conn;
        conn.ConnectionString = JetString(MakeFile(dir, "post.mdb", 0));
        conn.RequireWritable = true;
        conn.Open();
        db::Query q;
        q.SetConnection(&conn);
        q.SQL.Add(" SELECT * FROM CardData ");
        q.Open();
        // The same open query serves both passes: in the first the table is empty, so every Locate
        // fails and the row is appended; in the second every card is found and edited.
        for (const char* pass : {"append", "update"}) {
            const auto start = Clock::now();
            for (int i = 0; i < rows; ++i) {
                const std::string card = "C" + std::to_string(i);
                if (q.Locate("CardNo", {card})) {
                    q.Edit();
                } else {
                    q.Append();
                    q.FieldByName("CardNo").SetAsString(card);
                }
                q.FieldByName("HolderNo").SetAsString("H" + std::to_string(i % 1000));
                // CardType records which pass wrote the row: "1" for append, "2" for update.
                q.FieldByName("CardType").SetAsString(pass[0] == 'a' ? "1" : "2");
                q.FieldByName("StartDate").SetAsString("2024-01-02");
                q.FieldByName("Enabled").SetAsString("True");
                q.Post();
            }
            // For example, 100,000 rows in 4 s gives 25,000 rows/s.
            const double rate = rows / Seconds(start);
            // Only the append rate is kept, for the ratio against the plain INSERT loop.
            if (pass[0] == 'a') appendRate = rate;
            std::printf("update_or_append_%s: %.0f rows/s\n", pass, rate);
        }
        q.Close();
        conn.Close();
    }
    // The same rows through one prepared INSERT in one transaction.
    double insertRate = 0;
    {
        const std::string path = MakeFile(dir, "insert.mdb", 0);
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        // These SQLite settings are made before the clock starts, so they are not timed.
        Exec(db, "PRAGMA journal_mode=WAL");
        Exec(db, "PRAGMA synchronous=NORMAL");
        // The timing covers BEGIN, preparing, all inserts and COMMIT.
        const auto start = Clock::now();
        Exec(db, "BEGIN");
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO CardData (CardNo, HolderNo, CardType, StartDate, Enabled) "
                           "VALUES (?, ?, ?, ?, ?)",
                           -1, &insert, nullptr);
        for (int i = 0; i < rows; ++i) {
            const std::string card = "C" + std::to_string(i);
            const std::string holder = "H" + std::to_string(i % 1000);
            sqlite3_bind_text(insert, 1, card.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, holder.c_str(), -1, SQLITE_TRANSIENT);
            // CardType 1 and Enabled 1 match what the append pass writes; Counter keeps its
            // default.
            sqlite3_bind_int(insert, 3, 1);
            sqlite3_bind_text(insert, 4, "2024-01-02", -1, SQLITE_STATIC);
            sqlite3_bind_int(insert, 5, 1);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        Exec(db, "COMMIT");
        insertRate = rows / Seconds(start);
        sqlite3_close(db);
    }
    std::printf("prepared_insert_one_transaction: %.0f rows/s\n", insertRate);
    // For example, 200,000 against 25,000 rows/s prints 8.00 x.
    std::printf("insert_to_update_or_append_ratio: %.2f x\n", insertRate / appendRate);

    // The error_code form keeps a failed cleanup from throwing; the benchmark still returns 0.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return 0;
}
