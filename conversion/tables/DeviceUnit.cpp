// Devices: every linked controller of a converted type becomes the DeviceUnit
// row of its number, a new one placed on map 1, and each device without a
// door gets four doors. DoorUnit is rebuilt on every run; MapData and
// DevicePort are seeded afterwards (DeviceDoors.cpp).
#include "conversion/tables/DeviceUnit.h"

#include <cstdint>

#include "conversion/ConverterLoop.h"
#include "ui/ProgramTexts.h"
#include "ui/TfrmMain.h"

namespace {

std::int32_t Wrap32(long long value) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

}  // namespace

MapPosition NewDeviceMapPosition(long long deviceNo) {
    const std::int32_t before = Wrap32(static_cast<long long>(Wrap32(deviceNo)) - 1);
    return {Wrap32((before / 12) * 160LL + 10), Wrap32((before % 12) * 30LL + 40)};
}

void TfrmMain::ConvertDeviceUnit() {
    ConverterLoop loop(*this, "DeviceUnit", 3);
    UsedDoorNumbers used;
    loop.Run(
        [&] {
            // Doors are rebuilt on every run; devices are kept unless the
            // operator asked for emptied tables.
            loop.EmptyTable(adqDeviceUnit, "DoorUnit");
            loop.Empty(adqDeviceUnit);
            loop.OpenWriteCursor(adqDeviceUnit);
            adqDeviceUnit.First();
            loop.OpenSource(kControllerStatement);
            loop.LeftOutByControllerFilter("ControllerData");
            // Each controller read stands for its four doors too.
            loop.CountRowsAlsoAs("DoorUnit", kDoorsPerDevice, "doors");
            ScanDoorNumbers(*this, loop, used);
            loop.ForEachRow(
                [&] {
                    const std::string key = loop.Text("ControllerNo");
                    try {
                        loop.UpdateOrAppend(adqDeviceUnit, {"DeviceNo"}, {key}, [&](bool found) {
                            db::Field& deviceNo = adqDeviceUnit.FieldByName("DeviceNo");
                            deviceNo.SetAsString(key);
                            adqDeviceUnit.FieldByName("DeviceID").SetAsString(key);
                            if (!found) adqDeviceUnit.FieldByName("DeviceEnabled").SetAsString("0");
                            adqDeviceUnit.FieldByName("DeviceTypeNo").SetAsString("2");
                            adqDeviceUnit.FieldByName("DeviceModeNo").SetAsString("1");
                            if (found) return;
                            adqDeviceUnit.FieldByName("DevicePortNo").SetAsString("0");
                            adqDeviceUnit.FieldByName("DeviceName").SetAsString(loop.Text("ControllerName"));
                            adqDeviceUnit.FieldByName("Description").SetAsString("");
                            adqDeviceUnit.FieldByName("DeviceSERIAL").SetAsString("");
                            adqDeviceUnit.FieldByName("MapNo").SetAsString("1");
                            adqDeviceUnit.FieldByName("Site").SetAsString("1");
                            const MapPosition at = NewDeviceMapPosition(deviceNo.AsInteger());
                            adqDeviceUnit.FieldByName("ShowLeft").SetAsInteger(at.left);
                            adqDeviceUnit.FieldByName("ShowTop").SetAsInteger(at.top);
                            adqDeviceUnit.FieldByName("APBEvenMove").SetAsString("0");
                        });
                    } catch (const db::Cancelled&) {
                        throw;   // the row ends: neither the device nor its doors were reached
                    } catch (...) {
                        loop.RowsFailed(RowName{PT::RowController, {key}}, CurrentReason());
                    }
                    // Also after a failed write: a device found but not updated
                    // still gets its doors.
                    WriteDoors(*this, loop, used, key);
                },
                [&] { return RowName{PT::RowController, {loop.Text("ControllerNo")}}; });
        },
        {&adqDeviceUnit, &adqMain});
    SeedMap(*this, loop);
    SeedPortAndFillDevices(*this, loop);
}
