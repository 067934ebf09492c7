// The common converter loop: its statement pieces byte for byte, and the loop
// run the way a converter runs it, on fixture databases.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <gtest/gtest.h>

#include "conversion/ConverterLoop.h"
#include "tests/support/Fixtures.h"
#include "ui/TfrmMain.h"
#include "ui/TfrmProcess.h"

namespace {

using fixtures::FixtureFolder;
using fixtures::JetConnectionString;
using fixtures::QueryRows;
using fixtures::QueryValue;
using Rows = std::vector<std::vector<std::string>>;

// Returns a run of n blanks, so the expected statements below show how wide each padded piece is.
std::string Blanks(std::size_t n) { return std::string(n, ' '); }

// TrimText removes control bytes and blanks from both ends and keeps blanks inside the text; byte
// 33 and UTF-8 lead bytes stay.
TEST(ConverterPieces, TextValueTrimsControlBytesAndBlanksOnly) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"", ""},
        {"   ", ""},
        {std::string("\0\t 12 \r\n\x1f", 8), "12"},
        {" a b ", "a b"},
        {"\x21x\x21", "\x21x\x21"},                 // 33 is kept
        {"\xE9\x99\xB3 ", "\xE9\x99\xB3"},          // UTF-8 bytes are above 32
    };
    // Streaming c.in names the failing input in the test output.
    for (const Case& c : cases) EXPECT_EQ(TrimText(c.in), c.out) << c.in;
}

// What a box shows of a failure's reason: the statement and the folders go,
// the server's diagnostics stay, and a long reason is cut.
TEST(ConverterPieces, ShortReasonKeepsWhatFailedWithoutTheStatement) {
    // Each reason as a converter reports it, beside what the box must show.
    const struct {
        std::string reason, shown;
    } cases[] = {
        {"statement refused on /tmp/x/Other.mdb: no such table: IOData [ SELECT IOData.*,HolderData.JobTitle FROM IOData ]",
         "statement refused on Other.mdb: no such table: IOData"},
        {"db1 on host: statement refused: TRUNCATE TABLE DepartmentData: [42000] [FreeTDS][SQL Server]Cannot "
         "truncate table 'DepartmentData'",
         "db1 on host: statement refused: [42000] [FreeTDS][SQL Server]Cannot truncate table 'DepartmentData'"},
        {"srv: cannot fetch the rows of SELECT * FROM T: [08S01] link lost", "srv: cannot fetch the rows: [08S01] link lost"},
        {"no field \"No4\" in IOData", "no field \"No4\" in IOData"},
        {"login refused [28000]", "login refused [28000]"},
        {"line one\nline two", "line one line two"},
        {std::string(200, 'x'), std::string(110, 'x') + "..."},
    };
    for (const auto& c : cases) EXPECT_EQ(ShortReason(c.reason), c.shown) << c.reason;
}

TEST(ConverterPieces, StatementsAreByteForByte) {
    // The leading and trailing blanks are part of the expected text; true picks TRUNCATE and false
    // picks DELETE.
    EXPECT_EQ(EmptyingStatement("CardData", false), " DELETE FROM CardData ");
    EXPECT_EQ(EmptyingStatement("CardData", true), " TRUNCATE TABLE CardData ");
    EXPECT_EQ(WriteCursorStatement("Timer"), " SELECT * FROM Timer ");
    const std::string filter =
        "  WHERE ((ControllerType='KV480X' OR ControllerType='KV480Y' OR "
        "ControllerType='KV480Z') AND LinkFlag = true) ";
    EXPECT_EQ(kControllerFilter, filter);
    EXPECT_EQ(std::string(kControllerStatement),
              " SELECT * FROM ControllerData WHERE ((ControllerType='KV480X' OR "
              "ControllerType='KV480Y' OR ControllerType='KV480Z') AND LinkFlag = true) ");
    EXPECT_EQ(std::string(kDeviceGateStatement), " SELECT * FROM DeviceUnit WHERE DeviceNo<=99 ");

    // Both pieces are 65 characters: " SELECT T2.*" is 12 plus 53 blanks, and the join is 43 plus
    // 20 blanks plus ") ". The asserts catch a miscounted blank before the long comparison below.
    const std::string head = " SELECT T2.*" + Blanks(53);
    const std::string join = "    AND ( T1.ControllerNo = T2.ControllerNo" + Blanks(20) + ") ";
    ASSERT_EQ(head.size(), 65u);
    ASSERT_EQ(join.size(), 65u);
    // Every piece but the filter is padded on the right to 65. The FROM line for CRTimerData is 40
    // characters plus 25 blanks, and the ORDER line is 34 plus 31.
    EXPECT_EQ(ControllerJoin("CRTimerData", {}, "T1.ControllerNo,TimerNo"),
              head + "   FROM CRTimerData T2,ControllerData T1" + Blanks(25) + filter + join +
                  "  ORDER BY T1.ControllerNo,TimerNo" + Blanks(31));
    // Further lines go between the join and the order, as they are.
    const std::string month = "    AND ( T2.YearMonth >= '202612' )" + Blanks(19);
    const std::string dayType = "    AND ( T2.DayType <> '0000000000000000000000000000000' )      ";
    // CRHolidayData is two characters longer than CRTimerData, so its FROM line takes 23 blanks.
    // The ORDER line by T2.YearMonth is 39 characters plus 26.
    EXPECT_EQ(ControllerJoin("CRHolidayData", {month, dayType}, "T1.ControllerNo,T2.YearMonth"),
              head + "   FROM CRHolidayData T2,ControllerData T1" + Blanks(23) + filter + join +
                  month + dayType + "  ORDER BY T1.ControllerNo,T2.YearMonth" + Blanks(26));
    // A piece longer than the width is kept whole.
    EXPECT_EQ(PadRight(std::string(70, 'x'), 65), std::string(70, 'x'));
}

