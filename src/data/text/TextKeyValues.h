// Key/value text files: plain property files of Key, Value and Comment
// properties, each Key followed directly by its Value.
#pragma once

#include "base/x_string.h"

namespace TextKeyValues
{
// Appends each pair's key and value texts in file order (values translated
// when TRANSLATE is not 0); returns the number of pairs.
int ReadKeyValuePairs(const char* fileName, x_std::strings& keys, x_std::strings& values, int translate);
// Keys as integers 0 to count - 1: appends each value, translated, to VALUES
// (when given), stores the highest key and returns the number of pairs.
int ParseKeyValuePairs(const char* fileName, int& highestKey, x_std::strings* values);
} // namespace TextKeyValues
