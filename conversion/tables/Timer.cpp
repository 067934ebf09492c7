// Time periods: the old controllers' CRTimerData into the one Timer table of
// the installation. Period 1 keeps the first controller's values; a later
// controller overwrites a higher period unless its period is 00:00 to 00:00.
#include <cstdio>

#include "conversion/ConverterLoop.h"
#include "conversion/tables/InstallationWideRows.h"
#include "ui/TfrmMain.h"

namespace {

// "hh:nn" of a date-time: seconds are dropped, not rounded; the date is ignored.
std::string PeriodText(const db::DateTime& value) {
    int year, month, day, hour, minute, second, millisecond;
    value.Split(year, month, day, hour, minute, second, millisecond);
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", hour, minute);
    return text;
}

}  // namespace

void TfrmMain::ConvertTimer() {
    ConvertInstallationWideRows(
        *this, adqTimer, {"Timer", 5, "CRTimerData", "TimerNo", 1}, [&](ConverterLoop& loop) {
            // A NULL time reads as midnight.
            const std::string start = PeriodText(adqMain.FieldByName("StartTime").AsDateTime());
            const std::string end = PeriodText(adqMain.FieldByName("EndTime").AsDateTime());
            const std::string description = loop.Text("TimerDesc");
            const bool zeroPeriod = start == "00:00" && end == "00:00";
            return NumberedRow{!zeroPeriod, [this, start, end, description] {
                                   adqTimer.FieldByName("TimerStart").SetAsString(start);
                                   adqTimer.FieldByName("TimerEnd").SetAsString(end);
                                   adqTimer.FieldByName("Description").SetAsString(description);
                               }};
        });
}
