// The convert button as the operator uses it: settings pointed at fixture
// databases, tables ticked, btnExchang clicked; the boxes come from the
// recorder and the outcome from the destination file.
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include "conversion/ConverterLoop.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/Fixtures.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/ScopedEnv.h"
#include "ui/Panel.h"
#include "ui/ProgramTexts.h"
#include "ui/TfrmMain.h"
#include "ui/TfrmProcess.h"

namespace {

using fixtures::FixtureFolder;
using fixtures::QueryRows;
using fixtures::QueryValue;
using Rows = std::vector<std::vector<std::string>>;

const char* const kOldRows =
    "INSERT INTO DepartmentData VALUES ('1', 'Sales');"
    "INSERT INTO DepartmentData VALUES ('2', 'Stores');"
    "INSERT INTO DepartmentData VALUES ('3', 'Workshop');"
    "INSERT INTO HolderData (HolderNo, JobTitle, HolderName, DepartmentNo) "
    "VALUES ('100', 'J100', 'Ann Lee', '1');"
    "INSERT INTO HolderData (HolderNo, JobTitle, HolderName, DepartmentNo) "
    "VALUES ('101', 'J101', 'Bo Chan', '2');";

// Runs `action` once, at the first turn of the message loop at which `ready` holds.
class WhenReady {
public:
    WhenReady(std::function<bool()> ready, std::function<void()> action)
        : ready_(std::move(ready)), action_(std::move(action)) {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (!ready_()) return;
            timer_.stop();
            fired = true;
            action_();
        });
        timer_.start();
    }
    bool fired = false;

private:
    std::function<bool()> ready_;
    std::function<void()> action_;
    QTimer timer_;
};

class ConversionRun : public ::testing::Test {
protected:
    void SetUp() override {
        window.btnEngClick();   // status texts in English
        oldPath = folder.CreateOld(kOldRows);
        newPath = folder.CreateNew();
        fixtures::PointWindowAt(window, oldPath, newPath);
    }
    void TearDown() override { FreeProgressWindow(); }

    void Convert() { window.btnExchang->click(); }
    // A converter has opened a source of `rows` rows and is in its first row.
    bool SourceOpened(int rows) {
        return frmProcess != nullptr && frmProcess->isVisible() && frmProcess->prbMain->maximum() == rows;
    }
    bool InSchemaStep() { return window.StatusText().startsWith("Convert Database "); }
    std::string Count(const std::string& table) {
        return QueryValue(newPath, "SELECT count(*) FROM " + table);
    }
    const TableAccount* Account(const std::string& table) const {
        for (const TableAccount& account : window.Accounts)
            if (account.table == table) return &account;
        return nullptr;
    }
    // After a commit the new database rolled back: the table's account holds
    // as written what the file kept and the rest of the rows it read as not
    // converted, and the box gives the number lost with the commit.
    void ExpectAccountOfWhatTheFileKept(const std::string& table, long long toRead) {
        const TableAccount* account = Account(table);
        ASSERT_NE(account, nullptr);
        const long long written = account->appended + account->updated;
        EXPECT_EQ(std::to_string(written), Count(table));
        EXPECT_EQ(account->read, written + account->PassedOver() + account->notConverted);
        EXPECT_EQ(account->read + account->notReached, toRead);
        EXPECT_GT(account->rolledBack, 0);
        ASSERT_FALSE(boxes.boxes.empty());
        const QString lost = QStringLiteral(" (%1 of them lost when the new database rolled back their commit)")
                                 .arg(account->rolledBack);
        EXPECT_TRUE(boxes.boxes.back().text.contains(TableTitle(table) + ": " +
                                                      QString::number(account->notConverted) + " not converted" + lost))
            << boxes.boxes.back().text.toStdString();
    }
    bool OnlyOkBox() const {
        return boxes.boxes.size() == 1 && boxes.boxes[0].text == "OK!!" &&
               boxes.boxes[0].title == "System Message" && boxes.boxes[0].flags == 0x40;
    }
    // What every ending leaves, whatever happened in between.
    void ExpectWindowGivenBack() {
        EXPECT_TRUE(window.Panel1->isEnabled());
        EXPECT_TRUE(window.Panel2->isEnabled());
        EXPECT_EQ(window.StatusText(), "");
        EXPECT_FALSE(window.adoSource.Connected());
        EXPECT_FALSE(window.adoDestination1.Connected());
        EXPECT_FALSE(window.adoDestination2.Connected());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_FALSE(window.RunInProgress());
    }

