// The registry of PAK files that the precache lists have loaded: records of
// {CRC-32 of the name exactly as passed, id (the PAK record's address)}.
#pragma once

#include "base/x_types.h"

#include <vector>

class CPakManager
{
public:
    struct PAKDATA
    {
        unsigned int m_Key;
        unsigned int m_Id;
    };

    static void Add(const char* name, unsigned int id);
    static void Add(char* name, unsigned int id) { Add((const char*)name, id); }
    // Erases the first record with the id.
    static void Remove(unsigned int id);
    // False for a null name and for one without ".apk" or ".tpk" in it; the
    // extension test and the key are case-sensitive.
    static bool IsLoaded(const char* name);
    static bool IsLoaded(char* name) { return IsLoaded((const char*)name); }

    static std::vector<PAKDATA> m_LoadedPaks;
};
