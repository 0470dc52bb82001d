// The pixel pipeline by pixels: blending, alpha and destination-alpha
// tests, depth test and masks, fog, dithering, colour clamp and 16-bit
// frames.
#include "GsTestUtil.h"

#include <gtest/gtest.h>

using namespace gst;

namespace
{

// Checks single pixels drawn through the GS registers against expected words worked out by hand. A
// case runs SetupDraw, optionally seeds the frame or depth buffer directly with FillFrame or
// FillZ, sets the registers under test, then draws with Dot or Sprite and reads back through Px,
// Zv or HOST_GsReadPixel. The order matters: seeds and registers belong to the case only if they
// come after SetupDraw. Colours are packed with alpha in the top byte, then blue, green and red.
constexpr uint32_t kDest = 0x80204060;

void FillFrame(uint32_t colour)
{
    for (unsigned y = 0; y < 4; ++y)
        for (unsigned x = 0; x < 4; ++x)
            HOST_GsWritePixel(0, 1, GS_PSMCT32, x, y, colour);
}

// The base is given in blocks, 32 to a page, so 8 * 32 is the page that the tests pass to Zbuf as
// 8.
void FillZ(uint32_t z)
{
    for (unsigned y = 0; y < 4; ++y)
        for (unsigned x = 0; x < 4; ++x)
            HOST_GsWritePixel(8 * 32, 1, GS_PSMZ32, x, y, z);
}

// A sprite's right and bottom edges are exclusive, so corners (0,0) and (1,1) cover pixel (0,0)
// alone. PRIM and RGBAQ must come before the XYZ2 writes, since each XYZ2 takes the current colour
// and the second one draws.
void Dot(unsigned colour, unsigned prim = kPrimSprite, u64 z = 0)
{
    Reg(GS_PRIM, prim);
    Reg(GS_RGBAQ, colour);
    Reg(GS_XYZ2, Xyz(0, 0, z));
    Reg(GS_XYZ2, Xyz(1, 1, z));
}

} // namespace

TEST(GsPixel, BlendFormula)
{
    struct Case
    {
        const char* name;
        u64         alpha;
        bool        colclamp, pabe, fba;
        // Alpha 0x80 counts as 1.0, so the source alpha 0x40 is one half: red goes from 0x60
        // towards 0xC0 and lands on 0x90. With FIX at 0x80 red sums to 0x120, which clamps to 0xFF
        // or wraps to 0x20.
        uint32_t    want;
    } cases[] = {
        {"(Cs-Cd)*As+Cd", Alpha(0, 1, 0, 1, 0), true, false, false, 0x40503090},
        {"Cs*FIX+Cd clamps", Alpha(0, 2, 2, 1, 0x80), true, false, false, 0x40A060FF},
        {"Cs*FIX+Cd wraps", Alpha(0, 2, 2, 1, 0x80), false, false, false, 0x40A06020},
        {"(Cd-Cs)*Ad", Alpha(1, 0, 1, 2, 0), true, false, false, 0x40002000},
        {"Cd-Cd*FIX", Alpha(2, 1, 2, 1, 0x40), true, false, false, 0x40102030},
        {"(Cd-Cs)*FIX+Cs", Alpha(1, 0, 2, 0, 0x40), true, false, false, 0x40503090},
        {"PABE skips low alpha", Alpha(0, 1, 0, 1, 0), true, true, false, 0x408020C0},
        {"FBA sets alpha bit", Alpha(0, 1, 0, 1, 0), true, false, true, 0xC0503090},
    };
    for (const Case& c : cases)
    {
        SetupDraw();
        FillFrame(kDest);
        Reg(GS_ALPHA_1, c.alpha);
        Reg(GS_COLCLAMP, c.colclamp);
        Reg(GS_PABE, c.pabe);
        Reg(GS_FBA_1, c.fba);
        Dot(0x408020C0, kPrimSprite | kAbe);
        EXPECT_EQ(Px(0, 0), c.want) << c.name << std::hex << " got " << Px(0, 0);
        // The neighbour must keep its seed, which shows that the sprite covered one pixel only.
        EXPECT_EQ(Px(1, 0), kDest) << c.name;
    }
    // Without ABE the blend registers do nothing.
    SetupDraw();
    FillFrame(kDest);
    Reg(GS_ALPHA_1, Alpha(0, 1, 0, 1, 0));
    Dot(0x408020C0);
    EXPECT_EQ(Px(0, 0), 0x408020C0u);
}