    FixtureFolder folder;
    TfrmMain window;
    MessageBoxRecorder boxes;
    std::string oldPath;
    std::string newPath;
};

TEST_F(ConversionRun, NothingTickedStillAlignsCleansUpAndSaysOk) {
    folder.CreateTemplate();
    fixtures::TickOnly(window, {});
    Convert();

    EXPECT_TRUE(OnlyOkBox());
    EXPECT_EQ(Count("MonitorIPData"), "2");   // the schema step
    EXPECT_EQ(QueryValue(newPath, "SELECT TitleName FROM OccupationTitle"),
              "OccupationTitleName #1");   // the holder clean-up
    EXPECT_EQ(Count("DepartmentData"), "1");
    EXPECT_EQ(frmProcess, nullptr);
    EXPECT_EQ(window.cdsTable.RecNo(), 0);
    ExpectWindowGivenBack();
}

TEST_F(ConversionRun, TickedTablesAreConvertedInListOrder) {
    fixtures::TickOnly(window, {"HolderData", "DepartmentData"});
    Convert();

    EXPECT_TRUE(OnlyOkBox());
    EXPECT_EQ(QueryRows(newPath, "SELECT DepartmentNo, DepartmentName FROM DepartmentData "
                                 "ORDER BY DepartmentNo"),
              (Rows{{"1", "Sales"}, {"2", "Stores"}, {"3", "Workshop"}}));
    // Departments were there before the holders looked them up.
    EXPECT_EQ(QueryRows(newPath, "SELECT HolderNo, DepartmentNo FROM HolderData ORDER BY HolderNo"),
              (Rows{{"100", "1"}, {"101", "2"}}));
    ExpectWindowGivenBack();
}

TEST_F(ConversionRun, ATableThatCouldNotBeConvertedIsNamedWithItsReasonInsteadOfOk) {
    fixtures::ExecSql(newPath, "DROP TABLE CardData;");
    fixtures::TickOnly(window, {"DepartmentData", "CardData", "HolderData"});
    Convert();

    ASSERT_EQ(boxes.boxes.size(), 1u);
    const QString text = boxes.boxes[0].text;
    EXPECT_TRUE(text.startsWith("These tables were not converted:")) << text.toStdString();
    EXPECT_TRUE(text.contains("\n\nCardData: ")) << text.toStdString();
    EXPECT_TRUE(text.contains("no such table")) << text.toStdString();
    EXPECT_FALSE(text.contains("DepartmentData") || text.contains("HolderData")) << text.toStdString();
    EXPECT_EQ(boxes.boxes[0].title, "Not everything was converted");
    EXPECT_EQ(boxes.boxes[0].flags, 0x10);
    EXPECT_EQ(Count("DepartmentData"), "3");   // the other tables were converted
    ExpectWindowGivenBack();

    // The next run starts with a clean slate.
    boxes.boxes.clear();
    fixtures::TickOnly(window, {"DepartmentData"});
    Convert();
    EXPECT_TRUE(OnlyOkBox());
}

TEST_F(ConversionRun, CancelDuringAConverterStopsTheWalkButNotTheCleanUp) {
    fixtures::TickOnly(window, {"DepartmentData", "HolderData"});
    WhenReady cancel([&] { return SourceOpened(3); },
                     [&] { frmProcess->btnCancel->click(); });
    Convert();

    ASSERT_TRUE(cancel.fired);
    EXPECT_TRUE(OnlyOkBox());
    // The row in progress finished; no further row and no further table.
    EXPECT_EQ(QueryRows(newPath, "SELECT DepartmentNo FROM DepartmentData"), (Rows{{"1"}}));
    EXPECT_EQ(Count("HolderData"), "0");
    EXPECT_EQ(Count("OccupationType"), "1");
    EXPECT_EQ(frmProcess, nullptr);
    ExpectWindowGivenBack();
}

TEST_F(ConversionRun, CancelDuringTheSchemaStepIsDropped) {
    folder.CreateTemplate();
    fixtures::TickOnly(window, {"DepartmentData", "HolderData"});
    WhenReady cancel([&] { return InSchemaStep(); }, [&] { frmProcess->btnCancel->click(); });
    Convert();

    ASSERT_TRUE(cancel.fired);
    EXPECT_TRUE(OnlyOkBox());
    EXPECT_EQ(Count("DepartmentData"), "3");
    EXPECT_EQ(Count("HolderData"), "2");
    ExpectWindowGivenBack();
}

