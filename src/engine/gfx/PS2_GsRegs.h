// GS register values, GIF tags and DMA tags as the texture and drawing
// packets build them.
#pragma once

#include "base/x_types.h"
#include "host/dma.h"

enum : u32
{
    VIF_CODE_NOP    = 0x00000000,
    VIF_CODE_FLUSH  = 0x11000000,
    VIF_CODE_DIRECT = 0x50000000,
};

enum : u64
{
    GIFTAG_FLG_PACKED = 0,
    GIFTAG_FLG_IMAGE  = 2,
    GIFTAG_REG_RGBAQ  = 0x1,
    GIFTAG_REG_ST     = 0x2,
    GIFTAG_REG_UV     = 0x3,
    GIFTAG_REG_XYZ2   = 0x5,
    GIFTAG_REG_AD     = 0xE,
};

// The low 64 bits of a GIF tag.
inline u64 VRAM_GifTag(s32 nloop, bool eop, u64 flg, s32 nreg, bool pre, u32 prim)
{
    return (u64)(nloop & 0x7FFF) | (eop ? 1ull << 15 : 0) | (pre ? 1ull << 46 : 0) | (u64)(prim & 0x7FF) << 47 |
           (flg & 3) << 58 | (u64)(nreg & 15) << 60;
}

// A DMA tag with no chain link (bytes 8-15 zero).
inline void VRAM_SetTag(void* at, u8 id, u16 qwc, void* addr)
{
    _sceDmaTag* t = (_sceDmaTag*)at;
    t->qwc        = qwc;
    t->mark       = 0;
    t->id         = id;
    t->addr       = addr;
    t->link       = nullptr;
    t->pad        = 0;
}

inline u64 GS_BitBltBuf(s32 sbp, s32 sbw, s32 spsm, s32 dbp, s32 dbw, s32 dpsm)
{
    return (u64)(sbp & 0x3FFF) | (u64)(sbw & 63) << 16 | (u64)(spsm & 63) << 24 | (u64)(dbp & 0x3FFF) << 32 |
           (u64)(dbw & 63) << 48 | (u64)(dpsm & 63) << 56;
}

inline u64 GS_Tex0(s32 tbp, s32 tbw, s32 psm, s32 tw, s32 th, s32 tcc, s32 tfx)
{
    return (u64)(tbp & 0x3FFF) | (u64)(tbw & 63) << 14 | (u64)(psm & 63) << 20 | (u64)(tw & 15) << 26 |
           (u64)(th & 15) << 30 | (u64)(tcc & 1) << 34 | (u64)(tfx & 3) << 35;
}

// The palette fields of TEX0.
inline u64 GS_Tex0Clut(s32 cbp, s32 cpsm, s32 csm, s32 csa, s32 cld)
{
    return (u64)(cbp & 0x3FFF) << 37 | (u64)(cpsm & 15) << 51 | (u64)(csm & 1) << 55 | (u64)(csa & 31) << 56 |
           (u64)(cld & 7) << 61;
}

// K is signed fixed point with four fraction bits.
inline u64 GS_Tex1(s32 lcm, s32 mxl, s32 mmag, s32 mmin, s32 mtba, s32 l, s32 k)
{
    return (u64)(lcm & 1) | (u64)(mxl & 7) << 2 | (u64)(mmag & 1) << 5 | (u64)(mmin & 7) << 6 | (u64)(mtba & 1) << 9 |
           (u64)(l & 3) << 19 | (u64)(k & 0xFFF) << 32;
}
