/*
 * Decides whether a snapshot may drop a row's large values and reread them by primary key. The
 * table-level check needs every key column in range, collated as its column, and either a whole
 * number or String. The per-row check then needs each key value to hold the matching variant kind.
 */
#include "db/access/LargeValues.h"

namespace db {

namespace {

// Boolean is left out, so a bit key column disqualifies the table.
bool IsWholeNumber(FieldType type) {
    return type == FieldType::SmallInt || type == FieldType::Integer || type == FieldType::AutoInc;
}

}  // namespace

bool MayLetGoOfLargeValues(const std::vector<ColumnInfo>& columns, const std::vector<int>& keyColumns) {
    // No key means no way to find the row again, so false.
    if (keyColumns.empty()) return false;
    for (int c : keyColumns) {
        if (c < 0 || c >= static_cast<int>(columns.size())) return false;
        const ColumnInfo& column = columns[c];
        if (column.keyCollatedOtherwise) return false;
        if (!IsWholeNumber(column.type) && column.type != FieldType::String) return false;
    }
    return true;
}

bool KeyFindsRowAgain(const std::vector<ColumnInfo>& columns, const std::vector<int>& keyColumns,
                      const std::vector<Variant>& row) {
    if (keyColumns.empty()) return false;
    for (int c : keyColumns) {
        // A row too short to hold a key position counts as not findable, not as an error.
        if (c < 0 || c >= static_cast<int>(row.size()) || c >= static_cast<int>(columns.size())) return false;
        const Variant::Kind wanted =
            IsWholeNumber(columns[c].type) ? Variant::Kind::Integer : Variant::Kind::Text;
        if (row[c].kind() != wanted) return false;
    }
    return true;
}

}  // namespace db