TEST_F(ConversionRun, FailedTestConvertsNothingAndShowsOnlyItsBox) {
    folder.CreateTemplate();
    fixtures::TickOnly(window, {"DepartmentData"});
    EnsureProgressWindow();   // left standing by an earlier run
    window.edAccessPath01->setText(QString::fromStdString(folder.Path("missing.mdb")));
    Convert();

    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, "Wrong Message");
    EXPECT_TRUE(boxes.boxes[0].text.startsWith("VELK4C "));
    EXPECT_EQ(Count("DepartmentData"), "0");
    EXPECT_EQ(QueryValue(newPath, "SELECT count(*) FROM sqlite_master WHERE name = "
                                  "'MonitorIPData'"),
              "0");
    EXPECT_EQ(frmProcess, nullptr);
    ExpectWindowGivenBack();
}

// A step outside the converters fails (here the destination vanishes during
// the schema step and cannot be opened again): the progress window goes, and
// a box in the window's language names the step and the reason, with the log.
TEST_F(ConversionRun, AFailureOutsideTheConvertersEndsTheRunWithABoxNamingTheStep) {
    struct Case {
        int language;
        const char* title;
        const char* text;
    } cases[] = {
        {0, "Run stopped",
         "The run was stopped: opening the new database again failed.\nReason: new database (MARDON-4C): no such "
         "file\n\nWhat was converted before stays in the new database.\n\nThe log of this run: "},
        {2, "转换已中止",
         "转换已中止：重新开启新资料库失败。\n原因：新资料库（MARDON-4C）：档案不存在\n\n"
         "之前已转换的资料仍保留在新资料库中。\n\n本次转换的记录档："},
    };
    folder.CreateTemplate();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        boxes.boxes.clear();
        if (!std::filesystem::exists(newPath)) folder.CreateNew();
        if (c.language == 2) window.btnGBClick();
        fixtures::TickOnly(window, {"DepartmentData"});
        WhenReady vanish([&] { return InSchemaStep(); }, [&] {
            for (const char* suffix : {"", "-wal", "-shm"}) std::remove((newPath + suffix).c_str());
        });
        Convert();
        window.btnEngClick();

        ASSERT_TRUE(vanish.fired);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].title.toStdString(), c.title);
        EXPECT_EQ(boxes.boxes[0].flags, 0x10);
        EXPECT_TRUE(boxes.boxes[0].text.startsWith(QString::fromUtf8(c.text))) << boxes.boxes[0].text.toStdString();
        EXPECT_EQ(frmProcess, nullptr);
        ExpectWindowGivenBack();
    }

    // The next run finds the destination again.
    boxes.boxes.clear();
    folder.CreateNew();
    Convert();
    EXPECT_TRUE(OnlyOkBox());
    EXPECT_EQ(Count("DepartmentData"), "3");
    EXPECT_EQ(frmProcess, nullptr);
}

TEST_F(ConversionRun, ClosingTheWindowDuringARunCancelsAndClosesAtTheEnd) {
    // Shown first: showing the window sets its defaults.
    window.show();
    window.btnEngClick();
    fixtures::PointWindowAt(window, oldPath, newPath);
    fixtures::TickOnly(window, {"DepartmentData", "HolderData"});
    WhenReady close([&] { return SourceOpened(3); }, [&] { window.close(); });
    Convert();

    ASSERT_TRUE(close.fired);
    EXPECT_EQ(Count("DepartmentData"), "1");
    EXPECT_EQ(Count("HolderData"), "0");
    EXPECT_EQ(Count("OccupationTitle"), "1");   // the clean-up still ran
    EXPECT_FALSE(window.isVisible());
    ExpectWindowGivenBack();
}

}  // namespace

namespace {

// 3000 holders of the old database, enough to fill a few dozen pages.
const char* const kManyHolders =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
    "INSERT INTO HolderData (HolderNo, JobTitle, HolderName, DepartmentNo) "
    "SELECT printf('%05d', i), '', printf('Holder number %05d with a long name', i), '1' FROM n;";

// Connections to one SQLite file opened while it lives hold at most `pages`
// pages: the file fills up as a full disk would.
class PageLimit {
public:
    PageLimit(const std::string& path, int pages) {
        Path() = std::filesystem::canonical(path).string();
        Pages() = pages;
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&Apply));
    }
    ~PageLimit() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&Apply)); }
    PageLimit(const PageLimit&) = delete;
    PageLimit& operator=(const PageLimit&) = delete;

