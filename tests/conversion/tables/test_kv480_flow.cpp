// Event flows: a device's rows replaced as a whole, renumbered in event
// order; values that are no whole numbers stored as 0; devices the source or
// the gate leaves out keep their rows; a refused row leaves a gap, a refused
// delete leaves the device's old rows alone.
#include "tests/conversion/tables/ConverterFixture.h"

namespace {

std::string Controller(int no, const char* type, int linked) {
    return InsertRow("ControllerData", {{"ControllerNo", std::to_string(no)},
                                        {"ControllerType", std::string("'") + type + "'"},
                                        {"LinkFlag", std::to_string(linked)}});
}

// controller, EventNo, then EventID ... ActionTime as SQL literals.
std::string Flow(int controller, int eventNo, const std::string& rest = "1, 2, 3, 4, 5, 6, 7, 8") {
    return "INSERT INTO CRFlowData VALUES (" + std::to_string(controller) + ", " +
           std::to_string(eventNo) + ", " + rest + ");";
}

std::string OldFlows(int device, int count) {
    std::string sql;
    for (int flow = 1; flow <= count; ++flow)
        sql += "INSERT INTO KV480Flow VALUES (" + std::to_string(device) + ", " +
               std::to_string(flow) + ", 99, 0, 0, 0, 0, 0, 0, 0, 0);";
    return sql;
}

const char* const kFlows =
    "SELECT DeviceNo, FlowNo, EventTypeNo, EventID, EventCH, DelayTime, ActionTypeNo, ActionID, "
    "ActionCH, ActionMethod, ActionTime FROM KV480Flow ORDER BY DeviceNo, FlowNo";

struct Case {
    const char* name;
    bool emptyFirst;
    Rows expected;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class KV480FlowTest : public ConverterFixture, public ::testing::WithParamInterface<Case> {};

TEST_P(KV480FlowTest, ReplacesEachDevicesFlowsInEventOrder) {
    Connect(Controller(1, "KV480X", 1) + Controller(2, "KV480Y", 1) + Controller(3, "KV480Z", 1) +
                Controller(6, "KV200", 1) + Controller(7, "KV480X", 0) +
                Controller(150, "KV480X", 1) +
                Flow(1, 5) + Flow(1, 2, "10, 20, 30, 40, 50, 60, 70, 80") + Flow(1, 9) +
                // empty, not a number, not a whole number, beyond 32 bits
                Flow(2, 1, "NULL, 'x', '7.5', -4, 5, 6, 7, 9999999999") +
                Flow(3, 1) + Flow(6, 1) + Flow(7, 1) + Flow(150, 1),
            // Device 4 has flows but none in the source; 3 is not a device.
            "INSERT INTO DeviceUnit (DeviceNo) VALUES (1);"
            "INSERT INTO DeviceUnit (DeviceNo) VALUES (2);"
            "INSERT INTO DeviceUnit (DeviceNo) VALUES (4);"
            "INSERT INTO DeviceUnit (DeviceNo) VALUES (6);"
            "INSERT INTO DeviceUnit (DeviceNo) VALUES (7);"
            "INSERT INTO DeviceUnit (DeviceNo) VALUES (150);" +
                OldFlows(1, 4) + OldFlows(3, 1) + OldFlows(4, 1) + OldFlows(6, 1) +
                OldFlows(150, 1));
    window->cbxDelete->setChecked(GetParam().emptyFirst);
    window->ConvertKV480Flow();
    for (const db::Query* query : {&window->adqDeviceUnit, &window->adqKV480Flow,
                                   &window->adqMain, &window->adqChk})
        EXPECT_FALSE(query->Active());
    Finish();
    EXPECT_EQ(Select(kFlows), GetParam().expected);
}

const Rows kConverted = {
    {"1", "1", "2", "10", "20", "30", "40", "50", "60", "70", "80"},
    {"1", "2", "5", "1", "2", "3", "4", "5", "6", "7", "8"},
    {"1", "3", "9", "1", "2", "3", "4", "5", "6", "7", "8"},
    {"2", "1", "1", "0", "0", "0", "-4", "5", "6", "7", "0"},
};

INSTANTIATE_TEST_SUITE_P(
    Cases, KV480FlowTest,
    ::testing::Values(
        Case{"Kept",
             false,
             Joined({kConverted, {{"3", "1", "99", "0", "0", "0", "0", "0", "0", "0", "0"},
                                 {"4", "1", "99", "0", "0", "0", "0", "0", "0", "0", "0"},
                                 {"6", "1", "99", "0", "0", "0", "0", "0", "0", "0", "0"},
                                 {"150", "1", "99", "0", "0", "0", "0", "0", "0", "0", "0"}}})},
        Case{"EmptiedFirst", true, kConverted}),
    [](const auto& info) { return std::string(info.param.name); });

class KV480FlowRefusals : public ConverterFixture {};

TEST_F(KV480FlowRefusals, ARefusedRowLeavesAGapAndARefusedDeleteKeepsTheOldRows) {
    Connect(Controller(1, "KV480X", 1) + Controller(2, "KV480X", 1) + Controller(5, "KV480X", 1) +
                Flow(1, 10) + Flow(1, 11) + Flow(1, 12) + Flow(1, 13) +
                Flow(1, 14) + Flow(2, 1) + Flow(2, 2) + Flow(5, 1),
            "INSERT INTO DeviceUnit (DeviceNo) VALUES (1);"
            "INSERT INTO DeviceUnit (DeviceNo) VALUES (2);"
            "INSERT INTO DeviceUnit (DeviceNo) VALUES (5);" +
                OldFlows(2, 1) +
                // The destination refuses event 13, and any delete of device 2.
                "CREATE TRIGGER RefuseEvent BEFORE INSERT ON KV480Flow WHEN NEW.EventTypeNo = 13 "
                "BEGIN SELECT RAISE(ABORT, 'refused'); END;"
                "CREATE TRIGGER RefuseDelete BEFORE DELETE ON KV480Flow WHEN OLD.DeviceNo = 2 "
                "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    window->ConvertKV480Flow();
    Finish();
    EXPECT_EQ(Select("SELECT DeviceNo, FlowNo, EventTypeNo FROM KV480Flow ORDER BY DeviceNo, FlowNo"),
              (Rows{{"1", "1", "10"},
                    {"1", "2", "11"},
                    {"1", "3", "12"},
                    {"1", "5", "14"},
                    // Device 2 keeps its rows: none of its flows is mixed in.
                    {"2", "1", "99"},
                    {"5", "1", "1"}}));
}

}  // namespace
