// Time periods and time zones: one set of rows for the installation, the low
// numbers kept from the first gated controller, the others from the last.
#include <string>

#include "tests/conversion/tables/ConverterFixture.h"
#include "tests/conversion/tables/GatedControllers.h"

namespace {

// Number, start and end go into the SQL exactly as passed, so callers pass quoted literals, a bare
// integer or NULL; only the description is wrapped in quotes here.
std::string TimerRow(int controller, const std::string& number, const std::string& start,
                     const std::string& end, const std::string& description) {
    return "INSERT INTO CRTimerData VALUES (" + std::to_string(controller) + ", " + number + ", " +
           start + ", " + end + ", '" + description + "');";
}

// Controller 1 brings periods 1 to 5 and A; controller 2 tries to overwrite
// them; the ungated controllers bring period 3 (which would overwrite) and 8.
std::string TimerSource() {
    std::string sql = kControllers;
    sql += TimerRow(1, "1", "'1899-12-30 08:00:00'", "'1899-12-30 12:00:00'", "c1p1");
    // Only the time of day reaches the destination, cut to minutes: 07:05:59 becomes 07:05 and
    // 23:59:59.999 becomes 23:59, whatever the date part.
    sql += TimerRow(1, "2", "'1899-12-30 07:05:59'", "'2020-06-01 23:59:59.999'", "c1p2");
    sql += TimerRow(1, "3", "'08:00'", "'12:00'", "c1p3");
    sql += TimerRow(1, "4", "'08:00'", "'12:00'", "c1p4");
    // These NULL times do not stop controller 2's 10:00 to 11:00 from replacing the period, as
    // c2p5 in kFromEmpty shows.
    sql += TimerRow(1, "5", "NULL", "NULL", "c1p5");
    sql += TimerRow(1, "'A'", "'08:00'", "'12:00'", "c1pA");
    sql += TimerRow(2, "1", "'09:00'", "'17:00'", "c2p1");
    sql += TimerRow(2, "3", "'09:00'", "'17:00'", "c2p3");
    sql += TimerRow(2, "4", "'00:00'", "'00:00:59'", "c2p4");   // 00:00 to 00:00: no overwrite
    sql += TimerRow(2, "5", "'10:00'", "'11:00'", "c2p5");
    sql += TimerRow(2, "6", "'soon'", "'11:00'", "c2p6");       // no date-time: row abandoned
    // Its NULL start comes out as 00:00 in the expected rows.
    sql += TimerRow(2, "7", "NULL", "'00:00'", "c2p7");         // new: appended as it is
    sql += TimerRow(2, "'A'", "'09:00'", "'17:00'", "c2pA");
    // None of these rows reaches any expected result: period 3 stays c2p3 and period 8 never
    // appears.
    for (int controller : kUngatedControllers) {
        sql += TimerRow(controller, "3", "'13:00'", "'14:00'", "ungated");
        sql += TimerRow(controller, "8", "'13:00'", "'14:00'", "ungated");
    }
    return sql;
}

// Periods that the destination held before the run.
const char* const kTimersBefore =
    "INSERT INTO Timer VALUES (1, '01:00', '02:00', 'kept');"
    "INSERT INTO Timer VALUES (3, '01:00', '02:00', 'overwritten');"
    "INSERT INTO Timer VALUES (9, '01:00', '02:00', 'untouched');";

// A destination whose period numbers are text, so that A can be stored.
const char* const kTextNumbers =
    "DROP TABLE Timer;"
    "CREATE TABLE Timer (TimerNo VARCHAR(5) PRIMARY KEY, TimerStart VARCHAR(5), "
    "TimerEnd VARCHAR(5), Description VARCHAR(40));";

// newRows is SQL run on the destination after kDevices, emptyFirst ticks cbxDelete, and expected
// is the Timer table ordered by TimerNo.
struct TimerCase {
    const char* name;
    std::string newRows;
    bool emptyFirst;
    Rows expected;
};

// Lets gtest name a case by its name rather than dumping the struct's bytes.
void PrintTo(const TimerCase& c, std::ostream* os) { *os << c.name; }

// Result when nothing is held: period 1 from controller 1, 3 and 5 from controller 2, 4 still
// controller 1's because the 00:00 period does not count, 6 dropped and 8 absent.
const Rows kFromEmpty = {
    {"1", "08:00", "12:00", "c1p1"}, {"2", "07:05", "23:59", "c1p2"},
    {"3", "09:00", "17:00", "c2p3"}, {"4", "08:00", "12:00", "c1p4"},
    {"5", "10:00", "11:00", "c2p5"}, {"7", "00:00", "00:00", "c2p7"},
};

class TimerTest : public ConverterFixture, public ::testing::WithParamInterface<TimerCase> {};

// Checks that ConvertTimer leaves none of its three queries open before the destination is read
// back.
TEST_P(TimerTest, KeepsPeriodOneAndTakesTheLastRealPeriodAboveIt) {
    Connect(TimerSource(), kDevices + GetParam().newRows);
    window->cbxDelete->setChecked(GetParam().emptyFirst);
    window->ConvertTimer();
    EXPECT_FALSE(window->adqTimer.Active());
    EXPECT_FALSE(window->adqDeviceUnit.Active());
    EXPECT_FALSE(window->adqMain.Active());
    Finish();
    EXPECT_EQ(Select("SELECT TimerNo, TimerStart, TimerEnd, Description FROM Timer "
                     "ORDER BY TimerNo"),
              GetParam().expected);
}

// Appends, then sorts by string, which matches ORDER BY TimerNo only while every number is one
// character: a 10 would sort before 2.
Rows With(Rows rows, std::initializer_list<std::vector<std::string>> more) {
    rows.insert(rows.end(), more);
    std::sort(rows.begin(), rows.end());
    return rows;
}

// In HeldBefore the destination's period 1 stays 'kept' and 9 stays untouched, while 3 becomes
// c2p3. In HeldBeforeEmptied cbxDelete clears the held rows first, giving kFromEmpty. In
// TextNumbers, A is added once, from controller 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimerTest,
    ::testing::Values(
        TimerCase{"EmptyDestination", "", false, kFromEmpty},
        TimerCase{"HeldBefore",
                  kTimersBefore,
                  false,
                  With({{"2", "07:05", "23:59", "c1p2"},
                        {"3", "09:00", "17:00", "c2p3"},
                        {"4", "08:00", "12:00", "c1p4"},
                        {"5", "10:00", "11:00", "c2p5"},
                        {"7", "00:00", "00:00", "c2p7"}},
                       {{"1", "01:00", "02:00", "kept"}, {"9", "01:00", "02:00", "untouched"}})},
        TimerCase{"HeldBeforeEmptied", kTimersBefore, true, kFromEmpty},
        // A number that is not an integer is appended once and never overwritten.
        TimerCase{"TextNumbers", kTextNumbers, false,
                  With(kFromEmpty, {{"A", "08:00", "12:00", "c1pA"}})}),
    [](const auto& info) { return std::string(info.param.name); });

