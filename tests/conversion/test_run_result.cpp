// The run's last box as the operator meets it when work failed: rows given up
// one by one are counted per table and named with their first reason, the
// box stays within a small screen, and every logged line is in the run's log
// file, which the box names.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

#include "conversion/ConverterLoop.h"
#include "conversion/RunLog.h"
#include "tests/support/Fixtures.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/RealBox.h"
#include "ui/TfrmMain.h"
#include "ui/TfrmProcess.h"

namespace {

using fixtures::FixtureFolder;
using fixtures::QueryValue;

const char* const kLogLine = "The log of this run: ";
const char* const kFailuresTitle = "Not everything was converted";

std::string FileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// `count` rows made by `insert`, in which i runs from 1 to count.
std::string Repeated(int count, const std::string& insert) {
    return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
           std::to_string(count) + ") " + insert + ";";
}

// Device 3 with door 7 on channel 1, holder H1 and card C1 in the new database.
const char* const kReaders =
    "INSERT INTO DeviceUnit (DeviceNo) VALUES (3);"
    "INSERT INTO DoorUnit (DoorNo, DeviceNo, DoorChannel) VALUES (7, 3, 1);"
    "INSERT INTO HolderData (HolderNo) VALUES ('H1');"
    "INSERT INTO CardData (CardNo) VALUES ('C1');";

std::string Event(const std::string& date, const std::string& time) {
    return "INSERT INTO IOData VALUES ('" + date + "', '" + time + "', '3-1', 'H1', 'C1');";
}

class RunResult : public ::testing::Test {
protected:
    void SetUp() override { window.btnEngClick(); }
    void TearDown() override { FreeProgressWindow(); }

    void Convert(const std::string& oldSql, const std::string& newSql,
                 std::initializer_list<std::string> tables) {
        oldPath = folder.CreateOld(oldSql);
        newPath = folder.CreateNew(newSql);
        fixtures::PointWindowAt(window, oldPath, newPath);
        fixtures::TickOnly(window, tables);
        window.btnExchang->click();
    }
    // The text of the one box the run showed.
    std::string BoxText() const {
        EXPECT_EQ(boxes->boxes.size(), 1u);
        return boxes->boxes.empty() ? "" : boxes->boxes.back().text.toStdString();
    }
    // The log file that the box names; "" when it names none.
    std::string NamedLog(const std::string& text) const {
        const std::size_t at = text.find(kLogLine);
        return at == std::string::npos ? "" : text.substr(at + std::strlen(kLogLine));
    }

