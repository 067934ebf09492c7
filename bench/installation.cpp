// The conversion of a whole installation, table by table, beside two floors
// of this machine: the same rows copied with INSERT ... SELECT in one
// transaction, and the same rows inserted one statement per row. Builds a
// synthetic old database in SQLite files (departments, holders, cards,
// controllers with their settings, access-log events spread over days), a
// new database and the template beside it, then runs the
// conversion as the convert button does, every table ticked, headless.
//
//   bench_installation [holders] [events] [controllers] [delete|keep] [photo KB]
//
// Defaults: 10,000 holders (and as many cards), 1,000,000 events, 99
// controllers, "Delete MARDON-4C DataBase's Data First" unticked ("delete"
// ticks it), no photos. A photo size gives every holder a JPEG file of about
// that many KB and ticks departments, holders and cards only; the photo
// floor beside it is the same files read and decoded once each plus the
// holder rows inserted in one transaction. Prints "name: value unit" lines; a
// table whose converter writes nothing shows 0 destination rows. The
// resident memory is printed before the run, at its peak and after it.
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>
#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QTimer>

#include "bench/BenchSupport.h"
#include "conversion/ConverterLoop.h"
#include "conversion/ConverterTable.h"
#include "db/sqlite/SqliteBackend.h"
#include "ui/LangText.h"
#include "ui/MessageBox.h"
#include "ui/TfrmMain.h"
#include "ui/TfrmProcess.h"

namespace {

using namespace bench_support;

struct Sizes {
    int holders = 10000;
    int events = 1000000;
    int controllers = 99;
    int days = 365;
    bool emptyFirst = false;
    int photoKb = 0;
};

// The resident memory of this process now.
long ResidentKiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

std::string Number(const char* prefix, long long n, int width) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%0*lld", prefix, width, n);
    return buf;
}

// Any column of a settings table that has no rule of its own: by its type.
std::string Filler(const std::string& type, long long row) {
    if (type.rfind("BIT", 0) == 0) return "1";
    if (type.rfind("DATETIME", 0) == 0) return "2026-01-01 08:00:00";
    if (type.rfind("VARCHAR", 0) == 0) {
        const int size = std::atoi(type.c_str() + 8);
        return std::string(static_cast<size_t>(std::min(size, 1)), static_cast<char>('1' + row % 9));
    }
    return std::to_string(1 + row % 7);
}

// One photo file per holder in `folder`, the same picture in each.
std::vector<std::string> WritePhotos(const std::filesystem::path& folder, int holders, int kb) {
    std::filesystem::create_directories(folder);
    const QByteArray bytes = PhotoBytes(kb);
    std::vector<std::string> paths;
    for (int h = 0; h < holders; ++h) {
        paths.push_back((folder / ("holder" + std::to_string(h) + ".jpg")).string());
        std::ofstream out(paths.back(), std::ios::binary);
        out.write(bytes.constData(), bytes.size());
        if (!out) Die("cannot write " + paths.back());
    }
    return paths;
}

// Each photo read and decoded once, as the load into the picture control
// does; the seconds.
double DecodePhotos(const std::vector<std::string>& paths) {
    const auto start = Clock::now();
    for (const std::string& path : paths) {
        QImage image;
        if (!image.load(QString::fromStdString(path), "JPEG")) Die("cannot decode " + path);
    }
    return Seconds(start);
}

