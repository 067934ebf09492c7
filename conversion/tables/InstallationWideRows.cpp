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
                                 const InstallationWideTable& numbered,
                                 const std::function<NumberedRow(ConverterLoop&)>& readRow) {
    ConverterLoop loop(form, numbered.table, numbered.captionRow);
    loop.Run(
        [&] {
            loop.Empty(cursor);
            loop.OpenWriteCursor(cursor);
            loop.OpenDeviceGate();
            loop.OpenSource(
                ControllerJoin(numbered.sourceTable, {}, "T1.ControllerNo," + numbered.key));
            loop.ForEachRow([&] {
                if (!loop.InDeviceGate(loop.Text("ControllerNo"))) return;
                const std::string number = loop.Text(numbered.key);
                const NumberedRow row = readRow(loop);
                const bool overwrite = IntegerOrZero(number) > numbered.bound && row.mayOverwrite;
                // A row that may not be overwritten keeps what the first controller wrote.
                if (!overwrite && form.Locate1(cursor, numbered.key, number)) return;
                loop.UpdateOrAppend(cursor, {numbered.key}, {number}, [&](bool found) {
                    if (!found) cursor.FieldByName(numbered.key).SetAsString(number);
                    row.setFields();
                });
            });
        },
        {&form.adqDeviceUnit, &cursor, &form.adqMain});
}
