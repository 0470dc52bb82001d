// Case-insensitive 32-bit hashes of names, kept instead of the names where
// names are compared often (ordered maps, level and actor-type names).
#pragma once

#include "base/x_string.h"
#include "base/x_types.h"

// The hash of a NUL-terminated name; the name must not be null. Only A to Z
// are folded to lower case; bytes from 128 up set all upper bits.
u32 simple_string_hash(const char* name);

class CStringHash
{
public:
    CStringHash() {}
    CStringHash(const char* name) { *this = name; }

    CStringHash& operator=(const char* name)
    {
        m_Hash = name ? simple_string_hash(name) : 0;
        return *this;
    }
    CStringHash& operator=(const x_std::string& name)
    {
        m_Hash = simple_string_hash(name.c_str());
        return *this;
    }

    u32  Value() const { return m_Hash; }
    bool operator==(const CStringHash& o) const { return m_Hash == o.m_Hash; }
    bool operator!=(const CStringHash& o) const { return m_Hash != o.m_Hash; }
    bool operator<(const CStringHash& o) const { return m_Hash < o.m_Hash; }

    u32 m_Hash = 0;
};

// A name in lower case together with its hash.
class CHashedString
{
public:
    CHashedString& operator=(const char* name);

    static int TestAll() { return 0; }

    CStringHash   m_Hash;
    x_std::string m_String;
};
