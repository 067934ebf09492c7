#include "conversion/tables/InstallationWideRows.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "conversion/ConverterLoop.h"
#include "ui/TfrmMain.h"

int IntegerOrZero(const std::string& text) {
    if (text.empty()) return 0;
    const char first = text[0];
    if (!(first == '+' || first == '-' || (first >= '0' && first <= '9'))) return 0;
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str() || *end != '\0' || value < INT_MIN || value > INT_MAX)
        return 0;
    return static_cast<int>(value);
}

void ConvertInstallationWideRows(TfrmMain& form, db::Query& cursor,
                                 const InstallationWideTable& spec,
                                 const std::function<NumberedRow(ConverterLoop&)>& readRow) {
    ConverterLoop loop(form, spec.table, spec.captionRow);
    loop.Run(
        [&] {
            loop.Empty(cursor);
            loop.OpenWriteCursor(cursor);
            loop.OpenDeviceGate();
            loop.OpenSource(ControllerJoin(spec.sourceTable, {}, "T1.ControllerNo," + spec.key));
            loop.ForEachRow([&] {
                if (!loop.InDeviceGate(loop.Text("ControllerNo"))) return;
                const std::string number = loop.Text(spec.key);
                const NumberedRow row = readRow(loop);
                const bool overwrite = IntegerOrZero(number) > spec.bound && row.mayOverwrite;
                // A row that may not be overwritten keeps what the first controller wrote.
                if (!overwrite && form.Locate1(cursor, spec.key, number)) return;
                loop.UpdateOrAppend(cursor, {spec.key}, {number}, [&](bool found) {
                    if (!found) cursor.FieldByName(spec.key).SetAsString(number);
                    row.setFields();
                });
            });
        },
        {&form.adqDeviceUnit, &cursor, &form.adqMain});
}
