// Pieces of the holiday converter that stand on their own.
#pragma once

#include <string>

#include "db/access/Variant.h"

// The year in four digits and the month in two ("202612") of a date.
std::string MonthText(const db::DateTime& date);

// The source statement: the controllers' holiday months from `monthText` on,
// without the months whose days are all "0".
std::string HolidaySourceStatement(const std::string& monthText);
