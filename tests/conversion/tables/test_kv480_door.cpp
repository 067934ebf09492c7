// Door settings: a door in use takes its old settings (ExecAPB, the sensor
// recoding), a door out of use gets defaults only where it has no row, a
// failed door does not stop the next one, and only gated controllers count.
#include <array>

#include "tests/conversion/tables/ConverterFixture.h"

namespace {

// The twelve source values of a door, as SQL literals, in column order:
// name, SecurityPin, APBLevel, RelayID, RelayChannel, RelayTime, SensorID,
// SensorChannel, SensorStatus, ExecAPB, OutReader, InReader.
using Door = std::array<const char*, 12>;
const Door kIdle = {"''", "''", "0", "0", "1", "5", "0", "1", "0", "1", "0", "0"};

std::string Controller(int no, const char* type, int linked, const std::array<Door, 4>& doors) {
    static const char* const kSuffixes[] = {"SecurityPin",   "APBLevel",     "RelayID",
                                            "RelayChannel",  "RelayTime",    "SensorID",
                                            "SensorChannel", "SensorStatus", "ExecAPB",
                                            "OutReader",     "InReader"};
    std::vector<std::pair<std::string, std::string>> values = {
        {"ControllerNo", std::to_string(no)},
        {"ControllerType", std::string("'") + type + "'"},
        {"LinkFlag", std::to_string(linked)}};
    for (int i = 1; i <= 4; ++i) {
        const Door& door = doors[i - 1];
        values.emplace_back("DoorName" + std::to_string(i), door[0]);
        for (int k = 0; k < 11; ++k)
            values.emplace_back("Door" + std::to_string(i) + kSuffixes[k], door[k + 1]);
    }
    return InsertRow("ControllerData", values);
}

std::string OldControllers() {
    const std::array<Door, 4> allInUse = {
        Door{"'A'", "''", "0", "0", "1", "5", "0", "1", "1", "1", "1", "1"},
        Door{"'B'", "''", "0", "0", "2", "5", "0", "2", "1", "1", "1", "1"},
        Door{"'C'", "''", "0", "0", "3", "5", "0", "3", "1", "1", "1", "1"},
        Door{"'D'", "''", "0", "0", "4", "5", "0", "4", "1", "1", "1", "1"}};
    return Controller(1, "KV480X", 1,
                      {// out reader true written in lower case, no in reader; ExecAPB 0
                       Door{"'Front'", "'1111'", "3", "2", "1", "7", "4", "1", "0", "0", "'true'", "NULL"},
                       // empty name; ExecAPB 1 keeps the level; its row exists
                       Door{"''", "''", "3", "0", "2", "5", "0", "2", "1", "1", "0", "1"},
                       kIdle,     // no row yet: the defaults
                       kIdle}) +  // its row exists and stays
           Controller(2, "KV480Y", 1,
                      {Door{"'Gate'", "''", "2", "0", "1", "5", "0", "1", "2", "1", "1", "0"},
                       Door{"'Side'", "'22'", "1", "1", "2", "6", "1", "2", "NULL", "1", "1", "1"},
                       // a relay the destination's integer column cannot take
                       Door{"'Bad'", "''", "0", "'abc'", "3", "5", "0", "3", "1", "1", "1", "1"},
                       Door{"'Back'", "''", "0", "0", "4", "5", "0", "4", "1", "0", "0", "'True'"}}) +
           Controller(3, "KV480Z", 1, allInUse) +     // not in DeviceUnit
           Controller(150, "KV480X", 1, allInUse) +   // in DeviceUnit above 99
           Controller(6, "KV200", 1, allInUse) +      // another type
           Controller(7, "KV480X", 0, allInUse);      // not linked
}

const char* const kNew =
    "INSERT INTO DeviceUnit (DeviceNo) VALUES (1);"
    "INSERT INTO DeviceUnit (DeviceNo) VALUES (2);"
    "INSERT INTO DeviceUnit (DeviceNo) VALUES (6);"
    "INSERT INTO DeviceUnit (DeviceNo) VALUES (7);"
    "INSERT INTO DeviceUnit (DeviceNo) VALUES (150);"
    "INSERT INTO KV480Door VALUES (1, 2, 'Old name', '9999', 1, 1, 1, 1, 1, 1, 1);"
    "INSERT INTO KV480Door VALUES (1, 4, 'Kept', '4444', 2, 9, 9, 9, 9, 9, 1);"
    "INSERT INTO KV480Door VALUES (9, 1, 'Other device', '', 0, 0, 1, 5, 0, 1, 0);";

const char* const kDoors =
    "SELECT DeviceNo, DoorNo, DoorName, DoorPIN, APBLevel, RelayID, RelayCH, RelayTime, "
    "SensorID, SensorCH, SensorStatus FROM KV480Door ORDER BY DeviceNo, DoorNo";

struct Case {
    const char* name;
    bool emptyFirst;
    Rows expected;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class KV480DoorTest : public ConverterFixture, public ::testing::WithParamInterface<Case> {};

TEST_P(KV480DoorTest, WritesDoorsInUseAndDefaultsForNewDoors) {
    Connect(OldControllers(), kNew);
    window->cbxDelete->setChecked(GetParam().emptyFirst);
    window->ConvertKV480Door();
    EXPECT_FALSE(window->adqKV480Door.Active());
    EXPECT_FALSE(window->adqDeviceUnit.Active());
    EXPECT_FALSE(window->adqMain.Active());
    Finish();
    EXPECT_EQ(Select(kDoors), GetParam().expected);
}

// Doors 1 to 3 of controller 1 whether the table was emptied first or not.
const Rows kController1 = {
    {"1", "1", "Front", "1111", "0", "2", "1", "7", "4", "1", "2"},  // ExecAPB 0, sensor 0 -> 2
    {"1", "2", "", "", "3", "0", "2", "5", "0", "2", "1"},           // its old row updated
    {"1", "3", "Door #3", "", "0", "0", "3", "5", "0", "3", "0"},    // the defaults
};

const Rows kController2 = {
    {"2", "1", "Gate", "", "2", "0", "1", "5", "0", "1", "0"},   // sensor 2 -> 0
    {"2", "2", "Side", "22", "1", "1", "2", "6", "1", "2", "0"},  // sensor NULL -> 0
    {"2", "4", "Back", "", "0", "0", "4", "5", "0", "4", "1"},    // door 3 failed alone
};

INSTANTIATE_TEST_SUITE_P(
    Cases, KV480DoorTest,
    ::testing::Values(
        Case{"Kept",
             false,
             Joined({kController1,
                     {{"1", "4", "Kept", "4444", "2", "9", "9", "9", "9", "9", "1"}},
                     kController2,
                     {{"9", "1", "Other device", "", "0", "0", "1", "5", "0", "1", "0"}}})},
        Case{"EmptiedFirst",
             true,
             Joined({kController1,
                     {{"1", "4", "Door #4", "", "0", "0", "4", "5", "0", "4", "0"}},
                     kController2})}),
    [](const auto& info) { return std::string(info.param.name); });

class KV480DoorColumns : public ConverterFixture {};

TEST_F(KV480DoorColumns, ADoorWithAMissingColumnWritesNothing) {
    // Door 4's in-reader column is missing: door 4 (in use by its out reader)
    // writes nothing, not even the defaults; doors 1 to 3 are converted.
    const Door outReaderOnly = {"'Four'", "''", "0", "0", "4", "5", "0", "4", "1", "1", "1", "0"};
    Connect(Controller(1, "KV480X", 1, {kIdle, kIdle, kIdle, outReaderOnly}) +
                "ALTER TABLE ControllerData DROP COLUMN Door4InReader;",
            "INSERT INTO DeviceUnit (DeviceNo) VALUES (1);");
    window->ConvertKV480Door();
    Finish();
    EXPECT_EQ(Select("SELECT DeviceNo, DoorNo, DoorName FROM KV480Door ORDER BY DoorNo"),
              (Rows{{"1", "1", "Door #1"}, {"1", "2", "Door #2"}, {"1", "3", "Door #3"}}));
}

}  // namespace
