// The steps of the device converter around its DeviceUnit rows: four doors
// per device in DoorUnit, map 1 in MapData, port 1 in DevicePort and the port
// of every device that has none.
#include <functional>

#include "conversion/ConverterLoop.h"
#include "conversion/tables/DeviceUnit.h"
#include "ui/ProgramTexts.h"
#include "ui/TfrmMain.h"

namespace {

// Digits with an optional leading "-" and an optional fraction: a value that
// may be spliced into a statement unquoted.
bool IsNumberLiteral(const std::string& text) {
    std::size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
    auto digits = [&] {
        const std::size_t from = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        return i > from;
    };
    if (!digits()) return false;
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (!digits()) return false;
    }
    return i == text.size();
}

// Appends one row through `query` when `table`, which it is open on, is
// empty, `setFields` filling it; a row refused is counted as `what` and its
// pending change dropped.
void SeedIfEmpty(ConverterLoop& loop, db::Query& query, const std::string& table, const RowName& what,
                 const std::function<void()>& setFields) {
    if (!query.IsEmpty()) return;
    try {
        query.Append();
        setFields();
        loop.PostBeside(query, table);
    } catch (...) {
        loop.RowsFailed(what, CurrentReason(), 1, table);
        CancelPendingChange(query);
    }
}

}  // namespace

std::string DefaultDoorName(long long deviceId, int channel) {
    return "Door #" + ZeroPadded(deviceId, 4) + "-" + ZeroPadded(channel, 2);
}

void UsedDoorNumbers::Mark(long long doorNo) {
    if (doorNo >= 0 && doorNo < static_cast<long long>(used_.size())) used_[doorNo] = true;
}

int UsedDoorNumbers::LowestFree() const {
    for (std::size_t no = 1; no < used_.size(); ++no)
        if (!used_[no]) return static_cast<int>(no);
    return 0;
}

void ScanDoorNumbers(TfrmMain& form, ConverterLoop& loop, UsedDoorNumbers& used) {
    db::Query& chk = form.adqChk;
    try {
        loop.OpenLookup(chk, " SELECT DoorNo FROM DoorUnit ORDER BY DoorNo ");
        for (; !chk.Eof(); chk.Next()) {
            try {
                used.Mark(chk.FieldByName("DoorNo").AsInteger());
            } catch (...) {
                loop.Log("door number scan", CurrentExceptionText());
            }
        }
    } catch (...) {
        loop.Log("door number scan", CurrentExceptionText());
    }
}

