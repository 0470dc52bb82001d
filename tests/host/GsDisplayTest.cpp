// The display composer and the boot image's packets drawn end to end.
#include "GsTestUtil.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

using namespace gst;

namespace
{

u64 Pmode(bool en1, bool en2, bool mmod, bool slbg, u64 alp)
{
    return en1 | (en2 << 1) | (1 << 2) | (static_cast<u64>(mmod) << 5) | (static_cast<u64>(slbg) << 7) | (alp << 8);
}
u64 Dispfb(u64 fbp, u64 fbw, u64 psm, u64 dbx = 0, u64 dby = 0)
{
    return fbp | (fbw << 9) | (psm << 15) | (dbx << 32) | (dby << 43);
}
u64 Display(u64 dx, u64 dy, u64 magh, u64 magv, u64 dw, u64 dh)
{
    return dx | (dy << 12) | (magh << 23) | (magv << 27) | (dw << 32) | (dh << 44);
}

const u64 kNtscDisplay = Display(636, 50, 3, 0, 2559, 447);

uint32_t Rgb(uint32_t abgr) { return ((abgr & 255) << 16) | (abgr & 0xFF00) | ((abgr >> 16) & 255); }

// A recognisable 640 x 448 picture at a page.
uint32_t Pattern(unsigned x, unsigned y, unsigned seed)
{
    return 0x80000000 | ((x * 3 + seed) & 255) | ((y & 255) << 8) | (seed << 16);
}

void Paint(unsigned page, unsigned seed)
{
    for (unsigned y = 0; y < 449; ++y)
        for (unsigned x = 0; x < 640; ++x)
            HOST_GsWritePixel(page * 32, 10, GS_PSMCT32, x, y, Pattern(x, y, seed));
}

// Composes the picture, and from a copy of what it shows as the shots do:
// both give the same bytes.
void ComposeBothWays()
{
    static HostGsShown* shown = HOST_GsNewShown();
    ASSERT_NE(shown, nullptr);
    HOST_GsCopyShown(*shown);
    HOST_GsComposePicture();
    std::vector<unsigned char> later(GS_PICTURE_WIDTH * GS_PICTURE_HEIGHT * 3, 0xCD);
    HOST_GsComposeShown(*shown, later.data());
    EXPECT_TRUE(std::equal(later.begin(), later.end(), HOST_GsPicture()));
}

} // namespace

