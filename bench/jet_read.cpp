// Rows per second reading every table of a Jet file through the Jet backend
// (open, then " SELECT * FROM T " of each table), beside mdb-export of the
// same tables in the same run.
//
//   bench_jet_read [file.mdb] [rounds]
// The file defaults to the shared nwind sample (Jet 3). Both readers decode
// Jet 3 text in the code page of the file's header unless MDB_JET3_CHARSET
// names another.
#include <malloc.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "db/access/Backend.h"
#include "db/jet/JetBackend.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

std::string DefaultFile() {
    std::string here = __FILE__;   // .../main/bench/jet_read.cpp
    here = here.substr(0, here.rfind('/'));
    here = here.substr(0, here.rfind('/'));
    return here + "/../shared/testdata/jet/nwind-jet3.mdb";
}

// The heap bytes in use: the growth across a load, once its result is
// freed, is the backend's in-memory copy (SQLite's own memory count is off
// in the program).
long long HeapInUse() { return static_cast<long long>(mallinfo2().uordblks); }

}  // namespace

int main(int argc, char** argv) {
    const std::string file = argc > 1 ? argv[1] : DefaultFile();
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    try {
        long long rows = 0;
        std::vector<std::string> tables;
        double backend = 0;
        for (int r = 0; r < rounds; ++r) {
            const auto start = std::chrono::steady_clock::now();
            auto jet = db::OpenJetBackend(file, "");
            tables = jet->TableNames();
            long long n = 0;
            for (const auto& t : tables) n += static_cast<long long>(jet->Select(" SELECT * FROM [" + t + "] ", {}).rows.size());
            backend += Seconds(start);
            rows = n;
        }

        double exporter = 0;
        for (int r = 0; r < rounds; ++r) {
            const auto start = std::chrono::steady_clock::now();
            for (const auto& t : tables) {
                const std::string cmd = "mdb-export '" + file + "' '" + t + "' > /dev/null";
                const int rc = std::system(cmd.c_str());
                if (rc != 0) {
                    std::cerr << "mdb-export failed on " << t << "\n";
                    return 1;
                }
            }
            exporter += Seconds(start);
        }

        // Each table loaded on its own: the cost of a row of the load, and
        // what the in-memory copy and the result of " SELECT * " take per row.
        {
            auto jet = db::OpenJetBackend(file, "");
            long long copyTotal = 0;
            for (const auto& t : tables) {
                const long long before = HeapInUse();
                const auto start = std::chrono::steady_clock::now();
                db::RowSet result = jet->Select(" SELECT * FROM [" + t + "] ", {});
                const double seconds = Seconds(start);
                const size_t rowCount = result.rows.size(), columnCount = result.columns.size();
                result = db::RowSet();
                const long long copy = HeapInUse() - before;
                copyTotal += copy;
                const double n = static_cast<double>(std::max<std::size_t>(1, rowCount));
                std::string name = t;
                for (char& c : name)
                    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                std::printf("jet_table_%s_rows: %zu rows of %zu columns\n", name.c_str(), rowCount, columnCount);
                std::printf("jet_table_%s_load_per_row: %.1f us\n", name.c_str(), seconds * 1e6 / n);
                std::printf("jet_table_%s_memory_copy_per_row: %.0f bytes\n", name.c_str(), copy / n);
            }
            std::printf("jet_read_file_bytes: %lld bytes\n", static_cast<long long>(std::filesystem::file_size(file)));
            std::printf("jet_read_copy_bytes: %lld bytes\n", copyTotal);
        }

        const double total = static_cast<double>(rows) * rounds;
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("jet_read_file: %s\n", file.c_str());
        std::printf("jet_read_tables: %zu tables\n", tables.size());
        std::printf("jet_read_rows: %lld rows\n", rows);
        std::printf("jet_read_backend: %.0f rows/s\n", total / backend);
        std::printf("jet_read_mdb_export: %.0f rows/s\n", total / exporter);
        std::printf("jet_read_speedup: %.2f x\n", exporter / backend);
        std::printf("jet_read_peak_rss: %ld KiB\n", usage.ru_maxrss);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}
