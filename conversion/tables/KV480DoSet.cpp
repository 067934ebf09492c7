// Control output sets: the old CRDOSetData per device and set number, the
// process type as the active mode, the holiday-type and weekday time zones
// as digit strings, a description made from the set number.
#include "conversion/tables/KV480Settings.h"
#include "ui/TfrmMain.h"

void TfrmMain::ConvertKV480DoSet() {
    static const SetTable kDoSet = {"KV480DoSet", 12, "CRDOSetData", "DOSetNo", "DoSetNo",
                                    {HolidayTimeZones(), WeekTimeZones()}};
    ConvertSetTable(*this, adqKV480DoSet, kDoSet, [](SetRow& row) {
        row.Set("ActiveMode", row.Text("ProcessType"));
        row.Set("Description", "DoSet #" + row.setNo);
    });
}
