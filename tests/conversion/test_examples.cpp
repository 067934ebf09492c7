// The README's example: the three example databases built as scripts/examples.sh
// builds them (a schema of examples/schema/ and the rows beside it), in a temporary folder and converted in the window with every table ticked.
#include <fstream>
#include <regex>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include <QByteArray>
#include <QLineEdit>
#include <QString>
#include <QToolButton>
#include <gtest/gtest.h>

#include "tests/support/Fixtures.h"
#include "tests/support/MessageBoxRecorder.h"
#include "ui/LangText.h"
#include "ui/TfrmMain.h"

namespace {

using fixtures::ColumnNames;
using fixtures::QueryValue;

const std::string kExamples = std::string(V2M_SOURCE_DIR) + "/examples/";

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The SQL text of files under examples/, one after the other, with the
// photos' folder put in as scripts/examples.sh does.
std::string Example(std::initializer_list<const char*> names) {
    std::string text;
    for (const char* name : names) text += ReadFile(kExamples + name) + "\n";
    const std::string marker = "@PHOTOS@";
    for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker, at))
        text.replace(at, marker.size(), kExamples + "photos");
    return text;
}

// The number of the log's account lines whose rows read add up to those
// written, passed over and not converted; a line that does not counts -1000.
int AccountsAddingUp(const std::string& log) {
    static const std::regex line(R"(: account: (\d+) \w[\w ]* read from the old database: (\d+) written \(\d+ )"
                                 R"(appended, \d+ updated\), (\d+) passed over.*, (\d+) not converted)");
    int adding = 0;
    for (std::sregex_iterator at(log.begin(), log.end(), line), end; at != end; ++at) {
        const auto n = [&](int i) { return std::stoll((*at)[i]); };
        adding += n(1) == n(2) + n(3) + n(4) ? 1 : -1000;
    }
    return adding;
}