    FixtureFolder folder;
    TfrmMain window;
    std::optional<MessageBoxRecorder> boxes{std::in_place};
    std::string oldPath;
    std::string newPath;
};

struct RowFailure {
    const char* name;
    std::string oldSql;
    std::string newSql;
    std::string table;      // the one table ticked
    std::string line;       // the box's line of the table
    std::string reason;     // a piece of its first reason
    std::string written;    // what the new database holds afterwards (a count)
    std::string expected;
};

class RowFailures : public RunResult, public ::testing::WithParamInterface<RowFailure> {};

TEST_P(RowFailures, AreCountedAndNamedInsteadOfOk) {
    const RowFailure& c = GetParam();
    const std::string table = c.table;
    Convert(c.oldSql, c.newSql, {table});

    const std::string text = BoxText();
    EXPECT_EQ(boxes->boxes[0].title, kFailuresTitle);
    EXPECT_EQ(boxes->boxes[0].flags, 0x10);
    EXPECT_EQ(text.rfind("Rows not converted:\n\n" + c.line, 0), 0u) << text;
    const std::string line = text.substr(0, text.find('\n', text.find(c.line)));
    EXPECT_NE(line.find(c.reason), std::string::npos) << text;
    EXPECT_EQ(line.find(" ["), std::string::npos) << "no statement in the box: " << text;
    EXPECT_EQ(QueryValue(newPath, c.written), c.expected);

    // The box names the run's own log file, which holds the failures.
    const std::string log = NamedLog(text);
    ASSERT_FALSE(log.empty()) << text;
    EXPECT_EQ(log.rfind(RunLog::Folder() + "/", 0), 0u) << log;
    const std::string logged = FileText(log);
    // The box names a table by its caption and name, "KVIOData (IOData)"; the log by its name.
    std::string logTable = c.line.substr(0, c.line.find(':'));
    if (logTable.find(" (") != std::string::npos)
        logTable = logTable.substr(logTable.find(" (") + 2, logTable.size() - logTable.find(" (") - 3);
    EXPECT_NE(logged.find("velk2mardon: " + logTable + ": "), std::string::npos) << logged;
    EXPECT_NE(logged.find(c.reason), std::string::npos) << logged;
}

// A text one character longer than UserData.UserName takes.
const std::string kLongName(41, 'N');

INSTANTIATE_TEST_SUITE_P(
    Cases, RowFailures,
    ::testing::Values(
        RowFailure{"UserNameLongerThanTheColumn",
                   "INSERT INTO UserRightsData VALUES ('u1', '" + kLongName + "', 'p');"
                   "INSERT INTO UserRightsData VALUES ('u2', 'Ann', 'p');",
                   "", "UserData", "UserData: 1 not converted; first: login u1: ",
                   "field UserName of UserData holds at most 40 characters; the text has 41 characters",
                   "SELECT group_concat(UserID) FROM UserData",
                   "u2"},
        RowFailure{"HoldersWithoutAName",
                   "ALTER TABLE HolderData DROP COLUMN HolderName;" +
                       Repeated(200, "INSERT INTO HolderData (HolderNo, JobTitle) "
                                     "SELECT printf('%03d', i), printf('J%03d', i) FROM n"),
                   "", "HolderData", "HolderData: 200 not converted; first: holder 001: ", "HolderName",
                   "SELECT count(*) FROM HolderData", "0"},
        RowFailure{"EventsWithoutAGate",
                   "ALTER TABLE IOData DROP COLUMN IOGateNo;" +
                       Repeated(50, "INSERT INTO IOData (IODate, IOTime, HolderNo, CardNo) "
                                    "SELECT '2026-11-02', printf('08:00:%02d', i), 'H1', 'C1' FROM n"),
                   "", "IOData", "KVIOData (IOData): 50 not converted; first: event of card C1 at 2026-11-02 08:00:01: ",
                   "IOGateNo",
                   "SELECT count(*) FROM IOData", "0"},
        // A new database of the earlier release: its IOData has no No4.
        RowFailure{"EventsForANewDatabaseWithoutNo4",
                   "INSERT INTO HolderData (HolderNo) VALUES ('H1');" + Event("2026-11-02", "08:00:00") +
                       Event("2026-11-03", "09:00:00"),
                   std::string(kReaders) + "ALTER TABLE IOData DROP COLUMN No4;", "IOData",
                   "KVIOData (IOData): 2 not converted; first: event of card C1 at 2026-11-02 08:00:00: ", "No4",
                   "SELECT count(*) FROM IOData", "0"},
        // Without the doors, no event finds its door: that is no rule's skip.
        RowFailure{"EventsWhenTheDoorsCannotBeRead",
                   "INSERT INTO HolderData (HolderNo) VALUES ('H1');" + Event("2026-11-02", "08:00:00") +
                       Event("2026-11-03", "09:00:00"),
                   std::string(kReaders) + "DROP TABLE DoorUnit;", "IOData",
                   "KVIOData (IOData): 2 not converted; first: DoorUnit: ", "no such table", "SELECT count(*) FROM IOData",
                   "0"},
        // Two controllers whose four doors each cannot be written: the
        // devices are, their doors are counted.
        RowFailure{"DoorsOfDevicesWithoutAColumn",
                   "INSERT INTO ControllerData (ControllerNo, ControllerName, ControllerType, LinkFlag) "
                   "VALUES (1, 'A', 'KV480X', 1);"
                   "INSERT INTO ControllerData (ControllerNo, ControllerName, ControllerType, LinkFlag) "
                   "VALUES (2, 'B', 'KV480Y', 1);",
                   "ALTER TABLE DoorUnit DROP COLUMN AttendanceSelect;", "DeviceUnit",
                   "DoorUnit: 8 not converted; first: door 1 of controller 1: ", "AttendanceSelect",
                   "SELECT count(*) FROM DeviceUnit", "2"},
        // Two cards of a known holder, two devices, and no CardAppSet table.
        RowFailure{"CardApplicationSetsWithoutTheirTable",
                   "INSERT INTO HolderData (HolderNo, AppSetData) VALUES ('H1', '0102');"
                   "INSERT INTO CardData VALUES ('101', 'A', 'H1');"
                   "INSERT INTO CardData VALUES ('102', 'B', 'H1');",
                   "INSERT INTO DeviceUnit (DeviceNo) VALUES (1);"
                   "INSERT INTO DeviceUnit (DeviceNo) VALUES (2);"
                   "INSERT INTO CardData (CardNo) VALUES ('101');"
                   "INSERT INTO CardData (CardNo) VALUES ('102');"
                   "DROP TABLE CardAppSet;",
                   "CardAppSet", "CardAppSet: 4 not converted; first: card 101: ", "no such table",
                   "SELECT count(*) FROM sqlite_master WHERE name = 'CardAppSet'", "0"},
        // IOData a view that cannot read a stored event of 3 November: that
        // day's window fails, its three events are skipped, the other days'
        // events are written.
        RowFailure{"EventsOfADayThatCannotBeRead",
                   "INSERT INTO HolderData (HolderNo) VALUES ('H1');" + Event("2026-11-02", "08:00:00") +
                       Event("2026-11-03", "08:00:00") + Event("2026-11-03", "09:00:00") +
                       Event("2026-11-03", "10:00:00") + Event("2026-11-04", "08:00:00"),
                   std::string(kReaders) +
                       "DROP TABLE IOData;"
                       "CREATE TABLE IOLog (DeviceNo INT, DoorNo INT, CardNo VARCHAR(20), HolderNo VARCHAR(20), "
                       "IODate DATETIME, IOTime VARCHAR(8), IOStatus VARCHAR(2), No4 SMALLINT);"
                       "INSERT INTO IOLog (IODate, IOTime, No4) VALUES ('2026-11-03', '00:00:00', -1);"
                       "CREATE VIEW IOData AS SELECT DeviceNo, DoorNo, CardNo, HolderNo, IODate, IOTime, "
                       "IOStatus, CASE WHEN No4 < 0 THEN abs(-9223372036854775807 - 1) ELSE No4 END AS No4 "
                       "FROM IOLog;"
                       "CREATE TRIGGER IODataInsert INSTEAD OF INSERT ON IOData BEGIN INSERT INTO IOLog "
                       "VALUES (NEW.DeviceNo, NEW.DoorNo, NEW.CardNo, NEW.HolderNo, NEW.IODate, NEW.IOTime, "
                       "NEW.IOStatus, NEW.No4); END;",
                   "IOData",
                   "KVIOData (IOData): 3 not converted; day 2026-11-03 could not be read; first: day 2026-11-03: ",
                   "integer overflow", "SELECT count(*) FROM IOLog", "3"}),
    [](const ::testing::TestParamInfo<RowFailure>& info) { return std::string(info.param.name); });

TEST_F(RunResult, ThousandsOfFailuresGiveOneLinePerTable) {
    Convert("ALTER TABLE HolderData DROP COLUMN HolderName;" +
                Repeated(2000, "INSERT INTO HolderData (HolderNo, JobTitle) "
                               "SELECT printf('%04d', i), '' FROM n") +
                "INSERT INTO UserRightsData VALUES ('u1', '" + kLongName + "', 'p');",
            "", {"HolderData", "UserData"});

    const std::string text = BoxText();
    EXPECT_EQ(text.rfind("Rows not converted:\n\nHolderData: 2000 not converted; first: holder 0001: ", 0), 0u)
        << text;
    EXPECT_NE(text.find("\nUserData: 1 not converted; first: login u1: "), std::string::npos) << text;
    // Two table lines under the heading; then where the template was looked
    // for (there is none) and the log.
    EXPECT_NE(text.find("\n\nNo template was found, so the new database's tables were not brought up to it.\n"
                        "Looked for: " + folder.Path("DEDuruvi.mdb") + "\n\n" + kLogLine),
              std::string::npos)
        << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 8) << text;
}

