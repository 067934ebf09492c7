// The access log: every old event placed on the destination's device and door
// that its gate names, and written only when the destination holds its holder
// and card. The destination is written through a window of one day's rows,
// reopened at each change of day; unless the table was emptied first, an
// event already written there (same date, time and card) is found and
// skipped. An event's row always falls in its own day, so the windows write
// the same rows as a cursor over the whole table would, holding one day.
#include "conversion/tables/IOData.h"

#include <array>
#include <functional>

#include <QRadioButton>

#include "conversion/ConverterLoop.h"
#include "conversion/tables/HolderData.h"
#include "ui/ProgramTexts.h"
#include "ui/TfrmMain.h"

std::string IODataSourceStatement(bool byHolderNo) {
    return PadRight(byHolderNo ? " SELECT IOData.*,HolderData.HolderNo AS JobTitle"
                               : " SELECT IOData.*,HolderData.JobTitle AS JobTitle",
                    78) +
           PadRight("   FROM HolderData RIGHT JOIN IOData ON HolderData.HolderNo = IOData.HolderNo",
                    78);
}

ReaderGate ParseGate(const std::string& gate) {
    const std::size_t dash = gate.find('-');
    if (dash == std::string::npos) return {};
    return {WholeNumberOr(gate.substr(0, dash), 0), WholeNumberOr(gate.substr(dash + 1), 0)};
}

namespace {

constexpr int kLastDevice = 100;
constexpr int kLastChannel = 10;
constexpr std::int64_t kLastMillisecondOfDay = 86400000 - 1;
const char* const kDayWindowStatement =
    " SELECT * FROM IOData WHERE ( IODate >= :date1 AND IODate <= :date2 ) ";

// The destination's devices 0..100 and the door on each of their channels
// 0..10 (0: no door), read once per conversion so that no event needs a query.
struct Readers {
    std::array<bool, kLastDevice + 1> devices{};
    std::array<std::array<int, kLastChannel + 1>, kLastDevice + 1> doors{};
    // Some of them could not be read.
    bool incomplete = false;
};

bool Within(long long value, int last) { return value >= 0 && value <= last; }

// The text of a field of the current row of `query`, "?" when it cannot be read.
std::string TextOr(db::Query& query, const std::string& field) {
    try {
        return TextValue(query.FieldByName(field));
    } catch (...) {
        return "?";   // the row's own failure is logged by its caller
    }
}

// Reads every row of `table` through `query` with `readRow`. A row that
// cannot be read is passed over; a load that fails part-way keeps what it
// has read; the query is closed either way. False when anything could not
// be read (logged with the row as `rowName` names it, and the first reason
// kept for the run's last box).
bool LoadTable(ConverterLoop& loop, db::Query& query, const std::string& table,
               const std::function<void()>& readRow, const std::function<RowName()>& rowName) {
    bool whole = true;
    const RowName title = RowName::Table(table);
    try {
        loop.OpenLookup(query, WriteCursorStatement(table));
        for (; !query.Eof(); query.Next()) {
            try {
                readRow();
            } catch (...) {
                whole = false;
                loop.RowsFailed(RowName{PT::TableAndReason, {title, rowName()}}, CurrentReason(), 0);
            }
        }
    } catch (...) {
        whole = false;
        loop.RowsFailed(title, CurrentReason(), 0);
    }
    query.Close();
    return whole;
}

Readers LoadReaders(ConverterLoop& loop, db::Query& devices, db::Query& doors) {
    Readers readers;
    readers.incomplete |= !LoadTable(loop, devices, "DeviceUnit", [&] {
        const long long device = devices.FieldByName("DeviceNo").AsInteger();
        if (Within(device, kLastDevice)) readers.devices[device] = true;
    }, [&] { return RowName{PT::RowDevice, {TextOr(devices, "DeviceNo")}}; });
    readers.incomplete |= !LoadTable(loop, doors, "DoorUnit", [&] {
        const long long device = doors.FieldByName("DeviceNo").AsInteger();
        const long long channel = doors.FieldByName("DoorChannel").AsInteger();
        const long long door = doors.FieldByName("DoorNo").AsInteger();
        if (Within(device, kLastDevice) && Within(channel, kLastChannel))
            readers.doors[device][channel] = static_cast<int>(door);
    }, [&] {
        return RowName{PT::RowDoorOfDevice, {TextOr(doors, "DoorNo"), TextOr(doors, "DeviceNo")}};
    });
    return readers;
}

db::DateTime DayOf(db::DateTime moment) {
    int year, month, day, hour, minute, second, millisecond;
    moment.Split(year, month, day, hour, minute, second, millisecond);
    return db::DateTime::FromParts(year, month, day);
}

// The write cursor on one day of the destination's events, reopened when an
// event of another day comes. A day whose window cannot be opened has its
// events skipped, said once in the log and named in the run's last box; the
// next day opens its own window.
class DayWindow {
public:
    DayWindow(ConverterLoop& loop, db::Query& query) : loop_(loop), query_(query) {}

