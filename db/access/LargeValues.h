// When a snapshot may let go of its rows' large values (pictures, long
// texts) and read each again when a field asks for it: only where the row's
// primary key finds that same row again by the values the snapshot holds.
// Written once here for every backend.
#pragma once

#include <vector>

#include "db/access/Backend.h"
#include "db/access/Variant.h"

namespace db {

// True when a table read with `columns`, whose primary key is the columns
// at `keyColumns`, may have its large values let go of: a key of whole-number
// (SMALLINT, INT, identity) or sized text (VARCHAR, CHAR) columns, each
// compared by the key as by its column. False without a key (a row id may
// be given again to another row), and for a key that may not read back as it
// is stored (a date/time, a floating-point number, a long text, a key
// collated otherwise than its column).
bool MayLetGoOfLargeValues(const std::vector<ColumnInfo>& columns, const std::vector<int>& keyColumns);

// For one row of such a table: true when every key value is held, and held
// as its column's class reads it (a whole number, a text), so that the key
// finds this row again.
bool KeyFindsRowAgain(const std::vector<ColumnInfo>& columns, const std::vector<int>& keyColumns,
                      const std::vector<Variant>& row);

}  // namespace db