// The old database of an installation of this size.
void BuildOld(const std::string& path, const Sizes& s, const std::vector<std::string>& photos) {
    Db db(path);
    db.Exec(Schema("old.sql"));
    const int departments = std::max(10, s.holders / 100);
    const int digits = 7;
    db.Fill("DepartmentData", departments, [&](const std::string& c, const std::string&, long long r) {
        return c == "DepartmentNo" ? Number("D", r, 4) : "Department " + std::to_string(r);
    });
    std::string appSets;
    for (int d = 1; d <= 99; ++d) appSets += Number("", d % 16 + 1, 2);
    db.Fill("HolderData", s.holders, [&](const std::string& c, const std::string&, long long r) -> std::string {
        if (c == "HolderNo") return std::to_string(100000 + r);
        if (c == "JobTitle") return Number("J", r, digits);
        if (c == "HolderName") return "Holder " + std::to_string(r);
        if (c == "DepartmentNo") return Number("D", r % departments, 4);
        if (c == "Password") return "1234";
        if (c == "AppSetData") return appSets;
        if (c == "PhotoFileName" && !photos.empty()) return photos[static_cast<size_t>(r)];
        return {};
    });
    db.Fill("CardData", s.holders, [&](const std::string& c, const std::string&, long long r) -> std::string {
        if (c == "CardNo") return std::to_string(5000000 + r);   // card numbers are numbers
        if (c == "CardID") return std::to_string(7000000 + r);
        if (c == "GetCardHolder") return std::to_string(100000 + r);
        return {};
    });
    const long long perDay = std::max(1, s.events / s.days);
    db.Fill("IOData", s.events, [&](const std::string& c, const std::string&, long long r) -> std::string {
        const long long day = r / perDay, inDay = r % perDay;
        const long long holder = (r * 7919) % s.holders;
        if (c == "IODate") {
            char date[40];
            const long long d = day % 28 + 1, m = day / 28 % 12 + 1, y = 2020 + day / 336;
            std::snprintf(date, sizeof date, "%04lld-%02lld-%02lld", y, m, d);
            return date;
        }
        if (c == "IOTime") {
            char time[40];
            const long long second = inDay * 86399 / perDay;
            std::snprintf(time, sizeof time, "%02lld:%02lld:%02lld", second / 3600, second / 60 % 60, second % 60);
            return time;
        }
        if (c == "IOGateNo") return std::to_string(1 + r % s.controllers) + "-" + std::to_string(1 + r / 7 % 8);
        if (c == "HolderNo") return std::to_string(100000 + holder);
        if (c == "CardNo") return std::to_string(5000000 + holder);
        return {};
    });
    db.Fill("ControllerData", s.controllers, [&](const std::string& c, const std::string& t, long long r) -> std::string {
        if (c == "ControllerNo") return std::to_string(r + 1);
        if (c == "ControllerName") return "Controller " + std::to_string(r + 1);
        if (c == "ControllerType") return "KV480X";
        if (c == "LinkFlag") return "1";
        if (c.rfind("DoorName", 0) == 0) return c + " " + std::to_string(r + 1);
        return Filler(t, r);
    });
    // Settings tables: rows per controller, numbered by their second key.
    struct PerController {
        const char* table;
        const char* numberColumn;
        int perController;
    };
    const PerController settings[] = {
        {"CRTimerData", "TimerNo", 16},  {"CRTimeZoneData", "TimeZoneNo", 16}, {"CRHolidayData", "YearMonth", 12},
        {"CRCardData", nullptr, 1},      {"CRAppSetData", "AppSetNo", 16},     {"CRDISetData", "DISetNo", 8},
        {"CRDOSetData", "DOSetNo", 8},   {"CRFlowData", "EventNo", 16},        {"CRModuleData", "ModuleID", 4},
    };
    for (const PerController& p : settings) {
        db.Fill(p.table, static_cast<long long>(s.controllers) * p.perController,
                [&](const std::string& c, const std::string& t, long long r) -> std::string {
                    const long long controller = r / p.perController + 1, n = r % p.perController + 1;
                    if (c == "ControllerNo") return std::to_string(controller);
                    if (p.numberColumn && c == p.numberColumn) {
                        // Holiday months from this month on: a year of them.
                        if (c == "YearMonth") return std::to_string(2027 + (n - 1) / 12) + Number("", (n - 1) % 12 + 1, 2);
                        return std::to_string(n);
                    }
                    if (c == "DayType") return std::string(30, '0') + "1";
                    if (c == "ModuleType") return std::string(1, "ABEHIJ"[r % 6]);
                    if (c == "ModuleModel") return "01";
                    if (c == "StartTime") return "08:00:00";
                    if (c == "EndTime") return "18:00:00";
                    if (c.find("CardPin") != std::string::npos || c.find("Pin") != std::string::npos) return "0000";
                    if (c.find("Card") != std::string::npos && c.size() > 2 && c.substr(c.size() - 2) == "ID")
                        return std::to_string(9000000 + r);
                    return Filler(t, r);
                });
    }
    db.Fill("UserRightsData", 20, [&](const std::string& c, const std::string&, long long r) -> std::string {
        if (c == "LoginID") return "user" + std::to_string(r);
        if (c == "UserName") return "User " + std::to_string(r);
        return "secret";
    });
}

