/*
 * Runs one ConverterLoop over the source table joined to its controllers and ordered by controller
 * and key. The destination is emptied, its write cursor and the Device gate opened, and each
 * source row is first checked against the gate, then read by `readRow`, then either passed over or
 * written through UpdateOrAppend.
 */
#include "conversion/tables/InstallationWideRows.h"

#include "conversion/ConverterLoop.h"
#include "ui/ProgramTexts.h"
#include "ui/TfrmMain.h"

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
            loop.LeftOutByControllerFilter(numbered.sourceTable);
            loop.ForEachRow(
                [&] {
                    // The gate test comes first, so `readRow` never runs for a row whose
                    // controller is outside the gate.
                    if (!loop.InDeviceGate(loop.Text("ControllerNo"))) return loop.PassOver(Rule::DeviceGate);
                    const std::string number = loop.Text(numbered.key);
                    // `readRow` runs before any lookup, so a row it throws on is abandoned without
                    // touching the destination.
                    const NumberedRow row = readRow(loop);
                    // Overwriting needs both conditions. With bound 10, number "12" from a row
                    // that allows it overwrites. Number "7", or a key that is not a whole number
                    // (read as 0), never does.
                    const bool overwrite = WholeNumberOr(number, 0) > numbered.bound && row.mayOverwrite;
                    // A row that may not be overwritten keeps what the first controller wrote.
                    if (!overwrite && form.Locate1(cursor, numbered.key, number))
                        return loop.PassOver(Rule::KeptAsWritten);
                    // Reached when overwriting is allowed or the number is not held yet. The key
                    // is set only on append, since a found row already has it; `setFields` writes
                    // the same columns either way.
                    loop.UpdateOrAppend(cursor, {numbered.key}, {number}, [&](bool found) {
                        if (!found) cursor.FieldByName(numbered.key).SetAsString(number);
                        row.setFields();
                    });
                },
                [&] {
                    // A failed row is named by the table's caption, its key and its controller.
                    return RowName{PT::RowNumberedOfController,
                                   {RowName::Caption(numbered.captionRow), loop.Text(numbered.key),
                                    loop.Text("ControllerNo")}};
                });
        },
        {&form.adqDeviceUnit, &cursor, &form.adqMain});
}
