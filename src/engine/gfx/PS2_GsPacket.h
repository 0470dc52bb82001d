// GS register packets in the VIF1 display list: a CNT tag, one quadword of VIF
// codes ending in DIRECT, a PACKED GIF tag and the register data; and the
// register values built from their fields.
#pragma once

#include "base/x_types.h"
#include "engine/gfx/display_list.h"
#include "host/dma.h"
#include "host/gs.h"

enum : u32
{
    VIF_NOP    = 0x00000000,
    VIF_FLUSH  = 0x11000000,
    VIF_DIRECT = 0x50000000,
};

enum : u64
{
    GIF_EOP         = 1ull << 15,
    GIF_PRE         = 1ull << 46,
    GIF_FLG_PACKED  = 0ull << 58,
    GIF_FLG_REGLIST = 1ull << 58,
    GIF_FLG_IMAGE   = 2ull << 58,
    GIF_REG_AD      = 0xE,
    GIF_REG_RGBAQ   = 0x1,
    GIF_REG_XYZ2    = 0x5,
};

// The low word of a GIF tag: NLOOP, EOP, PRE and PRIM, FLG, NREG.
inline u64 PS2_GifTagLow(u32 nloop, bool eop, u64 flg, u32 nreg, bool pre = false, u32 prim = 0)
{
    return (u64)(nloop & 0x7FFF) | (eop ? (u64)GIF_EOP : 0ull) |
           (pre ? (u64)GIF_PRE | (u64)(prim & 0x7FF) << 47 : 0ull) | flg | (u64)(nreg & 15) << 60;
}

// Appends a packet of QWC quadwords after its CNT tag to the list and returns
// its data: the caller writes the VIF codes first.
inline u64* PS2_AddCntPacket(display_list& list, u32 qwc)
{
    list.AddTag(DMA_TAG_CNT, (u16)qwc, nullptr);
    return (u64*)list.Reserve(qwc * 16);
}

// Appends an A+D register packet of NREGS writes with the VIF codes NOP, NOP,
// NOP or FLUSH, DIRECT; returns where the (value, address) pairs go.
inline u64* PS2_AddAdPacket(display_list& list, u32 nregs, bool flush)
{
    u64* p = PS2_AddCntPacket(list, nregs + 2);
    u32* v = (u32*)p;
    v[0]   = VIF_NOP;
    v[1]   = VIF_NOP;
    v[2]   = flush ? VIF_FLUSH : VIF_NOP;
    v[3]   = VIF_DIRECT | (nregs + 1);
    p[2]   = PS2_GifTagLow(nregs, true, GIF_FLG_PACKED, 1);
    p[3]   = GIF_REG_AD;
    return p + 4;
}

inline u64 GS_SetFrame(u64 fbp, u64 fbw, u64 psm, u64 fbmsk)
{
    return (fbp & 0x1FF) | (fbw & 63) << 16 | (psm & 63) << 24 | (fbmsk & 0xFFFFFFFF) << 32;
}
inline u64 GS_SetZbuf(u64 zbp, u64 psm, u64 zmsk) { return (zbp & 0x1FF) | (psm & 15) << 24 | (zmsk & 1) << 32; }
inline u64 GS_SetTest(u64 ate, u64 atst, u64 aref, u64 afail, u64 date, u64 datm, u64 zte, u64 ztst)
{
    return (ate & 1) | (atst & 7) << 1 | (aref & 255) << 4 | (afail & 3) << 12 | (date & 1) << 14 | (datm & 1) << 15 |
           (zte & 1) << 16 | (ztst & 3) << 17;
}
inline u64 GS_SetAlpha(u64 a, u64 b, u64 c, u64 d, u64 fix)
{
    return (a & 3) | (b & 3) << 2 | (c & 3) << 4 | (d & 3) << 6 | (fix & 255) << 32;
}
inline u64 GS_SetXyoffset(u64 ofx, u64 ofy) { return (ofx & 0xFFFF) | (ofy & 0xFFFF) << 32; }
inline u64 GS_SetScissor(u64 x0, u64 x1, u64 y0, u64 y1)
{
    return (x0 & 0x7FF) | (x1 & 0x7FF) << 16 | (y0 & 0x7FF) << 32 | (y1 & 0x7FF) << 48;
}
inline u64 GS_SetRgbaq(u64 r, u64 g, u64 b, u64 a)
{
    return (r & 255) | (g & 255) << 8 | (b & 255) << 16 | (a & 255) << 24 | (u64)0x3F800000 << 32; // Q = 1.0
}
inline u64 GS_SetXyz2(u64 x, u64 y, u64 z) { return (x & 0xFFFF) | (y & 0xFFFF) << 16 | (z & 0xFFFFFFFF) << 32; }
inline u64 GS_SetUv(u64 u, u64 v) { return (u & 0x3FFF) | (v & 0x3FFF) << 16; }