TEST(GsDisplay, ComposesTheEnabledCircuits)
{
    HOST_GsReset();
    Paint(0, 0x11);
    Paint(140, 0x22);

    // Circuit 2 alone shows its buffer 1:1.
    HOST_GsWritePriv(GS_PRIV_PMODE, Pmode(false, true, true, false, 0x80));
    HOST_GsWritePriv(GS_PRIV_DISPFB2, Dispfb(0, 10, 0));
    HOST_GsWritePriv(GS_PRIV_DISPLAY2, kNtscDisplay);
    ComposeBothWays();
    for (unsigned p : {0u, 1u, 333u, 639u})
        EXPECT_EQ(HOST_GsPicturePixel(p, p % 448), Rgb(Pattern(p, p % 448, 0x11))) << p;
    const unsigned char* img = HOST_GsPicture();
    EXPECT_EQ(img[(5 * 640 + 7) * 3 + 0], Pattern(7, 5, 0x11) & 255);

    // DBX/DBY move the read window; the 480p timing with MAGH 1 still fills the picture.
    HOST_GsWritePriv(GS_PRIV_DISPFB2, Dispfb(0, 10, 0, 3, 2));
    HOST_GsWritePriv(GS_PRIV_DISPLAY2, Display(306, 50, 1, 0, 1279, 447));
    ComposeBothWays();
    EXPECT_EQ(HOST_GsPicturePixel(10, 20), Rgb(Pattern(13, 22, 0x11)));

    // Both circuits with ALP blending: half of each.
    HOST_GsWritePriv(GS_PRIV_PMODE, Pmode(true, true, true, false, 0x80));
    HOST_GsWritePriv(GS_PRIV_DISPFB2, Dispfb(0, 10, 0));
    HOST_GsWritePriv(GS_PRIV_DISPLAY2, kNtscDisplay);
    HOST_GsWritePriv(GS_PRIV_DISPFB1, Dispfb(140, 10, 0));
    HOST_GsWritePriv(GS_PRIV_DISPLAY1, kNtscDisplay);
    ComposeBothWays();
    const uint32_t a = Pattern(100, 100, 0x11), b = Pattern(100, 100, 0x22);
    const uint32_t half = [&]
    {
        uint32_t out = 0;
        for (int sh = 0; sh < 24; sh += 8)
            out |= (((((b >> sh) & 255) * 0x80 + ((a >> sh) & 255) * 0x7F) + 127) / 255) << sh;
        return out;
    }();
    EXPECT_EQ(HOST_GsPicturePixel(100, 100), Rgb(half));

    // SLBG blends circuit 1 with the background colour instead; MMOD 0
    // takes circuit 1's own alpha (0x80 here).
    HOST_GsWritePriv(GS_PRIV_PMODE, Pmode(true, true, false, true, 0));
    HOST_GsWritePriv(GS_PRIV_BGCOLOR, 0x0000FF);
    ComposeBothWays();
    const uint32_t r = ((b & 255) * 0x80 + 255 * 0x7F + 127) / 255;
    EXPECT_EQ(HOST_GsPicturePixel(100, 100) >> 16, r);

    // Nothing enabled: black.
    HOST_GsWritePriv(GS_PRIV_PMODE, 0);
    ComposeBothWays();
    EXPECT_EQ(HOST_GsPicturePixel(100, 100), 0u);

    // A 16-bit display buffer expands to 8 bits a channel.
    HOST_GsWritePixel(0, 10, GS_PSMCT16, 4, 4, 0x1F | (0x10 << 5));
    HOST_GsWritePriv(GS_PRIV_PMODE, Pmode(false, true, true, false, 0));
    HOST_GsWritePriv(GS_PRIV_DISPFB2, Dispfb(0, 10, GS_PSMCT16));
    ComposeBothWays();
    EXPECT_EQ(HOST_GsPicturePixel(4, 4), 0xF88000u);
}

// Double buffering: the buffer shown moves every frame (and here its
// width and read window too); each picture shows its own buffer.
TEST(GsDisplay, ComposesTheBufferEachFrameShows)
{
    HOST_GsReset();
    Paint(0, 0x11);
    for (unsigned y = 0; y < 449; ++y)
        for (unsigned x = 0; x < 768; ++x)
            HOST_GsWritePixel(200 * 32, 12, GS_PSMCT32, x, y, Pattern(x, y, 0x33));
    HOST_GsWritePriv(GS_PRIV_PMODE, Pmode(false, true, true, false, 0));
    HOST_GsWritePriv(GS_PRIV_DISPLAY2, kNtscDisplay);
    for (int frame = 0; frame < 4; ++frame)
    {
        const bool     second = frame % 2 != 0;
        const unsigned dbx    = second ? 3 : 0;
        HOST_GsWritePriv(GS_PRIV_DISPFB2, second ? Dispfb(200, 12, 0, dbx, 1) : Dispfb(0, 10, 0, dbx, 1));
        ComposeBothWays();
        int bad = 0;
        for (unsigned py = 0; py < 448; py += 7)
            for (unsigned px = 0; px < 640; ++px)
                bad += HOST_GsPicturePixel(px, py) != Rgb(Pattern(px + dbx, py + 1, second ? 0x33 : 0x11));
        EXPECT_EQ(bad, 0) << frame;
    }
}