// timers is a raw comma-separated list of three SQL values, placed between the zone number and the
// quoted description.
std::string ZoneRow(int controller, int zone, const std::string& timers,
                    const std::string& description) {
    return "INSERT INTO CRTimeZoneData VALUES (" + std::to_string(controller) + ", " +
           std::to_string(zone) + ", " + timers + ", '" + description + "');";
}

class TimeZoneTest : public ConverterFixture {};

TEST_F(TimeZoneTest, KeepsZonesOneAndTwoAndEmptiesTimersFourToTen) {
    std::string oldRows = kControllers;
    for (int zone : {1, 2, 3, 4}) oldRows += ZoneRow(1, zone, "1, 2, 3", "c1z" + std::to_string(zone));
    for (int zone : {1, 2, 3}) oldRows += ZoneRow(2, zone, "4, 5, NULL", "c2z" + std::to_string(zone));
    // The ungated zones 3 and 5 appear nowhere: zone 3 comes from controller 2 and zone 5 is
    // absent.
    for (int controller : kUngatedControllers) {
        oldRows += ZoneRow(controller, 3, "7, 7, 7", "ungated");
        oldRows += ZoneRow(controller, 5, "7, 7, 7", "ungated");
    }
    // Zones 2 and 3 held before, with timers 4 to 10.
    const std::string newRows = std::string(kDevices) +
                                "INSERT INTO TimeZone VALUES (2, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 'kept');"
                                "INSERT INTO TimeZone VALUES (3, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 'old');";
    Connect(oldRows, newRows);
    window->ConvertTimeZone();
    EXPECT_FALSE(window->adqTimeZone.Active());
    Finish();
    // Zone 1 is controller 1's even though controller 2 sends one, and zone 2 keeps the
    // destination's row. Zone 3's old 9s give way to 4, 5 and empty timers through the tenth. Each
    // NULL timer reads back as an empty string.
    const Rows expected = {
        {"1", "1", "2", "3", "", "", "", "", "", "", "", "c1z1"},
        {"2", "9", "9", "9", "9", "9", "9", "9", "9", "9", "9", "kept"},
        {"3", "4", "5", "", "", "", "", "", "", "", "", "c2z3"},
        {"4", "1", "2", "3", "", "", "", "", "", "", "", "c1z4"},
    };
    EXPECT_EQ(Select("SELECT * FROM TimeZone ORDER BY TimeZoneNo"), expected);
}

}  // namespace
