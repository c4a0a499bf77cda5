// Word and number helpers of the grid-profile reader.
#pragma once

#include <string>
#include <vector>

#include "table.h"

namespace LumoUtils {

// The non-empty words of s between the characters isspace accepts.
std::vector<std::string> splitWhitespace(const char* s);
// One entry per word; false when any word does not begin with a finite number.
bool parseDoubles(const std::vector<std::string>& words, Table<double>& out);
// Sorts values in place; the middle value, the mean of the middle two, or 0 when empty.
double medianOfTable(Table<double>& values);

}  // namespace LumoUtils