// Every picture pixel against the display's arithmetic, with circuit 1
// weighed by its own alpha, which changes from pixel to pixel: the read
// windows in line with the buffer's 8-pixel columns and not, on even and
// odd rows, at a scale that shows buffer columns as neighbours and one that
// skips them, with areas that leave columns and rows unshown.
TEST(GsDisplay, ComposedPixelsFollowTheReadWindows)
{
    HOST_GsReset();
    const auto lowerPixel = [](unsigned x, unsigned y) { return Pattern(x, y, 0x11); };
    const auto topPixel   = [](unsigned x, unsigned y)
    { return ((x * 7 + y * 13) & 255) << 24 | ((x ^ y) & 255) << 8 | ((x + 2 * y) & 255) << 16 | (y * 5 & 255); };
    for (unsigned y = 0; y < 512; ++y)
        for (unsigned x = 0; x < 640; ++x)
        {
            HOST_GsWritePixel(0, 10, GS_PSMCT32, x, y, lowerPixel(x, y));
            HOST_GsWritePixel(180 * 32, 10, GS_PSMCT32, x, y, topPixel(x, y));
        }
    struct Case
    {
        unsigned dbx, dby, dx, dy, magh, dw, dh;
    };
    // Circuit 2 shows the lower buffer over 636,50 2560 x 448 at MAGH 4.
    const Case cases[] = {
        {0, 0, 636, 50, 3, 2559, 447},   // in line
        {0, 1, 640, 50, 3, 2559, 446},   // the engine's: a line lower, a pixel right
        {3, 2, 636, 50, 3, 2491, 447},   // out of line
        {8, 1, 636, 51, 3, 2519, 440},   // in line past the first group, odd rows
        {5, 0, 636, 50, 1, 1259, 447},   // MAGH 2 over half the width: neighbours
        {0, 0, 636, 50, 0, 639, 447},    // MAGH 1: every fourth column
        {16, 3, 1200, 60, 3, 1300, 200}, // a window inside the picture
    };
    HOST_GsWritePriv(GS_PRIV_PMODE, Pmode(true, true, false, false, 0));
    HOST_GsWritePriv(GS_PRIV_BGCOLOR, 0x123456);
    HOST_GsWritePriv(GS_PRIV_DISPFB2, Dispfb(0, 10, 0));
    HOST_GsWritePriv(GS_PRIV_DISPLAY2, kNtscDisplay);
    for (const Case& c : cases)
    {
        HOST_GsWritePriv(GS_PRIV_DISPFB1, Dispfb(180, 10, 0, c.dbx, c.dby));
        HOST_GsWritePriv(GS_PRIV_DISPLAY1, Display(c.dx, c.dy, c.magh, 0, c.dw, c.dh));
        ComposeBothWays();
        int bad = 0;
        for (unsigned py = 0; py < 448; ++py)
            for (unsigned px = 0; px < 640; ++px)
            {
                const int vx = 636 + static_cast<int>(px) * 4, line = 50 + static_cast<int>(py);
                uint32_t  want = lowerPixel(px, py);
                if (vx >= static_cast<int>(c.dx) && vx <= static_cast<int>(c.dx + c.dw) &&
                    line >= static_cast<int>(c.dy) && line <= static_cast<int>(c.dy + c.dh))
                {
                    const uint32_t t = topPixel(c.dbx + (vx - c.dx) / (c.magh + 1), c.dby + line - c.dy), a = t >> 24;
                    uint32_t       mixed = 0;
                    for (int sh = 0; sh < 24; sh += 8)
                        mixed |= ((((t >> sh) & 255) * a + ((want >> sh) & 255) * (255 - a) + 127) / 255) << sh;
                    want = mixed;
                }
                bad += HOST_GsPicturePixel(px, py) != Rgb(want);
            }
        EXPECT_EQ(bad, 0) << c.dbx << "," << c.dby << " at " << c.dx << "," << c.dy << " MAGH " << c.magh + 1;
    }
}

