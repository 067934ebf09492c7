// Named and positional parameters of a statement, turned into ODBC's "?" markers.
#pragma once

#include <string>
#include <vector>

#include "db/access/Backend.h"

namespace db::odbc {

struct BoundStatement {
    std::string sql;              // the text with one "?" per value
    std::vector<Variant> values;  // in marker order, never NULL
    std::vector<size_t> sources;  // for each value, its entry in the statement's Params
};

// Replaces each ":name" with "?" and takes the named value (names compared
// regardless of case; a name may appear several times); each "?" of the text
// takes the next unnamed value. Text inside quotes ('...', "...", [...]) and
// comments is left alone. A NULL value is written into the text as NULL, so
// that it fits a column of any type. Raises DbError for a name without a value
// or a "?" without one.
BoundStatement BindParameters(const std::string& sql, const Params& params);

}  // namespace db::odbc