// Template rows that a table created by the schema step refuses are counted
// for that table and named by their key; the other rows are copied.
TEST_F(RunResult, TemplateRowsRefusedAreCountedForTheirTable) {
    folder.CreateTemplate("CREATE TABLE CameraGroup (GroupNo INT, GroupName VARCHAR(20));"
                          "INSERT INTO CameraGroup VALUES (1, 'Front');"
                          "INSERT INTO CameraGroup VALUES (1, 'Back');"
                          "INSERT INTO CameraGroup VALUES (2, 'Yard');");
    Convert("", "", {});

    const std::string text = BoxText();
    EXPECT_EQ(text.rfind("Rows not converted:\n\nCameraGroup: 1 not converted; first: template row CameraGroup 1 "
                         "not copied: ",
                         0),
              0u)
        << text;
    EXPECT_EQ(text.find("No template"), std::string::npos) << text;
    EXPECT_EQ(QueryValue(newPath, "SELECT group_concat(GroupName) FROM CameraGroup"), "Front,Yard");
}

// A template table that the new database refuses to create (its first
// column, the key, is of a type the step has no text for) is named in the
// last box instead of "OK!!", in the window's language.
TEST_F(RunResult, ATemplateTableThatCouldNotBeCreatedIsNamed) {
    struct Case {
        void (TfrmMain::*language)();
        const char* text;
    } cases[] = {
        {&TfrmMain::btnEngClick, "These tables of the new database could not be brought up to the template:\n\nCameraGroup: "},
        {&TfrmMain::btnBIG5Click, "下列資料表未能依範本更新：\n\nCameraGroup："},
    };
    for (const Case& c : cases) {
        FixtureFolder here;
        here.CreateTemplate("CREATE TABLE CameraGroup (GroupNo GUID, GroupName VARCHAR(20));"
                            "INSERT INTO CameraGroup VALUES (1, 'Front');");
        boxes.emplace();
        (window.*c.language)();
        fixtures::PointWindowAt(window, here.CreateOld(""), here.CreateNew(""));
        fixtures::TickOnly(window, {});
        window.btnExchang->click();
        const std::string text = BoxText();
        EXPECT_EQ(text.rfind(c.text, 0), 0u) << text;
        EXPECT_EQ(QueryValue(here.Path("MARDON.mdb"), "SELECT count(*) FROM sqlite_master WHERE name = 'CameraGroup'"), "0");
    }
}

