// VIF codes and quadwords of the packets the renderer sends to the transform
// microcode.
#pragma once

#include "base/x_types.h"

#include <cstring>

// One VU1 quadword as four 32-bit words.
struct alignas(16) VuQword
{
    u32 x, y, z, w;
};
static_assert(sizeof(VuQword) == 16);

inline VuQword VU_Qword(u32 x, u32 y = 0, u32 z = 0, u32 w = 0) { return VuQword{x, y, z, w}; }
inline VuQword VU_Qword(f32 x, f32 y, f32 z, f32 w)
{
    VuQword q;
    std::memcpy(&q.x, &x, 4);
    std::memcpy(&q.y, &y, 4);
    std::memcpy(&q.z, &z, 4);
    std::memcpy(&q.w, &w, 4);
    return q;
}
// A command qword {code, y, z, w}.
inline VuQword VU_Command(u32 code, u32 y = 0, u32 z = 0, u32 w = 0) { return VuQword{code, y, z, w}; }

enum : u32
{
    VIF_CODE_STCYCL  = 0x01000000,
    VIF_CODE_OFFSET  = 0x02000000,
    VIF_CODE_BASE    = 0x03000000,
    VIF_CODE_MSCAL   = 0x14000000,
    VIF_CODE_STROW   = 0x30000000,
    VIF_CODE_MPG     = 0x4A000000,
    VIF_UNPACK_V4_32 = 0x6C000000,
    VIF_UNPACK_FLG   = 0x8000, // address relative to the double buffer
    VIF_UNPACK_USN   = 0x4000,
};

inline u32 VIF_Stcycl(u32 cl, u32 wl) { return VIF_CODE_STCYCL | (wl & 0xFF) << 8 | (cl & 0xFF); }
inline u32 VIF_Base(u32 base) { return VIF_CODE_BASE | (base & 0x3FF); }
inline u32 VIF_Offset(u32 offset) { return VIF_CODE_OFFSET | (offset & 0x3FF); }
inline u32 VIF_Mscal(u32 address) { return VIF_CODE_MSCAL | (address & 0xFFFF); }
// UNPACK V4-32 of COUNT quadwords (1-256) to ADDRESS, relative to the double
// buffer, unsigned.
inline u32 VIF_UnpackV4_32(u32 count, u32 address)
{
    return VIF_UNPACK_V4_32 | (count & 0xFF) << 16 | VIF_UNPACK_FLG | VIF_UNPACK_USN | (address & 0x3FF);
}
// The usual header of an unpack: NOP, NOP, STCYCL 1/1, UNPACK.
inline VuQword VU_UnpackHeader(u32 count, u32 address)
{
    return VuQword{0, 0, VIF_Stcycl(1, 1), VIF_UnpackV4_32(count, address)};
}
// The start qword: MSCAL 0 first, then NOPs; and its NOP, NOP, NOP, MSCAL form.
inline VuQword VU_MscalFirst() { return VuQword{VIF_Mscal(0), 0, 0, 0}; }
inline VuQword VU_MscalLast() { return VuQword{0, 0, 0, VIF_Mscal(0)}; }

// A GIF tag quadword.
inline VuQword VU_GifTag(u32 nloop, bool eop, bool pre, u32 prim, u32 flg, u32 nreg, u64 regs)
{
    u64 lo = (u64)(nloop & 0x7FFF) | (eop ? 1ull << 15 : 0) | (pre ? 1ull << 46 : 0) | (u64)(prim & 0x7FF) << 47 |
             (u64)(flg & 3) << 58 | (u64)(nreg & 15) << 60;
    return VuQword{(u32)lo, (u32)(lo >> 32), (u32)regs, (u32)(regs >> 32)};
}
// An A+D quadword (data, register).
inline VuQword VU_AD(u32 reg, u64 data) { return VuQword{(u32)data, (u32)(data >> 32), reg, 0}; }
inline u64     VU_Low64(const VuQword& q) { return (u64)q.x | (u64)q.y << 32; }
inline f32     VU_Float(u32 bits)
{
    f32 f;
    std::memcpy(&f, &bits, 4);
    return f;
}
inline u32 VU_Bits(f32 f)
{
    u32 b;
    std::memcpy(&b, &f, 4);
    return b;
}