// A converter of departments built on the loop, as the table converters are.
class ConverterLoopRun : public ::testing::Test {
protected:
    // Builds the old and new fixture databases and opens the window's source and first destination
    // connections on them. The progress window is created last because the tests read frmProcess
    // after the converter ends.
    void Open(const std::string& oldRows, const std::string& newSql) {
        oldPath = folder.CreateOld(oldRows);
        newPath = folder.Create("MARDON.mdb", newSql);
        window.adoSource.ConnectionString = JetConnectionString(oldPath);
        window.adoSource.Open();
        window.adoDestination1.ConnectionString = JetConnectionString(newPath);
        window.adoDestination1.RequireWritable = true;
        window.adoDestination1.Open();
        EnsureProgressWindow();
    }
    // Closing both connections and freeing the progress window lets the next test start from a
    // fresh window.
    void TearDown() override {
        window.adoSource.Close();
        window.adoDestination1.Close();
        FreeProgressWindow();
    }
    // Departments by number; `during` runs inside each row's work.
    void ConvertDepartments(const std::function<void(ConverterLoop&)>& during = {}) {
        // Runs the same steps as a table converter: empty the destination, open the write cursor,
        // open the source, then each row.
        ConverterLoop loop(window, "DepartmentData", 0);
        db::Query& cursor = window.adqDepartment;
        // The list given to Run holds the queries it closes at the end. The tests check they are
        // closed after success, after a refused emptying and after a cancel.
        loop.Run(
            [&] {
                loop.Empty(cursor);
                loop.OpenWriteCursor(cursor);
                loop.OpenSource(" SELECT * FROM DepartmentData ORDER BY DepartmentNo ");
                // The second callable names a row in the account when its work fails; the first
                // test expects "department B".
                loop.ForEachRow(
                    [&] {
                        const std::string no = loop.Text("DepartmentNo");
                        // The row is matched on DepartmentNo and only the two assigned fields are
                        // set. The bool argument is ignored, so updated and appended rows are
                        // written the same way.
                        loop.UpdateOrAppend(cursor, {"DepartmentNo"}, {no}, [&](bool) {
                            cursor.FieldByName("DepartmentNo").SetAsString(no);
                            cursor.FieldByName("DepartmentName").SetAsString(loop.Text("DepartmentName"));
                        });
                        // during runs after the row has been written, so a cancel raised here
                        // still leaves this row in the destination.
                        if (during) during(loop);
                    },
                    [&] { return "department " + loop.Text("DepartmentNo"); });
            },
            {&cursor, &window.adqMain});
        // The counter is copied out because the loop ends with this method.
        counter = loop.Counter();
    }

    FixtureFolder folder;
    TfrmMain window;
    std::string oldPath, newPath;
    // Rows the loop counted in the last ConvertDepartments call.
    int counter = 0;
};

