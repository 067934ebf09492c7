// Departments: the old DepartmentData by number, the name also as Description.
#include "conversion/ConverterLoop.h"
#include "ui/ProgramTexts.h"
#include "ui/TfrmMain.h"

void TfrmMain::ConvertDepartmentData() {
    ConverterLoop loop(*this, "DepartmentData", 0);
    loop.Run(
        [&] {
            loop.Empty(adqDepartment);
            loop.OpenWriteCursor(adqDepartment);
            loop.OpenSource(" SELECT * FROM DepartmentData ORDER BY DepartmentNo ");
            loop.ForEachRow(
                [&] {
                    const std::string no = loop.Text("DepartmentNo");
                    // Keyed by DepartmentNo, so a department already in the destination is updated
                    // in place rather than duplicated, and the old name replaces both its name and
                    // its Description.
                    loop.UpdateOrAppend(adqDepartment, {"DepartmentNo"}, {no}, [&](bool) {
                        const std::string name = loop.Text("DepartmentName");
                        adqDepartment.FieldByName("DepartmentNo").SetAsString(no);
                        adqDepartment.FieldByName("DepartmentName").SetAsString(name);
                        adqDepartment.FieldByName("Description").SetAsString(name);
                    });
                },
                [&] { return RowName{PT::RowDepartment, {loop.Text("DepartmentNo")}}; });
        },
        {&adqDepartment, &adqMain});
}
