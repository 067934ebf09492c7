// The set tables (KV480AppSet, KV480DiSet, KV480DoSet): digit strings, the
// update-or-append by device and set number behind the Device gate, the
// generated descriptions, and rows that fail before or after the
// destination row was touched.
#include <climits>

#include "conversion/tables/KV480Settings.h"
#include "tests/conversion/tables/ConverterFixture.h"

namespace {

using Values = std::vector<std::pair<std::string, std::string>>;

// INT_MIN cannot be negated within int, so it checks that the full ten digits still come out after
// the sign.
TEST(DigitString, NumbersHaveAtLeastTwoDigitsAfterTheSign) {
    const std::pair<int, const char*> cases[] = {
        {0, "00"},     {7, "07"},     {42, "42"},          {100, "100"},
        {-5, "-05"}, {-123, "-123"}, {INT_MIN, "-2147483648"}};
    for (const auto& [number, text] : cases) EXPECT_EQ(TwoDigitNumber(number), text) << number;
}

// Devices 1, 2, 5 and 150 in the destination; controller 3 is not there.
const char* const kDevices =
    "INSERT INTO DeviceUnit (DeviceNo) VALUES (1);"
    "INSERT INTO DeviceUnit (DeviceNo) VALUES (2);"
    "INSERT INTO DeviceUnit (DeviceNo) VALUES (5);"
    "INSERT INTO DeviceUnit (DeviceNo) VALUES (150);";

// Controller 3 has no DeviceUnit row and 150 lies above the gate, so their sets must never reach
// the destination.
std::string Controllers() {
    std::string sql;
    for (int no : {1, 2, 3, 5, 150})
        sql += InsertRow("ControllerData", {{"ControllerNo", std::to_string(no)},
                                            {"ControllerType", "'KV480X'"},
                                            {"LinkFlag", "1"}});
    return sql;
}

// Only the named columns are set; the rest keep the table defaults, which the expected rows show
// as zeros or an empty description.
std::string AppSet(int controller, int set, Values values) {
    values.insert(values.begin(), {{"ControllerNo", std::to_string(controller)},
                                   {"AppSetNo", std::to_string(set)}});
    return InsertRow("CRAppSetData", values);
}

const char* const kAppSets =
    "SELECT DeviceNo, AppSetNo, EntryReader, ExitReader, DoorExit, DoorPINTimeZone, "
    "HolderPINTimeZone, HolidayTimeZone, HolidayExit, WeekTimeZone, WeekExit, Description "
    "FROM KV480AppSet ORDER BY DeviceNo, AppSetNo";

class KV480SetsTest : public ConverterFixture {};

// For set 1/1, PassReader1 to 4 = 1, 0, 1, 1 give EntryReader 1011. Holidays 1, 2 and 15 with five
// empty slots between give 01 02 00×5 15, so 0102000000000015. For set 1/2, 100 makes
// DoorPINTimeZone nine characters (100 then 000000), and -5 makes WeekTimeZone -05 followed by
// twelve zeros. Set 2/2's old row must survive the bad Holiday3TZ.
TEST_F(KV480SetsTest, AppSetsPackEachGroupIntoADigitString) {
    Connect(Controllers() +
                AppSet(1, 1, {{"PassReader1", "1"}, {"PassReader2", "0"}, {"PassReader3", "1"},
                              {"PassReader4", "1"}, {"Holiday1TZ", "1"}, {"Holiday2TZ", "2"},
                              {"Holiday8TZ", "15"}, {"AppSetDescription", "' Staff '"}}) +
                // Reader 8 is the last exit reader; 100 and -5 lengthen their strings.
                AppSet(1, 2, {{"PassReader8", "1"}, {"Door1SecurityPinTZ", "100"},
                              {"Door4PersonPinTZ", "7"}, {"Holiday3Out", "1"},
                              {"Weekday1TZ", "-5"}, {"Weekday7Out", "1"}}) +
                AppSet(2, 1, {{"Door2Out", "1"}, {"AppSetDescription", "'Workers'"}}) +
                // A number that is none: the row is skipped, its old row kept.
                AppSet(2, 2, {{"Holiday3TZ", "'x'"}, {"AppSetDescription", "'New'"}}) +
                AppSet(3, 1, {{"AppSetDescription", "'No device'"}}) +
                AppSet(150, 1, {{"AppSetDescription", "'Above 99'"}}),
            std::string(kDevices) +
                "INSERT INTO KV480AppSet VALUES (1, 2, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', "
                "'i', 'Edited');"
                "INSERT INTO KV480AppSet VALUES (2, 2, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', "
                "'i', 'Kept');");
    window->ConvertKV480AppSet();
    EXPECT_FALSE(window->adqKV480AppSet.Active());
    EXPECT_FALSE(window->adqDeviceUnit.Active());
    EXPECT_FALSE(window->adqMain.Active());
    Finish();
    const std::string z8(8, '0'), z14(14, '0'), z16(16, '0');
    // Set 1/2's Description becomes empty, not Edited: an updated row takes every column from the
    // source, including a description the source left unset.
    EXPECT_EQ(Select(kAppSets),
              (Rows{{"1", "1", "1011", "0000", "0000", z8, z8, "0102000000000015", z8, z14,
                     "0000000", "Staff"},
                    {"1", "2", "0000", "0001", "0000", "100000000", "00000007", z16, "00100000",
                     "-05" + std::string(12, '0'), "0000001", ""},
                    {"2", "1", "0000", "0000", "0100", z8, z8, z16, z8, z14, "0000000", "Workers"},
                    {"2", "2", "a", "b", "c", "d", "e", "f", "g", "h", "i", "Kept"}}));
}

// Dropping one column makes every row fail, including device 2's, which has no old row; device 1's
// partial old row must remain with EntryReader still empty.
TEST_F(KV480SetsTest, AMissingSourceColumnFailsEveryRow) {
    Connect(Controllers() + AppSet(1, 1, {}) + AppSet(2, 1, {}) +
                "ALTER TABLE CRAppSetData DROP COLUMN Weekday7Out;",
            std::string(kDevices) +
                "INSERT INTO KV480AppSet (DeviceNo, AppSetNo, Description) VALUES (1, 1, 'Kept');");
    window->ConvertKV480AppSet();
    Finish();
    EXPECT_EQ(Select("SELECT DeviceNo, AppSetNo, EntryReader, Description FROM KV480AppSet"),
              (Rows{{"1", "1", "", "Kept"}}));
}

// Holidays take eight values, weekdays seven and inputs twelve, matching the CRDISetData column
// order.
std::string DiSet(int controller, int set, const std::string& holidays, const std::string& weekdays,
                  const std::string& inputs) {
    return "INSERT INTO CRDISetData VALUES (" + std::to_string(controller) + ", " +
           std::to_string(set) + ", " + holidays + ", " + weekdays + ", " + inputs + ");";
}

const std::string kZeroHolidays = "0, 0, 0, 0, 0, 0, 0, 0";
const std::string kWeekdaysOne = "1, 1, 1, 1, 1, 1, 1";
const std::string kNoInputs = "NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL";

// Set 7's holidays 1 to 7 and 100 give 01020304050607100, seventeen characters. NULL inputs become
// 0, set 4's old row is overwritten with a generated DiSetNo #4, and set 6 must leave no appended
// row behind.
TEST_F(KV480SetsTest, InputSetsWritePlainNumbersAndTheirOwnDescription) {
    Connect(Controllers() +
                DiSet(5, 3, kZeroHolidays, kWeekdaysOne,
                      "2, 7, 1, NULL, NULL, NULL, -3, 12, 0, NULL, NULL, NULL") +
                DiSet(5, 4, kZeroHolidays, kWeekdaysOne, kNoInputs) +
                // A channel that is no number, read after the row was appended:
                // the row is dropped and the next one written.
                DiSet(5, 6, kZeroHolidays, kWeekdaysOne,
                      "1, 1, 1, 1, 'x', 1, 1, 1, 1, 1, 1, 1") +
                DiSet(5, 7, "1, 2, 3, 4, 5, 6, 7, 100", kWeekdaysOne, kNoInputs) +
                DiSet(3, 1, kZeroHolidays, kWeekdaysOne, kNoInputs),
            std::string(kDevices) +
                "INSERT INTO KV480DiSet VALUES (5, 4, 'old', 'old', 'Edited', 9, 9, 9, 9, 9, 9, "
                "9, 9, 9, 9, 9, 9);");
    window->ConvertKV480DiSet();
    EXPECT_FALSE(window->adqKV480DiSet.Active());
    Finish();
    // Seven weekday values of 1, each padded to two digits, give 01010101010101.
    const std::string z16(16, '0'), ones = "01010101010101";
    EXPECT_EQ(Select("SELECT * FROM KV480DiSet ORDER BY DeviceNo, DiSetNo"),
              (Rows{{"5", "3", z16, ones, "DiSetNo #3", "2", "7", "1", "0", "0", "0", "-3", "12",
                     "0", "0", "0", "0"},
                    {"5", "4", z16, ones, "DiSetNo #4", "0", "0", "0", "0", "0", "0", "0", "0",
                     "0", "0", "0", "0"},
                    {"5", "7", "01020304050607100", ones, "DiSetNo #7", "0", "0", "0", "0", "0",
                     "0", "0", "0", "0", "0", "0", "0"}}));
}

TEST_F(KV480SetsTest, OutputSetsTakeTheProcessTypeAsActiveMode) {
    // Each row belongs to controller 5, with zero holidays and weekdays of 1, so only the set
    // number and process type vary.
    auto doSet = [](int set, const char* processType) {
        return "INSERT INTO CRDOSetData VALUES (5, " + std::to_string(set) + ", " + processType +
               ", " + kZeroHolidays + ", " + kWeekdaysOne + ");";
    };
    Connect(Controllers() + doSet(3, "2") + doSet(4, "NULL") +
                doSet(5, "'abc'") +   // the active mode cannot take it: the row is dropped
                doSet(6, "1"),
            std::string(kDevices) + "INSERT INTO KV480DoSet VALUES (5, 4, 9, 'old', 'old', 'Edited');");
    window->ConvertKV480DoSet();
    EXPECT_FALSE(window->adqKV480DoSet.Active());
    Finish();
    const std::string z16(16, '0'), ones = "01010101010101";
    // A NULL process type gives an empty ActiveMode, replacing set 4's old 9.
    EXPECT_EQ(Select("SELECT * FROM KV480DoSet ORDER BY DeviceNo, DoSetNo"),
              (Rows{{"5", "3", "2", z16, ones, "DoSet #3"},
                    {"5", "4", "", z16, ones, "DoSet #4"},
                    {"5", "6", "1", z16, ones, "DoSet #6"}}));
}

}  // namespace