TEST(GsDisplay, PrivilegedRegistersAndCsr)
{
    HOST_GsReset();
    HOST_GsWritePriv(GS_PRIV_SMODE2, 3);
    EXPECT_EQ(HOST_GsPrivRegs().smode2, 3u);
    EXPECT_EQ(HOST_GsReadPriv(GS_PRIV_SMODE2), 3u);
    Reg(GS_SIGNAL, 0x1234 | (0xFFFFull << 32));
    Reg(GS_FINISH, 0);
    EXPECT_EQ(HOST_GsReadPriv(GS_PRIV_CSR) & 3, 3u);
    HOST_GsWritePriv(GS_PRIV_CSR, GS_CSR_FINISH);
    EXPECT_EQ(HOST_GsReadPriv(GS_PRIV_CSR) & 3, 1u);
    const u64 field = HOST_GsReadPriv(GS_PRIV_CSR) & GS_CSR_FIELD;
    HOST_GsVSync();
    EXPECT_NE(HOST_GsReadPriv(GS_PRIV_CSR) & GS_CSR_FIELD, field);
    // RESET clears the drawing state and keeps the display registers.
    Reg(GS_FRAME_1, 123);
    HOST_GsWritePriv(GS_PRIV_CSR, GS_CSR_RESET);
    EXPECT_EQ(HOST_GsReadPriv(GS_PRIV_SMODE2), 3u);
    EXPECT_EQ(HOST_GsReadPriv(GS_PRIV_CSR) & 3, 0u);
}

namespace
{

// The boot picture: 256 x 64 indices in 4 x 4 cells, and a palette stored
// as (A, B, G, R) bytes that the boot turns into (R, G, B, A).
uint8_t  BootIndex(unsigned x, unsigned y) { return static_cast<uint8_t>((x / 4) * 3 + (y / 4) * 29); }
uint32_t BootColour(unsigned i) { return 0x80000000u | i | ((255 - i) << 8) | (((i * 5) & 255) << 16); }

void AplusD(unsigned addr, u64 data)
{
    const uint32_t q[4] = {static_cast<uint32_t>(data), static_cast<uint32_t>(data >> 32), addr, 0};
    HOST_GsWritePacked(0xE, q);
}

void UploadPacket(u64 bp, u64 bw, u64 psm, u64 w, u64 h, const void* data, unsigned bytes)
{
    HOST_GsPackedTagStart();
    AplusD(GS_BITBLTBUF, Bitbltbuf(bp, bw, psm, bp, bw, psm));
    AplusD(GS_TRXPOS, 0);
    AplusD(GS_TRXREG, w | (h << 32));
    AplusD(GS_TRXDIR, 0);
    HOST_GsWriteImage(data, bytes);
}

} // namespace