private:
    static std::string& Path() {
        static std::string path;
        return path;
    }
    static int& Pages() {
        static int pages = 0;
        return pages;
    }
    static int Apply(sqlite3* db, char**, const sqlite3_api_routines*) {
        const char* file = sqlite3_db_filename(db, "main");
        if (file != nullptr && Path() == file) {
            const std::string limit = "PRAGMA max_page_count = " + std::to_string(Pages());
            sqlite3_exec(db, limit.c_str(), nullptr, nullptr, nullptr);
        }
        return SQLITE_OK;
    }
};

// The destination fills up while holders are written: the rows it took since
// its last commit are lost. The run stops with a box naming the table and the
// reason instead of "OK!!", gives the window back, and keeps what was committed.
TEST_F(ConversionRun, ADestinationThatFillsUpStopsTheRunWithABox) {
    fixtures::ExecSql(oldPath, kManyHolders);
    const int pages = std::stoi(QueryValue(newPath, "PRAGMA page_count"));
    fixtures::TickOnly(window, {"DepartmentData", "HolderData", "CardData"});
    {
        PageLimit full(newPath, pages + 10);
        Convert();
    }

    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, "Run stopped");
    EXPECT_EQ(boxes.boxes[0].flags, 0x10);
    EXPECT_TRUE(boxes.boxes[0].text.startsWith(
        "The new database lost rows it had already taken; the run was stopped.\n\nHolderData: "))
        << boxes.boxes[0].text.toStdString();
    EXPECT_TRUE(boxes.boxes[0].text.contains("full")) << boxes.boxes[0].text.toStdString();
    EXPECT_EQ(frmProcess, nullptr);
    ExpectWindowGivenBack();
    EXPECT_EQ(Count("DepartmentData"), "3");
    EXPECT_EQ(QueryValue(newPath, "PRAGMA integrity_check"), "ok");
    ExpectAccountOfWhatTheFileKept("HolderData", 3002);
    EXPECT_TRUE(window.close());
}

// SQLite's commit, which writes the log of the changed pages, is what fails.

TEST_F(ConversionRun, ACommitThatFailsStopsTheRunWithABox) {
    fixtures::ExecSql(oldPath, kManyHolders);
    fixtures::TickOnly(window, {"DepartmentData", "HolderData", "CardData"});
    const auto size = std::filesystem::file_size(newPath);
    {
        FileSizeLimit full(static_cast<rlim_t>(size + 64 * 1024));
        Convert();
    }

    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].flags, 0x10);
    EXPECT_TRUE(boxes.boxes[0].text.contains("\n\nHolderData: ")) << boxes.boxes[0].text.toStdString();
    EXPECT_EQ(frmProcess, nullptr);
    ExpectWindowGivenBack();
    EXPECT_EQ(Count("DepartmentData"), "3");
    ExpectAccountOfWhatTheFileKept("HolderData", 3002);
    // The full disk also keeps the log from being copied into the file: the
    // box names that cause, and the rows committed before are in the log.
    const QString text = boxes.boxes[0].text;
    EXPECT_TRUE(text.contains("\n\nThe new database's file could not be written (")) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromStdString("), so its last rows are still in the file beside it.\nTo copy "
                                                     "the new database, copy " + newPath + " together with " +
                                                     newPath + "-wal.")))
        << text.toStdString();
    EXPECT_FALSE(text.contains("Another program")) << text.toStdString();
}

// Another program's connection to the new database; Lock takes its write
// lock (without waiting) and keeps it until the connection goes.
class OtherProgram {
public:
    explicit OtherProgram(const std::string& path) {
        EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK);
        sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    }
    ~OtherProgram() {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
    }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;
    bool Lock() { return sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK; }
    // Reads the file and keeps what it read: the rows written after it stay in the log.
    bool Read() {
        return sqlite3_exec(db_, "BEGIN; SELECT count(*) FROM DepartmentData;", nullptr, nullptr, nullptr) ==
               SQLITE_OK;
    }

private:
    sqlite3* db_ = nullptr;
};

