// Rewrites the statements of the Jet and SQL Server dialect that the program
// sends into statements SQLite runs, and maps declared column types onto the
// field type classes.
#pragma once

#include <string>
#include <vector>

#include "db/access/Variant.h"

namespace db {

// The SQLite statements for one statement of the program's dialect. Most
// statements pass unchanged (one entry); TRUNCATE TABLE becomes a delete of
// all rows, ALTER TABLE ... ADD of several columns becomes one addition per
// column, an "INT identity" column becomes an auto-increment column, and a
// SELECT over "A RIGHT JOIN B ON ..." reads "B LEFT JOIN A ON ..." (the same
// rows, planned as a lookup in A's index per row of B).
// An empty result means "run the text as it stands".
std::vector<std::string> TranslateStatement(const std::string& sql);

// The statement (without its closing semicolon) as "SELECT 1 FROM ... LIMIT
// -1", to be counted: the same
// number of rows. SQLite then leaves out a table joined only for columns of
// the list that cannot add rows (a LEFT JOIN on a unique key), which it does
// not do in a count of the statement as it stands; the LIMIT keeps the
// statement from being merged into the count, where the join would stay.
// "" where the list or a clause can change the count (DISTINCT, a function,
// GROUP BY, a compound, ORDER BY or LIMIT).
std::string CountingForm(const std::string& sql);

// The type class and size of a declared column type ("VARCHAR(20)" -> String, 20).
FieldType ClassifyDeclaredType(const std::string& declared, int& size);

}  // namespace db
