/*
 * Fills the parameter blocks from the 32-bit words of an audio object's record and supplies the
 * word-wise copy and compare. The base constructor takes words 0 to 12 and the derived ones carry
 * on from word 13, so the word numbers used here are the record's layout.
 */
#include "audio/SL_Parms.h"

#include <cstring>

namespace
{
// Goes through memcpy, so the record need not be aligned for a u32.
u32 U32AtWord(const void* p, int word)
{
    u32 v;
    std::memcpy(&v, (const u8*)p + 4 * word, 4);
    return v;
}
float F32At(const void* p, int word)
{
    float v;
    std::memcpy(&v, (const u8*)p + 4 * word, 4);
    return v;
}
} // namespace

SL_3DParms::SL_3DParms(const void* words) { std::memcpy(m_Words, words, sizeof m_Words); }
SL_ParmsMic::SL_ParmsMic(const void* words) { std::memcpy(m_Words, words, sizeof m_Words); }

SL_Parms::SL_Parms(const void* words, SL_3DParms* threeD) : m_p3D(threeD)
{
    m_Carried0 = U32AtWord(words, 0);
    for (int i = 0; i < 11; ++i)
        m_Common[i] = F32At(words, 1 + i);
    m_Loop = (s32)U32AtWord(words, 12);
}

// Takes the record's word number, not the array's: Word(3) reads m_Common[2].
float SL_Parms::Word(int i) const { return (i >= 1 && i <= 11) ? m_Common[i - 1] : 0.0f; }

SL_DigitalParms::SL_DigitalParms(const void* r, SL_3DParms* threeD) : SL_Parms(r, threeD)
{
    m_LoopStart    = U32AtWord(r, 13);
    m_LoopEnd      = U32AtWord(r, 14);
    m_PlayChance   = F32At(r, 15);
    m_TimeValue    = F32At(r, 16);
    m_TimeVariance = F32At(r, 17);
    m_Poly         = U32AtWord(r, 18);
}

SL_StreamParms::SL_StreamParms(const void* r, SL_3DParms* threeD) : SL_Parms(r, threeD)
{
    m_TimeValue    = F32At(r, 13);
    m_TimeVariance = F32At(r, 14);
}

SL_ListParms::SL_ListParms(const void* r) : SL_Parms(r, nullptr)
{
    m_NumItems     = U32AtWord(r, 13);
    m_NumVars      = U32AtWord(r, 14);
    m_TimeValue    = F32At(r, 15);
    m_TimeVariance = F32At(r, 16);
    m_Poly         = U32AtWord(r, 17);
}

void FastMemCpy(void* destination, const void* source, unsigned int size)
{
    // Clearing the low two bits rounds down to whole words: a size of 7 copies 4 bytes.
    std::memcpy(destination, source, size & ~3u);
}

int FastMemCmp(const void* a, const void* b, unsigned int size)
{
    return (size >= 4 && std::memcmp(a, b, size & ~3u) != 0) ? 1 : 0;
}
