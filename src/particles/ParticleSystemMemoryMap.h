// One bitmap over a run of pool slots: bit k of word w is slot 32 w + k, set
// when taken. The highest slot used is an upper bound: freeing never lowers
// it, only an explicit recomputation does.
#pragma once

#include "base/x_types.h"

class CParticleSystemMemoryMap
{
public:
    enum
    {
        TEXT_LENGTH = 59,
    };

    // The bitmap's first word and its number of bits (a multiple of 32); clears it.
    void SetMemoryMap(u32* first, int bits);
    void ClearMemoryMap();
    u32* GetMemoryMapEnd() const { return m_pEnd; }
    int  GetSlotCount() const { return int(m_pEnd - m_pBegin) * 32; }
    bool IsTaken(int slot) const;

    // The lowest slot where count free slots start, or -1.
    int FindBuffer(int count) const;
    // Takes count slots from first; the highest slot used rises even when
    // count is below 1.
    void GrabBuffer(int first, int count);
    void FreeBuffer(int first, int count);
    // Mode 1 searches down from the word of the current highest slot, any
    // other mode from the last word. The new highest slot, or -1.
    int UpdateHighestBitUsed(int mode);
    // A picture of up to 59 slots from first ("E" above the highest slot
    // used, "+"/"|" taken, "-"/"_" free, the first of each pair at a word's
    // start); empty beyond the last slot. Written into the text shared with
    // the pool's status bar.
    const char* GetAllocationsString(int first) const;

    u32* m_pBegin         = nullptr;
    u32* m_pEnd           = nullptr;
    int  m_HighestBitUsed = -1;

    // The debug text shared by the allocation picture and the pool's status bar.
    static char sText[TEXT_LENGTH + 1];
};

// Run searches over a word range: the lowest slot starting count free slots, or -1.
int PSM_FindOne(const u32* begin, const u32* end);
int PSM_FindTwo(const u32* begin, const u32* end);
int PSM_FindArbitrary(const u32* begin, const u32* end, int count);