TEST(Examples, ConvertInTheWindowWithTheSchemaStep) {
    fixtures::FixtureFolder folder;
    const std::string oldPath = folder.Create("Lodex5.mdb", Example({"schema/old.sql", "Lodex5.sql"}));
    const std::string newPath = folder.Create("MARDON.mdb", Example({"schema/new.sql", "MARDON.sql"}));
    folder.Create("DEDuruvi.mdb", Example({"schema/new.sql", "schema/template.sql"}));

    TfrmMain window;
    MessageBoxRecorder boxes;
    fixtures::PointWindowAt(window, oldPath, newPath);
    fixtures::TickOnly(window, {"DepartmentData", "HolderData", "CardData", "DeviceUnit",
                                "CardAppSet", "Timer", "TimeZone", "HolidayDataType",
                                "KV480Operator", "KV480Door", "KV480AppSet", "KV480DiSet",
                                "KV480DoSet", "KV480Flow", "IOData", "UserData", "ModuleUnit"});
    testing::internal::CaptureStderr();
    window.btnExchang->click();
    const std::string log = testing::internal::GetCapturedStderr();

    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "OK!!");
    // The template brought the missing table, the missing column and the camera rows.
    EXPECT_EQ(QueryValue(newPath, "SELECT count(*) FROM sqlite_master WHERE name = 'ModuleUnit'"),
              "1");
    EXPECT_EQ(ColumnNames(newPath, "IOData").back(), "No4");
    EXPECT_EQ(QueryValue(newPath, "SELECT count(*) FROM MonitorIPData"), "2");
    EXPECT_EQ(QueryValue(newPath, "SELECT count(*) FROM sqlite_master WHERE name = "
                                  "'INDEX_IODate'"),
              "1");
    // The first tables of the list.
    EXPECT_EQ(QueryValue(newPath, "SELECT count(*) FROM DepartmentData"), "3");
    EXPECT_EQ(QueryValue(newPath, "SELECT count(*) FROM HolderData"), "5");
    EXPECT_EQ(QueryValue(newPath, "SELECT count(*) FROM CardData"), "6");
    // Photos: a JPEG stored as it is, a bitmap and an icon stored as JPEG, a
    // missing file as nothing.
    const QByteArray jpeg = QByteArray::fromStdString(ReadFile(kExamples + "photos/1001.jpg"));
    EXPECT_EQ(QueryValue(newPath, "SELECT hex(Photo) FROM HolderData WHERE HolderNo = '1001'"),
              jpeg.toHex().toUpper().toStdString());
    for (const char* holder : {"1002", "1003"})
        EXPECT_EQ(QueryValue(newPath, std::string("SELECT hex(substr(Photo, 1, 3)) FROM HolderData "
                                                  "WHERE HolderNo = '") + holder + "'"),
                  "FFD8FF")
            << holder;
    EXPECT_EQ(QueryValue(newPath, "SELECT Photo IS NULL FROM HolderData WHERE HolderNo = '1004'"),
              "1");
    // The holder whose department the old database lacks got the first one.
    EXPECT_EQ(QueryValue(newPath, "SELECT DepartmentNo FROM HolderData WHERE HolderNo = '1005'"),
              "1");
    // Devices: the two linked controllers of the converted types, with four
    // doors each, map 1 and port 1; a card application set per card and device.
    EXPECT_EQ(fixtures::QueryRows(newPath, "SELECT DeviceNo, DeviceName, DevicePortNo, ShowLeft, "
                                           "ShowTop FROM DeviceUnit ORDER BY DeviceNo"),
              (std::vector<std::vector<std::string>>{{"1", "Main entrance", "1", "10", "40"},
                                                     {"2", "Factory", "1", "10", "70"}}));
    EXPECT_EQ(QueryValue(newPath, "SELECT group_concat(DoorNo || ':' || DeviceNo || '/' || "
                                  "DoorChannel || ' ' || DoorName, ', ') FROM "
                                  "(SELECT * FROM DoorUnit ORDER BY DoorNo)"),
              "1:1/1 Front door, 2:1/2 Lobby door, 3:1/3 Door #0001-03, 4:1/4 Door #0001-04, "
              "5:2/1 Factory gate, 6:2/2 Door #0002-02, 7:2/3 Door #0002-03, "
              "8:2/4 Door #0002-04");
    EXPECT_EQ(QueryValue(newPath, "SELECT MapName FROM MapData"), "Map #01");
    EXPECT_EQ(QueryValue(newPath, "SELECT DevicePortName FROM DevicePort"), "COM1:19200,e,8,1");
    EXPECT_EQ(QueryValue(newPath, "SELECT group_concat(CardNo || '@' || DeviceNo || '=' || "
                                  "AppSetNo, ' ') FROM (SELECT * FROM CardAppSet ORDER BY "
                                  "CardNo, DeviceNo)"),
              "1@1=1 1@2=1 2@1=2 2@2=1 3@1=1 3@2=2 4@1=2 4@2=2 5@1=1 5@2=0");
    // The settings of the two converted controllers, on the devices that the
    // DeviceUnit converter wrote: four doors each, their application, input
    // and output sets and their event flows.
    for (const auto& [table, rows] : {std::pair<const char*, const char*>{"KV480Door", "8"},
                                      {"KV480AppSet", "3"}, {"KV480DiSet", "1"},
                                      {"KV480DoSet", "1"}, {"KV480Flow", "3"}})
        EXPECT_EQ(QueryValue(newPath, std::string("SELECT count(*) FROM ") + table), rows) << table;
    // The controller settings of the installation: the converted controllers'
    // periods, zones, holiday months and operator cards, a later controller
    // overwriting what it may.
    EXPECT_EQ(QueryValue(newPath, "SELECT group_concat(TimerNo || ' ' || TimerStart || '-' || "
                                  "TimerEnd, ', ') FROM (SELECT * FROM Timer ORDER BY TimerNo)"),
              "1 08:00-17:30, 2 00:00-23:59, 3 07:00-19:00");
    EXPECT_EQ(QueryValue(newPath, "SELECT group_concat(TimeZoneNo || ' ' || Description, ', ') "
                                  "FROM (SELECT * FROM TimeZone ORDER BY TimeZoneNo)"),
              "1 Office, 2 Always, 3 Day shift");
    EXPECT_EQ(QueryValue(newPath, "SELECT HolidayType || ' ' || HolidayTag FROM HolidayDataType "
                                  "WHERE YearNo = 2099 AND MonthNo = 12"),
              "1000000000000000000000001000000 0");
    EXPECT_EQ(QueryValue(newPath, "SELECT group_concat(OperatorNo || ' ' || OperatorCardID, ', ') "
                                  "FROM (SELECT * FROM KV480Operator ORDER BY OperatorNo)"),
              "1 0000000012340001, 4 0000000012340002, 7 0000000012340003");
    // The last tables of the list: every user; the modules of the converted
    // controllers but the unknown type.
    EXPECT_EQ(QueryValue(newPath, "SELECT count(*) FROM UserData WHERE Supervisor = 1"), "3");
    EXPECT_EQ(QueryValue(newPath, "SELECT group_concat(ModuleNo || ModuleName, ' ') FROM "
                                  "(SELECT * FROM ModuleUnit ORDER BY ModuleNo)"),
              "101PQM20 102GPX-24 201PQM31 202ZNP-3R");
    // The access log on the doors of the converted controllers: every event
    // but the placeholder's and the one of a controller that is not converted.
    const std::string accessLog = "SELECT count(*) FROM IOData";
    EXPECT_EQ(QueryValue(newPath, accessLog), "305");
    EXPECT_EQ(QueryValue(newPath, "SELECT DeviceNo || '/' || DoorNo || ' ' || IOStatus || ' ' || "
                                  "No4 FROM IOData WHERE IODate = '2026-11-02' AND "
                                  "IOTime = '17:32:51'"),
              "2/5 22 5");

    // The log ends with every table's account, which adds up: the access
    // log's two events passed over are named by their rules.
    EXPECT_NE(log.find("velk2mardon: IOData: account: 307 rows read from the old database: 305 written "
                       "(305 appended, 0 updated), 2 passed over (controller not in the new database: 1, "
                       "holder \"????\" or card \"XXXX\": 1), 0 not converted\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(AccountsAddingUp(log), 18) << log;   // the 17 tables and the doors

    // Converted again without emptying: nothing is written twice.
    window.btnExchang->click();
    EXPECT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(QueryValue(newPath, "SELECT count(*) FROM UserData"), "3");
    EXPECT_EQ(QueryValue(newPath, "SELECT count(*) FROM ModuleUnit"), "4");
    EXPECT_EQ(QueryValue(newPath, accessLog), "305");
}

// The README's steps name the buttons, the access log's row of the table
// list and the connection test's box as the window shows them, in English
// and in traditional Chinese, in which the window opens.
TEST(Examples, TheReadmeNamesWhatTheWindowShows) {
    const QString readme = QString::fromStdString(ReadFile(std::string(V2M_SOURCE_DIR) + "/README.md"));
    ASSERT_FALSE(readme.isEmpty());
    const int rows[] = {14, 17, 18, 19, 30, 35};   // access log, convert, test, close, test's box, Select
    for (int row : rows) {
        for (int language : {0, 1}) {
            const QString caption = DecodeLang(LangText.at(row).at(language), language);
            EXPECT_TRUE(readme.contains(caption)) << "row " << row << ": " << caption.toStdString();
        }
    }
}

}  // namespace