// A new database of an earlier release without the template beside it: the
// table it lacks fails, and the box says where the template was looked for.
TEST_F(RunResult, AMissingTemplateIsNamedWhenATableFails) {
    window.btnBIG5Click();
    Convert("", "DROP TABLE ModuleUnit;", {"ModuleUnit"});
    window.btnEngClick();

    const std::string text = BoxText();
    EXPECT_EQ(text.rfind("下列資料表未轉換：\n\n模組資料 (ModuleUnit)：", 0), 0u) << text;
    EXPECT_NE(text.find("no such table: ModuleUnit"), std::string::npos) << text;
    EXPECT_NE(text.find("\n\n找不到範本資料庫，新資料庫的資料表未依範本更新。\n搜尋位置：" + folder.Path("DEDuruvi.mdb") +
                        "\n\n本次轉換的記錄檔："),
              std::string::npos)
        << text;
}

// A failure that cost no row is in the log only: with no event to place,
// doors that cannot be read lose nothing.
TEST_F(RunResult, AFailureThatCostNoRowLeavesOk) {
    Convert("", "DROP TABLE DoorUnit;", {"IOData"});
    EXPECT_EQ(BoxText(), "OK!!");
}

// What the holder clean-up cannot write after the converters is named in
// the window's language instead of "OK!!": a default row that its table
// refuses by its number, a default that the holders cannot get by what it
// is; the other defaults are still given.
struct CleanUpFailure {
    const char* name;
    int language;           // 0 English, 1 traditional, 2 simplified Chinese
    std::string newSql;
    std::string line;       // the start of the box
    std::string reason;     // a piece of the line's reason
    std::string account;    // the table's closing line in the log
    std::string given;      // a query over what the other defaults gave: "1"
};

class CleanUpFailures : public RunResult, public ::testing::WithParamInterface<CleanUpFailure> {};

TEST_P(CleanUpFailures, AreNamedInsteadOfOk) {
    const CleanUpFailure& c = GetParam();
    if (c.language == 1) window.btnBIG5Click();
    if (c.language == 2) window.btnGBClick();
    testing::internal::CaptureStderr();
    Convert("", c.newSql, {});
    const std::string log = testing::internal::GetCapturedStderr();
    window.btnEngClick();

    const std::string text = BoxText();
    EXPECT_EQ(text.rfind(c.line, 0), 0u) << text;
    EXPECT_NE(text.substr(0, text.find('\n', c.line.size())).find(c.reason), std::string::npos) << text;
    EXPECT_NE(log.find(c.account + "\n"), std::string::npos) << log;
    EXPECT_EQ(QueryValue(newPath, c.given), "1");
}

const char* const kTitlesRefused =
    "CREATE TRIGGER NoTitles BEFORE INSERT ON OccupationTitle "
    "BEGIN SELECT RAISE(ABORT, 'titles are kept elsewhere'); END;"
    "INSERT INTO HolderData (HolderNo) VALUES ('H1');";