const char* const kThreeDepartments =
    "INSERT INTO DepartmentData VALUES ('1', 'Sales');"
    "INSERT INTO DepartmentData VALUES ('2', 'Stores');"
    "INSERT INTO DepartmentData VALUES ('3', 'Workshop');";

// 'B' and 'C' cannot go into the INT key, so they fail. ' 7 ' is trimmed to 7 and updates the
// existing row, keeping its Description 'kept'. That gives 4 read = 2 written + 0 passed over + 2
// not converted.
TEST_F(ConverterLoopRun, FailedRowIsCountedAndDoesNotBlockTheNext) {
    // The destination's number is numeric: the old number "B" cannot be stored.
    Open("INSERT INTO DepartmentData VALUES ('1', 'Sales');"
         "INSERT INTO DepartmentData VALUES ('B', 'Broken');"
         "INSERT INTO DepartmentData VALUES ('C', 'Closed');"
         "INSERT INTO DepartmentData VALUES (' 7 ', 'Stores');",
         "CREATE TABLE DepartmentData (DepartmentNo INT PRIMARY KEY, DepartmentName VARCHAR(40),"
         " Description VARCHAR(40));"
         "INSERT INTO DepartmentData VALUES (7, 'Old name', 'kept');");
    ConvertDepartments();

    EXPECT_EQ(QueryRows(newPath, "SELECT DepartmentNo, DepartmentName, Description FROM "
                                 "DepartmentData ORDER BY DepartmentNo"),
              (Rows{{"1", "Sales", ""}, {"7", "Stores", "kept"}}));
    // Failed rows advance the progress bar too, so both maximum and value are 4.
    EXPECT_EQ(frmProcess->prbMain->maximum(), 4);
    EXPECT_EQ(frmProcess->prbMain->value(), 4);
    EXPECT_EQ(window.StatusText(), QString::fromUtf8("\xE9\x83\xA8\xE9\x96\x80 4 / 4"));
    // Every row accounted for, the failed ones named by their number.
    ASSERT_EQ(window.Accounts.size(), 1u);
    const TableAccount& account = window.Accounts[0];
    EXPECT_EQ(AccountLine(account),
              "4 rows read from the old database: 2 written (1 appended, 1 updated), 0 passed over, 2 not converted");
    ASSERT_TRUE(account.firstReason);
    // Only the first failure is kept: B is named and C is not.
    EXPECT_EQ(account.firstReason->row.English(), "department B");
    // The closes of the converter's list ran.
    EXPECT_FALSE(window.adqDepartment.Active());
    EXPECT_FALSE(window.adqMain.Active());
}

TEST_F(ConverterLoopRun, CancelStopsBeforeTheNextRow) {
    Open(kThreeDepartments, fixtures::SqlFile("new.sql"));
    ConvertDepartments([](ConverterLoop& loop) {
        // Clicking Cancel during the second row lets that row finish. The third row is reported as
        // not reached and left out of the written, passed-over and not-converted counts.
        if (loop.Counter() == 2) frmProcess->btnCancel->click();
    });
    EXPECT_EQ(counter, 2);
    EXPECT_EQ(QueryValue(newPath, "SELECT group_concat(DepartmentNo) FROM DepartmentData"), "1,2");
    // The window shows the rows done when the loop stopped.
    EXPECT_EQ(frmProcess->prbMain->value(), 2);
    EXPECT_EQ(window.StatusText().toStdString(), "\xE9\x83\xA8\xE9\x96\x80 2 / 3");
    EXPECT_EQ(AccountLine(window.Accounts.at(0)),
              "2 rows read from the old database, 1 not reached: 2 written (2 appended, 0 updated), 0 passed over, "
              "0 not converted");
}

TEST_F(ConverterLoopRun, EmptySourceStillEmptiesAndKeepsTheStatus) {
    // The old database has no rows, but the destination holds department 9 and deleting is ticked.
    Open("", fixtures::SqlFile("new.sql") + "INSERT INTO DepartmentData VALUES ('9', 'x', '');");
    window.cbxDelete->setChecked(true);
    window.SetStatusText("previous 5 / 5");
    ConvertDepartments();
    // The emptying still ran even though the source had no rows.
    EXPECT_EQ(QueryValue(newPath, "SELECT count(*) FROM DepartmentData"), "0");
    EXPECT_EQ(frmProcess->prbMain->maximum(), 0);
    // With no row processed, the status line keeps its earlier text.
    EXPECT_EQ(window.StatusText(), "previous 5 / 5");
}

