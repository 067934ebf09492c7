// Holiday months: from the current month on, the last gated controller's
// pattern, all-zero months left out, the tag set only on append.
#include <string>

#include "conversion/ConverterLoop.h"
#include "conversion/tables/HolidayDataType.h"
#include "tests/conversion/tables/ConverterFixture.h"
#include "tests/conversion/tables/GatedControllers.h"

namespace {

TEST(HolidaySourceStatement, HasTheJoinWithBothConditionLines) {
    const std::string sql = HolidaySourceStatement(MonthText(db::DateTime::FromParts(2026, 1, 31)));
    // The nineteen blanks pad the month condition to the 55 characters asserted next, so the
    // expected statement matches the generated one character for character; January 31 2026 gives
    // the month text 202601.
    const std::string monthLine = "    AND ( T2.YearMonth >= '202601' )" + std::string(19, ' ');
    ASSERT_EQ(monthLine.size(), 55u);
    const std::string dayLine =
        "    AND ( T2.DayType <> '0000000000000000000000000000000' )" + std::string(6, ' ');
    // The day condition is padded the same way, to 65 characters.
    ASSERT_EQ(dayLine.size(), 65u);
    EXPECT_EQ(sql, ControllerJoin("CRHolidayData", {monthLine, dayLine},
                                  "T1.ControllerNo,T2.YearMonth"));
    // The FROM clause is checked on its own so that a mismatch in it is reported separately from
    // the whole statement.
    EXPECT_NE(sql.find("   FROM CRHolidayData T2,ControllerData T1"), std::string::npos);
}

// Thirty-one zeros stand for a month with no holidays, which the day condition leaves out.
const std::string kNone(31, '0');

// Arguments are pasted into the SQL unescaped, so none of them may contain a quote.
std::string Month(int controller, const std::string& yearMonth, const std::string& days) {
    return "INSERT INTO CRHolidayData VALUES (" + std::to_string(controller) + ", '" + yearMonth +
           "', '" + days + "');";
}

// Controller 1 has November 2026 to May 2027 and a year-month of five
// characters (August 2027); controller 2 overwrites January,
// has only zeros for February and March (one with blanks around it) and
// brings June; the ungated controllers bring April and July.
std::string HolidaySource() {
    std::string sql = kControllers;
    // Not all zeros, but it lies before the current month in both cases, so it never appears in
    // the expected rows.
    sql += Month(1, "202611", "1" + std::string(30, '0'));
    sql += Month(1, "202612", "c1-202612");
    sql += Month(1, "202701", "c1-202701");
    sql += Month(1, "202702", "c1-202702");
    sql += Month(1, "202703", "c1-202703");
    sql += Month(1, "202705", "101");
    // Expected back as year 2027, month 8.
    sql += Month(1, "20278", "five characters");
    sql += Month(2, "202701", "c2-202701");
    // Controller 2 is all zeros here, so the expected rows keep controller 1's February.
    sql += Month(2, "202702", kNone);
    // Blanks around the zeros still leave the month out: controller 1's March is expected.
    sql += Month(2, "202703", " " + kNone + " ");
    sql += Month(2, "202706", "c2-202706");
    // None of these April or July rows is expected, since only gated controllers are read.
    for (int controller : kUngatedControllers) {
        sql += Month(controller, "202704", "ungated");
        sql += Month(controller, "202707", "ungated");
    }
    return sql;
}

struct Case {
    const char* name;
    db::DateTime today;
    Rows expected;
};

// Makes gtest print only the case name instead of the struct's bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class HolidayDataTypeTest : public ConverterFixture, public ::testing::WithParamInterface<Case> {};

TEST_P(HolidayDataTypeTest, ConvertsTheCurrentMonthOnFromTheLastGatedController) {
    // Months held before: October 2026 (never read), December 2026 and
    // January 2027 with a tag of their own.
    Connect(HolidaySource(), std::string(kDevices) +
                                 "INSERT INTO HolidayDataType VALUES (2026, 10, 'before', 1);"
                                 "INSERT INTO HolidayDataType VALUES (2026, 12, 'before', 1);"
                                 "INSERT INTO HolidayDataType VALUES (2027, 1, 'before', 1);");
    // The lambda reads the parameter at call time, so the conversion sees the case's clock.
    window->Today = [&] { return GetParam().today; };
    window->ConvertHolidayDataType();
    // The source query must be closed once the conversion returns.
    EXPECT_FALSE(window->adqHolidayDataType.Active());
    Finish();
    EXPECT_EQ(Select("SELECT YearNo, MonthNo, HolidayType, HolidayTag FROM HolidayDataType "
                     "ORDER BY YearNo, MonthNo"),
              GetParam().expected);
}

// In December, December is overwritten and keeps its tag 1; in January, only January onward is
// read, so December stays 'before'. Rows appended get tag 0, and October is never touched.
INSTANTIATE_TEST_SUITE_P(
    Cases, HolidayDataTypeTest,
    ::testing::Values(Case{"InDecember",
                           db::DateTime::FromParts(2026, 12, 31, 23, 59),
                           {{"2026", "10", "before", "1"},
                            {"2026", "12", "c1-202612", "1"},
                            {"2027", "1", "c2-202701", "1"},
                            {"2027", "2", "c1-202702", "0"},
                            {"2027", "3", "c1-202703", "0"},
                            {"2027", "5", "101", "0"},
                            {"2027", "6", "c2-202706", "0"},
                            {"2027", "8", "five characters", "0"}}},
                      Case{"InJanuary",
                           db::DateTime::FromParts(2027, 1, 1),
                           {{"2026", "10", "before", "1"},
                            {"2026", "12", "before", "1"},
                            {"2027", "1", "c2-202701", "1"},
                            {"2027", "2", "c1-202702", "0"},
                            {"2027", "3", "c1-202703", "0"},
                            {"2027", "5", "101", "0"},
                            {"2027", "6", "c2-202706", "0"},
                            {"2027", "8", "five characters", "0"}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
