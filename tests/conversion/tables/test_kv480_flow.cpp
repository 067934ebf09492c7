// Event flows: a device's rows replaced as a whole, renumbered in event
// order; values that are no whole numbers stored as 0; devices the source or
// the gate leaves out keep their rows; a refused row leaves a gap, a refused
// delete leaves the device's old rows alone.
#include <algorithm>

#include <QJsonArray>

#include "tests/conversion/tables/ConverterFixture.h"
#include "tests/db/odbc/OdbcTestDrivers.h"
#include "tests/support/TdsListener.h"

namespace {

// Only ControllerType is quoted, as a SQL string; LinkFlag is passed as given, and in the test
// below controller 7, with LinkFlag 0, gets no converted rows even though it has a flow.
std::string Controller(int no, const char* type, int linked) {
    return InsertRow("ControllerData", {{"ControllerNo", std::to_string(no)},
                                        {"ControllerType", std::string("'") + type + "'"},
                                        {"LinkFlag", std::to_string(linked)}});
}

// controller, EventNo, then EventID ... ActionTime as SQL literals.
std::string Flow(int controller, int eventNo, const std::string& rest = "1, 2, 3, 4, 5, 6, 7, 8") {
    // The event number becomes EventTypeNo, and the default rest fills EventID to ActionTime with
    // 1 to 8, so a converted row is easy to spot in the expected tables.
    return "INSERT INTO CRFlowData VALUES (" + std::to_string(controller) + ", " +
           std::to_string(eventNo) + ", " + rest + ");";
}

// Every pre-existing row carries EventTypeNo 99, so any 99 in the result marks a row the
// conversion left alone.
std::string OldFlows(int device, int count) {
    std::string sql;
    for (int flow = 1; flow <= count; ++flow)
        sql += "INSERT INTO KV480Flow VALUES (" + std::to_string(device) + ", " +
               std::to_string(flow) + ", 99, 0, 0, 0, 0, 0, 0, 0, 0);";
    return sql;
}

// Ordering by DeviceNo and FlowNo makes the comparison with the expected Rows independent of
// insertion order.
const char* const kFlows =
    "SELECT DeviceNo, FlowNo, EventTypeNo, EventID, EventCH, DelayTime, ActionTypeNo, ActionID, "
    "ActionCH, ActionMethod, ActionTime FROM KV480Flow ORDER BY DeviceNo, FlowNo";

// emptyFirst drives cbxDelete; expected is the whole KV480Flow table after the run.
struct Case {
    const char* name;
    bool emptyFirst;
    Rows expected;
};

// Lets gtest print a parameter by its name instead of dumping the struct's bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class KV480FlowTest : public ConverterFixture, public ::testing::WithParamInterface<Case> {};

TEST_P(KV480FlowTest, ReplacesEachDevicesFlowsInEventOrder) {
    // Device 1's events 5, 2 and 9 must come out as flows 1 to 3 in event order. Device 2's row
    // traces to 1, 0, 0, 0, -4, 5, 6, 7, 0 in kConverted: NULL, 'x', '7.5' and 9999999999 all
    // become 0, while -4 survives. Devices 3 (not a device), 6 (type KV200), 7 (unlinked) and 150
    // get no converted rows.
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
    // With the box checked, the old rows of devices that are not converted vanish too, which is
    // the only difference between the two cases.
    window->cbxDelete->setChecked(GetParam().emptyFirst);
    window->ConvertKV480Flow();
    // Each query the conversion used must be closed again when it returns.
    for (const db::Query* query : {&window->adqDeviceUnit, &window->adqKV480Flow,
                                   &window->adqMain, &window->adqChk})
        EXPECT_FALSE(query->Active());
    Finish();
    // The destination is read only after Finish, and the whole table is compared, so stray or
    // leftover rows also fail the test.
    EXPECT_EQ(Select(kFlows), GetParam().expected);
}

// Device 1 had four old flows, and all are gone even in the Kept case: a converted device's rows
// are replaced as a whole, not merged by FlowNo.
const Rows kConverted = {
    {"1", "1", "2", "10", "20", "30", "40", "50", "60", "70", "80"},
    {"1", "2", "5", "1", "2", "3", "4", "5", "6", "7", "8"},
    {"1", "3", "9", "1", "2", "3", "4", "5", "6", "7", "8"},
    {"2", "1", "1", "0", "0", "0", "-4", "5", "6", "7", "0"},
};

// Kept adds the untouched 99 rows of devices 3, 4, 6 and 150; EmptiedFirst expects exactly the
// converted rows.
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

// Device 1's events 10 to 14 would be flows 1 to 5; the trigger refuses event 13, so flow 4 is
// missing and event 14 still gets 5, showing the number is taken before the insert. Device 2's
// refused delete means neither of its two new flows is inserted, and device 5 is still converted
// afterwards.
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

// On a SQL Server destination (the scripted stand-in): the table is
// truncated, each device's rows deleted by a statement with its number, and
// the flows inserted with their values.
TEST(KV480FlowSqlServer, TruncatesDeletesPerDeviceAndInserts) {
    // The scripted server is reached through the FreeTDS ODBC driver, so without it the test is
    // skipped rather than failed.
    if (odbc_test::FreeTdsLibrary().empty()) GTEST_SKIP() << "FreeTDS ODBC driver (tdsodbc) not installed";
    std::string columns;
    // Builds the eleven int column descriptions for the empty reply to SELECT * FROM KV480Flow,
    // which gives the table's shape but no rows.
    for (const char* name : {"DeviceNo", "FlowNo", "EventTypeNo", "EventID", "EventCH", "DelayTime",
                             "ActionTypeNo", "ActionID", "ActionCH", "ActionMethod", "ActionTime"})
        columns += std::string(columns.empty() ? "" : ", ") + R"({"name": ")" + name + R"(", "type": "int"})";
    // Each rule matches statement text by regular expression. sp_pkeys reports DeviceNo and FlowNo
    // as the key. The DeviceUnit query with DeviceNo<=99 yields only device 7. DELETE answers with
    // a count of 2 and a rowcount row, and each INSERT answers with one affected row and a null
    // id.
    tds_test::TdsListener server(R"({"database": "MARDON", "rules": [
        {"match": "^ SELECT \\* FROM KV480Flow $", "reply": [{"rows": {"columns": [)" + columns + R"(], "rows": []}}]},
        {"match": "sp_pkeys", "reply": [{"rows": {"columns": [
            {"name": "TABLE_QUALIFIER", "type": "nvarchar", "size": 128},
            {"name": "TABLE_OWNER", "type": "nvarchar", "size": 128},
            {"name": "TABLE_NAME", "type": "nvarchar", "size": 128},
            {"name": "COLUMN_NAME", "type": "nvarchar", "size": 128},
            {"name": "KEY_SEQ", "type": "smallint"}, {"name": "PK_NAME", "type": "nvarchar", "size": 128}],
            "rows": [["MARDON", "dbo", "KV480Flow", "DeviceNo", 1, "PK"],
                     ["MARDON", "dbo", "KV480Flow", "FlowNo", 2, "PK"]]}}]},
        {"match": "SELECT \\* FROM DeviceUnit WHERE DeviceNo<=99",
         "reply": [{"rows": {"columns": [{"name": "DeviceNo", "type": "int"}], "rows": [[7]]}}]},
        {"match": "^ DELETE FROM KV480Flow WHERE", "reply": [{"count": 2},
         {"rows": {"columns": [{"name": "n", "type": "bigint"}], "rows": [[2]]}}]},
        {"match": "^INSERT INTO", "reply": [{"count": 1},
         {"rows": {"columns": [{"name": "id", "type": "bigint"}, {"name": "n", "type": "bigint"}],
                   "rows": [[null, 1]]}}]}]})");

    fixtures::FixtureFolder folder;
    TfrmMain window;
    // Controller 7 has events 3 and 1, and event 3's ActionTime is 'x', so the expected inserts
    // are event 1 as flow 1 and event 3 as flow 2 with ActionTime 0.
    window.adoSource.ConnectionString = fixtures::JetConnectionString(folder.CreateOld(
        InsertRow("ControllerData", {{"ControllerNo", "7"}, {"ControllerType", "'KV480X'"},
                                     {"LinkFlag", "1"}}) +
        Flow(7, 3, "1, 2, 3, 4, 5, 6, 7, 'x'") + Flow(7, 1)));
    window.adoSource.Open();
    window.adoDestination1.ConnectionString = server.OledbString();
    window.adoDestination1.RequireWritable = true;
    window.adoDestination1.Open();
    window.rbutMSQL02->setChecked(true);
    window.cbxDelete->setChecked(true);
    window.ConvertKV480Flow();
    window.adoSource.Close();
    window.adoDestination1.Close();

    // Texts returns every statement the server received, in order, so count finds exact-text
    // matches, including spacing and the trailing rowcount select.
    const std::vector<std::string> texts = server.Texts();
    auto count = [&](const std::string& text) { return std::count(texts.begin(), texts.end(), text); };
    EXPECT_EQ(count(" TRUNCATE TABLE KV480Flow "), 1);
    // The delete is issued once for device 7 even though the table was truncated first.
    EXPECT_EQ(count(" DELETE FROM KV480Flow WHERE DeviceNo = 7 \n;SELECT CAST(@@ROWCOUNT AS BIGINT)"), 1);
    std::vector<std::vector<int>> inserted;
    for (const QJsonObject& request : server.Requests()) {
        if (!request.value("text").toString().startsWith("INSERT INTO")) continue;
        // The eleven values follow the statement and its declaration (the
        // key of the row read back in the same request comes after them).
        const QJsonArray params = request.value("params").toArray();
        std::vector<int> values;
        // std::min keeps a request with fewer parameters from indexing past the array; such a
        // request yields a shorter vector and fails the comparison.
        for (qsizetype i = 2; i < std::min<qsizetype>(13, params.size()); ++i)
            values.push_back(params[i].toObject().value("value").toVariant().toInt());
        inserted.push_back(values);
    }
    EXPECT_EQ(inserted, (std::vector<std::vector<int>>{{7, 1, 1, 1, 2, 3, 4, 5, 6, 7, 8},
                                                        {7, 2, 3, 1, 2, 3, 4, 5, 6, 7, 0}}));
}

}  // namespace
