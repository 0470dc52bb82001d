// Shared helpers of the data writers.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

bool TOOLS_ReadFile(const std::string& path, std::vector<unsigned char>& out);
bool TOOLS_WriteFile(const std::string& path, const void* data, size_t bytes);
// A whole decimal number from LO to HI; false for anything else ("abc", "3x",
// a sign on its own).
bool TOOLS_ParseInt(const std::string& text, int lo, int hi, int& out);
// FILE's path under ROOT; false when it lies outside: archives and PAKs keep
// only names under their root, as the game asks for them.
bool TOOLS_UnderRoot(const std::filesystem::path& root, const std::filesystem::path& file, std::string& relative);
