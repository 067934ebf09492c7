// Alarm input sets: the old CRDISetData per device and set number, the
// holiday-type and weekday time zones as digit strings, the module, channel
// and status of inputs 1 to 4 as plain numbers, a description made from the
// set number.
#include <string>
#include <utility>
#include <vector>

#include "conversion/tables/KV480Settings.h"
#include "ui/TfrmMain.h"

void TfrmMain::ConvertKV480DiSet() {
    static const SetTable kDiSet = {"KV480DiSet", 11, "CRDISetData", "DISetNo", "DiSetNo",
                                    {HolidayTimeZones(), WeekTimeZones()}};
    // Destination column, source column of inputs 1 to 4, named once.
    static const std::vector<std::pair<std::string, std::string>> kInputColumns = [] {
        const std::pair<const char*, const char*> suffixes[] = {
            {"ID", "ModuleID"}, {"CH", "ModuleChannel"}, {"Status", "ModuleStatus"}};
        std::vector<std::pair<std::string, std::string>> columns;
        for (int input = 1; input <= 4; ++input)
            for (const auto& [column, source] : suffixes)
                columns.emplace_back(NumberedColumn("DI", input, column), NumberedColumn("DI", input, source));
        return columns;
    }();
    ConvertSetTable(*this, adqKV480DiSet, kDiSet, [](SetRow& row) {
        row.Set("Description", "DiSetNo #" + row.setNo);
        for (const auto& [column, source] : kInputColumns)
            row.Set(column, std::to_string(row.Int32(source)));
    });
}