// The new database is locked by another program once the departments are
// in: the holders' first write waits, then the run stops with a box that
// names the table, and the departments stay.
TEST_F(ConversionRun, ANewDatabaseLockedByAnotherProgramStopsTheRunWithABox) {
    ScopedEnv wait("V2M_SQLITE_LOCK_WAIT_MS", "300");
    fixtures::TickOnly(window, {"DepartmentData", "HolderData"});
    OtherProgram other(newPath);
    WhenReady lock([&] { return Count("DepartmentData") == "3" && other.Lock(); }, [] {});
    Convert();

    ASSERT_TRUE(lock.fired);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    const QString text = boxes.boxes[0].text;
    EXPECT_EQ(boxes.boxes[0].title, "Run stopped");
    EXPECT_EQ(boxes.boxes[0].flags, 0x10);
    EXPECT_TRUE(text.startsWith("The new database is locked by another program; the run was stopped.\n\n"
                                "HolderData: "))
        << text.toStdString();
    EXPECT_TRUE(text.contains("HolderData: new database (MARDON-4C): locked by another program (waited 300 ms)"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("Close the other program, then convert again.")) << text.toStdString();
    // Where the template was looked for, as every last box says it.
    EXPECT_TRUE(text.contains(QString::fromStdString(
        "\n\nNo template was found, so the new database's tables were not brought up to it.\nLooked for: " +
        folder.Path("DEDuruvi.mdb") + "\n\nThe log of this run: ")))
        << text.toStdString();
    EXPECT_EQ(frmProcess, nullptr);
    ExpectWindowGivenBack();
    EXPECT_EQ(Count("DepartmentData"), "3");
    EXPECT_EQ(Count("HolderData"), "0");
}

// The box of a run stopped by lost rows says in the Chinese windows what
// lost them in the window's words: a new database that filled up, a commit
// that failed, another program's lock; only the engine's message stays as it
// came.
TEST_F(ConversionRun, LostRowsAreSaidInTheWindowsLanguage) {
    ScopedEnv wait("V2M_SQLITE_LOCK_WAIT_MS", "300");
    enum class Cause { FillsUp, CommitFails, Locked };
    const struct {
        const char* name;
        Cause cause;
        const char* traditional;   // the start of the box's reason line in a traditional window
        const char* simplified;    // a part of it in a simplified window
    } cases[] = {
        {"fills up", Cause::FillsUp,
         u8"員工 (HolderData)：新資料庫（MARDON-4C）：database or disk is full；上次提交後寫入的資料已復原",
         u8"（MARDON-4C）：database or disk is full；上次提交后写入的资料已复原"},
        {"commit fails", Cause::CommitFails, u8"員工 (HolderData)：新資料庫（MARDON-4C）：無法提交：",
         u8"（MARDON-4C）：无法提交："},
        {"locked", Cause::Locked, u8"員工 (HolderData)：新資料庫（MARDON-4C）：被其他程式鎖定（已等候 300 毫秒）",
         u8"（MARDON-4C）：被其他程式锁定（已等候 300 毫秒）"},
    };
    // The program's English that the log alone has.
    const char* const english[] = {"cannot", "commit", "rolled back", "statement", "locked", "waited", "[INSERT"};
    for (const auto& c : cases) {
        for (int language : {1, 2}) {
            SCOPED_TRACE(std::string(c.name) + (language == 1 ? ", traditional" : ", simplified"));
            FixtureFolder run;
            oldPath = run.CreateOld(std::string(kOldRows) + kManyHolders);
            newPath = run.CreateNew();
            fixtures::PointWindowAt(window, oldPath, newPath);
            fixtures::TickOnly(window, {"DepartmentData", "HolderData"});
            boxes.boxes.clear();
            if (language == 1) window.btnBIG5Click();
            if (language == 2) window.btnGBClick();
            if (c.cause == Cause::FillsUp) {
                PageLimit full(newPath, std::stoi(QueryValue(newPath, "PRAGMA page_count")) + 10);
                Convert();
            } else if (c.cause == Cause::CommitFails) {
                FileSizeLimit full(static_cast<rlim_t>(std::filesystem::file_size(newPath) + 64 * 1024));
                Convert();
            } else {
                OtherProgram other(newPath);
                WhenReady lock([&] { return Count("DepartmentData") == "3" && other.Lock(); }, [] {});
                Convert();
            }
            window.btnEngClick();

            ASSERT_EQ(boxes.boxes.size(), 1u);
            const std::string text = boxes.boxes[0].text.toStdString();
            const std::size_t start = text.find("\n\n") + 2;
            const std::string line = text.substr(start, text.find('\n', start) - start);
            if (language == 1)
                EXPECT_EQ(line.rfind(c.traditional, 0), 0u) << text;
            else
                EXPECT_NE(line.find(c.simplified), std::string::npos) << text;
            for (const char* word : english) EXPECT_EQ(line.find(word), std::string::npos) << word << ": " << text;
        }
    }
}

// Cancel pressed while a write waits for the lock ends the wait at once:
// the run ends as after any Cancel, long before the wait would run out.
TEST_F(ConversionRun, CancelWhileTheNewDatabaseIsLockedEndsTheWait) {
    fixtures::TickOnly(window, {"DepartmentData"});
    OtherProgram other(newPath);
    ASSERT_TRUE(other.Lock());
    // Some time after the converter began: by then its first write waits.
    QElapsedTimer converting;
    WhenReady cancel(
        [&] {
            if (frmProcess == nullptr || !window.adoDestination1.Connected()) return false;
            if (!converting.isValid()) converting.start();
            return converting.elapsed() >= 200;
        },
        [&] { frmProcess->btnCancel->click(); });
    Convert();

    ASSERT_TRUE(cancel.fired);
    EXPECT_TRUE(OnlyOkBox()) << (boxes.boxes.empty() ? "" : boxes.boxes[0].text.toStdString());
    ExpectWindowGivenBack();
    EXPECT_EQ(Count("DepartmentData"), "0");
}

// Another program holds the new database's lock while the schema step has a
// table to create: Cancel gives that wait up at once (the statement had not
// begun), nothing further is done, and the box says why. A later run, the
// lock gone, completes the step.
TEST_F(ConversionRun, CancelWhileTheSchemaStepWaitsForALockStopsTheRun) {
    folder.CreateTemplate();
    fixtures::TickOnly(window, {"DepartmentData"});
    std::optional<OtherProgram> other(std::in_place, newPath);
    QElapsedTimer waiting;
    QElapsedTimer sinceCancel;
    WhenReady lock([&] { return InSchemaStep() && other->Lock(); }, [&] { waiting.start(); });
    WhenReady cancel([&] { return waiting.isValid() && waiting.elapsed() >= 300; },
                     [&] {
                         sinceCancel.start();
                         frmProcess->btnCancel->click();
                     });
    Convert();
    const qint64 stoppedAfter = sinceCancel.elapsed();

    ASSERT_TRUE(cancel.fired);
    std::printf("schema step: the run ended %lld ms after Cancel\n", static_cast<long long>(stoppedAfter));
    EXPECT_LT(stoppedAfter, 5000);   // the wait itself would last 30 s
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, "Run stopped");
    EXPECT_EQ(boxes.boxes[0].flags, 0x10);
    EXPECT_TRUE(boxes.boxes[0].text.startsWith(
        "The new database is locked by another program; the run was stopped.\n\n"
        "Close the other program, then convert again.\n\nThe log of this run: "))
        << boxes.boxes[0].text.toStdString();
    EXPECT_EQ(frmProcess, nullptr);
    ExpectWindowGivenBack();
    other.reset();
    EXPECT_EQ(QueryValue(newPath, "SELECT count(*) FROM sqlite_master WHERE name = 'MonitorIPData'"), "0");
    EXPECT_EQ(Count("DepartmentData"), "0");
    EXPECT_EQ(Count("OccupationTitle"), "0");   // no holder clean-up either

    boxes.boxes.clear();
    Convert();
    EXPECT_TRUE(OnlyOkBox());
    EXPECT_EQ(Count("MonitorIPData"), "2");
    EXPECT_EQ(Count("DepartmentData"), "3");
}

