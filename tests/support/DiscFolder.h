// A small disc folder for file-layer tests: files filled with a pattern that
// tells every byte's offset and file apart.
#pragma once

#include "host/arena.h"
#include "lib/TempDir.h"

#include <cstdint>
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

// What an asynchronous read or load handed its callback.
struct AsyncResult
{
    std::vector<unsigned char> data;
    bool                       null  = false;
    unsigned                   bytes = 0;
    int                        tag   = 0; // the context pointer, as a number
};

inline std::vector<AsyncResult>& AsyncResults()
{
    static std::vector<AsyncResult> s_Results;
    return s_Results;
}

// A file callback that records what it was given.
inline void RecordAsyncResult(const void* data, unsigned int bytes, void* user)
{
    AsyncResult r;
    r.null  = data == nullptr;
    r.bytes = bytes;
    r.tag   = (int)HOST_HandleKey(user);
    if (data)
        r.data.assign((const unsigned char*)data, (const unsigned char*)data + bytes);
    AsyncResults().push_back(r);
}

// Bytes FROM to TO of the pattern DiscFolder writes for a seed.
inline std::vector<unsigned char> Slice(int seed, unsigned from, unsigned to)
{
    std::vector<unsigned char> all = DiscBytes(seed, to);
    return std::vector<unsigned char>(all.begin() + from, all.end());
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