    // Opens the window on `day` unless it is on that day already; false
    // when that day's window could not be opened.
    bool Serve(db::DateTime day) {
        if (tried_ && day == day_) return open_;
        tried_ = true;
        day_ = day;
        try {
            query_.ClearParameters();
            query_.SetParameter("date1", day);
            query_.SetParameter("date2", db::DateTime{day.msec + kLastMillisecondOfDay});
            loop_.OpenWriteCursor(query_, kDayWindowStatement);
            open_ = true;
        } catch (...) {
            open_ = false;
            loop_.DaySkipped(day.ToIso(), CurrentReason());
        }
        return open_;
    }

private:
    ConverterLoop& loop_;
    db::Query& query_;
    bool tried_ = false;
    bool open_ = false;
    db::DateTime day_;
};

}  // namespace

void TfrmMain::ConvertIOData() {
    ConverterLoop loop(*this, "IOData", 14);
    loop.Run(
        [&] {
            const bool emptied = loop.Empty(adqIOData);
            // Each day's rows are read at every change of day.
            loop.EnsureIndex("IODate");
            const Readers readers = LoadReaders(loop, adqDeviceUnit, adqDoorUnit);
            DeclareHolderFields(adqHolder);
            loop.OpenLookup(adqHolder, " SELECT * FROM HolderData ");
            loop.OpenLookup(adqCard, " SELECT CardNo FROM CardData ");
            loop.OpenSource(IODataSourceStatement(rtnHolderNo != nullptr && rtnHolderNo->isChecked()));
            DayWindow window(loop, adqIOData);
            loop.ForEachRow(
                [&] {
                    const db::DateTime day = DayOf(adqMain.FieldByName("IODate").AsDateTime());
                    if (!window.Serve(day)) {
                        loop.CountNotConverted();
                        return;
                    }

                    const ReaderGate gate = ParseGate(loop.Text("IOGateNo"));
                    if (gate.device < 1 || gate.device > 99 || gate.channel < 1 || gate.channel > 8)
                        return loop.PassOver(Rule::GateOutOfRange);
                    // Channels 1 to 4 are the entry readers of doors 1 to 4, 5 to 8 their exit readers.
                    const bool exit = gate.channel > 4;
                    const int door = readers.doors[gate.device][exit ? gate.channel - 4 : gate.channel];
                    if (!readers.devices[gate.device] || door <= 0) {
                        // A device or door that could not be read is no reason of the event's own.
                        if (readers.incomplete) return loop.CountNotConverted();
                        return loop.PassOver(readers.devices[gate.device] ? Rule::DoorUnknown : Rule::DeviceGate);
                    }

                    const std::string holderNo = loop.Text("JobTitle");
                    if (loop.Text("HolderNo") == "????") return loop.PassOver(Rule::Placeholder);
                    if (!Locate1(adqHolder, "HolderNo", holderNo)) return loop.PassOver(Rule::HolderUnknown);
                    const std::string cardNo = loop.Text("CardNo");
                    if (cardNo == "XXXX") return loop.PassOver(Rule::Placeholder);
                    if (!Locate1(adqCard, "CardNo", cardNo)) return loop.PassOver(Rule::CardUnknown);
                    const std::string time = loop.Text("IOTime");
                    // The date is compared as it is written, without its time of
                    // day, so that converting again finds what was written before.
                    if (!emptied &&
                        Locate3(adqIOData, "IODate", "IOTime", "CardNo", day.ToIso(), time, cardNo))
                        return loop.PassOver(Rule::DuplicateEvent);

                    adqIOData.Append();
                    adqIOData.FieldByName("DeviceNo").SetAsString(std::to_string(gate.device));
                    adqIOData.FieldByName("DoorNo").SetAsString(std::to_string(door));
                    adqIOData.FieldByName("CardNo").SetAsString(cardNo);
                    adqIOData.FieldByName("HolderNo").SetAsString(holderNo);
                    adqIOData.FieldByName("IODate").SetAsDateTime(day);
                    adqIOData.FieldByName("IOTime").SetAsString(time);
                    adqIOData.FieldByName("IOStatus").SetAsString(exit ? "22" : "11");
                    adqIOData.FieldByName("No4").SetAsInteger(gate.channel);
                    loop.Post(adqIOData);
                },
                [&] {
                    return RowName{PT::RowEventOfCard,
                                   {loop.Text("CardNo"), loop.Text("IODate") + " " + loop.Text("IOTime")}};
                });
            adqIOData.ClearParameters();
        },
        // adqCard stays open on the card numbers; its next user sets its own statement.
        {&adqHolder, &adqIOData, &adqMain});
}
