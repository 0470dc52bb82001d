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

    // RGBA of the buffer pixel shown at video position (vx, line), or false
    // outside the circuit's display area.
    bool Read(int vx, int line, uint32_t& rgba) const
    {
        if (!on || vx < dx || vx >= dx + dw || line < dy || line >= dy + dh)
            return false;
        const unsigned x = dbx + static_cast<unsigned>((vx - dx) / magh);
        const unsigned y = dby + static_cast<unsigned>((line - dy) / magv);
        const uint32_t v = ReadPixel(psm, bp, bw, x, y);
        switch (FormatOf(psm).store)
        {
        case Store::Bits16:
            rgba =
                ((v & 31) << 3) | (((v >> 5) & 31) << 11) | (((v >> 10) & 31) << 19) | ((v & 0x8000) ? 0x80000000u : 0);
            break;
        case Store::Bits24:
            rgba = v | 0x80000000u;
            break;
        default:
            rgba = v;
            break;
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
    for (unsigned py = 0; py < GS_PICTURE_HEIGHT; ++py)
    {
        const int line = ref.dy + static_cast<int>(py) * ref.dh / static_cast<int>(GS_PICTURE_HEIGHT);
        for (unsigned px = 0; px < GS_PICTURE_WIDTH; ++px)
        {
            const int      vx = ref.dx + static_cast<int>(px) * ref.dw / static_cast<int>(GS_PICTURE_WIDTH);
            uint32_t       p1 = 0, p2 = 0;
            const bool     has1  = c1.Read(vx, line, p1);
            const bool     has2  = !slbg && c2.Read(vx, line, p2);
            const uint32_t lower = has2 ? p2 : bg;
            uint32_t       rgb;
            if (has1)
            {
                // Circuit 1 over the lower layer, weighed by ALP or its own alpha.
                const uint32_t a = mmod ? alp : (p1 >> 24);
                rgb              = 0;
                for (int sh = 0; sh < 24; sh += 8)
                {
                    const uint32_t top = (p1 >> sh) & 255, low = (lower >> sh) & 255;
                    uint32_t       v = (top * a + low * (255 - (a > 255 ? 255 : a)) + 127) / 255;
                    rgb |= (v > 255 ? 255 : v) << sh;
                }
            }
            else if (has2 || c2.on)
                rgb = has2 ? p2 : bg;
            else
                rgb = bg;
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
