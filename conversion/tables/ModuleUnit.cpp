// Expansion modules of the converted controllers: each old module recognised
// by its type letter and model, given the new model code and type number; a
// new module is placed on map 1 in columns of 12.
#include "conversion/ConverterLoop.h"
#include "db/access/Text.h"
#include "ui/ProgramTexts.h"
#include "ui/TfrmMain.h"

namespace {

struct ModuleModel {
    const char* type;
    const char* model;
    const char* code;
    const char* typeNo;
};

const ModuleModel kModels[] = {
    {"A", "01", "PQM20", "101"},  {"B", "01", "GPX-24", "202"}, {"E", "01", "ZNP-3R", "203"},
    {"H", "01", "PQM31", "105"},  {"I", "01", "PQM42", "107"},  {"J", "01", "PQM53", "106"},
};

// The model of an old module type (upper-cased) and model; none when unknown.
const ModuleModel* Recognise(const std::string& type, const std::string& model) {
    if (type.empty()) return nullptr;
    const std::string upper = db::AsciiUpper(type);
    for (const ModuleModel& known : kModels)
        if (upper == known.type && model == known.model) return &known;
    return nullptr;
}

}  // namespace

void TfrmMain::ConvertModuleUnit() {
    ConverterLoop loop(*this, "ModuleUnit", 16);
    loop.Run(
        [&] {
            loop.Empty(adqModuleUnit);
            loop.OpenWriteCursor(adqModuleUnit);
            loop.OpenSource(ControllerJoin("CRModuleData", {}, "T1.ControllerNo,T2.ModuleID"));
            loop.LeftOutByControllerFilter("CRModuleData");
            loop.ForEachRow(
                [&] {
                    const ModuleModel* model = Recognise(loop.Text("ModuleType"), loop.Text("ModuleModel"));
                    if (model == nullptr) return loop.PassOver(Rule::ModuleUnknown);
                    const std::string deviceNo = loop.Text("ControllerNo");
                    const std::string moduleId = loop.Text("ModuleID");
                    loop.UpdateOrAppend(
                        adqModuleUnit, {"DeviceNo", "ModuleID"}, {deviceNo, moduleId}, [&](bool found) {
                            auto set = [&](const char* field, const std::string& value) {
                                adqModuleUnit.FieldByName(field).SetAsString(value);
                            };
                            const long long moduleNo =
                                WholeNumberOr(deviceNo, 1) * 100LL + WholeNumberOr(moduleId, 1);
                            // A module already there is renumbered by its source row
                            // and keeps its place on the map.
                            set("ModuleNo", std::to_string(found ? loop.Counter() : moduleNo));
                            set("ModuleName", model->code);
                            set("DeviceNo", deviceNo);
                            set("ModuleEnabled", "1");
                            set("ModuleID", moduleId);
                            set("ModuleSERIAL", found ? "" : " ");
                            set("ModuleTypeNo", model->typeNo);
                            if (found) return;
                            set("MapNo", "1");
                            set("Site", "1");
                            set("ShowLeft", std::to_string((moduleNo - 1) / 12 * 160 + 10));
                            set("ShowTop", std::to_string((moduleNo - 1) % 12 * 30 + 40));
                            set("Description", model->code);
                        });
                },
                [&] {
                    return RowName{PT::RowModuleOfController, {loop.Text("ModuleID"), loop.Text("ControllerNo")}};
                });
        },
        {&adqModuleUnit, &adqMain});
}
