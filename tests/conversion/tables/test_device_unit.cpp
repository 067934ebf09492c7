// Devices: linked controllers of the converted types become devices, a found
// device keeps what the operator set, every device without a door gets four,
// numbered in source order; map 1 and port 1 are seeded and devices without a
// port get the lowest one.
#include "conversion/tables/DeviceUnit.h"

#include <algorithm>

#include "conversion/ConverterLoop.h"
#include "tests/conversion/tables/ConverterFixture.h"
#include "tests/conversion/tables/SqlServerStandIn.h"
#include "ui/TfrmProcess.h"

namespace {

TEST(DeviceMapPosition, ColumnsOfTwelveWithThirtyTwoBitArithmetic) {
    struct Case {
        long long deviceNo;
        int left, top;
    };
    for (const Case& c : {Case{1, 10, 40}, Case{7, 10, 220}, Case{12, 10, 370}, Case{13, 170, 40},
                          Case{25, 330, 40}, Case{0, 10, 10}, Case{-11, -150, 40},
                          // The number is taken as a 32-bit integer, as the column holds it.
                          Case{4294967297LL, 10, 40}}) {
        // The expected positions follow left = 10 + 160*((n-1)/12) and top = 10 + 30*(n -
        // 12*((n-1)/12)), with truncating division. For example, 13 gives column 1, so left 170
        // and top 40. Zero gives column 0, so top 10. -11 gives column -1, so left -150 and top
        // 40. 4294967297 is 2^32+1, which keeps only 1 in 32 bits, so it lands at (10, 40).
        const MapPosition at = NewDeviceMapPosition(c.deviceNo);
        EXPECT_EQ(at.left, c.left) << c.deviceNo;
        EXPECT_EQ(at.top, c.top) << c.deviceNo;
    }
}

TEST(DoorNames, DeviceAsFourDigitsAndChannelAsTwo) {
    // The device number is zero-padded to at least four digits, with the sign before the padding,
    // and is never cut (12345 stays whole). The channel is always two digits.
    EXPECT_EQ(DefaultDoorName(3, 1), "Door #0003-01");
    EXPECT_EQ(DefaultDoorName(12345, 4), "Door #12345-04");
    EXPECT_EQ(DefaultDoorName(-3, 2), "Door #-0003-02");
    EXPECT_EQ(DefaultDoorName(0, 3), "Door #0000-03");
}

TEST(UsedDoorNumbers, LowestFreeFromOneToThousandAndOutOfRangePassedOver) {
    UsedDoorNumbers used;
    // An empty set reports 1. Marks outside 1..1000 are ignored, so the lowest free number stays
    // within that range, or is 0 once every number is marked.
    EXPECT_EQ(used.LowestFree(), 1);
    for (long long no : {-1LL, 0LL, 1001LL, 1LL << 40}) used.Mark(no);   // no effect but 0
    EXPECT_EQ(used.LowestFree(), 1);
    used.Mark(1);
    used.Mark(3);
    EXPECT_EQ(used.LowestFree(), 2);
    for (int no = 1; no <= 1000; ++no) used.Mark(no);
    EXPECT_EQ(used.LowestFree(), 0);   // all taken: 0, never 1001
}

const char* const kControllerColumns =
    "INSERT INTO ControllerData (ControllerNo, ControllerName, ControllerType, LinkFlag, "
    "DoorName1, DoorName2, DoorName3, DoorName4) VALUES ";

std::string Controllers(std::initializer_list<const char*> values) {
    std::string sql;
    // Each tuple becomes its own INSERT statement, ending with a semicolon, so the result can be
    // joined with other SQL.
    for (const char* v : values) sql += std::string(kControllerColumns) + v + ";";
    return sql;
}

// Each query is ordered by its key so that row-by-row comparison with Rows does not depend on
// storage order.
const char* const kDevices =
    "SELECT DeviceNo, DeviceID, DeviceEnabled, DeviceTypeNo, DeviceModeNo, DevicePortNo, "
    "DeviceName, Description, DeviceSERIAL, MapNo, Site, ShowLeft, ShowTop, APBEvenMove "
    "FROM DeviceUnit ORDER BY DeviceNo";
const char* const kDoors =
    "SELECT DoorNo, DoorName, MapNo, DeviceNo, DoorChannel, Activate, EntryArea, ExitArea, "
    "OnImage, OffImage, ShowLeft, ShowTop, Description, AttendanceSelect FROM DoorUnit "
    "ORDER BY DoorNo";
const char* const kDoorsShort =
    "SELECT DoorNo, DoorName, DeviceNo, DoorChannel FROM DoorUnit ORDER BY DoorNo";
// These are the MapData and DevicePort rows expected when the destination had none before the
// conversion.
const Rows kSeededMap = {{"1", "Map #01", "Map #01"}};
const Rows kSeededPort = {
    {"1", "COM1:19200,e,8,1", "1", "COM1:19200,e,8,1", "COM1:19200,e,8,1"}};

class DeviceUnitTest : public ConverterFixture {
protected:
    // Every conversion is followed by checks that the three cursors it uses are closed, and Finish
    // runs before any result is read.
    void Convert() {
        window->ConvertDeviceUnit();
        EXPECT_FALSE(window->adqDeviceUnit.Active());
        EXPECT_FALSE(window->adqMain.Active());
        EXPECT_FALSE(window->adqChk.Active());
        Finish();
    }
    Rows Map() const { return Select("SELECT MapNo, MapName, Description FROM MapData"); }
    Rows Ports() const {
        return Select("SELECT DevicePortNo, DevicePortName, DevicePortTypeNo, DevicePortValue, "
                      "Description FROM DevicePort ORDER BY DevicePortNo");
    }
};

TEST_F(DeviceUnitTest, ConvertsLinkedControllersKeepsFoundDevicesAndRebuildsDoors) {
    // Controller 7 comes first from the source, then 3; 5 is of another type
    // and 6 is not linked.
    Connect(Controllers({"(7, 'Gate', 'KV480X', 1, 'Main', '', '', '')",
                         "(3, 'Hall', 'KV480Y', 1, '', ' ', 'Back', '')",
                         "(5, 'Other', 'KV200', 1, '', '', '', '')",
                         "(6, 'Off', 'KV480Z', 0, '', '', '', '')"}),
            // Device 3 was set up by the operator; device 6 has no port and
            // doors from an earlier run.
            "INSERT INTO DeviceUnit VALUES (3, 30, 1, 9, 9, 2, 'Kept', 'desc', 'SN', 4, 'S', 500, "
            "600, 1);"
            "INSERT INTO DeviceUnit VALUES (6, 6, 1, 2, 1, NULL, 'Off', '', '', 1, '1', 10, 190, 0);"
            "INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel) VALUES (1, 'd', 6, 1);");
    Convert();

    // Device 3 keeps its operator-set port, name, description, serial, map, site and position,
    // while DeviceID, type and mode are rewritten (30→3, 9→2, 9→1). Device 6 is not linked: its
    // row stays but its NULL port becomes 1. The new device 7 is disabled, on map 1 and port 1, at
    // NewDeviceMapPosition(7) = (10, 220).
    EXPECT_EQ(Select(kDevices),
              (Rows{{"3", "3", "1", "2", "1", "2", "Kept", "desc", "SN", "4", "S", "500", "600", "1"},
                    {"6", "6", "1", "2", "1", "1", "Off", "", "", "1", "1", "10", "190", "0"},
                    {"7", "7", "0", "2", "1", "1", "Gate", "", "", "1", "1", "10", "220", "0"}}));
    // Device 7's doors come first because it was read first, then device 3's, numbered 1 to 8. A
    // blank DoorName (' ') also gets the default name. Each door sits at its device's left +
    // 30*channel and its device's top: 10+30 = 40 for 7-01 and 500+30 = 530 for 3-01. Device 6's
    // earlier door is gone.
    EXPECT_EQ(Select(kDoors),
              (Rows{{"1", "Main", "1", "7", "1", "0", "", "", "4", "3", "40", "220", "", "1"},
                    {"2", "Door #0007-02", "1", "7", "2", "0", "", "", "4", "3", "70", "220", "", "1"},
                    {"3", "Door #0007-03", "1", "7", "3", "0", "", "", "4", "3", "100", "220", "", "1"},
                    {"4", "Door #0007-04", "1", "7", "4", "0", "", "", "4", "3", "130", "220", "", "1"},
                    {"5", "Door #0003-01", "1", "3", "1", "0", "", "", "4", "3", "530", "600", "", "1"},
                    {"6", "Door #0003-02", "1", "3", "2", "0", "", "", "4", "3", "560", "600", "", "1"},
                    {"7", "Back", "1", "3", "3", "0", "", "", "4", "3", "590", "600", "", "1"},
                    {"8", "Door #0003-04", "1", "3", "4", "0", "", "", "4", "3", "620", "600", "",
                     "1"}}));
    EXPECT_EQ(Map(), kSeededMap);
    EXPECT_EQ(Ports(), kSeededPort);
}

// Emptied first, through DELETE or (SQL Server) TRUNCATE; MapData and
// DevicePort hold rows, so nothing is seeded and the lowest port is given.
class DeviceUnitEmptiedTest : public DeviceUnitTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DeviceUnitEmptiedTest, EmptiesDevicesAndGivesTheLowestPort) {
    Connect(Controllers({"(1, 'One', 'KV480X', 1, '', '', '', '')",
                         "(13, 'Thirteen', 'KV480X', 1, '', '', '', '')"}),
            "INSERT INTO DeviceUnit (DeviceNo, DeviceName) VALUES (9, 'gone');"
            "INSERT INTO MapData VALUES (2, 'Plan', '');"
            "INSERT INTO DevicePort (DevicePortNo, DevicePortName) VALUES (3, 'COM3');"
            "INSERT INTO DevicePort (DevicePortNo, DevicePortName) VALUES (2, 'COM2');");
    // With cbxDelete checked, device 9 is removed. rbutMSQL02 selects the SQL Server branch
    // (TRUNCATE) in one instance and DELETE in the other.
    window->cbxDelete->setChecked(true);
    window->rbutMSQL02->setChecked(GetParam());
    Convert();

