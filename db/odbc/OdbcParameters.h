// Named and positional parameters of a statement, turned into ODBC's "?" markers.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "db/access/Backend.h"

namespace db::odbc {

struct BoundStatement {
    std::string sql;              // the text with one "?" per value
    std::vector<Variant> values;  // in marker order; NULL only where bound as a typed NULL
    std::vector<size_t> sources;  // for each value, its entry in the statement's Params
};

// Replaces each ":name" with "?" and takes the named value (names compared
// regardless of case; a name may appear several times); each "?" of the text
// takes the next unnamed value. Text inside quotes ('...', "...", [...]) and
// comments is left alone. A NULL value is written into the text as NULL, so
// that it fits a column of any type, unless `typedNull` says of its entry that
// it is bound as a typed NULL (then it keeps its marker and is a value).
// Raises DbError for a name without a value or a "?" without one.
BoundStatement BindParameters(const std::string& sql, const Params& params,
                              const std::function<bool(size_t entry)>& typedNull = {});

}  // namespace db::odbc