// Run must absorb the failed emptying: no exception escapes, no row is counted and the close list
// still runs.
TEST_F(ConverterLoopRun, RefusedEmptyingConvertsNothingAndEndsQuietly) {
    // No DepartmentData in the destination: the emptying statement fails.
    Open(kThreeDepartments, "CREATE TABLE Other (A INT);");
    window.cbxDelete->setChecked(true);
    EXPECT_NO_THROW(ConvertDepartments());
    EXPECT_EQ(counter, 0);
    EXPECT_FALSE(window.adqMain.Active());
}

TEST_F(ConverterLoopRun, DeviceGateTakesOnlyDevicesUpTo99) {
    Open("", fixtures::SqlFile("new.sql") +
                 "INSERT INTO DeviceUnit (DeviceNo) VALUES (1);"
                 "INSERT INTO DeviceUnit (DeviceNo) VALUES (99);"
                 "INSERT INTO DeviceUnit (DeviceNo) VALUES (100);");
    ConverterLoop loop(window, "Timer", 5);
    loop.OpenDeviceGate();
    struct Case {
        const char* controllerNo;
        bool in;
    };
    // "01" passes like "1", so the controller number is compared as a number. 2 and the empty text
    // match no device, and 100 is above the gate's DeviceNo<=99.
    for (const Case& c : {Case{"1", true}, Case{"01", true}, Case{"99", true}, Case{"100", false},
                          Case{"2", false}, Case{"", false}})
        EXPECT_EQ(loop.InDeviceGate(c.controllerNo), c.in) << c.controllerNo;
    // Closed by hand, as no Run with a close list is used in this test.
    window.adqDeviceUnit.Close();
}

TEST_F(ConverterLoopRun, TheWindowIsBroughtUpToDateAtABoundedRateAndAfterTheLastRow) {
    // The 3000 inserts go in one transaction.
    std::string rows = "BEGIN;";
    for (int i = 1; i <= 3000; ++i)
        rows += "INSERT INTO DepartmentData VALUES ('" + std::to_string(i) + "', 'D');";
    Open(rows + "COMMIT;", fixtures::SqlFile("new.sql"));
    int updates = 0;
    // Counts every change of the progress bar's value, one per window update.
    QObject::connect(frmProcess->prbMain, &QProgressBar::valueChanged, [&] { ++updates; });
    const auto start = std::chrono::steady_clock::now();
    ConvertDepartments();
    const auto elapsed = std::chrono::steady_clock::now() - start;

    EXPECT_EQ(counter, 3000);
    EXPECT_EQ(frmProcess->prbMain->value(), 3000);
    EXPECT_EQ(window.StatusText().toStdString(), "\xE9\x83\xA8\xE9\x96\x80 3000 / 3000");
    // Once per interval at most, and once more for the last row.
    EXPECT_LE(updates, elapsed / ConverterLoop::kRepaintInterval + 2);
}

TEST_F(ConverterLoopRun, CancelWhileTheSourceOpensEndsTheConverterBeforeItsFirstRow) {
    Open(kThreeDepartments, fixtures::SqlFile("new.sql"));
    // The timer below can only fire if events are processed while the source statement runs.
    PumpWhileWaiting pump(window);
    QTimer::singleShot(100, [] { frmProcess->btnCancel->click(); });
    ConverterLoop loop(window, "DepartmentData", 0);
    bool rowRan = false;
    const auto start = std::chrono::steady_clock::now();
    loop.Run(
        [&] {
            loop.OpenWriteCursor(window.adqDepartment);
            // A source that would take minutes to read.
            loop.OpenSource("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c LIMIT 4000000000) "
                            "SELECT count(*) AS DepartmentNo FROM c");
            loop.ForEachRow([&] { rowRan = true; }, [] { return std::string("department"); });
        },
        {&window.adqDepartment, &window.adqMain});

    // Ending within 10 seconds shows that the cancel interrupted the open, instead of waiting for
    // the count.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_TRUE(frmProcess->bCancel);
    EXPECT_FALSE(rowRan);
    // No row was reached, so the counter stays 0 and the close list still ran.
    EXPECT_EQ(loop.Counter(), 0);
    EXPECT_FALSE(window.adqMain.Active());
    EXPECT_FALSE(window.adqDepartment.Active());
}

}  // namespace
