// Whole-file reads for tests that check what a program wrote.
#pragma once

#include "base/x_types.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The file's bytes as text; empty when it can't be read.
inline std::string ReadAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

inline std::vector<u8> ReadBytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(f), {});
}
