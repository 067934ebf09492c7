// Numbered rows that hold one set for the whole installation (Timer,
// TimeZone): every gated controller feeds the same rows in controller order.
// A number the table does not hold yet is appended from the first controller
// row that brings it; a row that exists is overwritten by a later controller
// row only when its number is above a fixed bound and the row allows it, so
// the low numbers keep the first controller's values.
#pragma once

#include <functional>
#include <string>

#include "db/access/Query.h"

class ConverterLoop;
class TfrmMain;

// What a source row brings: whether it may overwrite an existing row, and the
// writes of its columns other than the key (the same on append and overwrite).
struct NumberedRow {
    bool mayOverwrite = true;
    std::function<void()> setFields;
};

struct InstallationWideTable {
    std::string table;  // destination table, also its write cursor's
    int captionRow;
    std::string sourceTable;  // per-controller table of the old database
    std::string key;          // key column, of the same name on both sides
    int bound;                // rows numbered up to this are never overwritten
};

// Converts `numbered.table` through `cursor`: the controller join on the source
// table ordered by controller and key, the Device gate, then per row
// `readRow` (which reads the source row; a failure abandons the row) and the
// append or overwrite.
void ConvertInstallationWideRows(TfrmMain& form, db::Query& cursor,
                                 const InstallationWideTable& numbered,
                                 const std::function<NumberedRow(ConverterLoop&)>& readRow);