// While the last box is up, the new database copied alone holds every row
// of the run, whichever box ends it: the box of a run stopped by another
// program's lock once the departments are in (the file kept in WAL mode by
// that program, its log copied in), or "OK!!" (the file back to a rollback
// journal, no log beside it).
TEST_F(ConversionRun, TheNewDatabaseCopiedAloneWhileTheLastBoxIsUpHoldsEveryRow) {
    ScopedEnv wait("V2M_SQLITE_LOCK_WAIT_MS", "300");
    fixtures::TickOnly(window, {"DepartmentData", "HolderData"});
    const std::string copy = folder.Path("copy.mdb");
    const std::string rows = "SELECT ifnull((SELECT group_concat(DepartmentNo) FROM DepartmentData), '') || ';' || "
                             "ifnull((SELECT group_concat(HolderNo) FROM HolderData), '')";
    std::string copied;
    bool logAtBox = true;
    boxes.onShow = [&](const RecordedBox&) {
        logAtBox = std::filesystem::exists(newPath + "-wal");
        for (const char* part : {"", "-wal", "-shm"}) std::filesystem::remove(copy + part);
        std::filesystem::copy_file(newPath, copy);
        copied = QueryValue(copy, rows);
    };
    for (const bool locked : {true, false}) {
        SCOPED_TRACE(locked ? "stopped by a lock" : "OK!!");
        boxes.boxes.clear();
        std::optional<OtherProgram> other;
        if (locked) other.emplace(newPath);
        WhenReady lock([&] { return locked && Count("DepartmentData") == "3" && other->Lock(); }, [] {});
        Convert();
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text == "OK!!", !locked) << boxes.boxes[0].text.toStdString();
        if (!locked) {
            EXPECT_FALSE(logAtBox);
        }
        EXPECT_EQ(copied, locked ? "1,2,3;" : "1,2,3;100,101");
        EXPECT_EQ(QueryValue(newPath, rows), copied);
    }
}

