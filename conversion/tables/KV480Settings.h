// What the per-device controller settings converters share: column names
// built from a stem, a number and a suffix; the digit strings that pack a
// group of numbered columns into one text; and the set converters' common
// shape (KV480AppSet, KV480DiSet, KV480DoSet): the controller join over the
// old set table, the Device gate, one row per device and set number, updated
// or appended. Each set converter states only its table, key, digit strings
// and further columns:
//
//   static const SetTable kDoSet = {"KV480DoSet", 12, "CRDOSetData", "DOSetNo", "DoSetNo",
//                                   {HolidayTimeZones(), WeekTimeZones()}};
//   ConvertSetTable(*this, adqKV480DoSet, kDoSet, [](SetRow& row) {
//       row.Set("ActiveMode", row.Text("ProcessType"));
//       row.Set("Description", "DoSet #" + row.setNo);
//   });
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "db/access/Query.h"

class ConverterLoop;
class TfrmMain;

// stem, the number in decimal, suffix: ("Door", 2, "RelayTime") gives "Door2RelayTime".
std::string NumberedColumn(const std::string& stem, int number, const std::string& suffix = {});

// A 32-bit integer read from a field (NULL reads 0); raises db::DbError when
// the value is no whole number or lies beyond 32 bits.
int ReadInt32(const db::Field& field);

// Digit-string elements: a flag is "1" or "0"; a number has at least two
// digits after its sign ("07", "100", "-05").
std::string FlagDigit(bool flag);
std::string TwoDigitNumber(int number);

// A group of like source columns, in column order, packed into one digit string.
struct DigitGroup {
    enum class Kind { Flag, Number };
    Kind kind;
    std::vector<std::string> columns;
};
// stem + i + suffix for i = first..last.
DigitGroup Flags(const std::string& stem, int first, int last, const std::string& suffix = {});
DigitGroup Numbers(const std::string& stem, int first, int last, const std::string& suffix = {});
// The digit string of the current row of `source`: one element per column,
// no separator. Raises when a column is missing or cannot be read.
std::string DigitString(db::DataSet& source, const DigitGroup& group);

// A destination column written with the digit string of a group.
struct DigitColumn {
    std::string column;
    DigitGroup group;
};
// The holiday-type and weekday time zones that every set table keeps.
DigitColumn HolidayTimeZones();
DigitColumn WeekTimeZones();

// A set table: the destination, its caption row, the old table, the old and
// new set-number columns, and the digit-string columns in writing order.
struct SetTable {
    std::string table;
    int captionRow;
    std::string sourceTable;
    std::string sourceSetNo;
    std::string setNo;
    std::vector<DigitColumn> digitColumns;
};

// The row being written: the source row's key and reads, the write cursor's sets.
struct SetRow {
    ConverterLoop& loop;
    db::Query& cursor;
    std::string controllerNo;
    std::string setNo;

    // The text value of a source column.
    std::string Text(const std::string& column) const;
    // A source column as a 32-bit integer.
    int Int32(const std::string& column) const;
    // Writes a destination column as text.
    void Set(const std::string& column, const std::string& text) const;
};

// Converts a set table through `cursor`: for each set of a gated controller,
// the digit strings built first, then the row found by device and set number
// edited (or a new one appended with both), the digit-string columns set,
// then `furtherColumns`, and posted.
void ConvertSetTable(TfrmMain& form, db::Query& cursor, const SetTable& table,
                     const std::function<void(SetRow&)>& furtherColumns);
