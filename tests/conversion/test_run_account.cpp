// Every row of a run accounted for: each converter's own reasons to pass a
// row over are counted by name in the table's unit, the counts add up to
// what was read, photos that could not be converted are named in the last
// box, and what a failed row kept out of later tables is named beside it.
#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include <QFile>
#include <QIODevice>
#include <QToolButton>
#include <gtest/gtest.h>

#include "conversion/ConverterLoop.h"
#include "conversion/RunAccount.h"
#include "tests/support/Fixtures.h"
#include "tests/support/MessageBoxRecorder.h"
#include "ui/ProgramTexts.h"
#include "ui/TfrmMain.h"

namespace {

using fixtures::FixtureFolder;
using fixtures::QueryValue;

std::string Controller(int no, const char* type, int linked) {
    return "INSERT INTO ControllerData (ControllerNo, ControllerName, ControllerType, LinkFlag) VALUES (" +
           std::to_string(no) + ", 'C" + std::to_string(no) + "', '" + type + "', " + std::to_string(linked) + ");";
}

std::string Event(const char* time, const char* gate, const char* holder, const char* card) {
    return std::string("INSERT INTO IOData VALUES ('2026-11-02', '") + time + "', '" + gate + "', '" + holder +
           "', '" + card + "');";
}

class RunAccount : public ::testing::Test {
protected:
    void SetUp() override {
        window.btnEngClick();
        window.Today = [] { return db::DateTime::FromParts(2026, 12, 1); };
    }
    void TearDown() override { FreeProgressWindow(); }

    void Convert(const std::string& oldSql, const std::string& newSql, const std::string& table) {
        oldPath = folder.CreateOld(oldSql);
        newPath = folder.CreateNew(newSql);
        folder.CreateTemplate();
        fixtures::PointWindowAt(window, oldPath, newPath);
        fixtures::TickOnly(window, {table});
        window.btnExchang->click();
    }
    const TableAccount* Account(const std::string& table) const {
        for (const TableAccount& account : window.Accounts)
            if (account.table == table) return &account;
        return nullptr;
    }
    std::string BoxText() const { return boxes.boxes.empty() ? "" : boxes.boxes.back().text.toStdString(); }

