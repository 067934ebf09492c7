// Alarm input sets: the old CRDISetData per device and set number, the
// holiday-type and weekday time zones as digit strings, the module, channel
// and status of inputs 1 to 4 as plain numbers, a description made from the
// set number.
#include "conversion/tables/KV480Settings.h"
#include "ui/TfrmMain.h"

void TfrmMain::ConvertKV480DiSet() {
    static const SetTable kDiSet = {"KV480DiSet", 11, "CRDISetData", "DISetNo", "DiSetNo",
                                    {HolidayTimeZones(), WeekTimeZones()}};
    // Per input: destination suffix, source suffix.
    static const std::pair<const char*, const char*> kInputColumns[] = {
        {"ID", "ModuleID"}, {"CH", "ModuleChannel"}, {"Status", "ModuleStatus"}};
    ConvertSetTable(*this, adqKV480DiSet, kDiSet, [](SetRow& row) {
        row.Set("Description", "DiSetNo #" + row.setNo);
        for (int input = 1; input <= 4; ++input)
            for (const auto& [column, source] : kInputColumns)
                row.Set(NumberedColumn("DI", input, column),
                        std::to_string(row.Int32(NumberedColumn("DI", input, source))));
    });
}
