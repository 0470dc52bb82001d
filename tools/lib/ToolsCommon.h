// Shared helpers of the data writers.
#pragma once

#include <string>
#include <vector>

bool TOOLS_ReadFile(const std::string& path, std::vector<unsigned char>& out);
bool TOOLS_WriteFile(const std::string& path, const void* data, size_t bytes);
// A whole decimal number from LO to HI; false for anything else ("abc", "3x",
// a sign on its own).
bool TOOLS_ParseInt(const std::string& text, int lo, int hi, int& out);