    // DevicePort already holds 2 and 3, so both devices get port 2, the lowest, and no port row is
    // added. Device 13 opens the second column at (170, 40).
    EXPECT_EQ(Select("SELECT DeviceNo, DevicePortNo, ShowLeft, ShowTop FROM DeviceUnit ORDER BY 1"),
              (Rows{{"1", "2", "10", "40"}, {"13", "2", "170", "40"}}));
    EXPECT_EQ(Select(kDoorsShort),
              (Rows{{"1", "Door #0001-01", "1", "1"}, {"2", "Door #0001-02", "1", "2"},
                    {"3", "Door #0001-03", "1", "3"}, {"4", "Door #0001-04", "1", "4"},
                    {"5", "Door #0013-01", "13", "1"}, {"6", "Door #0013-02", "13", "2"},
                    {"7", "Door #0013-03", "13", "3"}, {"8", "Door #0013-04", "13", "4"}}));
    EXPECT_EQ(Map(), (Rows{{"2", "Plan", ""}}));
    EXPECT_EQ(Select("SELECT DevicePortNo FROM DevicePort ORDER BY 1"), (Rows{{"2"}, {"3"}}));
}

INSTANTIATE_TEST_SUITE_P(Statements, DeviceUnitEmptiedTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Truncate" : "Delete"; });

// An old database whose controller numbers are not typed, so that a number
// the destination cannot take and a repeated number can be shown.
const char* const kUntypedControllers =
    "DROP TABLE ControllerData;"
    "CREATE TABLE ControllerData (ControllerNo, ControllerName, ControllerType, LinkFlag,"
    " DoorName1, DoorName2, DoorName3, DoorName4);";

TEST_F(DeviceUnitTest, RefusedDeviceGetsNoDoorsAndTheOtherControllersGoOn) {
    // 'abc' cannot become a DeviceNo, so that controller is refused. ' 2 ' finds the device that 2
    // created and leaves its name "Two".
    Connect(std::string(kUntypedControllers) +
                Controllers({"('abc', 'Bad', 'KV480X', 1, 'X', '', '', '')",
                             "(2, 'Two', 'KV480X', 1, '', '', '', '')",
                             "(' 2 ', 'Again', 'KV480X', 1, 'Other', '', '', '')"}),
            // Device 9 is the first device of the table and has no door: the
            // refused controller's doors must not land on it.
            "INSERT INTO DeviceUnit (DeviceNo, DeviceID, ShowLeft, ShowTop) VALUES (9, 9, 0, 0);");
    Convert();

    EXPECT_EQ(Select("SELECT DeviceNo, DeviceName FROM DeviceUnit ORDER BY 1"),
              (Rows{{"2", "Two"}, {"9", ""}}));
    // The repeated controller found its device with doors and added none.
    EXPECT_EQ(Select(kDoorsShort),
              (Rows{{"1", "Door #0002-01", "2", "1"}, {"2", "Door #0002-02", "2", "2"},
                    {"3", "Door #0002-03", "2", "3"}, {"4", "Door #0002-04", "2", "4"}}));
}

TEST_F(DeviceUnitTest, DoorThatFailsLeavesItsNumberFreeForTheNext) {
    Connect(Controllers({"(4, 'Four', 'KV480X', 1, '', '', '', '')",
                         "(5, 'Five', 'KV480X', 1, '', '', '', '')"}),
            // Channel 2 cannot be stored.
            "DROP TABLE DoorUnit;"
            "CREATE TABLE DoorUnit (DoorNo INT, DoorName VARCHAR(40), MapNo INT, DeviceNo INT,"
            " DoorChannel INT CHECK (DoorChannel <> 2), Activate SMALLINT, EntryArea VARCHAR(20),"
            " ExitArea VARCHAR(20), OnImage INT, OffImage INT, ShowLeft INT, ShowTop INT,"
            " Description VARCHAR(40), AttendanceSelect SMALLINT);");
    // The CHECK rejects every channel-2 door. The rejected door's number is not used, so the
    // remaining doors stay numbered 1 to 6 with no gaps, and controller 5 still gets its doors.
    Convert();

    EXPECT_EQ(Select(kDoorsShort),
              (Rows{{"1", "Door #0004-01", "4", "1"}, {"2", "Door #0004-03", "4", "3"},
                    {"3", "Door #0004-04", "4", "4"}, {"4", "Door #0005-01", "5", "1"},
                    {"5", "Door #0005-03", "5", "3"}, {"6", "Door #0005-04", "5", "4"}}));
}

TEST_F(DeviceUnitTest, PortThatIsNotANumberIsNotSplicedIntoTheUpdate) {
    // A port "number" that would read as a column name in the update.
    Connect("", "INSERT INTO DevicePort (DevicePortNo) VALUES ('DeviceNo');"
                "INSERT INTO DeviceUnit (DeviceNo, DevicePortNo) VALUES (5, 0);");
    Convert();
    EXPECT_EQ(Select("SELECT DeviceNo, DevicePortNo FROM DeviceUnit"), (Rows{{"5", "0"}}));
}

// Nothing converted, by an empty source or by Cancel: doors are still
// emptied, map and port still seeded.
class DeviceUnitNothingTest : public DeviceUnitTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DeviceUnitNothingTest, StillEmptiesDoorsAndSeedsMapAndPort) {
    const bool cancel = GetParam();
    Connect(cancel ? Controllers({"(1, 'One', 'KV480X', 1, '', '', '', '')"}) : "",
            "INSERT INTO DeviceUnit (DeviceNo, DevicePortNo) VALUES (8, 0);"
            "INSERT INTO DoorUnit (DoorNo, DeviceNo, DoorChannel) VALUES (1, 8, 1);");
    // The progress window is created so bCancel can be set on it before the conversion, and freed
    // afterwards.
    EnsureProgressWindow();
    frmProcess->bCancel = cancel;
    Convert();
    FreeProgressWindow();