    FixtureFolder folder;
    TfrmMain window;
    MessageBoxRecorder boxes;
    std::string oldPath, newPath;
};

struct SkipCase {
    const char* name;
    std::string table;
    std::string oldSql;
    std::string newSql;
    std::string line;   // the table's closing line of the log
};

class SkipRules : public RunAccount, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(SkipRules, AreCountedByNameAndAddUpToWhatWasRead) {
    const SkipCase& c = GetParam();
    Convert(c.oldSql, c.newSql, c.table);
    const TableAccount* account = Account(c.table);
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(AccountLine(*account), c.line);
    EXPECT_EQ(BoxText(), "OK!!") << "a rule's skip is no failure";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SkipRules,
    ::testing::Values(
        // Device 3 has door 7 on channel 1; holder H1, card C1 and one event
        // of 09:00 are in the new database.
        SkipCase{"AccessLog", "IOData",
                 "INSERT INTO HolderData (HolderNo) VALUES ('H1');" + Event("08:00:00", "3-1", "H1", "C1") +
                     Event("08:01:00", "3-9", "H1", "C1") + Event("08:02:00", "5-1", "H1", "C1") +
                     Event("08:03:00", "3-2", "H1", "C1") + Event("08:04:00", "3-1", "????", "C1") +
                     Event("08:05:00", "3-1", "H9", "C1") + Event("08:06:00", "3-1", "H1", "XXXX") +
                     Event("08:07:00", "3-1", "H1", "C9") + Event("09:00:00", "3-1", "H1", "C1"),
                 "INSERT INTO DeviceUnit (DeviceNo) VALUES (3);"
                 "INSERT INTO DoorUnit (DoorNo, DeviceNo, DoorChannel) VALUES (7, 3, 1);"
                 "INSERT INTO HolderData (HolderNo) VALUES ('H1');"
                 "INSERT INTO CardData (CardNo) VALUES ('C1');"
                 "INSERT INTO IOData (IODate, IOTime, CardNo) VALUES ('2026-11-02', '09:00:00', 'C1');",
                 "9 rows read from the old database: 1 written (1 appended, 0 updated), 8 passed over "
                 "(controller not in the new database: 1, door not in the new database: 1, reader number out of "
                 "range: 1, holder not in the new database: 1, card not in the new database: 1, holder \"????\" "
                 "or card \"XXXX\": 2, event already in the new database: 1), 0 not converted"},
        // Rows that the source statement leaves out are read and counted too.
        SkipCase{"HolidayMonths", "HolidayDataType",
                 Controller(1, "KV480X", 1) + Controller(2, "KV200", 1) + Controller(3, "KV480Y", 1) +
                     "INSERT INTO CRHolidayData VALUES (1, '202611', '1000000000000000000000000000000');"
                     "INSERT INTO CRHolidayData VALUES (1, '202612', '0000000000000000000000000000000');"
                     "INSERT INTO CRHolidayData VALUES (1, '202701', '1000000000000000000000000000000');"
                     "INSERT INTO CRHolidayData VALUES (2, '202701', '1000000000000000000000000000000');"
                     "INSERT INTO CRHolidayData VALUES (3, '202701', '1000000000000000000000000000000');",
                 "INSERT INTO DeviceUnit (DeviceNo) VALUES (1);",
                 "5 rows read from the old database: 1 written (1 appended, 0 updated), 4 passed over "
                 "(controller not of a converted type or not linked: 1, controller not in the new database: 1, "
                 "month before the current one: 1, month without holidays: 1), 0 not converted"},
        // A controller row stands for its four doors.
        SkipCase{"DoorsOfControllers", "KV480Door",
                 Controller(1, "KV480X", 1) + Controller(2, "KV480Z", 0) + Controller(3, "KV480Y", 1),
                 "INSERT INTO DeviceUnit (DeviceNo) VALUES (1);"
                 "INSERT INTO KV480Door (DeviceNo, DoorNo) VALUES (1, 2);",
                 "12 doors read from the old database: 3 written (3 appended, 0 updated), 9 passed over "
                 "(controller not of a converted type or not linked: 4, controller not in the new database: 4, "
                 "already in the new database: 1), 0 not converted"}),
    [](const ::testing::TestParamInfo<SkipCase>& info) { return std::string(info.param.name); });

// A door of the new database that cannot be read is named by its number
// and device, never by its place in the table.
TEST_F(RunAccount, AnUnreadableDoorIsNamedByItsNumber) {
    Convert("INSERT INTO HolderData (HolderNo) VALUES ('H1');" + Event("08:00:00", "3-1", "H1", "C1"),
            "INSERT INTO DeviceUnit (DeviceNo) VALUES (3);"
            "INSERT INTO DoorUnit (DoorNo, DeviceNo, DoorChannel) VALUES ('D7', 3, 1);"
            "INSERT INTO HolderData (HolderNo) VALUES ('H1');"
            "INSERT INTO CardData (CardNo) VALUES ('C1');",
            "IOData");
    EXPECT_EQ(BoxText().rfind("Rows not converted:\n\nKVIOData (IOData): 1 not converted; first: DoorUnit: door D7 of "
                              "device 3: ",
                              0),
              0u)
        << BoxText();
}

// A row whose key cannot be read is named by its first value.
TEST_F(RunAccount, ARowWithoutItsKeyIsNamedByItsFirstValue) {
    Convert("ALTER TABLE IOData DROP COLUMN CardNo;"
            "INSERT INTO HolderData (HolderNo) VALUES ('H1');"
            "INSERT INTO IOData VALUES ('2026-11-02', '08:00:00', '3-1', 'H1');",
            "INSERT INTO DeviceUnit (DeviceNo) VALUES (3);"
            "INSERT INTO DoorUnit (DoorNo, DeviceNo, DoorChannel) VALUES (7, 3, 1);"
            "INSERT INTO HolderData (HolderNo) VALUES ('H1');",
            "IOData");
    EXPECT_EQ(BoxText().rfind("Rows not converted:\n\nKVIOData (IOData): 1 not converted; first: row of IODate "
                              "2026-11-02: ",
                              0),
              0u)
        << BoxText();
}

// The rows a run writes of its own beside the converters (map 1, port 1 and
// the holders' default department, title and type, into empty tables) each
// have their closing line, among those of the converted tables; a count of
// one is said in the singular.
TEST_F(RunAccount, TablesWrittenBesideTheConvertersHaveTheirLines) {
    testing::internal::CaptureStderr();
    Convert(Controller(1, "KV480X", 1), "", "DeviceUnit");
    const std::string log = testing::internal::GetCapturedStderr();

    EXPECT_EQ(BoxText(), "OK!!");
    const std::string beside = ": account: 1 row written, not read from the old database\n";
    EXPECT_NE(log.find("velk2mardon: DepartmentData" + beside +
                       "velk2mardon: DeviceUnit: account: 1 row read from the old database: 1 written (1 appended, "
                       "0 updated), 0 passed over, 0 not converted\n"
                       "velk2mardon: DoorUnit: account: 4 doors read from the old database: 4 written (4 appended, "
                       "0 updated), 0 passed over, 0 not converted\n"
                       "velk2mardon: MapData" + beside + "velk2mardon: DevicePort" + beside +
                       "velk2mardon: OccupationTitle" + beside + "velk2mardon: OccupationType" + beside),
              std::string::npos)
        << log;
}

// A photo that is no picture leaves its holder written without it, and the
// box names it, in the window's language.
TEST_F(RunAccount, PhotosNotConvertedAreNamedInTheBox) {
    const std::string notAPicture = folder.Path("face.jpg");
    QFile file(QString::fromStdString(notAPicture));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("a text file named .jpg");
    file.close();
    Convert("INSERT INTO HolderData (HolderNo, HolderName, PhotoFileName) VALUES ('0042', 'Ann', '" +
                notAPicture + "');"
                "INSERT INTO HolderData (HolderNo, HolderName, PhotoFileName) VALUES ('0043', 'Bo', '');",
            "", "HolderData");

    EXPECT_EQ(QueryValue(newPath, "SELECT HolderName || ' ' || (Photo IS NULL) FROM HolderData "
                                  "WHERE HolderNo = '0042'"),
              "Ann 1");
    EXPECT_EQ(BoxText().rfind("Rows not converted:\n\nHolderData: 1 photo not converted; first: holder 0042: photo "
                              "face.jpg: cannot load picture face.jpg\n\n",
                              0),
              0u)
        << BoxText();
    EXPECT_EQ(AccountLine(*Account("HolderData")),
              "2 rows read from the old database: 2 written (2 appended, 0 updated), 0 passed over, 0 not "
              "converted; 1 written without their photo");

    // The same run in traditional Chinese.
    window.btnBIG5Click();
    fixtures::PointWindowAt(window, oldPath, newPath);
    fixtures::TickOnly(window, {"HolderData"});
    window.btnExchang->click();
    EXPECT_EQ(BoxText().rfind("未轉換的資料：\n\n員工 (HolderData)：1 張相片未轉換；第一筆：員工 0042：相片 face.jpg："
                              "無法讀取圖片 face.jpg\n\n",
                              0),
              0u)
        << BoxText();
}

// A controller that could not be written keeps its doors, settings and
// events out of the new database: the box names them beside it.
TEST_F(RunAccount, WhatAFailedRowKeptOutIsNamedBesideIt) {
    const std::string longName(41, 'N');
    oldPath = folder.CreateOld(
        Controller(1, "KV480X", 1) +
        "INSERT INTO ControllerData (ControllerNo, ControllerName, ControllerType, LinkFlag) VALUES (2, '" +
        longName + "', 'KV480Y', 1);"
        "INSERT INTO CRTimerData VALUES (1, 1, '08:00', '17:00', 'Day');"
        "INSERT INTO CRTimerData VALUES (2, 2, '09:00', '18:00', 'Late');"
        "INSERT INTO CRTimerData VALUES (2, 3, '10:00', '19:00', 'Later');");
    newPath = folder.CreateNew();
    folder.CreateTemplate();
    fixtures::PointWindowAt(window, oldPath, newPath);
    fixtures::TickOnly(window, {"DeviceUnit", "Timer"});
    window.btnExchang->click();

    EXPECT_EQ(BoxText().substr(0, BoxText().find("\n\nThe log")),
              "Rows not converted:\n\n"
              "DeviceUnit: 1 not converted; first: controller 2: field DeviceName of DeviceUnit holds at most 40 "
              "characters; the text has 41 characters\n\n"
              "Passed over because the new database lacks their controller, door, holder or card:\n\n"
              "DoorUnit: controller not in the new database: 4\n"
              "Timer: controller not in the new database: 2");
}

// The first reason of a table in each window: the row as the operator knows
// it (by its caption and number, never a column's name), followed by the
// window's colon, the database that refused it, the data layer's refusal in
// the window's words; the engine's message as it is. Whatever the window's
// language, the run's log says the row and the reason in English.
struct ReasonCase {
    const char* name;
    std::string oldSql;        // "PHOTO" stands for the path of a text file named face.jpg
    std::string newSql;
    std::string templateSql;
    std::string table;         // the one table ticked; none for the schema step alone
    std::string english;       // the table's first line in the box
    std::string traditional;
    // What the Chinese lines may show in Latin letters: names of tables and
    // fields, values, the engine's message.
    std::vector<std::string> values;
    std::string logged;        // the piece of the run's log that names the row (and PHOTO)
};

class Reasons : public RunAccount, public ::testing::WithParamInterface<ReasonCase> {
protected:
    // The first line under "Rows not converted:" of a run in `language`.
    std::string FirstLine(int language) {
        const ReasonCase& c = GetParam();
        FixtureFolder run;
        const std::string photo = run.Path("face.jpg");
        QFile file(QString::fromStdString(photo));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("a text file named .jpg");
        file.close();
        std::string oldSql = c.oldSql;
        if (const std::size_t at = oldSql.find("PHOTO"); at != std::string::npos) oldSql.replace(at, 5, photo);
        const std::string oldFile = run.CreateOld(oldSql);
        const std::string newFile = run.CreateNew(c.newSql);
        run.CreateTemplate(c.templateSql);
        if (language == 1) window.btnBIG5Click();
        if (language == 2) window.btnGBClick();
        fixtures::PointWindowAt(window, oldFile, newFile);
        if (c.table.empty())
            fixtures::TickOnly(window, {});
        else
            fixtures::TickOnly(window, {c.table});
        window.btnExchang->click();
        const std::string text = BoxText();
        log = LogNamedIn(text, language);
        logged = c.logged;
        for (std::size_t at = logged.find("PHOTO"); at != std::string::npos; at = logged.find("PHOTO"))
            logged.replace(at, 5, photo);
        window.btnEngClick();
        const std::size_t start = text.find("\n\n");
        if (start == std::string::npos) return text;
        return text.substr(start + 2, text.find('\n', start + 2) - start - 2);
    }
    // The text of the log file that the box names in `language`.
    static std::string LogNamedIn(const std::string& box, int language) {
        const std::string line = ProgramText(PT::LogOfRun, language).toStdString();
        const std::string lead = line.substr(0, line.find("%1"));
        const std::size_t at = box.find(lead);
        if (at == std::string::npos) return {};
        QFile file(QString::fromStdString(box.substr(at + lead.size(), box.find('\n', at) - at - lead.size())));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }
    // The line without the values it may show in Latin letters.
    std::string WithoutValues(std::string line) const {
        std::vector<std::string> values = GetParam().values;
        values.push_back("MARDON-4C");
        // The longer first: a value may hold a shorter one.
        std::sort(values.begin(), values.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
        for (const std::string& value : values)
            for (std::size_t at = line.find(value); at != std::string::npos; at = line.find(value))
                line.erase(at, value.size());
        return line;
    }

    std::string log;      // the log file of the last run
    std::string logged;   // the case's piece of it, PHOTO replaced
};

TEST_P(Reasons, AreSaidInTheWindowsLanguage) {
    EXPECT_EQ(FirstLine(0), GetParam().english);
    for (int language : {1, 2}) {
        const std::string line = FirstLine(language);
        if (language == 1) EXPECT_EQ(line, GetParam().traditional);
        EXPECT_FALSE(line.empty());
        EXPECT_FALSE(std::regex_search(WithoutValues(line), std::regex("[A-Za-z]"))) << line;
        EXPECT_EQ(WithoutValues(line).find(':'), std::string::npos) << "the window's colon after the row: " << line;
        // The run's log names the row and says why in English, and holds
        // nothing in the window's language.
        EXPECT_NE(log.find("velk2mardon: " + logged), std::string::npos) << log;
        EXPECT_TRUE(std::all_of(log.begin(), log.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; }))
            << log;
    }
}

// A trigger of the new database that refuses the rows of `table`.
std::string Refusing(const std::string& table) {
    return "CREATE TRIGGER SiteRule BEFORE INSERT ON " + table + " BEGIN SELECT RAISE(ABORT, 'refused by site rule'); END;";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Reasons,
    ::testing::Values(
        ReasonCase{"HoldersPhoto",
                   "INSERT INTO HolderData (HolderNo, HolderName, PhotoFileName) VALUES ('0042', 'Ann', 'PHOTO');",
                   "", "", "HolderData",
                   "HolderData: 1 photo not converted; first: holder 0042: photo face.jpg: cannot load picture "
                   "face.jpg",
                   u8"員工 (HolderData)：1 張相片未轉換；第一筆：員工 0042：相片 face.jpg：無法讀取圖片 face.jpg",
                   {"HolderData", "face.jpg"},
                   "HolderData: holder 0042: photo PHOTO: picture: cannot load picture PHOTO\n"},
        // A trigger of the new database refuses the controller: the engine's message follows.
        ReasonCase{"RefusedController", Controller(1, "KV480X", 1), Refusing("DeviceUnit"), "", "DeviceUnit",
                   "DeviceUnit: 1 not converted; first: controller 1: new database (MARDON-4C): refused by site "
                   "rule",
                   u8"裝置 (DeviceUnit)：1 筆未轉換；第一筆：控制器 1：新資料庫（MARDON-4C）：refused by site rule",
                   {"DeviceUnit", "refused by site rule"},
                   "DeviceUnit: controller 1: "},
        // The port that the device converter seeds, named by its caption.
        ReasonCase{"RefusedPort", Controller(1, "KV480X", 1), Refusing("DevicePort"), "", "DeviceUnit",
                   "DevicePort: 1 not converted; first: port 1: new database (MARDON-4C): refused by site rule",
                   u8"DevicePort：1 筆未轉換；第一筆：通訊埠 1：新資料庫（MARDON-4C）：refused by site rule",
                   {"DevicePort", "refused by site rule"},
                   "DevicePort: port 1: "},
        // A timer of a controller, named by the table's caption and its number.
        ReasonCase{"RefusedTimer", Controller(1, "KV480X", 1) + "INSERT INTO CRTimerData VALUES (1, 3, '08:00', '17:00', 'Day');",
                   "INSERT INTO DeviceUnit (DeviceNo) VALUES (1);" + Refusing("Timer"), "", "Timer",
                   "Timer: 1 not converted; first: Timer 3 of controller 1: new database (MARDON-4C): refused by "
                   "site rule",
                   u8"時段 (Timer)：1 筆未轉換；第一筆：控制器 1 的 時段 3：新資料庫（MARDON-4C）：refused by site rule",
                   {"Timer", "refused by site rule"},
                   "Timer: Timer 3 of controller 1: "},
        ReasonCase{"TooLongUserName",
                   "INSERT INTO UserRightsData VALUES ('u1', '" + std::string(41, 'N') + "', 'p');", "", "",
                   "UserData",
                   "UserData: 1 not converted; first: login u1: field UserName of UserData holds at most 40 "
                   "characters; the text has 41 characters",
                   u8"使用者資料 (UserData)：1 筆未轉換；第一筆：登入帳號 u1：UserData 的欄位 UserName 最多可存 40 "
                   u8"個字元；此文字有 41 個字元",
                   {"UserData", "UserName", "u1"},
                   "UserData: login u1: field UserName of UserData holds at most 40 characters; the text has 41 "
                   "characters\n"},
        // A value that its column cannot hold: the column's type in the window's words.
        ReasonCase{"ValueThatDoesNotFit", "INSERT INTO DepartmentData VALUES ('A1', 'Sales');",
                   "DROP TABLE DepartmentData;"
                   "CREATE TABLE DepartmentData (DepartmentNo INT PRIMARY KEY, DepartmentName VARCHAR(40), "
                   "Description VARCHAR(40));",
                   "", "DepartmentData",
                   "DepartmentData: 1 not converted; first: department A1: cannot store \"A1\" in field DepartmentNo "
                   "of DepartmentData (integer)",
                   u8"部門 (DepartmentData)：1 筆未轉換；第一筆：部門 A1：無法將「A1」存入 DepartmentData 的欄位 "
                   u8"DepartmentNo（整數）",
                   {"DepartmentData", "DepartmentNo", "A1"},
                   "DepartmentData: department A1: "},
        // A door of the new database that the access log cannot read, named
        // by its table, its number and its device.
        ReasonCase{"UnreadableDoor", "INSERT INTO HolderData (HolderNo) VALUES ('H1');" + Event("08:00:00", "3-1", "H1", "C1"),
                   "INSERT INTO DeviceUnit (DeviceNo) VALUES (3);"
                   "INSERT INTO DoorUnit (DoorNo, DeviceNo, DoorChannel) VALUES ('D7', 3, 1);"
                   "INSERT INTO HolderData (HolderNo) VALUES ('H1');"
                   "INSERT INTO CardData (CardNo) VALUES ('C1');",
                   "", "IOData",
                   "KVIOData (IOData): 1 not converted; first: DoorUnit: door D7 of device 3: field DoorNo: \"D7\" "
                   "cannot be read as integer",
                   u8"進出資料 (IOData)：1 筆未轉換；第一筆：DoorUnit：設備 3 的門 D7：欄位 DoorNo：「D7」無法讀取為整數",
                   {"IOData", "DoorUnit", "DoorNo", "D7"},
                   "IOData: DoorUnit: door D7 of device 3: "},
        // The template's rows that the table the schema step made refuses,
        // named by their table and key value.
        ReasonCase{"TemplateRow", "", "",
                   "CREATE TABLE CameraGroup (GroupNo INT, GroupName VARCHAR(20));"
                   "INSERT INTO CameraGroup VALUES (1, 'Front');"
                   "INSERT INTO CameraGroup VALUES (1, 'Back');",
                   "",
                   "CameraGroup: 1 not converted; first: template row CameraGroup 1 not copied: new database "
                   "(MARDON-4C): UNIQUE constraint failed: CameraGroup.GroupNo",
                   u8"CameraGroup：1 筆未轉換；第一筆：範本資料 CameraGroup 1 未複製：新資料庫（MARDON-4C）：UNIQUE "
                   u8"constraint failed: CameraGroup.GroupNo",
                   {"CameraGroup", "UNIQUE constraint failed: CameraGroup.GroupNo"},
                   "CameraGroup: template row CameraGroup 1 not copied: "}),
    [](const ::testing::TestParamInfo<ReasonCase>& info) { return std::string(info.param.name); });

}  // namespace
