// Application sets: the old CRAppSetData per device and set number, each
// group of reader, door, holiday-type and weekday columns packed into one
// digit string; the description as it was.
#include "conversion/tables/KV480Settings.h"
#include "ui/TfrmMain.h"

void TfrmMain::ConvertKV480AppSet() {
    static const SetTable kAppSet = {
        "KV480AppSet", 10, "CRAppSetData", "AppSetNo", "AppSetNo",
        {
            {"EntryReader", Flags("PassReader", 1, 4)},
            {"ExitReader", Flags("PassReader", 5, 8)},
            {"DoorExit", Flags("Door", 1, 4, "Out")},
            {"DoorPINTimeZone", Numbers("Door", 1, 4, "SecurityPinTZ")},
            {"HolderPINTimeZone", Numbers("Door", 1, 4, "PersonPinTZ")},
            HolidayTimeZones(),
            {"HolidayExit", Flags("Holiday", 1, 8, "Out")},
            WeekTimeZones(),
            {"WeekExit", Flags("Weekday", 1, 7, "Out")},
        },
    };
    ConvertSetTable(*this, adqKV480AppSet, kAppSet, [](SetRow& row) {
        row.Set("Description", row.Text("AppSetDescription"));
    });
}