struct TableFigures {
    std::string table;
    double seconds = 0;
    long long sourceRows = 0;
    long long destinationRows = 0;
    double bulkSeconds = 0;
    double rowByRowSeconds = 0;
    double longestGap = 0;
    long peakKiB = 0;   // the process's peak resident memory when the converter ended
};

// The longest time in which the window let no pending message run: a
// timer due every few milliseconds notes how late each of its calls came.
// A Cancel pressed waits at most this long before the program sees it.
class Responsiveness {
public:
    Responsiveness() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const auto now = Clock::now();
            longest_ = std::max(longest_, std::chrono::duration<double>(now - last_).count());
            overall_ = std::max(overall_, longest_);
            last_ = now;
        });
        timer_.start();
        Restart();
    }
    void Restart() {
        last_ = Clock::now();
        longest_ = 0;
    }
    double Longest() {
        // The time since the last call counts too.
        longest_ = std::max(longest_, std::chrono::duration<double>(Clock::now() - last_).count());
        overall_ = std::max(overall_, longest_);
        return longest_;
    }
    double Overall() const { return overall_; }

private:
    QTimer timer_;
    Clock::time_point last_;
    double longest_ = 0;
    double overall_ = 0;
};

// The tables of a run with photos: departments, holders and cards.
bool PhotoRunTable(const std::string& table) {
    return table == "DepartmentData" || table == "HolderData" || table == "CardData";
}

// Every table ticked, or only those of a run with photos.
void SetTicks(TfrmMain& window, bool holdersOnly) {
    db::DataSet& list = window.cdsTable;
    for (list.First(); !list.Eof(); list.Next()) {
        const std::string table = list.FieldByName("TableName").AsString();
        const bool tick = !holdersOnly || PhotoRunTable(table);
        list.Edit();
        list.FieldByName("CheckSelect").SetAsString(tick ? "1" : "0");
        list.Post();
    }
    list.First();
}

}  // namespace

