// Small helpers for GS tests: register values built from fields, and a
// 64 x 64 drawing set-up in context 1.
#pragma once

#include "base/x_types.h"
#include "host/gs.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace gst
{

using ::u64;

// Packs field values into 64-bit GS register words and sends them through one write call, so the
// order of writes is what drives the GS. SetupDraw must come first because it resets the GS. After
// it, a primitive takes PRIM, its attributes and then its XYZ2 vertices. Px, Zv, CountPx and
// Pixels64 read back at the set-up's fixed bases and width, so a test that moves or widens the
// frame has to read pixels itself. The packers mask nothing: a value too wide for its field spills
// into the next one.
inline void Reg(unsigned addr, u64 data) { HOST_GsWriteReg(addr, data); }

// fbp counts pages, while texture and transfer bases count blocks, 32 to a page: block 0x1000 is
// page 128 here.
inline u64 Frame(u64 fbp, u64 fbw, u64 psm, u64 fbmsk = 0) { return fbp | (fbw << 16) | (psm << 24) | (fbmsk << 32); }
inline u64 Zbuf(u64 zbp, u64 psm, bool zmsk) { return zbp | (psm << 24) | (static_cast<u64>(zmsk) << 32); }
// Bounds are inclusive, so 0 to 63 lets 64 pixels through.
inline u64 Scissor(u64 x0, u64 x1, u64 y0, u64 y1) { return x0 | (x1 << 16) | (y0 << 32) | (y1 << 48); }
inline u64 TestReg(u64 ate, u64 atst, u64 aref, u64 afail, u64 date, u64 datm, u64 ztst)
{
    // Bit 16 keeps the depth test enabled; ztst 1 then passes every pixel.
    return ate | (atst << 1) | (aref << 4) | (afail << 12) | (date << 14) | (datm << 15) | (1ull << 16) | (ztst << 17);
}
inline u64 Alpha(u64 a, u64 b, u64 c, u64 d, u64 fix) { return a | (b << 2) | (c << 4) | (d << 6) | (fix << 32); }
inline u64 Rgbaq(u64 r, u64 g, u64 b, u64 a, float q = 1.0f)
{
    uint32_t qb;
    // Q travels as raw float bits: 1.0f puts 0x3F800000 in the upper half.
    std::memcpy(&qb, &q, 4);
    return r | (g << 8) | (b << 16) | (a << 24) | (static_cast<u64>(qb) << 32);
}
inline u64 St(float s, float t)
{
    uint32_t a, b;
    std::memcpy(&a, &s, 4);
    std::memcpy(&b, &t, 4);
    return a | (static_cast<u64>(b) << 32);
}
// Four fraction bits: 2.5 becomes 40. Coordinates must not be negative, as the cast to unsigned
// would be undefined.
inline u64 Uv(double u, double v) { return static_cast<u64>(u * 16) | (static_cast<u64>(v * 16) << 16); }
inline u64 Xyz(double x, double y, u64 z = 0)
{
    return static_cast<u64>(x * 16) | (static_cast<u64>(y * 16) << 16) | (z << 32);
}
// tw and th are log2 sizes, so 6 means 64 texels. The default cld of 0 loads no CLUT.
inline u64 Tex0(u64 tbp, u64 tbw, u64 psm, u64 tw, u64 th, u64 tcc, u64 tfx, u64 cbp = 0, u64 cpsm = 0, u64 csa = 0,
                u64 cld = 0)
{
    return tbp | (tbw << 14) | (psm << 20) | (tw << 26) | (th << 30) | (tcc << 34) | (tfx << 35) | (cbp << 37) |
           (cpsm << 51) | (csa << 56) | (cld << 61);
}
inline u64 Bitbltbuf(u64 dbp, u64 dbw, u64 dpsm, u64 sbp = 0, u64 sbw = 0, u64 spsm = 0)
{
    return sbp | (sbw << 16) | (spsm << 24) | (dbp << 32) | (dbw << 48) | (dpsm << 56);
}

enum : unsigned
{
    kPrimPoint = 0,
    kPrimLine,
    kPrimLineStrip,
    kPrimTri,
    kPrimTriStrip,
    kPrimTriFan,
    kPrimSprite,
    kIip   = 1 << 3,
    kTme   = 1 << 4,
    kFge   = 1 << 5,
    kAbe   = 1 << 6,
    kFst   = 1 << 8,
    kCtxt2 = 1 << 9,
};

// Host-to-local upload of w x h pixels.
inline void Upload(unsigned bp, unsigned bw, unsigned psm, unsigned x, unsigned y, unsigned w, unsigned h,
                   const void* data, unsigned bytes)
{
    Reg(GS_BITBLTBUF, Bitbltbuf(bp, bw, psm));
    Reg(GS_TRXPOS, (static_cast<u64>(x) << 32) | (static_cast<u64>(y) << 48));
    Reg(GS_TRXREG, w | (static_cast<u64>(h) << 32));
    // Writing TRXDIR starts the transfer, so the three registers above must already be set.
    Reg(GS_TRXDIR, 0);
    HOST_GsWriteImage(data, bytes);
}

// Context 1 draws into a 64-wide PSMCT32 frame at page 0 with a PSMZ32
// depth buffer at page 8, no offset, scissor 64 x 64, Z test ALWAYS and no
// Z writes.
inline void SetupDraw()
{
    HOST_GsReset();
    Reg(GS_FRAME_1, Frame(0, 1, GS_PSMCT32));
    Reg(GS_ZBUF_1, Zbuf(8, 0, true));
    Reg(GS_XYOFFSET_1, 0);
    Reg(GS_SCISSOR_1, Scissor(0, 63, 0, 63));
    Reg(GS_TEST_1, TestReg(0, 1, 0, 0, 0, 0, 1));
    // Takes the attribute bits from PRIM, which the flags passed to Sprite rely on.
    Reg(GS_PRMODECONT, 1);
    Reg(GS_COLCLAMP, 1);
}

inline unsigned Px(unsigned x, unsigned y) { return HOST_GsReadPixel(0, 1, GS_PSMCT32, x, y); }
// The depth buffer's page 8, given in blocks.
inline unsigned Zv(unsigned x, unsigned y) { return HOST_GsReadPixel(8 * 32, 1, GS_PSMZ32, x, y); }

// Counts pixels of the 64 x 64 frame equal to v.
inline int CountPx(unsigned v)
{
    int n = 0;
    for (unsigned y = 0; y < 64; ++y)
        for (unsigned x = 0; x < 64; ++x)
            n += Px(x, y) == v;
    return n;
}

// The 64 x 64 set-up's pixels, row by row.
inline std::vector<unsigned> Pixels64()
{
    std::vector<unsigned> f;
    for (unsigned y = 0; y < 64; ++y)
        for (unsigned x = 0; x < 64; ++x)
            f.push_back(Px(x, y));
    return f;
}

inline void Sprite(double x0, double y0, double x1, double y1, unsigned colour, unsigned prim = kPrimSprite)
{
    Reg(GS_PRIM, prim);
    Reg(GS_RGBAQ, colour);
    Reg(GS_XYZ2, Xyz(x0, y0));
    // The second vertex completes the sprite; its right and bottom edges are not drawn.
    Reg(GS_XYZ2, Xyz(x1, y1));
}

} // namespace gst
