// The display composer: the read circuits PMODE enables, read from their
// frame buffers through DISPFB and DISPLAY, blended into the shown picture.
#include "host/gs.h"
#include "host/machine/gs_memory.h"
#include "host/machine/gs_state.h"

#include <algorithm>

namespace gs
{
namespace
{

struct Circuit
{
    bool     on;
    unsigned psm, bp, bw, dbx, dby;
    int      dx, dy, magh, magv, dw, dh;

    void Init(bool enabled, uint64_t dispfb, uint64_t display)
    {
        on   = enabled;
        bp   = Bits(dispfb, 0, 9) * 32;
        bw   = Bits(dispfb, 9, 6);
        psm  = Bits(dispfb, 15, 5);
        dbx  = Bits(dispfb, 32, 11);
        dby  = Bits(dispfb, 43, 11);
        dx   = static_cast<int>(Bits(display, 0, 12));
        dy   = static_cast<int>(Bits(display, 12, 11));
        magh = static_cast<int>(Bits(display, 23, 4)) + 1;
        magv = static_cast<int>(Bits(display, 27, 2)) + 1;
        dw   = static_cast<int>(Bits(display, 32, 12)) + 1;
        dh   = static_cast<int>(Bits(display, 44, 11)) + 1;
    }

    // Buffer column for each picture column (-1 outside the display area),
    // given the video position of each picture column.
    void Columns(const int* vx, int* bufX) const
    {
        for (unsigned px = 0; px < GS_PICTURE_WIDTH; ++px)
            bufX[px] = (vx[px] < dx || vx[px] >= dx + dw) ? -1 : static_cast<int>((dbx + (vx[px] - dx) / magh) & 2047);
    }

    // RGBA of the picture row at video line `line`; false outside the area.
    bool ReadLine(int line, const int* bufX, uint32_t* out, bool* has) const
    {
        if (!on || line < dy || line >= dy + dh)
            return false;
        const Format&   f    = FormatOf(psm);
        const uint32_t  y    = (dby + static_cast<unsigned>((line - dy) / magv)) & 2047;
        const uint32_t  upp  = UnitsPerPage(f.store);
        const uint32_t  base = bp * UnitsPerBlock(f.store) + (y >> f.pageHShift) * PageColumns(f, bw) * upp;
        const uint32_t* row  = f.pageTable + ((y & ((1u << f.pageHShift) - 1)) << f.pageWShift);
        const uint32_t  pwm  = (1u << f.pageWShift) - 1;
        const uint32_t  mask = UnitMask(f.store);
        if (f.store == Store::Bits32)
        {
            const uint32_t* mem = reinterpret_cast<const uint32_t*>(Mem());
            for (unsigned px = 0; px < GS_PICTURE_WIDTH; ++px)
            {
                const int x       = bufX[px];
                has[px]           = x >= 0;
                const uint32_t ux = static_cast<uint32_t>(x) & 2047;
                out[px]           = mem[(base + (ux >> f.pageWShift) * upp + row[ux & pwm]) & mask];
            }
            return true;
        }
        for (unsigned px = 0; px < GS_PICTURE_WIDTH; ++px)
        {
            has[px] = bufX[px] >= 0;
            if (!has[px])
                continue;
            const uint32_t x = static_cast<uint32_t>(bufX[px]);
            const uint32_t v = ReadUnit(f.store, (base + (x >> f.pageWShift) * upp + row[x & pwm]) & mask);
            switch (f.store)
            {
            case Store::Bits16:
                out[px] = ((v & 31) << 3) | (((v >> 5) & 31) << 11) | (((v >> 10) & 31) << 19) |
                          ((v & 0x8000) ? 0x80000000u : 0);
                break;
            case Store::Bits24:
                out[px] = v | 0x80000000u;
                break;
            default:
                out[px] = v;
                break;
            }
        }
        return true;
    }
};

} // namespace
} // namespace gs

using namespace gs;

void HOST_GsComposePicture()
{
    State&                s  = S();
    const HostGsPrivRegs& p  = s.priv;
    const uint64_t        pm = p.pmode;
    Circuit               c1, c2;
    c1.Init(Bits(pm, 0, 1) != 0, p.dispfb1, p.display1);
    c2.Init(Bits(pm, 1, 1) != 0, p.dispfb2, p.display2);
    const bool     mmod = Bits(pm, 5, 1) != 0, slbg = Bits(pm, 7, 1) != 0;
    const uint32_t alp = Bits(pm, 8, 8);
    const uint32_t bg  = static_cast<uint32_t>(p.bgcolor & 0xFFFFFF);
    uint8_t*       out = s.picture.data();

    // The picture covers the display area of circuit 2 (or 1 when only it
    // is on), scaled to 640 x 448.
    const Circuit& ref = c2.on ? c2 : c1;
    if (!ref.on)
    {
        std::fill(s.picture.begin(), s.picture.end(), 0);
        return;
    }
    int vx[GS_PICTURE_WIDTH], x1[GS_PICTURE_WIDTH], x2[GS_PICTURE_WIDTH];
    for (unsigned px = 0; px < GS_PICTURE_WIDTH; ++px)
        vx[px] = ref.dx + static_cast<int>(px) * ref.dw / static_cast<int>(GS_PICTURE_WIDTH);
    c1.Columns(vx, x1);
    c2.Columns(vx, x2);
    uint32_t l1[GS_PICTURE_WIDTH], l2[GS_PICTURE_WIDTH];
    bool     h1[GS_PICTURE_WIDTH], h2[GS_PICTURE_WIDTH];
    for (unsigned py = 0; py < GS_PICTURE_HEIGHT; ++py)
    {
        const int  line = ref.dy + static_cast<int>(py) * ref.dh / static_cast<int>(GS_PICTURE_HEIGHT);
        const bool any1 = c1.ReadLine(line, x1, l1, h1);
        const bool any2 = !slbg && c2.ReadLine(line, x2, l2, h2);
        for (unsigned px = 0; px < GS_PICTURE_WIDTH; ++px)
        {
            const bool     has1  = any1 && h1[px];
            const uint32_t lower = (any2 && h2[px]) ? l2[px] : bg;
            uint32_t       rgb   = lower;
            if (has1)
            {
                // Circuit 1 over the lower layer, weighed by ALP or its own alpha.
                const uint32_t top = l1[px];
                const uint32_t a   = mmod ? alp : (top >> 24);
                // Two channels at a time; (x + 128 + ((x + 128) >> 8)) >> 8 rounds x / 255.
                uint32_t rb = (top & 0xFF00FF) * a + (lower & 0xFF00FF) * (255 - a) + 0x00800080;
                rb          = ((rb + ((rb >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
                uint32_t g  = ((top >> 8) & 255) * a + ((lower >> 8) & 255) * (255 - a) + 128;
                g           = ((g + (g >> 8)) >> 8) & 255;
                rgb         = rb | (g << 8);
            }
            out[0] = static_cast<uint8_t>(rgb);
            out[1] = static_cast<uint8_t>(rgb >> 8);
            out[2] = static_cast<uint8_t>(rgb >> 16);
            out += 3;
        }
    }
}

const unsigned char* HOST_GsPicture() { return S().picture.data(); }

unsigned HOST_GsPicturePixel(unsigned x, unsigned y)
{
    if (x >= GS_PICTURE_WIDTH || y >= GS_PICTURE_HEIGHT)
        return 0;
    const uint8_t* p = S().picture.data() + (y * GS_PICTURE_WIDTH + x) * 3;
    return (static_cast<unsigned>(p[0]) << 16) | (static_cast<unsigned>(p[1]) << 8) | p[2];
}
