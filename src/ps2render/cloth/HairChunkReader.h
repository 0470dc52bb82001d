// Reads the hair chunks' 32-bit little-endian values without passing their
// end: a short chunk is refused, never read past.
#pragma once

#include "base/Iff.h"
#include "base/x_math.h"
#include "base/x_types.h"

#include <cstring>
#include <vector>

struct HairChunkReader
{
    const u8* data  = nullptr;
    size_t    bytes = 0;
    size_t    at    = 0;

    template <class T> bool Read(T& v)
    {
        static_assert(sizeof(T) == 4);
        if (bytes - at < 4)
            return false;
        std::memcpy(&v, data + at, 4);
        at += 4;
        return true;
    }
    bool ReadVector(vector3& v) { return Read(v.x) && Read(v.y) && Read(v.z); }
    bool AtEnd() const { return at == bytes; }
};

// The whole chunk the reader is in.
inline std::vector<u8> HairChunkBytes(Iff* iff)
{
    std::vector<u8> out;
    if (!iff)
        return out;
    const int length = iff->chunkLength();
    if (length > 0)
    {
        out.resize(size_t(length));
        out.resize(size_t(iff->readMisc(out.data(), length)));
    }
    return out;
}
