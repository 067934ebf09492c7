// Door settings: the four doors in the numbered columns of each old
// ControllerData row, one KV480Door row per device and door. A door with an
// in or out reader takes its old settings; a door without either gets a row
// of defaults, but only when the device has none for it yet.
#include <array>

#include "conversion/ConverterLoop.h"
#include "conversion/tables/KV480Settings.h"
#include "db/access/Text.h"
#include "ui/TfrmMain.h"

namespace {

// The old sensor status as the new table counts it: "1" stays, "0" becomes
// "2", anything else "0".
std::string RecodedSensorStatus(const std::string& old) {
    if (old == "1") return "1";
    if (old == "0") return "2";
    return "0";
}

// The source columns of one door, in reading order.
struct DoorColumns {
    std::string name, securityPin, apbLevel, relayId, relayChannel, relayTime, sensorId,
        sensorChannel, sensorStatus, execApb, outReader, inReader;
};

DoorColumns ColumnsOfDoor(int door) {
    auto column = [door](const char* suffix) { return NumberedColumn("Door", door, suffix); };
    return {NumberedColumn("DoorName", door), column("SecurityPin"), column("APBLevel"),
            column("RelayID"), column("RelayChannel"), column("RelayTime"), column("SensorID"),
            column("SensorChannel"), column("SensorStatus"), column("ExecAPB"),
            column("OutReader"), column("InReader")};
}

}  // namespace

void TfrmMain::ConvertKV480Door() {
    static const std::array<DoorColumns, 4> kDoors = {ColumnsOfDoor(1), ColumnsOfDoor(2),
                                                      ColumnsOfDoor(3), ColumnsOfDoor(4)};
    ConverterLoop loop(*this, "KV480Door", 9);
    db::Query& cursor = adqKV480Door;
    auto set = [&](const char* column, const std::string& text) {
        cursor.FieldByName(column).SetAsString(text);
    };
    loop.Run(
        [&] {
            loop.Empty(cursor);
            loop.OpenWriteCursor(cursor);
            loop.OpenDeviceGate();
            loop.OpenSource(kControllerStatement);
            loop.ForEachRow([&] {
                const std::string deviceNo = loop.Text("ControllerNo");
                if (!loop.InDeviceGate(deviceNo)) return;
                for (int i = 1; i <= 4; ++i) {
                    const DoorColumns& c = kDoors[i - 1];
                    const std::string doorNo = std::to_string(i);
                    try {
                        // All twelve values are read before anything is written.
                        const std::string name = loop.Text(c.name);
                        const std::string pin = loop.Text(c.securityPin);
                        std::string apbLevel = loop.Text(c.apbLevel);
                        const std::string relayId = loop.Text(c.relayId);
                        const std::string relayChannel = loop.Text(c.relayChannel);
                        const std::string relayTime = loop.Text(c.relayTime);
                        const std::string sensorId = loop.Text(c.sensorId);
                        const std::string sensorChannel = loop.Text(c.sensorChannel);
                        const std::string sensorStatus = loop.Text(c.sensorStatus);
                        const std::string execApb = loop.Text(c.execApb);
                        const std::string outReader = db::AsciiUpper(loop.Text(c.outReader));
                        const std::string inReader = db::AsciiUpper(loop.Text(c.inReader));
                        const bool inUse = outReader == "TRUE" || inReader == "TRUE";
                        if (execApb == "0") apbLevel = "0";

                        if (inUse) {
                            loop.UpdateOrAppend(
                                cursor, {"DeviceNo", "DoorNo"}, {deviceNo, doorNo}, [&](bool found) {
                                    if (!found) {
                                        set("DeviceNo", deviceNo);
                                        set("DoorNo", doorNo);
                                    }
                                    set("DoorName", name);
                                    set("DoorPIN", pin);
                                    set("APBLevel", apbLevel);
                                    set("RelayID", relayId);
                                    set("RelayCH", relayChannel);
                                    set("RelayTime", relayTime);
                                    set("SensorID", sensorId);
                                    set("SensorCH", sensorChannel);
                                    set("SensorStatus", RecodedSensorStatus(sensorStatus));
                                });
                        } else if (!Locate2(cursor, "DeviceNo", "DoorNo", deviceNo, doorNo)) {
                            // A door out of use keeps the row it has; without one it
                            // gets the defaults.
                            loop.UpdateOrAppend(
                                cursor, {"DeviceNo", "DoorNo"}, {deviceNo, doorNo}, [&](bool) {
                                    set("DeviceNo", deviceNo);
                                    set("DoorNo", doorNo);
                                    set("DoorName", "Door #" + doorNo);
                                    cursor.FieldByName("APBLevel").SetAsInteger(0);
                                    cursor.FieldByName("RelayID").SetAsInteger(0);
                                    cursor.FieldByName("RelayCH").SetAsInteger(i);
                                    cursor.FieldByName("RelayTime").SetAsInteger(5);
                                    cursor.FieldByName("SensorID").SetAsInteger(0);
                                    cursor.FieldByName("SensorCH").SetAsInteger(i);
                                    cursor.FieldByName("SensorStatus").SetAsInteger(0);
                                });
                        }
                    } catch (...) {
                        // The door is abandoned (its pending change cancelled); the
                        // next door of the same controller goes on.
                        loop.Log("device " + deviceNo + " door " + doorNo, CurrentExceptionText());
                    }
                }
            });
        },
        {&adqDeviceUnit, &adqKV480Door, &adqMain});
}