    // Device 8's port 0 is replaced by the seeded port 1, even though nothing was converted.
    EXPECT_EQ(Select("SELECT DeviceNo, DevicePortNo FROM DeviceUnit"), (Rows{{"8", "1"}}));
    EXPECT_EQ(Value("SELECT count(*) FROM DoorUnit"), "0");
    EXPECT_EQ(Map(), kSeededMap);
    EXPECT_EQ(Ports(), kSeededPort);
}

INSTANTIATE_TEST_SUITE_P(Cases, DeviceUnitNothingTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Cancel" : "EmptySource"; });

// On SQL Server: both tables truncated, the statements sent as they are
// written, the doors and map appended, the lowest port given.
class DeviceUnitSqlServerTest : public sql_server_test::StandInFixture {};

// These are the DoorUnit column names and types the scripted server reports for every door query
// below, in the order the rows are compared (DeviceNo at index 3).
const std::vector<sql_server_test::Column> kDoorColumns = {
    {"DoorNo", "int"},      {"DoorName", "nvarchar"},  {"MapNo", "int"},
    {"DeviceNo", "int"},    {"DoorChannel", "int"},    {"Activate", "smallint"},
    {"EntryArea", "nvarchar"}, {"ExitArea", "nvarchar"}, {"OnImage", "int"},
    {"OffImage", "int"},    {"ShowLeft", "int"},       {"ShowTop", "int"},
    {"Description", "nvarchar"}, {"AttendanceSelect", "smallint"}};

TEST_F(DeviceUnitSqlServerTest, TruncatesAndSendsTheStatementsAsWritten) {
    using sql_server_test::Answer;
    // Each Answer pairs a statement pattern with its columns and optional rows; the backslash
    // keeps '*' literal. DevicePort answers with port 3, and MapData with no rows, so the map is
    // seeded.
    const std::string script = sql_server_test::Script(
        {Answer("SELECT \\* FROM DeviceUnit",
                {{"DeviceNo", "int"}, {"DeviceID", "int"}, {"DeviceEnabled", "smallint"},
                 {"DeviceTypeNo", "int"}, {"DeviceModeNo", "int"}, {"DevicePortNo", "int"},
                 {"DeviceName", "nvarchar"}, {"Description", "nvarchar"},
                 {"DeviceSERIAL", "nvarchar"}, {"MapNo", "int"}, {"Site", "nvarchar"},
                 {"ShowLeft", "int"}, {"ShowTop", "int"}, {"APBEvenMove", "smallint"}}),
         Answer("SELECT DoorNo FROM DoorUnit", {{"DoorNo", "int"}}),
         Answer("SELECT \\* FROM DoorUnit", kDoorColumns),
         Answer("SELECT \\* FROM MapData",
                {{"MapNo", "int"}, {"MapName", "nvarchar"}, {"Description", "nvarchar"}}),
         Answer("SELECT \\* FROM DevicePort", {{"DevicePortNo", "int"}}, {{3}})});
    // Without the FreeTDS ODBC driver there is no server to answer, so the test is skipped rather
    // than failed.
    if (!ConnectToStandIn(Controllers({"(13, 'Gate', 'KV480X', 1, '', 'Side', '', '')"}), script))
        GTEST_SKIP() << "FreeTDS ODBC driver (tdsodbc) not installed";
    window->cbxDelete->setChecked(true);
    window->ConvertDeviceUnit();

    // The statements are compared exactly as recorded, spaces included. DoorUnit is truncated
    // before DeviceUnit. Only the door lookup for device 13 and the final port UPDATE, which sets
    // port 3 for devices with port 0 or NULL, carry values.
    EXPECT_EQ(Statements(),
              (std::vector<std::string>{
                  " TRUNCATE TABLE DoorUnit ", " TRUNCATE TABLE DeviceUnit ",
                  " SELECT * FROM DeviceUnit ", " SELECT DoorNo FROM DoorUnit ORDER BY DoorNo ",
                  " SELECT * FROM DoorUnit WHERE DeviceNo = 13 ", " SELECT * FROM MapData ",
                  " SELECT * FROM DevicePort ORDER BY DevicePortNo ",
                  " UPDATE DeviceUnit SET DevicePortNo = 3 WHERE ( DevicePortNo = 0 OR "
                  "DevicePortNo IS NULL ) "}));
    // The device is inserted with port 0, and the UPDATE then gives it port 3. Its position is
    // NewDeviceMapPosition(13) = (170, 40).
    EXPECT_EQ(Inserts("DeviceUnit"),
              (Rows{{"13", "13", "0", "2", "1", "0", "Gate", "", "", "1", "1", "170", "40", "0"}}));
    // The doors sit at 170 + 30*channel (200 to 290) at top 40. Channel 2 takes DoorName2 'Side';
    // the others get default names.
    EXPECT_EQ(Inserts("DoorUnit"),
              (Rows{{"1", "Door #0013-01", "1", "13", "1", "0", "", "", "4", "3", "200", "40", "", "1"},
                    {"2", "Side", "1", "13", "2", "0", "", "", "4", "3", "230", "40", "", "1"},
                    {"3", "Door #0013-03", "1", "13", "3", "0", "", "", "4", "3", "260", "40", "", "1"},
                    {"4", "Door #0013-04", "1", "13", "4", "0", "", "", "4", "3", "290", "40", "", "1"}}));
    EXPECT_EQ(Inserts("MapData"), (Rows{{"1", "Map #01", "Map #01"}}));
}

// A device stored before in a CHAR DeviceNo comes back blank-padded: its
// doors are still written, with the number itself in the statement.
TEST_F(DeviceUnitSqlServerTest, APaddedDeviceNumberStillGetsItsDoors) {
    using sql_server_test::Answer;
    // DeviceNo is reported as char of width 6, so the existing device's number comes back padded
    // with blanks.
    const std::string script = sql_server_test::Script(
        {Answer("SELECT \\* FROM DeviceUnit",
                {{"DeviceNo", "char", 6}, {"DeviceID", "int"}, {"DeviceEnabled", "smallint"},
                 {"DeviceTypeNo", "int"}, {"DeviceModeNo", "int"}, {"DevicePortNo", "int"},
                 {"DeviceName", "nvarchar"}, {"Description", "nvarchar"},
                 {"DeviceSERIAL", "nvarchar"}, {"MapNo", "int"}, {"Site", "nvarchar"},
                 {"ShowLeft", "int"}, {"ShowTop", "int"}, {"APBEvenMove", "smallint"}},
                {QJsonArray{"13", 13, 1, 2, 1, 1, "Kept", "", "", 1, "1", 170, 40, 0}}),
         Answer("SELECT DoorNo FROM DoorUnit", {{"DoorNo", "int"}}),
         Answer("SELECT \\* FROM DoorUnit", kDoorColumns),
         Answer("SELECT \\* FROM MapData", {{"MapNo", "int"}}, {{1}}),
         Answer("SELECT \\* FROM DevicePort", {{"DevicePortNo", "int"}}, {{1}})});
    if (!ConnectToStandIn(Controllers({"(13, 'Gate', 'KV480X', 1, '', '', '', '')"}), script))
        GTEST_SKIP() << "FreeTDS ODBC driver (tdsodbc) not installed";
    window->ConvertDeviceUnit();

    const std::vector<std::string> statements = Statements();
    // The door lookup must still carry the bare number 13, without the padding.
    EXPECT_NE(std::find(statements.begin(), statements.end(), " SELECT * FROM DoorUnit WHERE DeviceNo = 13 "),
              statements.end());
    const Rows doors = Inserts("DoorUnit");
    ASSERT_EQ(doors.size(), 4u);
    // Index 3 is DeviceNo in kDoorColumns order, so each of the four doors must belong to device
    // 13.
    for (const auto& door : doors) EXPECT_EQ(door.at(3), "13");
}

}  // namespace
