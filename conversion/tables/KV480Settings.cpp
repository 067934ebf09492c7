/*
 * Packs groups of numbered source columns into digit strings, one digit per flag and a zero-padded
 * number per number column. ConvertSetTable writes one destination row per controller and set
 * number, and leaves the table's other columns to a callback that works through SetRow. Flags,
 * Numbers and the time-zone helpers only name columns; DigitString reads them from the current
 * source row.
 */
#include "conversion/tables/KV480Settings.h"

#include <climits>

#include "conversion/ConverterLoop.h"
#include "ui/ProgramTexts.h"
#include "ui/TfrmMain.h"

// For example, stem "Door", number 3 and suffix "Out" give "Door3Out".
std::string NumberedColumn(const std::string& stem, int number, const std::string& suffix) {
    return stem + std::to_string(number) + suffix;
}

// Throws instead of truncating: a value outside the 32-bit range is reported with its column name
// and value.
int ReadInt32(const db::Field& field) {
    const long long value = field.AsInteger();
    if (value < INT_MIN || value > INT_MAX)
        throw db::DbError(db::Reason(db::Fault::BeyondInteger).Column(field.FieldName()).Value(std::to_string(value)));
    return static_cast<int>(value);
}

std::string FlagDigit(bool flag) { return flag ? "1" : "0"; }

std::string TwoDigitNumber(int number) { return ZeroPadded(number, 2); }

namespace {

DigitGroup Group(DigitGroup::Kind kind, const std::string& stem, int first, int last,
                 const std::string& suffix) {
    DigitGroup group{kind, {}};
    // Columns run from first to last inclusive, so Flags("Holiday", 1, 8, "Out") names Holiday1Out
    // to Holiday8Out. A first above last names none.
    for (int i = first; i <= last; ++i) group.columns.push_back(NumberedColumn(stem, i, suffix));
    return group;
}

}  // namespace

DigitGroup Flags(const std::string& stem, int first, int last, const std::string& suffix) {
    return Group(DigitGroup::Kind::Flag, stem, first, last, suffix);
}

DigitGroup Numbers(const std::string& stem, int first, int last, const std::string& suffix) {
    return Group(DigitGroup::Kind::Number, stem, first, last, suffix);
}

// Each column adds "1" or "0" for a flag, or its padded number; flags true, false, true give
// "101". A column that cannot be read or is out of range throws, and no string is returned.
std::string DigitString(db::DataSet& source, const DigitGroup& group) {
    std::string digits;
    for (const std::string& column : group.columns) {
        const db::Field& field = source.FieldByName(column);
        digits += group.kind == DigitGroup::Kind::Flag ? FlagDigit(field.AsBoolean())
                                                       : TwoDigitNumber(ReadInt32(field));
    }
    return digits;
}

// Holiday1TZ to Holiday8TZ into HolidayTimeZone, Weekday1TZ to Weekday7TZ into WeekTimeZone.
DigitColumn HolidayTimeZones() { return {"HolidayTimeZone", Numbers("Holiday", 1, 8, "TZ")}; }
DigitColumn WeekTimeZones() { return {"WeekTimeZone", Numbers("Weekday", 1, 7, "TZ")}; }

std::string SetRow::Text(const std::string& column) const { return loop.Text(column); }

int SetRow::Int32(const std::string& column) const {
    // Reads the source row through the form's main query, so the 32-bit range check applies.
    return ReadInt32(loop.Form().adqMain.FieldByName(column));
}

void SetRow::Set(const std::string& column, const std::string& text) const {
    cursor.FieldByName(column).SetAsString(text);
}

void ConvertSetTable(TfrmMain& form, db::Query& cursor, const SetTable& table,
                     const std::function<void(SetRow&)>& furtherColumns) {
    ConverterLoop loop(form, table.table, table.captionRow);
    loop.Run(
        [&] {
            loop.Empty(cursor);
            loop.OpenWriteCursor(cursor);
            loop.OpenDeviceGate();
            loop.OpenSource(ControllerJoin(table.sourceTable, {},
                                           "T2.ControllerNo,T2." + table.sourceSetNo));
            loop.LeftOutByControllerFilter(table.sourceTable);
            // One buffer, reused for every row, holds one string per digit column.
            std::vector<std::string> digits(table.digitColumns.size());
            loop.ForEachRow(
                [&] {
                    // setNo is left empty until the gate is passed, so a row outside the gate
                    // costs no further reads.
                    SetRow row{loop, cursor, loop.Text("ControllerNo"), {}};
                    if (!loop.InDeviceGate(row.controllerNo)) return loop.PassOver(Rule::DeviceGate);
                    row.setNo = loop.Text(table.sourceSetNo);
                    // Every digit string is read before the destination row is touched.
                    for (std::size_t i = 0; i < digits.size(); ++i)
                        digits[i] = DigitString(form.adqMain, table.digitColumns[i].group);
                    // Rows are keyed by device and set number. Those two columns are written only
                    // on append, since a found row already holds them.
                    loop.UpdateOrAppend(
                        cursor, {"DeviceNo", table.setNo}, {row.controllerNo, row.setNo},
                        [&](bool found) {
                            if (!found) {
                                row.Set("DeviceNo", row.controllerNo);
                                row.Set(table.setNo, row.setNo);
                            }
                            for (std::size_t i = 0; i < digits.size(); ++i)
                                row.Set(table.digitColumns[i].column, digits[i]);
                            // The callback runs last within the same write, so it can overwrite
                            // any column set above.
                            furtherColumns(row);
                        });
                },
                [&] {
                    return RowName{PT::RowNumberedOfController,
                                   {RowName::Caption(table.captionRow), loop.Text(table.sourceSetNo),
                                    loop.Text("ControllerNo")}};
                });
        },
        {&form.adqDeviceUnit, &cursor, &form.adqMain});
}
