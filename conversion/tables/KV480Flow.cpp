// Event flows: the old CRFlowData replace a device's KV480Flow rows as a
// whole. At the first flow of each controller the device's rows are deleted;
// its flows are then appended as flows 1, 2, 3 ... in event-number order.
#include <string>

#include "conversion/ConverterLoop.h"
#include "conversion/tables/HolderData.h"
#include "ui/ProgramTexts.h"
#include "ui/TfrmMain.h"

namespace {

// The text as a whole number of 32 bits (a sign and digits, nothing else),
// or 0 when it is none.
int WholeNumberOrZero(const std::string& text) {
    const std::string number = SequenceNoText(text);
    return number.empty() ? 0 : std::stoi(number);
}

// A device number goes into the delete statement as it is, without quotes:
// only a whole number may.
const std::string& SpliceableDeviceNo(const std::string& deviceNo) {
    if (SequenceNoText(deviceNo).empty())
        throw db::DbError(db::Reason(db::Fault::ControllerNoNotWhole).Value(deviceNo));
    return deviceNo;
}

}  // namespace

void TfrmMain::ConvertKV480Flow() {
    // Destination field, source column; each written as a whole number.
    static const std::pair<const char*, const char*> kNumbers[] = {
        {"EventTypeNo", "EventNo"}, {"EventID", "EventID"},       {"EventCH", "EventChannel"},
        {"DelayTime", "ActionDelay"}, {"ActionTypeNo", "ActionNo"}, {"ActionID", "ActionID"},
        {"ActionCH", "ActionChannel"}, {"ActionMethod", "ActionMethod"},
        {"ActionTime", "ActionTime"}};
    ConverterLoop loop(*this, "KV480Flow", 13);
    loop.Run(
        [&] {
            loop.Empty(adqKV480Flow);
            loop.OpenWriteCursor(adqKV480Flow);
            loop.OpenDeviceGate();
            loop.OpenSource(ControllerJoin("CRFlowData", {}, "T1.ControllerNo,T2.EventNo"));
            loop.LeftOutByControllerFilter("CRFlowData");
            std::string currentController;
            int flowNo = 0;
            loop.ForEachRow(
                [&] {
                    const std::string deviceNo = loop.Text("ControllerNo");
                    if (!loop.InDeviceGate(deviceNo)) return loop.PassOver(Rule::DeviceGate);
                    if (deviceNo != currentController) {
                        // The controller becomes current only once its old rows are
                        // gone: after a refused delete its flows are not mixed with
                        // the rows it had, nor numbered on from the previous device.
                        loop.Execute(adqChk, " DELETE FROM KV480Flow WHERE DeviceNo = " +
                                                 SpliceableDeviceNo(deviceNo) + " ");
                        currentController = deviceNo;
                        flowNo = 1;
                    } else {
                        ++flowNo;
                    }
                    adqKV480Flow.Append();
                    adqKV480Flow.FieldByName("DeviceNo").SetAsString(deviceNo);
                    adqKV480Flow.FieldByName("FlowNo").SetAsString(std::to_string(flowNo));
                    for (const auto& [field, column] : kNumbers)
                        adqKV480Flow.FieldByName(field).SetAsInteger(
                            WholeNumberOrZero(adqMain.FieldByName(column).AsString()));
                    loop.Post(adqKV480Flow);
                },
                [&] {
                    return RowName{PT::RowEventOfController, {loop.Text("EventNo"), loop.Text("ControllerNo")}};
                });
        },
        {&adqDeviceUnit, &adqKV480Flow, &adqMain, &adqChk});
}