TEST(GsPixel, AlphaTestMethods)
{
    // Indexed by ATST: NEVER, ALWAYS, LESS, LEQUAL, EQUAL, GEQUAL, GREATER, NOTEQUAL.
    const bool pass[8] = {false, true, false, true, true, true, false, false}; // alpha == AREF
    for (unsigned atst = 0; atst < 8; ++atst)
    {
        SetupDraw();
        Reg(GS_TEST_1, TestReg(1, atst, 0x40, 0, 0, 0, 1));
        Dot(0x40FFFFFF);
        // A failing method expects 0, so this relies on SetupDraw clearing what the previous
        // method drew.
        EXPECT_EQ(Px(0, 0), pass[atst] ? 0x40FFFFFFu : 0u) << atst;
    }
    // LESS and GREATER either side of the reference.
    SetupDraw();
    Reg(GS_TEST_1, TestReg(1, 2, 0x40, 0, 0, 0, 1));
    Dot(0x3FFFFFFF);
    EXPECT_EQ(Px(0, 0), 0x3FFFFFFFu);
    // The frame is not reset here: the second colour must replace the first, so the two differ.
    Reg(GS_TEST_1, TestReg(1, 6, 0x40, 0, 0, 0, 1));
    Dot(0x41FFFFFF);
    EXPECT_EQ(Px(0, 0), 0x41FFFFFFu);
}

TEST(GsPixel, AlphaTestFailModes)
{
    struct Case
    {
        const char* name;
        unsigned    afail;
        uint32_t    frame, z;
    } cases[] = {
        {"KEEP", 0, 0x11223344, 5},
        {"FB_ONLY", 1, 0x40C0C0C0, 5},
        {"ZB_ONLY", 2, 0x11223344, 9},
        {"RGB_ONLY", 3, 0x11C0C0C0, 5},
    };
    for (const Case& c : cases)
    {
        SetupDraw();
        FillFrame(0x11223344);
        FillZ(5);
        Reg(GS_ZBUF_1, Zbuf(8, 0, false));
        // The depth test is ALWAYS, so AFAIL alone decides what is written. RGB_ONLY keeps the
        // seeded alpha 0x11 and depth 5.
        Reg(GS_TEST_1, TestReg(1, 0, 0, c.afail, 0, 0, 1)); // NEVER passes
        Dot(0x40C0C0C0, kPrimSprite, 9);
        EXPECT_EQ(Px(0, 0), c.frame) << c.name;
        EXPECT_EQ(Zv(0, 0), c.z) << c.name;
    }
}

TEST(GsPixel, DestinationAlphaTest)
{
    for (unsigned datm = 0; datm < 2; ++datm)
    {
        SetupDraw();
        HOST_GsWritePixel(0, 1, GS_PSMCT32, 0, 0, 0x80000000);
        HOST_GsWritePixel(0, 1, GS_PSMCT32, 1, 0, 0x7F000000);
        // A pixel is drawn when bit 7 of its stored alpha equals DATM. 0x80 and 0x7F sit on either
        // side of that bit, so exactly one of the two pixels changes for each value.
        Reg(GS_TEST_1, TestReg(0, 1, 0, 0, 1, datm, 1));
        Sprite(0, 0, 2, 1, 0x80ABCDEF);
        EXPECT_EQ(Px(0, 0), datm ? 0x80ABCDEFu : 0x80000000u) << datm;
        EXPECT_EQ(Px(1, 0), datm ? 0x7F000000u : 0x80ABCDEFu) << datm;
    }
}

