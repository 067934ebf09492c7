// Operator cards: the fourteen card slots of the old controllers' CRCardData
// (three master, three engineer, eight operator cards) into the one
// KV480Operator table of the installation, a row per slot numbered 1 to 14.
// Every gated controller rewrites all fourteen slots, so the rows end as the
// last controller has them: a slot with a card and a PIN is written, any
// other slot's row is deleted. Rows of other numbers are never touched.
#include "conversion/ConverterLoop.h"
#include "conversion/tables/CardData.h"
#include "ui/ProgramTexts.h"
#include "ui/TfrmMain.h"

namespace {

struct Slot {
    const char* group;  // the stem of the source columns, also the Description
    int index;          // the number within the group
};

Slot SlotOf(int slot) {
    if (slot <= 3) return {"MasterCard", slot};
    if (slot <= 6) return {"EngineerCard", slot - 3};
    return {"OperatorCard", slot - 6};
}

const std::string kNoCard(16, '0');
constexpr int kSlots = 14;

// Slot `s` of the current source row: written when it has a card and a PIN,
// otherwise its row is deleted.
void ConvertSlot(TfrmMain& form, ConverterLoop& loop, int s) {
    db::Query& cursor = form.adqKV480Operator;
    const Slot slot = SlotOf(s);
    const std::string stem = slot.group + std::to_string(slot.index);
    const std::string pin = loop.Text(stem + "Pin");
    const std::string card = CardIdentifier(loop.Text(stem + "ID"));
    const std::string number = std::to_string(s);
    if (card == kNoCard || pin.empty()) {
        if (form.Locate1(cursor, "OperatorNo", number)) cursor.Delete();
        return loop.PassOverUnits(Rule::SlotEmpty, 1);
    }
    loop.UpdateOrAppend(cursor, {"OperatorNo"}, {number}, [&](bool found) {
        if (!found) cursor.FieldByName("OperatorNo").SetAsString(number);
        cursor.FieldByName("OperatorPIN").SetAsString(pin);
        cursor.FieldByName("OperatorCardID").SetAsString(card);
        cursor.FieldByName("Description").SetAsString(slot.group);
    });
}

}  // namespace

void TfrmMain::ConvertKV480Operator() {
    ConverterLoop loop(*this, "KV480Operator", 8);
    loop.Run(
        [&] {
            loop.Empty(adqKV480Operator);
            loop.OpenWriteCursor(adqKV480Operator);
            loop.OpenDeviceGate();
            loop.CountRowsAs(kSlots, "slots");
            loop.OpenSource(ControllerJoin("CRCardData", {}, "T1.ControllerNo"));
            loop.LeftOutByControllerFilter("CRCardData");
            loop.ForEachRow(
                [&] {
                    const std::string controller = loop.Text("ControllerNo");
                    if (!loop.InDeviceGate(controller)) return loop.PassOver(Rule::DeviceGate);
                    for (int s = 1; s <= kSlots; ++s) {
                        // A slot that fails (a column the source lacks, a refused write)
                        // is left as it is; the other slots go on.
                        try {
                            ConvertSlot(*this, loop, s);
                        } catch (const db::Cancelled&) {
                            throw;   // the slots left are not reached: the row ends here
                        } catch (...) {
                            loop.RowsFailed(RowName{PT::RowSlotOfController, {std::to_string(s), controller}},
                                            CurrentReason());
                        }
                    }
                },
                [&] { return RowName{PT::RowController, {loop.Text("ControllerNo")}}; });
        },
        {&adqDeviceUnit, &adqKV480Operator, &adqMain});
}
