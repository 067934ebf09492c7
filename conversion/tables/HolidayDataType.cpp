// Holiday months: the old controllers' CRHolidayData into the one
// HolidayDataType table of the installation, from the current month on. A
// later controller's pattern for a month replaces an earlier one's; a month
// whose days are all "0" is left out.
#include "conversion/tables/HolidayDataType.h"

#include <cstdio>

#include "conversion/ConverterLoop.h"
#include "ui/ProgramTexts.h"
#include "ui/TfrmMain.h"

namespace {

const std::string kNoHolidays(31, '0');

// The source statement's line of the months from `monthText` on; it is not
// filled out: it ends in 19 blanks whatever its length.
std::string MonthLine(const std::string& monthText) {
    return "    AND ( T2.YearMonth >= '" + monthText + "' )" + std::string(19, ' ');
}

}  // namespace

std::string MonthText(const db::DateTime& date) {
    int year, month, day, hour, minute, second, millisecond;
    date.Split(year, month, day, hour, minute, second, millisecond);
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02d", year, month);
    return text;
}

std::string HolidaySourceStatement(const std::string& monthText) {
    return ControllerJoin("CRHolidayData",
                          {MonthLine(monthText),
                           PadRight("    AND ( T2.DayType <> '" + kNoHolidays + "' )", 65)},
                          "T1.ControllerNo,T2.YearMonth");
}

void TfrmMain::ConvertHolidayDataType() {
    ConverterLoop loop(*this, "HolidayDataType", 7);
    loop.Run(
        [&] {
            loop.Empty(adqHolidayDataType);
            loop.OpenWriteCursor(adqHolidayDataType);
            loop.OpenDeviceGate();
            const std::string currentMonth = MonthText(Today());
            loop.OpenSource(HolidaySourceStatement(currentMonth));
            loop.LeftOutBy(Rule::NoHolidays, ControllerJoinCount("CRHolidayData", {MonthLine(currentMonth)}));
            loop.LeftOutBy(Rule::MonthBeforeCurrent, ControllerJoinCount("CRHolidayData", {}));
            loop.LeftOutByControllerFilter("CRHolidayData");
            loop.ForEachRow(
                [&] {
                    if (!loop.InDeviceGate(loop.Text("ControllerNo"))) return loop.PassOver(Rule::DeviceGate);
                    const std::string yearMonth = loop.Text("YearMonth");
                    const std::string year = Characters(yearMonth, 0, 4);
                    const std::string month = Characters(yearMonth, 4, 2);
                    const std::string days = loop.Text("DayType");
                    // The statement leaves out only the exact text; blanks around it are trimmed here.
                    if (days == kNoHolidays) return loop.PassOver(Rule::NoHolidays);
                    loop.UpdateOrAppend(
                        adqHolidayDataType, {"YearNo", "MonthNo"}, {year, month}, [&](bool found) {
                            if (!found) {
                                adqHolidayDataType.FieldByName("YearNo").SetAsString(year);
                                adqHolidayDataType.FieldByName("MonthNo").SetAsString(month);
                            }
                            adqHolidayDataType.FieldByName("HolidayType").SetAsString(days);
                            if (!found) adqHolidayDataType.FieldByName("HolidayTag").SetAsString("0");
                        });
                },
                [&] {
                    return RowName{PT::RowMonthOfController, {loop.Text("YearMonth"), loop.Text("ControllerNo")}};
                });
        },
        {&adqDeviceUnit, &adqHolidayDataType, &adqMain});
}