TEST(GsDisplay, BootImagePacketDrawsCentredInBothBuffers)
{
    HOST_GsReset();
    // Garbage in both buffers first: the clear must cover it.
    for (unsigned y = 0; y < 448; y += 7)
        for (unsigned x = 0; x < 640; x += 5)
        {
            HOST_GsWritePixel(0, 10, GS_PSMCT32, x, y, 0xFFFFFFFF);
            HOST_GsWritePixel(140 * 32, 10, GS_PSMCT32, x, y, 0xFFFFFFFF);
        }

    std::vector<uint8_t> texels(256 * 64);
    for (unsigned y = 0; y < 64; ++y)
        for (unsigned x = 0; x < 256; ++x)
        {
            const uint8_t i     = BootIndex(x, y);
            texels[y * 256 + x] = static_cast<uint8_t>((i & 0xE7) | ((i & 0x08) << 1) | ((i & 0x10) >> 1));
        }
    std::vector<uint8_t> palette(1024);
    for (unsigned i = 0; i < 256; ++i)
    {
        const uint32_t c = BootColour(i); // R, G, B, A in memory order
        std::memcpy(&palette[i * 4], &c, 4);
    }
    UploadPacket(0x3480, 4, GS_PSMT8, 256, 64, texels.data(), 16384);
    UploadPacket(0x34C0, 1, GS_PSMCT32, 16, 16, palette.data(), 1024);

    HOST_GsPackedTagStart();
    AplusD(GS_FRAME_1, Frame(0, 10, GS_PSMCT32));
    AplusD(GS_ZBUF_1, Zbuf(0x118, 0, false));
    AplusD(GS_XYOFFSET_1, 0x6C00 | (0x7200ull << 32));
    AplusD(GS_SCISSOR_1, Scissor(0, 640, 0, 448));
    AplusD(GS_DTHE, 0);
    AplusD(GS_PRMODECONT, 1);
    AplusD(GS_COLCLAMP, 1);
    AplusD(GS_TEST_1, 0x30002);
    AplusD(GS_ALPHA_1, Alpha(0, 1, 0, 1, 0x80));
    AplusD(GS_PABE, 0);
    AplusD(GS_TEXFLUSH, 0);
    AplusD(GS_TEX1_1, 0x61);
    AplusD(GS_TEX0_1, Tex0(0x3480, 4, GS_PSMT8, 8, 6, 0, 0, 0x34C0, 0, 0, 1));
    for (u64 fbp : {0u, 0x8Cu})
    {
        if (fbp)
        {
            AplusD(GS_TEXFLUSH, 0);
            AplusD(GS_FRAME_1, Frame(fbp, 10, GS_PSMCT32));
        }
        AplusD(GS_PRIM, 0x0E);
        AplusD(GS_RGBAQ, Rgbaq(0, 0, 0, 0x80));
        AplusD(GS_XYZ2, Xyz(1728, 1824));
        AplusD(GS_XYZ2, Xyz(2368, 2272));
        AplusD(GS_PRIM, 0x11E);
        AplusD(GS_RGBAQ, Rgbaq(0x80, 0x80, 0x80, 0x80));
        AplusD(GS_UV, Uv(0, 0));
        AplusD(GS_XYZ2, Xyz(2048 - 128, 2048 - 32));
        AplusD(GS_UV, Uv(256, 64));
        AplusD(GS_XYZ2, Xyz(2048 + 128, 2048 + 32));
    }

    for (unsigned page : {0u, 140u})
    {
        int outsideBad = 0, insideBad = 0, zBad = 0;
        for (unsigned y = 0; y < 448; ++y)
            for (unsigned x = 0; x < 640; ++x)
            {
                const uint32_t p      = HOST_GsReadPixel(page * 32, 10, GS_PSMCT32, x, y);
                const bool     inside = x >= 192 && x < 448 && y >= 192 && y < 256;
                if (!inside)
                    outsideBad += p != 0x80000000u;
                // Cell centres: the bilinear taps stay inside one cell.
                else if ((x & 3) == 2 && (y & 3) == 2)
                    insideBad += p != BootColour(BootIndex(x - 192, y - 192));
                zBad += HOST_GsReadPixel(0x118 * 32, 10, GS_PSMZ32, x, y) != 0;
            }
        EXPECT_EQ(outsideBad, 0) << page;
        EXPECT_EQ(insideBad, 0) << page;
        EXPECT_EQ(zBad, 0) << page;
    }

    // The engine's display set-up: both circuits, circuit 1 a line lower
    // and a pixel right, blended half and half.
    HOST_GsWritePriv(GS_PRIV_PMODE, Pmode(true, true, true, false, 0x80));
    HOST_GsWritePriv(GS_PRIV_DISPFB2, Dispfb(140, 10, 0));
    HOST_GsWritePriv(GS_PRIV_DISPLAY2, kNtscDisplay);
    HOST_GsWritePriv(GS_PRIV_DISPFB1, Dispfb(140, 10, 0, 0, 1));
    HOST_GsWritePriv(GS_PRIV_DISPLAY1, Display(640, 50, 3, 0, 2559, 446));
    HOST_GsComposePicture();
    EXPECT_EQ(HOST_GsPicturePixel(100, 100), 0u);
    EXPECT_EQ(HOST_GsPicturePixel(192 + 4 * 9 + 2, 192 + 4 * 3 + 2), Rgb(BootColour(BootIndex(4 * 9 + 2, 4 * 3 + 2))));
}