int main(int argc, char** argv) {
    Sizes sizes;
    if (argc > 1) sizes.holders = std::max(1, std::atoi(argv[1]));
    if (argc > 2) sizes.events = std::max(0, std::atoi(argv[2]));
    if (argc > 3) sizes.controllers = std::min(99, std::max(1, std::atoi(argv[3])));
    if (argc > 4) sizes.emptyFirst = std::string(argv[4]) == "delete";
    if (argc > 5) sizes.photoKb = std::max(0, std::atoi(argv[5]));
    StartHeadless();
    QApplication app(argc, argv);
    PrintBoxes();

    const std::filesystem::path dir = NewTemporaryFolder();
    const std::string oldPath = (dir / "Lodex5.mdb").string();
    const std::string newPath = (dir / "MARDON.mdb").string();
    const std::string templatePath = (dir / "DEDuruvi.mdb").string();

    auto start = Clock::now();
    std::vector<std::string> photos;
    if (sizes.photoKb > 0) photos = WritePhotos(dir / "photos", sizes.holders, sizes.photoKb);
    BuildOld(oldPath, sizes, photos);
    { Db(newPath).Exec(Schema("new.sql")); }
    { Db(templatePath).Exec(Schema("new.sql") + Schema("template.sql")); }
    std::printf("installation_holders: %d holders\n", sizes.holders);
    std::printf("installation_cards: %d cards\n", sizes.holders);
    std::printf("installation_controllers: %d controllers\n", sizes.controllers);
    std::printf("installation_events: %d events\n", sizes.events);
    std::printf("installation_delete_first: %s\n", sizes.emptyFirst ? "yes" : "no");
    if (!photos.empty())
        std::printf("installation_photo_bytes: %lld bytes\n",
                    static_cast<long long>(std::filesystem::file_size(photos.front())));
    std::printf("installation_build_seconds: %.2f s\n", Seconds(start));
    std::fflush(stdout);

    TfrmMain window;
    window.rbutAccess01->click();
    window.rbutAccess02->click();
    window.edAccessPath01->setText(QString::fromStdString(oldPath));
    window.edAccessPath02->setText(QString::fromStdString(newPath));
    window.cbxDelete->setChecked(sizes.emptyFirst);
    SetTicks(window, !photos.empty());
    app.processEvents();
    const long residentBefore = ResidentKiB();

    std::vector<TableFigures> figures;
    const auto runStart = Clock::now();
    Responsiveness watch;
    {
        PumpWhileWaiting pump(window);
        window.bShowConnectMsg = false;
        window.btnTestMSSQLClick();
        window.bShowConnectMsg = true;
        if (!window.bConnectOK) Die("the connection test failed");
        start = Clock::now();
        if (window.adoDestination2.Connected()) window.AlignDestinationSchema(window.adoDestination2, window.adoDestination1);
        std::printf("installation_schema_seconds: %.3f s\n", Seconds(start));
        EnsureProgressWindow();
        frmProcess->bCancel = false;
        window.adoDestination1.ConnectionString = window.strDestination1;
        window.adoDestination1.Open();
        // The steps of the convert button, each converter timed on its own.
        for (const ConverterEntry& step : kConverters) {
            if (!photos.empty() && !PhotoRunTable(step.tableName)) continue;
            frmProcess->prbMain->setRange(-1, -1);   // a converter that reads no source leaves it so
            watch.Restart();
            start = Clock::now();
            (window.*step.convert)();
            TableFigures f;
            f.table = step.tableName;
            f.seconds = Seconds(start);
            f.sourceRows = std::max(0, frmProcess->prbMain->maximum());
            f.longestGap = watch.Longest();
            f.peakKiB = PeakKiB();
            figures.push_back(f);
        }
        start = Clock::now();
        watch.Restart();
        window.FixHolderDefaults();
        std::printf("installation_holder_cleanup_seconds: %.3f s\n", Seconds(start));
        std::printf("installation_holder_cleanup_longest_without_events: %.0f ms\n", watch.Longest() * 1000);
        FreeProgressWindow();
        window.adoSource.Close();
        window.adoDestination1.Close();
        window.adoDestination2.Close();
        ReturnFreedMemory();
    }
    const double runSeconds = Seconds(runStart);
    app.processEvents();
    const long residentAfter = ResidentKiB();

    // A floor: every row the conversion wrote, copied into an empty database
    // of the converted database's own schema (with the indexes that the
    // schema step and the converters added), in one transaction, by `copy`
    // (the seconds of one table). The total seconds, the commit included.
    const auto measureFloor = [&](const std::string& name, const std::function<double(Db&, TableFigures&)>& copy) {
        Db floor((dir / name).string());
        floor.CopySchema(newPath);
        floor.Exec("ATTACH '" + newPath + "' AS converted");
        floor.Exec("BEGIN");
        double total = 0;
        for (TableFigures& f : figures) total += copy(floor, f);
        const auto commit = Clock::now();
        floor.Exec("COMMIT");
        return total + Seconds(commit);
    };
    // The bulk copy: INSERT ... SELECT per table.
    const double bulkTotal = measureFloor("floor.mdb", [](Db& floor, TableFigures& f) {
        const auto copy = Clock::now();
        floor.Exec("INSERT INTO main." + f.table + " SELECT * FROM converted." + f.table);
        f.bulkSeconds = Seconds(copy);
        f.destinationRows = floor.Count("main." + f.table);
        return f.bulkSeconds;
    });
    // The same rows inserted one statement per row, as the converters post
    // them (each row goes through an open result set of its table, never by
    // a statement over many rows).
    const double rowByRowTotal = measureFloor("row-floor.mdb", [](Db& floor, TableFigures& f) {
        return f.rowByRowSeconds = floor.CopyRowByRow("converted", f.table);
    });

    long long totalRows = 0;
    int converted = 0;
    for (const TableFigures& f : figures) {
        totalRows += f.destinationRows;
        if (f.sourceRows == 0 && f.destinationRows == 0) continue;   // no converter for it yet, or nothing to read
        ++converted;
        std::printf("%s_seconds: %.3f s\n", f.table.c_str(), f.seconds);
        std::printf("%s_source_rows: %lld rows\n", f.table.c_str(), f.sourceRows);
        std::printf("%s_rows_per_second: %.0f rows/s\n", f.table.c_str(), f.seconds > 0 ? f.sourceRows / f.seconds : 0.0);
        std::printf("%s_destination_rows: %lld rows\n", f.table.c_str(), f.destinationRows);
        std::printf("%s_bulk_copy_seconds: %.4f s\n", f.table.c_str(), f.bulkSeconds);
        std::printf("%s_row_by_row_seconds: %.4f s\n", f.table.c_str(), f.rowByRowSeconds);
        std::printf("%s_longest_without_events: %.0f ms\n", f.table.c_str(), f.longestGap * 1000);
        std::printf("%s_peak_rss_at_end: %ld KiB\n", f.table.c_str(), f.peakKiB);
    }
    std::printf("installation_tables_with_rows: %d tables\n", converted);
    std::printf("installation_run_seconds: %.2f s\n", runSeconds);
    std::printf("installation_destination_rows: %lld rows\n", totalRows);
    std::printf("installation_bulk_copy_seconds: %.3f s\n", bulkTotal);
    std::printf("installation_ratio_to_bulk_copy: %.1f x\n", bulkTotal > 0 ? runSeconds / bulkTotal : 0.0);
    std::printf("installation_row_by_row_seconds: %.3f s\n", rowByRowTotal);
    std::printf("installation_ratio_to_row_by_row: %.1f x\n", rowByRowTotal > 0 ? runSeconds / rowByRowTotal : 0.0);
    std::printf("installation_longest_without_events: %.0f ms\n", watch.Overall() * 1000);
    std::printf("installation_peak_rss: %ld KiB\n", PeakKiB());
    std::printf("installation_rss_before_run: %ld KiB\n", residentBefore);
    std::printf("installation_rss_after_run: %ld KiB\n", residentAfter);
    if (!photos.empty()) {
        // The photo floor: the files read and decoded once each, and the
        // holder rows (photos included) inserted in one transaction.
        const double decode = DecodePhotos(photos);
        double holderRows = 0, holderSeconds = 0;
        for (const TableFigures& f : figures)
            if (f.table == "HolderData") holderRows = f.rowByRowSeconds, holderSeconds = f.seconds;
        std::printf("photo_read_decode_seconds: %.3f s\n", decode);
        std::printf("photo_floor_seconds: %.3f s\n", decode + holderRows);
        std::printf("HolderData_ratio_to_photo_floor: %.1f x\n",
                    decode + holderRows > 0 ? holderSeconds / (decode + holderRows) : 0.0);
    }

    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    FreeLangText();
    return 0;
}