void WriteDoors(TfrmMain& form, ConverterLoop& loop, UsedDoorNumbers& used, const std::string& key) {
    db::Query& chk = form.adqChk;
    db::Query& device = form.adqDeviceUnit;
    try {
        std::string names[4];
        for (int i = 0; i < 4; ++i) names[i] = loop.Text("DoorName" + std::to_string(i + 1));
        // The device of this controller's number, not whatever row a refused
        // write left current: without one, there is nothing to hang doors on.
        if (!form.Locate1(device, "DeviceNo", key)) {
            loop.Log(RowName{PT::RowDoorsOfController, {key}}.English(),
                     "no device of this number is stored; no doors written");
            return loop.PassOverUnits(Rule::DeviceGate, kDoorsPerDevice, "DoorUnit");
        }
        // A CHAR column gives the number back padded with blanks.
        const std::string deviceNo = TrimText(device.FieldByName("DeviceNo").AsString());
        if (!IsNumberLiteral(deviceNo))
            throw db::DbError(db::Reason(db::Fault::DeviceNoNotWhole).Value(deviceNo));
        loop.OpenLookup(chk, " SELECT * FROM DoorUnit WHERE DeviceNo = " + deviceNo + " ", false);
        // The device has doors already.
        if (!chk.IsEmpty()) return loop.PassOverUnits(Rule::AlreadyStored, kDoorsPerDevice, "DoorUnit");
        for (int channel = 1; channel <= kDoorsPerDevice; ++channel) {
            try {
                const int doorNo = used.LowestFree();
                const std::string& given = names[channel - 1];
                const std::string name =
                    given.empty() ? DefaultDoorName(device.FieldByName("DeviceID").AsInteger(), channel)
                                  : given;
                chk.Append();
                chk.FieldByName("DoorNo").SetAsInteger(doorNo);
                chk.FieldByName("DoorName").SetAsString(name);
                chk.FieldByName("MapNo").SetAsString("1");
                chk.FieldByName("DeviceNO").SetAsString(deviceNo);
                chk.FieldByName("DoorChannel").SetAsInteger(channel);
                chk.FieldByName("Activate").SetAsInteger(0);
                chk.FieldByName("EntryArea").SetAsString("");
                chk.FieldByName("ExitArea").SetAsString("");
                chk.FieldByName("OnImage").SetAsInteger(4);
                chk.FieldByName("OffImage").SetAsInteger(3);
                chk.FieldByName("ShowLeft").SetAsInteger(device.FieldByName("ShowLeft").AsInteger() +
                                                         30LL * channel);
                chk.FieldByName("ShowTop").SetAsInteger(device.FieldByName("ShowTop").AsInteger());
                chk.FieldByName("Description").SetAsString("");
                chk.FieldByName("AttendanceSelect").SetAsString("1");
                loop.Post(chk, "DoorUnit");
                used.Mark(doorNo);
            } catch (const db::Cancelled&) {
                // The doors left are not reached: the row ends here.
                CancelPendingChange(chk);
                throw;
            } catch (...) {
                loop.RowsFailed(RowName{PT::RowDoorOfController, {std::to_string(channel), key}},
                                CurrentReason(), 1, "DoorUnit");
                CancelPendingChange(chk);
            }
        }
    } catch (const db::Cancelled&) {
        CancelPendingChange(chk);
        throw;
    } catch (...) {
        // None of the four doors was written.
        loop.RowsFailed(RowName{PT::RowDoorsOfController, {key}}, CurrentReason(), kDoorsPerDevice, "DoorUnit");
        CancelPendingChange(chk);
    }
}

void SeedMap(TfrmMain& form, ConverterLoop& loop) {
    db::Query& chk = form.adqChk;
    try {
        chk.Close();
        loop.OpenLookup(chk, " SELECT * FROM MapData ", false);
        SeedIfEmpty(loop, chk, "MapData", RowName{PT::RowMap, {"1"}}, [&] {
            chk.FieldByName("MapNo").SetAsString("1");
            chk.FieldByName("MapName").SetAsString("Map #01");
            chk.FieldByName("Description").SetAsString("Map #01");
        });
    } catch (...) {
        loop.RowsFailed(RowName{PT::RowMap, {"1"}}, CurrentReason(), 1, "MapData");
    }
    chk.Close();
}

void SeedPortAndFillDevices(TfrmMain& form, ConverterLoop& loop) {
    db::Query& chk = form.adqChk;
    try {
        chk.Close();
        loop.OpenLookup(chk, " SELECT * FROM DevicePort ORDER BY DevicePortNo ", false);
        SeedIfEmpty(loop, chk, "DevicePort", RowName{PT::RowPort, {"1"}}, [&] {
            const char* const com1 = "COM1:19200,e,8,1";
            chk.FieldByName("DevicePortNo").SetAsString("1");
            chk.FieldByName("DevicePortName").SetAsString(com1);
            chk.FieldByName("DevicePortTypeNo").SetAsString("1");
            chk.FieldByName("DevicePortValue").SetAsString(com1);
            chk.FieldByName("Description").SetAsString(com1);
        });
        chk.First();
        const std::string port = TextValue(chk.FieldByName("DevicePortNo"));
        chk.Close();
        // The port goes into the statement unquoted: only a number may.
        if (!IsNumberLiteral(port)) {
            loop.Log("device ports", "no port number (\"" + port + "\"); no device gets a port");
        } else {
            loop.Execute(chk, " UPDATE DeviceUnit SET DevicePortNo = " + port +
                                  " WHERE ( DevicePortNo = 0 OR DevicePortNo IS NULL ) ");
        }
    } catch (...) {
        loop.Log("device ports", CurrentExceptionText());
    }
    chk.Close();
}