// The access log's date index is made once, whichever step comes first: the
// converter's own (a run without the template) or the schema step's.
TEST_F(ConversionRun, IODataGetsOneDateIndexWhateverTheOrderOfRuns) {
    const std::string dateIndexes =
        "SELECT group_concat(l.name) FROM pragma_index_list('IOData') l, pragma_index_info(l.name) i "
        "WHERE i.seqno = 0 AND i.name = 'IODate'";
    fixtures::TickOnly(window, {"IOData"});
    Convert();
    EXPECT_EQ(QueryValue(newPath, dateIndexes), "IOData_IODate");
    folder.CreateTemplate();
    Convert();
    EXPECT_EQ(QueryValue(newPath, dateIndexes), "IOData_IODate");

    fixtures::ExecSql(newPath, "DROP INDEX IOData_IODate;");
    Convert();
    EXPECT_EQ(QueryValue(newPath, dateIndexes), "INDEX_IODate");
    std::filesystem::remove(folder.Path("DEDuruvi.mdb"));
    Convert();
    EXPECT_EQ(QueryValue(newPath, dateIndexes), "INDEX_IODate");
    EXPECT_EQ(boxes.boxes.size(), 4u);
}


// Cancel pressed while a write of a row waits for another program's lock
// gives that wait up inside the row: the row is counted once, with the rows
// after it, as not reached. Every closing line of the log adds up: what was
// read is what was written, passed over or not converted, and with what was
// not reached it is what the converter was to read, also where some units of
// the row were done (a card's first device, already stored) and where a row
// stands for units of another table (a controller's doors). The log's note
// of the Cancel gives the units done as the account does.
struct CancelInARow {
    const char* name;
    std::string table;      // the one table ticked
    std::string oldSql;     // added to the old database
    std::string newSql;     // added to the new database
    int sourceRows;         // 0: the lock is held from the start; else taken once a source of this many rows is open
    std::map<std::string, long long> toRead;   // the units each account line was to read
    std::string line;       // the table's closing line; "" where it depends on where the Cancel came
    std::string cancelNote = {};   // what the log's note of the Cancel says of the table, when it is known
};

class CancelInsideARow : public ConversionRun, public ::testing::WithParamInterface<CancelInARow> {};

