// Pieces of the device converter: where a new device stands on the map, the
// door numbers in use, and the steps that fill DoorUnit, MapData and
// DevicePort around the controller loop.
#pragma once

#include <array>
#include <string>

class ConverterLoop;
class TfrmMain;

// ShowLeft and ShowTop of a new device on map 1: columns of twelve devices,
// 160 apart from ShowLeft 10, rows 30 apart from ShowTop 40. The arithmetic is
// that of 32-bit signed integers (quotient toward zero, remainder with the
// sign of the dividend), so device 0 stands at (10, 10).
struct MapPosition {
    int left;
    int top;
};
MapPosition NewDeviceMapPosition(long long deviceNo);

// The name of a door that the controller leaves unnamed: "Door #", the device
// ID as at least four digits ("-" first when negative), "-", the channel as at
// least two digits. Channel 1 of device 3 is "Door #0003-01".
std::string DefaultDoorName(long long deviceId, int channel);

// The doors each device gets in DoorUnit, on channels 1 to 4.
constexpr int kDoorsPerDevice = 4;

// The door numbers taken in DoorUnit during one conversion, 0 to 1000. A
// number outside that range is passed over; numbers above 1000 are never
// handed out.
class UsedDoorNumbers {
public:
    void Mark(long long doorNo);
    // The lowest free number from 1 to 1000; 0 when every one is taken.
    int LowestFree() const;

private:
    std::array<bool, 1001> used_{};
};

// Marks the numbers already in DoorUnit (through adqChk, left open).
void ScanDoorNumbers(TfrmMain& form, ConverterLoop& loop, UsedDoorNumbers& used);
// Gives the device of controller number `key` four doors on channels 1 to 4
// unless it has a door already; the names come from the current controller
// row of adqMain.
void WriteDoors(TfrmMain& form, ConverterLoop& loop, UsedDoorNumbers& used, const std::string& key);
// Writes map 1 when MapData is empty.
void SeedMap(TfrmMain& form, ConverterLoop& loop);
// Writes port 1 when DevicePort is empty, then gives every device without a
// port the lowest-numbered port. Closes adqChk.
void SeedPortAndFillDevices(TfrmMain& form, ConverterLoop& loop);