const char* const kOtherDefaultsGiven =
    "SELECT count(*) FROM HolderData JOIN OccupationType USING (TypeNo) WHERE TitleNo = '' AND "
    "StartDate IS NOT NULL";

INSTANTIATE_TEST_SUITE_P(
    Cases, CleanUpFailures,
    ::testing::Values(
        CleanUpFailure{"DefaultTitleRefused", 0, kTitlesRefused,
                       "Rows not converted:\n\nOccupationTitle: 1 not converted; first: title 1: ",
                       "titles are kept elsewhere",
                       "OccupationTitle: account: 0 rows written, not read from the old database, 1 not converted",
                       kOtherDefaultsGiven},
        CleanUpFailure{"DefaultTitleRefusedInTraditionalChinese", 1, kTitlesRefused,
                       "未轉換的資料：\n\nOccupationTitle：1 筆未轉換；第一筆：職稱 1：", "titles are kept elsewhere",
                       "OccupationTitle: account: 0 rows written, not read from the old database, 1 not converted",
                       kOtherDefaultsGiven},
        CleanUpFailure{"StartDatesCannotBeWrittenInSimplifiedChinese", 2,
                       "ALTER TABLE HolderData DROP COLUMN StartDate;"
                       "INSERT INTO HolderData (HolderNo) VALUES ('H1');",
                       "未转换的资料：\n\n员工 (HolderData)：员工预设值有 1 项未补齐；第一笔：到职日：", "StartDate",
                       "HolderData: account: 1 of the holders' defaults not filled in",
                       "SELECT count(*) FROM HolderData WHERE TitleNo = '1' AND Birthday IS NOT NULL"}),
    [](const ::testing::TestParamInfo<CleanUpFailure>& info) { return std::string(info.param.name); });

// Rows that failed before a Cancel are named after it too, in the window's
// language, under a line that says the run was cancelled; the rows that
// Cancel kept from being converted are no failures. The log says where the
// Cancel stopped the run and which ticked tables it did not reach.
TEST_F(RunResult, CancelShowsWhatFailedBeforeIt) {
    const std::string holders = Repeated(20, "INSERT INTO HolderData (HolderNo, JobTitle) "
                                             "SELECT printf('%03d', i), '' FROM n");
    oldPath = folder.CreateOld("ALTER TABLE HolderData DROP COLUMN HolderName;" + holders +
                               "INSERT INTO CardData VALUES ('1', 'A', '001');"
                               "INSERT INTO CardData VALUES ('2', 'B', '002');"
                               "INSERT INTO UserRightsData VALUES ('u1', 'Ann', 'p');");
    newPath = folder.CreateNew();
    folder.CreateTemplate();
    window.btnBIG5Click();
    fixtures::PointWindowAt(window, oldPath, newPath);
    fixtures::TickOnly(window, {"HolderData", "CardData", "UserData"});
    QTimer cancel;
    cancel.setInterval(0);
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        if (frmProcess == nullptr || !frmProcess->isVisible() || frmProcess->prbMain->maximum() != 2) return;
        cancel.stop();
        frmProcess->btnCancel->click();
    });
    cancel.start();
    window.btnExchang->click();

    ASSERT_FALSE(cancel.isActive());
    const std::string text = BoxText();
    EXPECT_EQ(boxes->boxes[0].title.toStdString(), "部分資料未轉換");
    EXPECT_EQ(text.rfind("轉換已取消。\n\n未轉換的資料：\n\n員工 (HolderData)：20 筆未轉換；第一筆：員工 001：", 0), 0u)
        << text;
    EXPECT_EQ(text.find("CardData"), std::string::npos) << text;
    EXPECT_EQ(QueryValue(newPath, "SELECT count(*) FROM UserData"), "0");
    const std::string logLabel = "本次轉換的記錄檔：";
    ASSERT_NE(text.find(logLabel), std::string::npos) << text;
    const std::string logged = FileText(text.substr(text.find(logLabel) + logLabel.size()));
    EXPECT_NE(logged.find("velk2mardon: run: cancelled in CardData after "), std::string::npos) << logged;
    EXPECT_NE(logged.find(" of 2 rows; ticked tables not reached: UserData\n"), std::string::npos) << logged;
}

