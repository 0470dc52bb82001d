/*
 * Records which slots in a run are taken, one bit each, and finds free runs among them. A search
 * marks nothing: the caller passes the slot it got from FindBuffer to GrabBuffer, and later to
 * FreeBuffer. The words belong to whoever called SetMemoryMap. Beside the bits goes an upper bound
 * on the highest slot used, which UpdateHighestBitUsed brings back down after frees.
 */
#include "particles/ParticleSystemMemoryMap.h"

#include <bit>

char CParticleSystemMemoryMap::sText[TEXT_LENGTH + 1] = {};

namespace
{
constexpr u32 kAllTaken = 0xFFFFFFFFu;

bool SlotTaken(const u32* begin, int slot) { return (begin[slot >> 5] >> (slot & 31)) & 1u; }
} // namespace

int PSM_FindOne(const u32* begin, const u32* end)
{
    // A word of binary 1011 has two ones at its low end, so its first free slot is 2, or 34 if it
    // is the second word.
    for (const u32* w = begin; w < end; ++w)
        if (*w != kAllTaken)
            return int(w - begin) * 32 + std::countr_one(*w);
    return -1;
}

int PSM_FindTwo(const u32* begin, const u32* end)
{
    for (const u32* w = begin; w < end; ++w)
    {
        if (*w == kAllTaken)
            continue;
        const u32 free  = ~*w;
        const u32 pairs = free & (free >> 1); // bit k: slots k and k + 1 free
        // With slots 0 and 2 taken, slot 1 is free alone and the first pair starts at 3. Pairs
        // inside the word are tried first because one across its end starts at slot 31, later than
        // all of them.
        if (pairs)
            return int(w - begin) * 32 + std::countr_zero(pairs);
        // A pair across the word boundary.
        if ((free >> 31) && w + 1 < end && (~w[1] & 1u))
            return int(w - begin) * 32 + 31;
    }
    return -1;
}

int PSM_FindArbitrary(const u32* begin, const u32* end, int count)
{
    if (count < 1)
        return -1;
    const int slots = int(end - begin) * 32;
    int       i     = 0;
    while (i < slots)
    {
        if ((i & 31) == 0 && begin[i >> 5] == kAllTaken)
        {
            i += 32;
            continue;
        }
        if (SlotTaken(begin, i))
        {
            ++i;
            continue;
        }
        const int start = i;
        while (i < slots && i - start < count)
        {
            // A whole empty word is stepped over at once, but only while 32 or more slots are
            // still wanted, so the run does not overshoot.
            if ((i & 31) == 0 && begin[i >> 5] == 0 && count - (i - start) >= 32)
                i += 32;
            else if (!SlotTaken(begin, i))
                ++i;
            else
                break;
        }
        if (i - start >= count)
            return start;
        // The run was too short: go on from the slot that ended it.
    }
    return -1;
}

void CParticleSystemMemoryMap::SetMemoryMap(u32* first, int bits)
{
    m_pBegin = first;
    m_pEnd   = first + (bits > 0 ? bits / 32 : 0);
    ClearMemoryMap();
}

void CParticleSystemMemoryMap::ClearMemoryMap()
{
    for (u32* w = m_pBegin; w < m_pEnd; ++w)
        *w = 0;
    m_HighestBitUsed = -1;
}

bool CParticleSystemMemoryMap::IsTaken(int slot) const
{
    return slot >= 0 && slot < GetSlotCount() && SlotTaken(m_pBegin, slot);
}

int CParticleSystemMemoryMap::FindBuffer(int count) const
{
    if (count == 1)
        return PSM_FindOne(m_pBegin, m_pEnd);
    if (count == 2)
        return PSM_FindTwo(m_pBegin, m_pEnd);
    return PSM_FindArbitrary(m_pBegin, m_pEnd, count);
}

void CParticleSystemMemoryMap::GrabBuffer(int first, int count)
{
    const int slots = GetSlotCount();
    for (int s = first; s < first + count; ++s)
        if (s >= 0 && s < slots)
            m_pBegin[s >> 5] |= 1u << (s & 31);
    if (first + count - 1 > m_HighestBitUsed)
        m_HighestBitUsed = first + count - 1;
}

void CParticleSystemMemoryMap::FreeBuffer(int first, int count)
{
    const int slots = GetSlotCount();
    for (int s = first; s < first + count; ++s)
        if (s >= 0 && s < slots)
            m_pBegin[s >> 5] &= ~(1u << (s & 31));
}

int CParticleSystemMemoryMap::UpdateHighestBitUsed(int mode)
{
    if (m_pBegin == m_pEnd)
    {
        m_HighestBitUsed = -1;
        return -1;
    }
    const u32* w = m_pEnd - 1;
    // Mode 1 relies on the bound: GrabBuffer raises it with the slots it takes, so no bit above it
    // is set and the words beyond can be skipped.
    if (mode == 1)
    {
        if (m_HighestBitUsed < 0)
            return -1;
        // The bound may lie past the map after a grab beyond it.
        const int word = m_HighestBitUsed >> 5;
        if (m_pBegin + word < m_pEnd)
            w = m_pBegin + word;
    }
    for (int i = int(w - m_pBegin); i >= 0; --i)
        if (m_pBegin[i])
        {
            // With 0x12 in word 1 there are 27 zeros above the top bit, so the slot is 32 + 31 -
            // 27 = 36.
            m_HighestBitUsed = i * 32 + 31 - std::countl_zero(m_pBegin[i]);
            return m_HighestBitUsed;
        }
    m_HighestBitUsed = -1;
    return -1;
}

const char* CParticleSystemMemoryMap::GetAllocationsString(int first) const
{
    const int slots = GetSlotCount();
    int       n     = 0;
    for (int s = first < 0 ? 0 : first; s < slots && n < TEXT_LENGTH; ++s, ++n)
    {
        const bool wordStart = (s & 31) == 0;
        if (s > m_HighestBitUsed)
            sText[n] = 'E';
        else if (SlotTaken(m_pBegin, s))
            sText[n] = wordStart ? '+' : '|';
        else
            sText[n] = wordStart ? '-' : '_';
    }
    // The loop stops at 59 characters, which leaves the last place of the array for the
    // terminator.
    sText[n] = '\0';
    return sText;
}
