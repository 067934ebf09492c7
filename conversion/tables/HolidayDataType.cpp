// Holiday months: the old controllers' CRHolidayData into the one
// HolidayDataType table of the installation, from the current month on. A
// later controller's pattern for a month replaces an earlier one's; a month
// whose days are all "0" is left out.
#include "conversion/tables/HolidayDataType.h"

#include <cstdio>

#include "conversion/ConverterLoop.h"
#include "ui/TfrmMain.h"

namespace {

const std::string kNoHolidays(31, '0');

}  // namespace

std::string MonthText(const db::DateTime& date) {
    int year, month, day, hour, minute, second, millisecond;
    date.Split(year, month, day, hour, minute, second, millisecond);
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02d", year, month);
    return text;
}

std::string HolidaySourceStatement(const std::string& monthText) {
    // The year-month line is not filled out: it ends in 19 blanks whatever its length.
    return ControllerJoin("CRHolidayData",
                          {"    AND ( T2.YearMonth >= '" + monthText + "' )" + std::string(19, ' '),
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
            loop.OpenSource(HolidaySourceStatement(MonthText(Today())));
            loop.ForEachRow([&] {
                if (!loop.InDeviceGate(loop.Text("ControllerNo"))) return;
                const std::string yearMonth = loop.Text("YearMonth");
                const std::string year = Characters(yearMonth, 0, 4);
                const std::string month = Characters(yearMonth, 4, 2);
                const std::string days = loop.Text("DayType");
                // The statement leaves out only the exact text; blanks around it are trimmed here.
                if (days == kNoHolidays) return;
                loop.UpdateOrAppend(
                    adqHolidayDataType, {"YearNo", "MonthNo"}, {year, month}, [&](bool found) {
                        if (!found) {
                            adqHolidayDataType.FieldByName("YearNo").SetAsString(year);
                            adqHolidayDataType.FieldByName("MonthNo").SetAsString(month);
                        }
                        adqHolidayDataType.FieldByName("HolidayType").SetAsString(days);
                        if (!found) adqHolidayDataType.FieldByName("HolidayTag").SetAsString("0");
                    });
            });
        },
        {&adqDeviceUnit, &adqHolidayDataType, &adqMain});
}