// An old database of another product: every table is missing. The box
// gives one short line per table, without the statements, and stays within
// a 1024 x 768 screen with its button in reach.
TEST_F(RunResult, EveryTableMissingGivesABoxThatFitsASmallScreen) {
    const std::string other = folder.Create("Other.mdb", "CREATE TABLE Something (x INT);");
    newPath = folder.CreateNew();
    fixtures::PointWindowAt(window, other, newPath);
    fixtures::TickOnly(window, {"DepartmentData", "HolderData", "CardData", "DeviceUnit", "CardAppSet", "Timer",
                                "TimeZone", "HolidayDataType", "KV480Operator", "KV480Door", "KV480AppSet",
                                "KV480DiSet", "KV480DoSet", "KV480Flow", "IOData", "UserData", "ModuleUnit"});
    window.btnExchang->click();

    const std::string text = BoxText();
    std::istringstream lines(text);
    std::string line;
    int tables = 0;
    while (std::getline(lines, line)) {
        if (line.find(": ") == std::string::npos || line.rfind(kLogLine, 0) == 0 ||
            line.rfind("Looked for: ", 0) == 0)
            continue;
        ++tables;
        EXPECT_LT(line.size(), 140u) << line;
        EXPECT_EQ(line.find("SELECT"), std::string::npos) << line;
    }
    EXPECT_EQ(tables, 17) << text;
    // The old database is named as such, the engine's message follows.
    EXPECT_NE(text.find("\nDepartmentData: old database (VELK4C): no such table: DepartmentData\n"), std::string::npos)
        << text;
    const std::string log = NamedLog(text);
    ASSERT_FALSE(log.empty()) << text;
    EXPECT_NE(FileText(log).find("SELECT"), std::string::npos) << "the statements are in the log";

    // The same run with the real box.
    boxes.reset();
    const SeenBox seen = AnswerRealBox([&] { window.btnExchang->click(); });
    EXPECT_TRUE(seen.FitsASmallScreen()) << seen.size.width() << " x " << seen.size.height();
    EXPECT_TRUE(seen.buttonInReach);
    EXPECT_TRUE(seen.text.contains(QString::fromStdString(kLogLine))) << seen.text.toStdString();
}

// Where no log file can be written, the log goes to stderr alone and the box
// names no file.
TEST_F(RunResult, WithoutALogFileTheBoxNamesNone) {
    const std::string dataHome = qEnvironmentVariable("XDG_DATA_HOME").toStdString();
    const std::string blocked = folder.Path("not-a-folder");
    std::ofstream(blocked) << "a file where the data folder would be";
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(blocked));

    testing::internal::CaptureStderr();
    Convert("INSERT INTO UserRightsData VALUES ('u1', '" + kLongName + "', 'p');", "", {"UserData"});
    const std::string stderrText = testing::internal::GetCapturedStderr();
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(dataHome));

    const std::string text = BoxText();
    EXPECT_EQ(text.rfind("Rows not converted:\n\nUserData: 1 not converted", 0), 0u) << text;
    EXPECT_EQ(NamedLog(text), "") << text;
    EXPECT_NE(stderrText.find("velk2mardon: UserData: login u1: field UserName of UserData holds at most 40 characters"),
              std::string::npos)
        << stderrText;
}

}  // namespace

// A table that the schema step created and then converted: the template rows
// it refused are named beside its rows, and its closing line still adds up
// to the rows read from the old database.
TEST_F(RunResult, TemplateRowsRefusedStayOutOfTheRowsRead) {
    folder.CreateTemplate("DROP TABLE UserData;"
                          "CREATE TABLE UserData (UserID VARCHAR(20), UserName VARCHAR(40),"
                          " UserPassword VARCHAR(20), Supervisor SMALLINT);"
                          "INSERT INTO UserData VALUES ('t1', 'Template', 'p', 1);"
                          "INSERT INTO UserData VALUES ('t2', 'Template', 'p', 'yes');");
    testing::internal::CaptureStderr();
    Convert("INSERT INTO UserRightsData VALUES ('u1', 'Operator', 'p');", "DROP TABLE UserData;",
            {"UserData"});
    const std::string log = testing::internal::GetCapturedStderr();

    EXPECT_EQ(BoxText().rfind("Rows not converted:\n\nUserData: 1 not converted; first: template row UserData t2 not "
                              "copied: ",
                              0),
              0u);
    EXPECT_NE(log.find("UserData: account: 1 row read from the old database: 1 written (1 appended, 0 updated), "
                       "0 passed over, 0 not converted; 1 template row not copied"),
              std::string::npos)
        << log;
    EXPECT_EQ(QueryValue(newPath, "SELECT group_concat(UserID) FROM UserData"), "t1,u1");
}