TEST_P(CancelInsideARow, CountsEachRowOnceAndEveryAccountLineAddsUp) {
    const CancelInARow& c = GetParam();
    fixtures::ExecSql(oldPath, c.oldSql);
    fixtures::ExecSql(newPath, c.newSql);
    fixtures::TickOnly(window, {c.table});
    OtherProgram other(newPath);
    if (c.sourceRows == 0) ASSERT_TRUE(other.Lock());
    QElapsedTimer locked;
    WhenReady lock([&] { return c.sourceRows == 0 || (SourceOpened(c.sourceRows) && other.Lock()); },
                   [&] { locked.start(); });
    // By then the row's write waits for the lock.
    WhenReady cancel([&] { return locked.isValid() && locked.elapsed() >= 200; },
                     [&] { frmProcess->btnCancel->click(); });
    testing::internal::CaptureStderr();
    Convert();
    const std::string log = testing::internal::GetCapturedStderr();

    ASSERT_TRUE(cancel.fired);
    static const std::regex account(
        R"(velk2mardon: (\w+): account: (\d+) [\w ]+ read from the old database(?:, (\d+) not reached)?: (\d+) )"
        R"(written \(\d+ appended, \d+ updated\), (\d+) passed over(?: \([^)]*\))?, (\d+) not converted)");
    std::map<std::string, long long> read;
    for (std::sregex_iterator at(log.begin(), log.end(), account), end; at != end; ++at) {
        const auto& m = *at;
        const auto n = [&](int i) { return m[i].matched ? std::stoll(m[i]) : 0LL; };
        EXPECT_EQ(n(2), n(4) + n(5) + n(6)) << m[0];
        read[m[1]] = n(2) + n(3);
    }
    EXPECT_EQ(read, c.toRead) << log;
    if (!c.line.empty()) EXPECT_NE(log.find(c.table + ": account: " + c.line + "\n"), std::string::npos) << log;
    if (!c.cancelNote.empty()) {
        EXPECT_NE(log.find("velk2mardon: run: cancelled in " + c.table + " after " + c.cancelNote + ";"),
                  std::string::npos) << log;
    }
    const TableAccount* rows = Account(c.table);
    ASSERT_NE(rows, nullptr);
    EXPECT_GT(rows->notReached, 0);
}

std::string ControllerRow(int no, const char* type) {
    return "INSERT INTO ControllerData (ControllerNo, ControllerName, ControllerType, LinkFlag) VALUES (" +
           std::to_string(no) + ", 'C" + std::to_string(no) + "', '" + type + "', 1);";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CancelInsideARow,
    ::testing::Values(
        CancelInARow{"InTheFirstRowOfATable", "DepartmentData", "", "", 0, {{"DepartmentData", 3}},
                     "0 rows read from the old database, 3 not reached: 0 written (0 appended, 0 updated), "
                     "0 passed over, 0 not converted",
                     "0 of 3 rows"},
        // Card 1001 is on device 1 already; card 1003's holder is not in the old database.
        CancelInARow{"AfterTheFirstDeviceOfACard", "CardAppSet",
                     "INSERT INTO CardData VALUES ('1001', 'A', '100');"
                     "INSERT INTO CardData VALUES ('1002', 'B', '101');"
                     "INSERT INTO CardData VALUES ('1003', 'C', '999');",
                     "INSERT INTO DeviceUnit (DeviceNo) VALUES (1);"
                     "INSERT INTO DeviceUnit (DeviceNo) VALUES (2);"
                     "INSERT INTO DeviceUnit (DeviceNo) VALUES (3);"
                     "INSERT INTO CardData (CardNo) VALUES ('1001');"
                     "INSERT INTO CardData (CardNo) VALUES ('1002');"
                     "INSERT INTO CardData (CardNo) VALUES ('1003');"
                     "INSERT INTO CardAppSet VALUES ('1001', 1, 0);",
                     0, {{"CardAppSet", 9}},
                     "4 card devices read from the old database, 5 not reached: 0 written (0 appended, 0 updated), "
                     "4 passed over (holder not in the old database: 3, already in the new database: 1), "
                     "0 not converted",
                     "4 of 9 card devices"},
        // Each controller stands for its four doors; controller 4 is not of a converted type.
        CancelInARow{"ADeviceAndItsDoors", "DeviceUnit",
                     ControllerRow(1, "KV480X") + ControllerRow(2, "KV480Y") + ControllerRow(3, "KV480Z") +
                         ControllerRow(4, "KV200"),
                     "", 3, {{"DeviceUnit", 4}, {"DoorUnit", 12}}, ""}),
    [](const ::testing::TestParamInfo<CancelInARow>& info) { return std::string(info.param.name); });

}  // namespace

// Another program reading the new database keeps its last rows in the log
// beside it: the last box still says "OK!!", and says to copy both files,
// which together hold every row.
TEST_F(ConversionRun, ALastBoxSaysWhenTheNewDatabaseNeedsItsLogFileBeside) {
    fixtures::TickOnly(window, {"DepartmentData", "HolderData"});
    OtherProgram reader(newPath);
    WhenReady read([&] { return Count("DepartmentData") == "3" && reader.Read(); }, [] {});
    Convert();

    ASSERT_TRUE(read.fired);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text.toStdString(),
              "OK!!\n\nAnother program is reading the new database, so its last rows are still in the file "
              "beside it.\nTo copy the new database, copy " + newPath + " together with " + newPath + "-wal.");
    EXPECT_EQ(Count("HolderData"), "2");
}
