// Door settings: the four doors in the numbered columns of each old
// ControllerData row, one KV480Door row per device and door. A door with an
// in or out reader takes its old settings; a door without either gets a row
// of defaults, but only when the device has none for it yet.
#include <array>
#include <utility>
#include <vector>

#include "conversion/ConverterLoop.h"
#include "conversion/tables/KV480Settings.h"
#include "db/access/Text.h"
#include "ui/ProgramTexts.h"
#include "ui/TfrmMain.h"

namespace {

// The source columns of one door.
struct DoorColumns {
    // The settings of a door in use, in reading and writing order:
    // destination column, source column.
    std::vector<std::pair<std::string, std::string>> settings;
    std::string execApb, outReader, inReader;
};
// Positions in `settings` of the two values that are not written as read.
constexpr std::size_t kApbLevel = 2;
constexpr std::size_t kSensorStatus = 8;

DoorColumns ColumnsOfDoor(int door) {
    auto column = [door](const char* suffix) { return NumberedColumn("Door", door, suffix); };
    return {{{"DoorName", NumberedColumn("DoorName", door)},
             {"DoorPIN", column("SecurityPin")},
             {"APBLevel", column("APBLevel")},
             {"RelayID", column("RelayID")},
             {"RelayCH", column("RelayChannel")},
             {"RelayTime", column("RelayTime")},
             {"SensorID", column("SensorID")},
             {"SensorCH", column("SensorChannel")},
             {"SensorStatus", column("SensorStatus")}},
            column("ExecAPB"),
            column("OutReader"),
            column("InReader")};
}

// The old sensor status as the new table counts it: "1" stays, "0" becomes
// "2", anything else "0".
std::string RecodedSensorStatus(const std::string& old) {
    if (old == "1") return "1";
    if (old == "0") return "2";
    return "0";
}

}  // namespace

void TfrmMain::ConvertKV480Door() {
    static const std::array<DoorColumns, 4> kDoors = {ColumnsOfDoor(1), ColumnsOfDoor(2),
                                                      ColumnsOfDoor(3), ColumnsOfDoor(4)};
    ConverterLoop loop(*this, "KV480Door", 9);
    db::Query& cursor = adqKV480Door;

    auto convertDoor = [&](const std::string& deviceNo, int door) {
        const DoorColumns& columns = kDoors[door - 1];
        const std::string doorNo = std::to_string(door);
        // All twelve values are read before anything is written.
        std::vector<std::string> values;
        for (const auto& setting : columns.settings) values.push_back(loop.Text(setting.second));
        const std::string execApb = loop.Text(columns.execApb);
        const std::string outReader = db::AsciiUpper(loop.Text(columns.outReader));
        const std::string inReader = db::AsciiUpper(loop.Text(columns.inReader));
        if (execApb == "0") values[kApbLevel] = "0";
        values[kSensorStatus] = RecodedSensorStatus(values[kSensorStatus]);

        if (outReader == "TRUE" || inReader == "TRUE") {
            loop.UpdateOrAppend(cursor, {"DeviceNo", "DoorNo"}, {deviceNo, doorNo}, [&](bool found) {
                if (!found) {
                    cursor.FieldByName("DeviceNo").SetAsString(deviceNo);
                    cursor.FieldByName("DoorNo").SetAsString(doorNo);
                }
                for (std::size_t k = 0; k < values.size(); ++k)
                    cursor.FieldByName(columns.settings[k].first).SetAsString(values[k]);
            });
        } else if (Locate2(cursor, "DeviceNo", "DoorNo", deviceNo, doorNo)) {
            loop.PassOverUnits(Rule::AlreadyStored, 1);
        } else {
            // A door out of use keeps the row it has; without one it gets the defaults.
            const std::pair<const char*, int> defaults[] = {
                {"APBLevel", 0}, {"RelayID", 0}, {"RelayCH", door},    {"RelayTime", 5},
                {"SensorID", 0}, {"SensorCH", door}, {"SensorStatus", 0}};
            loop.UpdateOrAppend(cursor, {"DeviceNo", "DoorNo"}, {deviceNo, doorNo}, [&](bool) {
                cursor.FieldByName("DeviceNo").SetAsString(deviceNo);
                cursor.FieldByName("DoorNo").SetAsString(doorNo);
                cursor.FieldByName("DoorName").SetAsString("Door #" + doorNo);
                for (const auto& [column, value] : defaults)
                    cursor.FieldByName(column).SetAsInteger(value);
            });
        }
    };

    loop.Run(
        [&] {
            loop.Empty(cursor);
            loop.OpenWriteCursor(cursor);
            loop.OpenDeviceGate();
            loop.CountRowsAs(4, "doors");
            loop.OpenSource(kControllerStatement);
            loop.LeftOutByControllerFilter("ControllerData");
            loop.ForEachRow(
                [&] {
                    const std::string deviceNo = loop.Text("ControllerNo");
                    if (!loop.InDeviceGate(deviceNo)) return loop.PassOver(Rule::DeviceGate);
                    for (int door = 1; door <= 4; ++door) {
                        try {
                            convertDoor(deviceNo, door);
                        } catch (const db::Cancelled&) {
                            throw;   // the doors left are not reached: the row ends here
                        } catch (...) {
                            // The door is abandoned (its pending change cancelled); the
                            // next door of the same controller goes on.
                            loop.RowsFailed(RowName{PT::RowDoorOfController, {std::to_string(door), deviceNo}},
                                            CurrentReason());
                        }
                    }
                },
                [&] { return RowName{PT::RowController, {loop.Text("ControllerNo")}}; });
        },
        {&adqDeviceUnit, &adqKV480Door, &adqMain});
}
