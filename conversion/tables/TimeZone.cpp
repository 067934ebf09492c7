// Time zones: the old controllers' CRTimeZoneData into the one TimeZone table
// of the installation. Zones 1 and 2 keep the first controller's timers; a
// later controller overwrites the higher zones. The old zones have three
// timers, so timers 4 to 10 are emptied on every write.
#include "conversion/ConverterLoop.h"
#include "conversion/tables/InstallationWideRows.h"
#include "ui/TfrmMain.h"

void TfrmMain::ConvertTimeZone() {
    static const std::string kEmptiedTimers[] = {"TimerNo4", "TimerNo5", "TimerNo6", "TimerNo7",
                                                "TimerNo8", "TimerNo9", "TimerNo10"};
    ConvertInstallationWideRows(
        *this, adqTimeZone, {"TimeZone", 6, "CRTimeZoneData", "TimeZoneNo", 2},
        [&](ConverterLoop& loop) {
            const std::string first = loop.Text("FirstTimer");
            const std::string second = loop.Text("SecondTimer");
            const std::string third = loop.Text("ThirdTimer");
            const std::string description = loop.Text("TimeZoneDesc");
            return NumberedRow{
                true, [this, first, second, third, description] {
                    adqTimeZone.FieldByName("TimerNo1").SetAsString(first);
                    adqTimeZone.FieldByName("TimerNo2").SetAsString(second);
                    adqTimeZone.FieldByName("TimerNo3").SetAsString(third);
                    for (const std::string& timer : kEmptiedTimers)
                        adqTimeZone.FieldByName(timer).SetAsString("");
                    adqTimeZone.FieldByName("Description").SetAsString(description);
                }};
        });
}
