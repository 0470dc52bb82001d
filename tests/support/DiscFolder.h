// A small disc folder for file-layer tests: files filled with a pattern that
// tells every byte's offset and file apart.
#pragma once

#include "support/TempDir.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

inline unsigned char DiscPattern(int seed, unsigned offset)
{
    return (unsigned char)(offset * 7u + offset / 251u + (unsigned)seed * 13u);
}

inline std::vector<unsigned char> DiscBytes(int seed, unsigned size)
{
    std::vector<unsigned char> v(size);
    for (unsigned i = 0; i < size; ++i)
        v[i] = DiscPattern(seed, i);
    return v;
}

class DiscFolder
{
public:
    // Writes REL (a host path inside the folder) with SIZE pattern bytes.
    void Add(const std::string& rel, unsigned size, int seed)
    {
        std::filesystem::path p = m_Dir / rel;
        std::filesystem::create_directories(p.parent_path());
        std::vector<unsigned char> bytes = DiscBytes(seed, size);
        FILE*                      f     = std::fopen(p.c_str(), "wb");
        if (f)
        {
            if (size)
                std::fwrite(bytes.data(), 1, size, f);
            std::fclose(f);
        }
    }
    const std::string& Path() const { return m_Dir.Path(); }

private:
    TempDir m_Dir;
};
