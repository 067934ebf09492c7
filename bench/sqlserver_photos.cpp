// Holders with photos converted into a SQL Server new database twice in a
// row (the first run appends every holder, the second updates them), through
// the real FreeTDS driver against the scripted TDS listener
// (tests/support/tds_listener.py), which holds the new database's holder
// table as a server would. Each number of holders runs in a process of its
// own, so that each peak is its own; the listener is a process of its own
// too, and its memory is not counted.
//
//   bench_sqlserver_photos [photo KB] [holders ...]
//
// Defaults: a photo of about 90 KB for every holder, 2,000 and then 6,000
// holders. Prints "name: value unit" lines: the converter's peak resident
// memory, the requests for each posted row and the seconds of each run, and
// the ratio of the last peak to the first.
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRadioButton>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "conversion/ConverterLoop.h"
#include "db/sqlite/SqliteBackend.h"
#include "tests/support/TdsListener.h"
#include "ui/LangText.h"
#include "ui/MessageBox.h"
#include "ui/TfrmMain.h"
#include "ui/TfrmProcess.h"

namespace {

using namespace bench_support;

// The old database: `holders` holders, each with the photo at `photo`.
void BuildOld(const std::string& path, int holders, const std::string& photo) {
    Db db(path);
    db.Exec(Schema("old.sql"));
    db.Fill("DepartmentData", 20, [](const std::string& c, const std::string&, long long d) {
        return (c == "DepartmentNo" ? "D" : "Department ") + std::to_string(d);
    });
    db.Fill("HolderData", holders, [&](const std::string& c, const std::string&, long long h) -> std::string {
        if (c == "HolderNo" || c == "JobTitle") return std::to_string(100000 + h);
        if (c == "HolderName") return "Holder " + std::to_string(h);
        if (c == "DepartmentNo") return "D" + std::to_string(h % 20);
        if (c == "PhotoFileName") return photo;
        return {};
    });
}

// A table of the new database's schema (examples/schema/new.sql) as the
// listener holds it: its columns with their key and defaults, no rows.
QJsonObject ListenerTable(sqlite3* schema, const std::string& table) {
    QJsonArray columns;
    sqlite3_stmt* info = nullptr;
    sqlite3_prepare_v2(schema, ("SELECT name, type, dflt_value, pk FROM pragma_table_info('" + table + "')").c_str(),
                       -1, &info, nullptr);
    while (sqlite3_step(info) == SQLITE_ROW) {
        const std::string declared = reinterpret_cast<const char*>(sqlite3_column_text(info, 1));
        const size_t open = declared.find('(');
        QJsonObject column{{"name", reinterpret_cast<const char*>(sqlite3_column_text(info, 0))},
                           {"type", QString::fromStdString(declared.substr(0, open)).toLower()}};
        if (open != std::string::npos) column["size"] = std::atoi(declared.c_str() + open + 1);
        if (sqlite3_column_type(info, 2) != SQLITE_NULL) column["default"] = sqlite3_column_int(info, 2);
        if (sqlite3_column_int(info, 3) > 0) column["key"] = true;
        columns.append(column);
    }
    sqlite3_finalize(info);
    return {{"columns", columns}};
}

std::string ListenerScript() {
    Db schema(":memory:");
    schema.Exec(Schema("new.sql"));
    const QJsonObject tables{{"HolderData", ListenerTable(schema.get(), "HolderData")},
                             {"DepartmentData", ListenerTable(schema.get(), "DepartmentData")}};
    const QJsonObject script{{"database", "MARDON"}, {"log_values", false}, {"tables", tables}};
    return QJsonDocument(script).toJson().toStdString();
}

struct RunFigures {
    double seconds = 0;
    long rowRequests = 0;
    long otherRequests = 0;
};

// Converts HolderData twice into the listener; the peak resident memory.
long ConvertTwice(int argc, char** argv, int holders, int photoKb) {
    StartHeadless();
    QApplication app(argc, argv);
    PrintBoxes();
    const std::filesystem::path dir = NewTemporaryFolder();
    const std::string photo = (dir / "holder.jpg").string();
    {
        const QByteArray bytes = PhotoBytes(photoKb);
        std::ofstream out(photo, std::ios::binary);
        out.write(bytes.constData(), bytes.size());
        std::printf("sqlserver_photo_bytes: %lld bytes\n", static_cast<long long>(bytes.size()));
    }
    const std::string oldPath = (dir / "Lodex5.mdb").string();
    BuildOld(oldPath, holders, photo);
    tds_test::TdsListener server(ListenerScript());

    long peak = 0;
    {
        TfrmMain window;
        window.cbxDelete->setChecked(false);
        window.rbutMSQL02->setChecked(true);
        window.adoSource.ConnectionString = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + oldPath;
        window.adoDestination1.ConnectionString = server.OledbString();
        window.adoSource.Open();
        window.adoDestination1.Open();
        EnsureProgressWindow();
        frmProcess->bCancel = false;
        std::printf("sqlserver_%d_rss_before: %ld KiB\n", holders, PeakKiB());
        std::vector<RunFigures> runs;
        for (int run = 0; run < 2; ++run) {
            PumpWhileWaiting pump(window);
            const auto start = Clock::now();
            window.ConvertHolderData();
            RunFigures f;
            f.seconds = Seconds(start);
            runs.push_back(f);
        }
        peak = PeakKiB();
        // Counted once the peak is taken: the log is read whole. Each run
        // begins with the read of the departments.
        int run = -1;
        for (const std::string& text : server.Texts()) {
            if (text.find("FROM DepartmentData") != std::string::npos) run = std::min(run + 1, 1);
            if (run < 0) continue;
            const bool row = text.rfind("INSERT INTO [HolderData]", 0) == 0 || text.rfind("UPDATE [HolderData]", 0) == 0;
            (row ? runs[run].rowRequests : runs[run].otherRequests)++;
        }
        const char* names[] = {"append", "update"};
        for (size_t r = 0; r < runs.size(); ++r) {
            std::printf("sqlserver_%d_%s_seconds: %.2f s\n", holders, names[r], runs[r].seconds);
            std::printf("sqlserver_%d_%s_row_requests: %ld requests\n", holders, names[r], runs[r].rowRequests);
            std::printf("sqlserver_%d_%s_other_requests: %ld requests\n", holders, names[r], runs[r].otherRequests);
            std::printf("sqlserver_%d_%s_requests_per_posted_row: %.3f requests\n", holders, names[r],
                        static_cast<double>(runs[r].rowRequests + runs[r].otherRequests) / holders);
        }
        FreeProgressWindow();
        window.adoSource.Close();
        window.adoDestination1.Close();
    }
    std::printf("sqlserver_%d_peak_rss: %ld KiB\n", holders, peak);
    std::fflush(stdout);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    FreeLangText();
    return peak;
}

}  // namespace