TEST(GsPixel, DepthTestAndMask)
{
    struct Case
    {
        unsigned ztst;
        bool     zmsk;
        uint32_t z;
        bool     drawn;
        uint32_t zAfter;
    } cases[] = {
        {0, false, 200, false, 100}, // NEVER
        {1, false, 50, true, 50},    // ALWAYS
        {2, false, 100, true, 100},  // GEQUAL, equal
        {2, false, 99, false, 100},  // GEQUAL, less
        {3, false, 100, false, 100}, // GREATER, equal
        {3, false, 101, true, 101},  // GREATER
        {3, true, 150, true, 100},   // ZMSK: tested, not written
    };
    for (const Case& c : cases)
    {
        SetupDraw();
        FillZ(100);
        Reg(GS_ZBUF_1, Zbuf(8, 0, c.zmsk));
        Reg(GS_TEST_1, TestReg(0, 1, 0, 0, 0, 0, c.ztst));
        Dot(0x80FFFFFF, kPrimSprite, c.z);
        EXPECT_EQ(Px(0, 0), c.drawn ? 0x80FFFFFFu : 0u) << c.ztst << " z " << c.z;
        EXPECT_EQ(Zv(0, 0), c.zAfter) << c.ztst << " z " << c.z;
    }

    // Depth interpolates across a triangle and the nearer one wins.
    SetupDraw();
    Reg(GS_ZBUF_1, Zbuf(8, 0, false));
    Reg(GS_TEST_1, TestReg(0, 1, 0, 0, 0, 0, 2));
    Reg(GS_PRIM, kPrimTriStrip);
    Reg(GS_RGBAQ, 0x80000001);
    Reg(GS_XYZ2, Xyz(0, 0, 1000));
    Reg(GS_XYZ2, Xyz(64, 0, 1000 + 64 * 100));
    Reg(GS_XYZ2, Xyz(0, 64, 1000));
    Reg(GS_XYZ2, Xyz(64, 64, 1000 + 64 * 100));
    // Depth rises by 100 a column and is constant down the rows, so x = 10 gives 1000 + 10 * 100 =
    // 2000.
    EXPECT_NEAR(static_cast<double>(Zv(10, 5)), 2000.0, 1.0);
    Sprite(0, 0, 64, 1, 0x80000002); // z 0: behind everything
    EXPECT_EQ(Px(30, 0), 0x80000001u);

    // 16 and 24-bit depth formats clamp the incoming value.
    for (unsigned psm : {2u, 1u})
    {
        SetupDraw();
        Reg(GS_ZBUF_1, Zbuf(8, psm, false));
        Dot(0x80FFFFFF, kPrimSprite, 0x1234567);
        // 0x1234567 is too large for both formats. Truncation would leave 0x4567 or 0x234567, so
        // the all-ones results tell clamping apart from it.
        EXPECT_EQ(HOST_GsReadPixel(8 * 32, 1, 0x30 | psm, 0, 0), psm == 2 ? 0xFFFFu : 0xFFFFFFu);
    }
}

TEST(GsPixel, FrameMaskFogDitherAnd16BitFrames)
{
    SetupDraw();
    FillFrame(0x11223344);
    // Set mask bits protect the frame: alpha 0x11 and green 0x33 stay, while blue 0xAA and red
    // 0xCC are written.
    Reg(GS_FRAME_1, Frame(0, 1, GS_PSMCT32, 0xFF00FF00));
    Dot(0x80AABBCC);
    EXPECT_EQ(Px(0, 0), 0x11AA33CCu);

    // Fog weighs the colour by F against FOGCOL.
    SetupDraw();
    Reg(GS_FOGCOL, 0x302010);
    // F is the top byte of the register. The weights are F and 0xFF - F, here 0x80 and 0x7F, and
    // the sum is shifted down by 8, so green becomes (0x4000 + 0xFE0) >> 8 = 0x4F. Alpha is not
    // fogged.
    Reg(GS_FOG, 0x80ull << 56);
    Dot(0x800080FF, kPrimSprite | kFge);
    EXPECT_EQ(Px(0, 0), 0x80000000u | (((0x80 * 0 + 0x7F * 0x30) >> 8) << 16) |
                            (((0x80 * 0x80 + 0x7F * 0x20) >> 8) << 8) | ((0x80 * 0xFF + 0x7F * 0x10) >> 8));

    // Dither adds DIMX's signed entry for the pixel's place in a 4 x 4 tile.
    SetupDraw();
    Reg(GS_DTHE, 1);
    // Entries are 3-bit two's complement, four bits apart, so 4 reads as -4. 0x10 becomes 0x0C and
    // 0x13, with alpha untouched.
    Reg(GS_DIMX, 4 | (3 << 4)); // (0,0) = -4, (1,0) = +3
    Sprite(0, 0, 2, 1, 0x80101010);
    EXPECT_EQ(Px(0, 0), 0x800C0C0Cu);
    EXPECT_EQ(Px(1, 0), 0x80131313u);

    // A 16-bit frame keeps the top five bits of each channel and alpha's top bit.
    SetupDraw();
    Reg(GS_FRAME_1, Frame(0, 1, GS_PSMCT16));
    Dot(0x800880F8);
    // Red 0xF8 >> 3 is 0x1F, green 0x80 >> 3 is 0x10 and blue 0x08 >> 3 is 1. Red takes the lowest
    // bits and alpha becomes bit 15.
    EXPECT_EQ(HOST_GsReadPixel(0, 1, GS_PSMCT16, 0, 0), 0x1Fu | (0x10u << 5) | (1u << 10) | 0x8000u);
}
