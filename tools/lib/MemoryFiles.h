// Files held in memory and served through the base library's open, read,
// length and close handlers while the object lives; for tests and fuzz
// targets that feed loaders without touching the disc. Names are matched
// exactly as the loader asks for them.
#pragma once

#include "base/x_stdio.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

// Each instance takes over all four global handlers and puts back the ones it found, so instances
// must end in the reverse order of their making. The file table is one static shared by them all
// and is cleared at both ends of a life, so a second instance empties the first one's files.
class MemoryFiles
{
public:
    MemoryFiles()
    {
        m_Open       = _STDIO_Open;
        m_Close      = _STDIO_Close;
        m_Read       = _STDIO_Read;
        m_FileLength = _STDIO_FileLength;
        s_Files().clear();
        _STDIO_Open       = Open;
        _STDIO_Close      = Close;
        _STDIO_Read       = Read;
        _STDIO_FileLength = FileLength;
    }
    ~MemoryFiles()
    {
        _STDIO_Open       = m_Open;
        _STDIO_Close      = m_Close;
        _STDIO_Read       = m_Read;
        _STDIO_FileLength = m_FileLength;
        s_Files().clear();
    }
    MemoryFiles(const MemoryFiles&)            = delete;
    MemoryFiles& operator=(const MemoryFiles&) = delete;

    // A name added twice keeps the later bytes. Open handles point into the table: adding other
    // names leaves them valid, as map nodes do not move, but replacing an open file changes what
    // its handle reads.
    void Add(const std::string& name, const std::vector<unsigned char>& bytes) { s_Files()[name] = bytes; }
    void Add(const std::string& name, const std::string& text)
    {
        Add(name, std::vector<unsigned char>(text.begin(), text.end()));
    }

private:
    struct Handle
    {
        const std::vector<unsigned char>* bytes;
        size_t                            at;
    };

    static std::map<std::string, std::vector<unsigned char>>& s_Files()
    {
        static std::map<std::string, std::vector<unsigned char>> files;
        return files;
    }
    static unsigned int* Open(const char* name, const char*)
    {
        auto it = s_Files().find(name ? name : "");
        if (it == s_Files().end())
            return nullptr;
        // The caller gets an opaque pointer to a heap object, which only Close frees.
        return reinterpret_cast<unsigned int*>(new Handle{&it->second, 0});
    }
    static void Close(unsigned int* h) { delete reinterpret_cast<Handle*>(h); }
    static int  Read(unsigned int* h, unsigned char* buffer, int bytes)
    {
        Handle* f = reinterpret_cast<Handle*>(h);
        // A negative request counts as 0 and a long one is cut to what is left: at 8 of 10 bytes,
        // asking for 4 gives 2, and the next read gives 0.
        size_t  n = std::min((size_t)std::max(bytes, 0), f->bytes->size() - f->at);
        if (n)
            std::memcpy(buffer, f->bytes->data() + f->at, n);
        f->at += n;
        return (int)n;
    }
    static int FileLength(unsigned int* h) { return (int)reinterpret_cast<Handle*>(h)->bytes->size(); }

    x_fn_Open       m_Open;
    x_fn_Close      m_Close;
    x_fn_Read       m_Read;
    x_fn_FileLength m_FileLength;
};