int main(int argc, char** argv) {
    int photoKb = 90;
    std::vector<int> sizes;
    if (argc > 1) photoKb = std::max(1, std::atoi(argv[1]));
    for (int i = 2; i < argc; ++i) sizes.push_back(std::max(1, std::atoi(argv[i])));
    if (sizes.empty()) sizes = {2000, 6000};

    std::vector<long> peaks;
    for (int holders : sizes) {
        // A process for each size: its peak is its own.
        int channel[2];
        if (pipe(channel) != 0) Die("cannot make a pipe");
        std::fflush(stdout);
        const pid_t child = fork();
        if (child < 0) Die("cannot fork");
        if (child == 0) {
            close(channel[0]);
            const long peak = ConvertTwice(argc, argv, holders, photoKb);
            if (write(channel[1], &peak, sizeof peak) != sizeof peak) _exit(1);
            _exit(0);
        }
        close(channel[1]);
        long peak = 0;
        const bool read = ::read(channel[0], &peak, sizeof peak) == sizeof peak;
        close(channel[0]);
        int status = 0;
        waitpid(child, &status, 0);
        if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) Die("the run of " + std::to_string(holders) + " holders failed");
        peaks.push_back(peak);
    }
    if (peaks.size() > 1)
        std::printf("sqlserver_peak_rss_ratio_%d_to_%d: %.2f x\n", sizes.back(), sizes.front(),
                    static_cast<double>(peaks.back()) / static_cast<double>(peaks.front()));
    return 0;
}
