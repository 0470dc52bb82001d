// Texture mapping by pixels: every texel format with its CLUT or TEXA, CLUT
// loading, filters, wrap modes, perspective ST, mip levels and the texture
// functions.
#include "GsTestUtil.h"
#include "host/machine/gs_texture.h"

#include <gtest/gtest.h>

using namespace gst;

namespace
{

constexpr unsigned kTbp = 0x1000, kCbp = 0x2000;

uint32_t Pal32(uint32_t p) { return 0x80000000u | p | ((255 - p) << 8) | (((p * 7) & 255) << 16); }
uint32_t Pal16(uint32_t p) { return (p & 31) | (((31 - p) & 31) << 5) | (((p * 3) & 31) << 10) | ((p & 1) << 15); }
uint32_t Expand16(uint32_t c, uint32_t ta0, uint32_t ta1)
{
    return ((c & 31) << 3) | (((c >> 5) & 31) << 11) | (((c >> 10) & 31) << 19) | ((c & 0x8000 ? ta1 : ta0) << 24);
}
uint32_t Swap34(uint32_t i) { return (i & 0xE7) | ((i & 8) << 1) | ((i & 16) >> 1); }

void Texa(u64 ta0, bool aem, u64 ta1) { Reg(GS_TEXA, ta0 | (static_cast<u64>(aem) << 15) | (ta1 << 32)); }

// A w x h sprite at (x, y) mapping texels (u0, v0)-(u1, v1).
void TexSprite(double x, double y, double w, double h, double u0, double v0, double u1, double v1,
               unsigned colour = 0x80808080)
{
    Reg(GS_PRIM, kPrimSprite | kTme | kFst);
    Reg(GS_RGBAQ, colour);
    Reg(GS_UV, Uv(u0, v0));
    Reg(GS_XYZ2, Xyz(x, y));
    Reg(GS_UV, Uv(u1, v1));
    Reg(GS_XYZ2, Xyz(x + w, y + h));
}

// Context 2 draws into the 64 x 64 texture at kTbp, every pixel passing
// and no depth written (ZBP only names the depth buffer).
void DrawIntoTexture(unsigned zbp)
{
    Reg(GS_FRAME_2, Frame(kTbp / 32, 1, GS_PSMCT32));
    Reg(GS_ZBUF_2, Zbuf(zbp, 0, true));
    Reg(GS_XYOFFSET_2, 0);
    Reg(GS_SCISSOR_2, Scissor(0, 63, 0, 63));
    Reg(GS_TEST_2, TestReg(0, 1, 0, 0, 0, 0, 1));
}

} // namespace

TEST(GsTexture, CheckerboardInEachFormatDrawsOneToOne)
{
    struct Case
    {
        const char* name;
        unsigned    psm, cpsm;
        uint32_t    raw[2];
        uint32_t    want[2];
    } cases[] = {
        {"CT32", GS_PSMCT32, 0, {0x80102030, 0x40E0D0C0}, {0x80102030, 0x40E0D0C0}},
        {"CT24", GS_PSMCT24, 0, {0x102030, 0}, {0x55102030, 0}}, // AEM: black is transparent
        {"CT16", GS_PSMCT16, 0, {0x801F | (16 << 10), 0x03E0}, {0x908000F8, 0x5500F800}},
        {"CT16S", GS_PSMCT16S, 0, {0x801F, 0x7C00}, {0x900000F8, 0x55F80000}},
        {"T8", GS_PSMT8, GS_PSMCT32, {9, 0x12}, {Pal32(Swap34(9)), Pal32(Swap34(0x12))}},
        {"T8H", GS_PSMT8H, GS_PSMCT32, {0x21, 0xF0}, {Pal32(Swap34(0x21)), Pal32(Swap34(0xF0))}},
        {"T4-CT16", GS_PSMT4, GS_PSMCT16, {3, 12}, {Expand16(Pal16(3), 0x55, 0x90), Expand16(Pal16(12), 0x55, 0x90)}},
        {"T4-CT32", GS_PSMT4, GS_PSMCT32, {3, 12}, {Pal32(3), Pal32(12)}},
        {"T4HL", GS_PSMT4HL, GS_PSMCT32, {5, 14}, {Pal32(5), Pal32(14)}},
        {"T4HH", GS_PSMT4HH, GS_PSMCT32, {5, 14}, {Pal32(5), Pal32(14)}},
    };
    for (const Case& c : cases)
    {
        SetupDraw();
        Texa(0x55, true, 0x90);
        // Fill the texture's words first so the high-bit formats prove they
        // keep the low bits out of the lookup.
        for (unsigned y = 0; y < 8; ++y)
            for (unsigned x = 0; x < 8; ++x)
            {
                HOST_GsWritePixel(kTbp, 2, GS_PSMCT32, x, y, 0xFFFFFFFF);
                HOST_GsWritePixel(kTbp, 2, c.psm, x, y, c.raw[(x + y) & 1]);
            }
        const bool t8 = c.psm == GS_PSMT8 || c.psm == GS_PSMT8H;
        for (unsigned p = 0; p < (t8 ? 256u : 16u); ++p)
        {
            const unsigned w = t8 ? 16 : 8;
            HOST_GsWritePixel(kCbp, 1, c.cpsm, p % w, p / w, c.cpsm == GS_PSMCT16 ? Pal16(p) : Pal32(p));
        }
        Reg(GS_TEX0_1, Tex0(kTbp, 2, c.psm, 3, 3, 1, 1, kCbp, c.cpsm, 0, 1));
        TexSprite(0, 0, 8, 8, 0, 0, 8, 8);
        int bad = 0;
        for (unsigned y = 0; y < 8; ++y)
            for (unsigned x = 0; x < 8; ++x)
                bad += Px(x, y) != c.want[(x + y) & 1];
        EXPECT_EQ(bad, 0) << c.name << ": " << std::hex << Px(0, 0) << " " << Px(1, 0);
        EXPECT_EQ(Px(8, 0), 0u) << c.name;
    }
}

TEST(GsTexture, ClutOffsetsAndLoadModes)
{
    SetupDraw();
    HOST_GsWritePixel(kTbp, 2, GS_PSMT4, 0, 0, 1); // one texel, index 1
    // Two 16-entry CT32 tables at different CLUT offsets.
    for (unsigned p = 0; p < 16; ++p)
    {
        HOST_GsWritePixel(kCbp, 1, GS_PSMCT32, p % 8, p / 8, 0x80000000 | (0x10 + p));
        HOST_GsWritePixel(kCbp + 1, 1, GS_PSMCT32, p % 8, p / 8, 0x80000000 | (0x20 + p));
    }
    Reg(GS_TEX0_1, Tex0(kTbp, 2, GS_PSMT4, 0, 0, 1, 1, kCbp, 0, 0, 1));
    Reg(GS_TEX0_1, Tex0(kTbp, 2, GS_PSMT4, 0, 0, 1, 1, kCbp + 1, 0, 1, 1));
    Reg(GS_TEX0_1, Tex0(kTbp, 2, GS_PSMT4, 0, 0, 1, 1, 0, 0, 0, 0));
    TexSprite(0, 0, 1, 1, 0, 0, 1, 1);
    EXPECT_EQ(Px(0, 0), 0x80000011u);
    Reg(GS_TEX0_1, Tex0(kTbp, 2, GS_PSMT4, 0, 0, 1, 1, 0, 0, 1, 0));
    TexSprite(1, 0, 1, 1, 0, 0, 1, 1);
    EXPECT_EQ(Px(1, 0), 0x80000021u);

    // CLD 4 loads only when CBP differs from the one recorded in CBP0.
    Reg(GS_TEX0_1, Tex0(kTbp, 2, GS_PSMT4, 0, 0, 1, 1, kCbp, 0, 0, 2)); // load, CBP0 = kCbp
    HOST_GsWritePixel(kCbp, 1, GS_PSMCT32, 1, 0, 0x80000099);
    Reg(GS_TEX0_1, Tex0(kTbp, 2, GS_PSMT4, 0, 0, 1, 1, kCbp, 0, 0, 4)); // same CBP: no load
    TexSprite(2, 0, 1, 1, 0, 0, 1, 1);
    EXPECT_EQ(Px(2, 0), 0x80000011u);
    Reg(GS_TEX0_1, Tex0(kTbp, 2, GS_PSMT4, 0, 0, 1, 1, kCbp + 1, 0, 0, 4)); // new CBP: load
    Reg(GS_TEX0_1, Tex0(kTbp, 2, GS_PSMT4, 0, 0, 1, 1, kCbp, 0, 0, 4));     // changed back: load
    TexSprite(3, 0, 1, 1, 0, 0, 1, 1);
    EXPECT_EQ(Px(3, 0), 0x80000099u);

    // CSM2 reads the entries as one row of a PSMCT16 buffer at TEXCLUT's
    // (COU * 16, COV), without reordering.
    HOST_GsWritePixel(kCbp, 2, GS_PSMCT16, 32 + 1, 5, 0x801F);
    Reg(GS_TEXCLUT, 2 | (2 << 6) | (5 << 12));
    Reg(GS_TEXA, 0x80ull << 32); // the entry's alpha bit reads as TA1
    Reg(GS_TEX0_1, Tex0(kTbp, 2, GS_PSMT4, 0, 0, 1, 1, kCbp, GS_PSMCT16, 0, 1) | (1ull << 55));
    TexSprite(4, 0, 1, 1, 0, 0, 1, 1);
    EXPECT_EQ(Px(4, 0), 0x800000F8u);
}

TEST(GsTexture, BilinearSamplesBetweenTexelCentres)
{
    SetupDraw();
    HOST_GsWritePixel(kTbp, 1, GS_PSMCT32, 0, 0, 0x80000000);
    HOST_GsWritePixel(kTbp, 1, GS_PSMCT32, 1, 0, 0x800000FF);
    Reg(GS_CLAMP_1, 1 | (1 << 2)); // CLAMP both ways
    Reg(GS_TEX1_1, (1 << 5) | (1 << 6));
    Reg(GS_TEX0_1, Tex0(kTbp, 1, GS_PSMCT32, 1, 0, 1, 1));
    // Pixel corners sample at texel edges: half of each neighbour.
    TexSprite(0, 0, 2, 1, 0, 0, 2, 1);
    EXPECT_EQ(Px(0, 0) & 255, 0u);
    EXPECT_NEAR(static_cast<int>(Px(1, 0) & 255), 128, 1);
    // Half a texel in, each pixel meets one texel's centre.
    TexSprite(0, 1, 2, 1, 0.5, 0.5, 2.5, 1.5);
    EXPECT_EQ(Px(0, 1) & 255, 0u);
    EXPECT_EQ(Px(1, 1) & 255, 255u);
}

TEST(GsTexture, WrapModes)
{
    struct Case
    {
        const char* name;
        u64         clamp;
        unsigned (*texel)(unsigned u);
    } cases[] = {
        {"repeat", 0, [](unsigned u) { return u & 3; }},
        {"clamp", 1, [](unsigned u) { return u > 3 ? 3u : u; }},
        {"region clamp", 2 | (1 << 4) | (2 << 14), [](unsigned u) { return u < 1 ? 1u : (u > 2 ? 2u : u); }},
        {"region repeat", 3 | (1 << 4) | (2 << 14), [](unsigned u) { return (u & 1) | 2u; }},
    };
    for (const Case& c : cases)
    {
        SetupDraw();
        for (unsigned u = 0; u < 4; ++u)
            HOST_GsWritePixel(kTbp, 1, GS_PSMCT32, u, 0, 0x80000000 | (u + 1));
        Reg(GS_CLAMP_1, c.clamp);
        Reg(GS_TEX0_1, Tex0(kTbp, 1, GS_PSMCT32, 2, 0, 1, 1));
        TexSprite(0, 0, 12, 1, 0, 0, 12, 1);
        for (unsigned x = 0; x < 12; ++x)
            EXPECT_EQ(Px(x, 0), 0x80000000 | (c.texel(x) + 1)) << c.name << " x " << x;
    }
}

TEST(GsTexture, PerspectiveStAndMipLevels)
{
    SetupDraw();
    for (unsigned y = 0; y < 8; ++y)
        for (unsigned x = 0; x < 8; ++x)
            HOST_GsWritePixel(kTbp, 1, GS_PSMCT32, x, y, 0x80000000 | (y << 8) | x);
    Reg(GS_TEX0_1, Tex0(kTbp, 1, GS_PSMCT32, 3, 3, 1, 1));
    // S, T and Q all doubled: the divide by Q gives the same texels.
    Reg(GS_PRIM, kPrimTriStrip | kTme);
    const float corners[4][2] = {{0, 0}, {8, 0}, {0, 8}, {8, 8}};
    for (const auto& k : corners)
    {
        Reg(GS_ST, St(k[0] / 8 * 2, k[1] / 8 * 2));
        Reg(GS_RGBAQ, Rgbaq(0x80, 0x80, 0x80, 0x80, 2.0f));
        Reg(GS_XYZ2, Xyz(k[0], k[1]));
    }
    int bad = 0;
    for (unsigned y = 0; y < 8; ++y)
        for (unsigned x = 0; x < 8; ++x)
            bad += Px(x, y) != (0x80000000 | (y << 8) | x);
    EXPECT_EQ(bad, 0);

    // Level 1 lives at its own base; a fixed LOD of 1 picks it, -1 keeps level 0.
    for (unsigned y = 0; y < 4; ++y)
        for (unsigned x = 0; x < 4; ++x)
            HOST_GsWritePixel(kTbp + 0x40, 1, GS_PSMCT32, x, y, 0x80AA0000 | (y << 8) | x);
    Reg(GS_MIPTBP1_1, (kTbp + 0x40) | (1ull << 14));
    const u64 nearestMip = 1 | (1 << 2) | (2 << 6);
    Reg(GS_TEX1_1, nearestMip | (16ull << 32));
    TexSprite(16, 0, 8, 8, 0, 0, 8, 8);
    EXPECT_EQ(Px(16, 0), 0x80AA0000u);
    EXPECT_EQ(Px(23, 7), 0x80AA0303u);
    Reg(GS_TEX1_1, nearestMip | (static_cast<u64>(-16 & 0xFFF) << 32));
    TexSprite(16, 0, 8, 8, 0, 0, 8, 8);
    EXPECT_EQ(Px(23, 7), 0x80000707u);

    // Without LCM the LOD comes from Q: Q = 0.5 gives LOD 1.
    Reg(GS_TEX1_1, (1 << 2) | (2 << 6));
    Reg(GS_PRIM, kPrimSprite | kTme);
    Reg(GS_ST, St(0, 0));
    Reg(GS_RGBAQ, Rgbaq(0x80, 0x80, 0x80, 0x80, 0.5f));
    Reg(GS_XYZ2, Xyz(32, 0));
    Reg(GS_ST, St(0.5f, 0.5f));
    Reg(GS_RGBAQ, Rgbaq(0x80, 0x80, 0x80, 0x80, 0.5f));
    Reg(GS_XYZ2, Xyz(40, 8));
    EXPECT_EQ(Px(32, 0), 0x80AA0000u);
}

TEST(GsTexture, TextureFunctions)
{
    struct Case
    {
        unsigned tfx, tcc;
        uint32_t want;
    } cases[] = {
        {0, 0, 0x30FF4040}, {0, 1, 0x24FF4040}, // MODULATE
        {1, 0, 0x30C04080}, {1, 1, 0x60C04080}, // DECAL
        {2, 0, 0x30FF7070}, {2, 1, 0x90FF7070}, // HIGHLIGHT
        {3, 0, 0x30FF7070}, {3, 1, 0x60FF7070}, // HIGHLIGHT2
    };
    for (const Case& c : cases)
    {
        SetupDraw();
        HOST_GsWritePixel(kTbp, 1, GS_PSMCT32, 0, 0, 0x60C04080);
        Reg(GS_TEX0_1, Tex0(kTbp, 1, GS_PSMCT32, 0, 0, c.tcc, c.tfx));
        TexSprite(0, 0, 1, 1, 0, 0, 1, 1, 0x30FF8040);
        EXPECT_EQ(Px(0, 0), c.want) << "tfx " << c.tfx << " tcc " << c.tcc << std::hex << " got " << Px(0, 0);
    }
}

TEST(GsTexture, SeesEveryWriteToTheTexturePages)
{
    // Decoded textures must follow uploads, drawing and direct writes.
    SetupDraw();
    const uint32_t red = 0x800000FF, green = 0x8000FF00, blue = 0x80FF0000;
    Upload(kTbp, 1, GS_PSMCT32, 0, 0, 1, 1, &red, 4);
    Reg(GS_TEX0_1, Tex0(kTbp, 1, GS_PSMCT32, 0, 0, 1, 1));
    TexSprite(0, 0, 1, 1, 0, 0, 1, 1);
    EXPECT_EQ(Px(0, 0), red);

    Upload(kTbp, 1, GS_PSMCT32, 0, 0, 1, 1, &green, 4);
    TexSprite(1, 0, 1, 1, 0, 0, 1, 1);
    EXPECT_EQ(Px(1, 0), green);

    // Render to the texture through context 2, then sample it.
    DrawIntoTexture(8);
    Sprite(0, 0, 1, 1, blue, kPrimSprite | kCtxt2);
    TexSprite(2, 0, 1, 1, 0, 0, 1, 1);
    EXPECT_EQ(Px(2, 0), blue);

    HOST_GsWritePixel(kTbp, 1, GS_PSMCT32, 0, 0, red);
    TexSprite(3, 0, 1, 1, 0, 0, 1, 1);
    EXPECT_EQ(Px(3, 0), red);

    // Sprites with the same registers copying texels along the row of the
    // frame they sample: each must see what the one before it wrote.
    SetupDraw();
    HOST_GsWritePixel(0, 1, GS_PSMCT32, 0, 1, red);
    Reg(GS_TEX0_1, Tex0(0, 1, GS_PSMCT32, 6, 6, 1, 1));
    for (unsigned x = 1; x < 4; ++x)
        TexSprite(x, 1, 1, 1, x - 1, 1, x, 2);
    EXPECT_EQ(Px(3, 1), red);

    // The same texels read as 8-bit indices through a CLUT after a
    // 32-bit write.
    HOST_GsWritePixel(kTbp, 2, GS_PSMT8, 0, 0, 1);
    HOST_GsWritePixel(kCbp, 1, GS_PSMCT32, 1, 0, green);
    Reg(GS_TEX0_1, Tex0(kTbp, 2, GS_PSMT8, 0, 0, 1, 1, kCbp, 0, 0, 1));
    TexSprite(4, 0, 1, 1, 0, 0, 1, 1);
    EXPECT_EQ(Px(4, 0), green);
}

// Primitives of one set-up marking the pages they draw for the texture
// cache: one on the buffer's first page marks nothing for the next on its
// second, which the texture then sampled from that page must show.
TEST(GsTexture, SeesEachPageOneSetupDrawsInto)
{
    SetupDraw();
    const uint32_t red = 0x800000FF, blue = 0x80FF0000;
    Reg(GS_FRAME_2, Frame(kTbp / 32, 2, GS_PSMCT32));
    Reg(GS_ZBUF_2, Zbuf(8, 0, true));
    Reg(GS_XYOFFSET_2, 0);
    Reg(GS_SCISSOR_2, Scissor(0, 127, 0, 63));
    Reg(GS_TEST_2, TestReg(0, 1, 0, 0, 0, 0, 1));
    Sprite(0, 0, 128, 64, red, kPrimSprite | kCtxt2);
    Reg(GS_TEX0_1, Tex0(kTbp, 2, GS_PSMCT32, 7, 6, 1, 1));
    TexSprite(0, 0, 1, 1, 70, 5, 72, 7); // not one to one: sampled from the decoded texture
    EXPECT_EQ(Px(0, 0), red);
    // Pages are 64 x 32: the first sprite lies on page 0, the second on page 1.
    Sprite(2, 2, 6, 6, blue, kPrimSprite | kCtxt2);
    Sprite(66, 2, 74, 8, blue, kPrimSprite | kCtxt2);
    TexSprite(1, 0, 1, 1, 70, 5, 72, 7);
    EXPECT_EQ(Px(1, 0), blue);
}

// Scaled sprites with the same registers, memory written between them:
// writes outside the texture (their own frame's, a page far off) change
// nothing they show, and a write to a texel of the level read, level 0 or
// a mip level on pages of its own, is seen by the next sprite.
TEST(GsTexture, SameRegistersSeeWritesToTheLevelRead)
{
    const unsigned levelBase[2] = {kTbp, kTbp + 0x40}; // 8 x 8 and 4 x 4, two pages apart
    const uint32_t old[2] = {0x80102030, 0x80405060}, now = 0x80F0E0D0, far = 0x80123456;
    const u64      nearestMip = 1 | (1 << 2) | (2 << 6); // fixed LOD, one mip level, nearest
    for (unsigned lod = 0; lod < 2; ++lod)
    {
        SCOPED_TRACE(lod);
        SetupDraw();
        for (unsigned i = 0; i < 2; ++i)
            for (unsigned y = 0; y < 8u >> i; ++y)
                for (unsigned x = 0; x < 8u >> i; ++x)
                    HOST_GsWritePixel(levelBase[i], 1, GS_PSMCT32, x, y, old[i]);
        Reg(GS_TEX0_1, Tex0(kTbp, 1, GS_PSMCT32, 3, 3, 1, 1));
        Reg(GS_MIPTBP1_1, levelBase[1] | (1ull << 14));
        Reg(GS_TEX1_1, nearestMip | ((lod ? 16ull : static_cast<u64>(-16 & 0xFFF)) << 32));
        TexSprite(0, 0, 2, 2, 0, 0, 1, 1);
        TexSprite(2, 0, 2, 2, 0, 0, 1, 1);
        HOST_GsWritePixel(0x3000, 1, GS_PSMCT32, 0, 0, far);
        TexSprite(4, 0, 2, 2, 0, 0, 1, 1);
        HOST_GsWritePixel(levelBase[1 - lod], 1, GS_PSMCT32, 0, 0, now); // the level not read
        TexSprite(6, 0, 2, 2, 0, 0, 1, 1);
        HOST_GsWritePixel(levelBase[lod], 1, GS_PSMCT32, 0, 0, now);
        TexSprite(8, 0, 2, 2, 0, 0, 1, 1);
        for (unsigned x : {0u, 3u, 5u, 7u})
            EXPECT_EQ(Px(x, 1), old[lod]) << x;
        EXPECT_EQ(Px(9, 1), now);
    }
}

// Two states taking turns, differing in one register: each sprite shows
// what its state draws alone after a reset (a set-up made for one must not
// be taken for the other).
TEST(GsTexture, StatesTakingTurnsDrawTheirOwn)
{
    struct Case
    {
        const char* name;
        unsigned    reg;
        u64         a, b;
        unsigned    prim; // 0: a scaled textured sprite
    } cases[] = {
        {"FBA", GS_FBA_1, 0, 1, kPrimSprite},
        {"TEST", GS_TEST_1, TestReg(0, 1, 0, 0, 0, 0, 1), TestReg(1, 0, 0, 0, 0, 0, 1), kPrimSprite},
        {"FRAME", GS_FRAME_1, Frame(0, 1, GS_PSMCT32), Frame(0, 1, GS_PSMCT32, 0xFFFF), kPrimSprite},
        {"SCISSOR", GS_SCISSOR_1, Scissor(0, 63, 0, 63), Scissor(0, 63, 5, 63), kPrimSprite},
        {"XYOFFSET", GS_XYOFFSET_1, 0, 32 | (32ull << 32), kPrimSprite},
        {"SCANMSK", GS_SCANMSK, 0, 2, kPrimSprite},
        {"ALPHA", GS_ALPHA_1, Alpha(0, 2, 2, 2, 0x80), Alpha(0, 2, 2, 2, 0x40), kPrimSprite | kAbe},
        {"TEX0", GS_TEX0_1, Tex0(kTbp, 1, GS_PSMCT32, 0, 0, 1, 1), Tex0(kCbp, 1, GS_PSMCT32, 0, 0, 1, 1), 0},
    };
    const auto start = []
    {
        SetupDraw();
        HOST_GsWritePixel(kTbp, 1, GS_PSMCT32, 0, 0, 0x800000FF);
        HOST_GsWritePixel(kCbp, 1, GS_PSMCT32, 0, 0, 0x8000FF00);
        Reg(GS_TEX0_1, Tex0(kTbp, 1, GS_PSMCT32, 0, 0, 1, 1));
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto draw = [&](double x)
        {
            if (c.prim)
                Sprite(x, 4, x + 2, 6, 0x00604020, c.prim);
            else
                TexSprite(x, 4, 2, 2, 0, 0, 1, 1);
        };
        uint32_t alone[2][2];
        for (int k = 0; k < 2; ++k)
        {
            start();
            Reg(c.reg, k ? c.b : c.a);
            draw(0);
            alone[k][0] = Px(0, 4);
            alone[k][1] = Px(1, 5);
        }
        EXPECT_FALSE(alone[0][0] == alone[1][0] && alone[0][1] == alone[1][1]);
        start();
        for (unsigned i = 0; i < 4; ++i)
        {
            Reg(c.reg, i & 1 ? c.b : c.a);
            draw(4 * i);
            EXPECT_EQ(Px(4 * i, 4), alone[i & 1][0]) << i;
            EXPECT_EQ(Px(4 * i + 1, 5), alone[i & 1][1]) << i;
        }
    }
}

TEST(GsTexture, ResetForgetsTheResolvedClut)
{
    // Same CLUT key before and after a reset, different contents.
    for (uint32_t colour : {0x80000011u, 0x80000022u})
    {
        SetupDraw();
        HOST_GsWritePixel(kTbp, 2, GS_PSMT4, 0, 0, 0);
        HOST_GsWritePixel(kCbp, 1, GS_PSMCT32, 0, 0, colour);
        Reg(GS_TEX0_1, Tex0(kTbp, 2, GS_PSMT4, 0, 0, 1, 1, kCbp, 0, 0, 1));
        TexSprite(0, 0, 1, 1, 0, 0, 1, 1);
        EXPECT_EQ(Px(0, 0), colour);
    }
}

TEST(GsTexture, FollowsTexaBetweenPrimitivesWithTheSameTex0)
{
    // Only TEXA changes between the sprites: the texel's alpha must follow.
    SetupDraw();
    HOST_GsWritePixel(kTbp, 1, GS_PSMCT16, 0, 0, Pal16(4)); // alpha bit clear
    Reg(GS_TEX0_1, Tex0(kTbp, 1, GS_PSMCT16, 0, 0, 1, 1));
    for (unsigned x = 0; x < 3; ++x)
    {
        const u64 ta0 = 0x10 + x * 0x20;
        Texa(ta0, false, 0x7F);
        TexSprite(x, 0, 1, 1, 0, 0, 1, 1);
        EXPECT_EQ(Px(x, 0), Expand16(Pal16(4), ta0, 0x7F)) << "TA0 " << ta0;
    }
}

// A pass over a 256 x 64 frame in 16-column strips, each sprite reading the
// frame itself as a 1024 x 1024 texture (REPEAT, as full-screen passes set
// it) 16 columns to the left or right: reading the strip to the left sees
// what that strip's sprite has just written, to the right what was there.
TEST(GsTexture, FrameReadBackInStripsSeesWhatEachStripWrote)
{
    const struct
    {
        unsigned threads;
        int      shift;
    } cases[] = {{1, -16}, {1, 16}, {4, -16}, {4, 16}};
    for (const auto& c : cases)
    {
        SetupDraw();
        HOST_GsSetThreads(c.threads);
        Reg(GS_FRAME_1, Frame(0, 4, GS_PSMCT32));
        Reg(GS_SCISSOR_1, Scissor(0, 255, 0, 63));
        std::vector<uint32_t> want(256 * 64);
        for (size_t i = 0; i < want.size(); ++i)
            want[i] = 0x80000000u | ((static_cast<uint32_t>(i) * 2654435761u) >> 8);
        Upload(0, 4, GS_PSMCT32, 0, 0, 256, 64, want.data(), static_cast<unsigned>(want.size() * 4));
        Reg(GS_TEX0_1, Tex0(0, 4, GS_PSMCT32, 10, 10, 1, 1));
        Reg(GS_CLAMP_1, 0);
        for (int k = c.shift < 0 ? 1 : 0; k < (c.shift < 0 ? 16 : 15); ++k)
        {
            const int x0 = 16 * k, from = x0 + c.shift;
            TexSprite(x0, 0, 16, 64, from, 0, from + 16, 64);
            for (int y = 0; y < 64; ++y)
                for (int i = 0; i < 16; ++i)
                    want[static_cast<size_t>(y * 256 + x0 + i)] = want[static_cast<size_t>(y * 256 + from + i)];
        }
        int wrong = 0;
        for (unsigned y = 0; y < 64; ++y)
            for (unsigned x = 0; x < 256; ++x)
                wrong += HOST_GsReadPixel(0, 4, GS_PSMCT32, x, y) != want[y * 256 + x];
        EXPECT_EQ(wrong, 0) << c.threads << " threads, shift " << c.shift;
    }
    HOST_GsSetThreads(HOST_GsDefaultThreads());
}

// Two one-page textures drawn over and read back scaled, as the frame is
// read back as page textures: one drawn over whole decodes into the array
// the other decoded into last, and that one, read again with its pages
// unwritten, must show its own texels, not those decoded over them.
TEST(GsTexture, PageTexturesDrawnOverShowTheirOwnTexels)
{
    const unsigned threads[] = {1, 4};
    const uint32_t a1 = 0x80102030, b1 = 0x80405060, a2 = 0x80708090, b2 = 0x80A0B0C0;
    for (unsigned n : threads)
    {
        SetupDraw();
        HOST_GsSetThreads(n);
        Reg(GS_FRAME_1, Frame(0, 4, GS_PSMCT32));
        Reg(GS_SCISSOR_1, Scissor(0, 255, 0, 63));
        Reg(GS_XYOFFSET_2, 0);
        Reg(GS_SCISSOR_2, Scissor(0, 63, 0, 31));
        Reg(GS_TEST_2, TestReg(0, 1, 0, 0, 0, 0, 1));
        Reg(GS_CLAMP_1, 1 | 1 << 2);
        const auto draw = [](unsigned page, uint32_t colour)
        {
            Reg(GS_FRAME_2, Frame(kTbp / 32 + page, 1, GS_PSMCT32));
            Reg(GS_ZBUF_2, Zbuf(300, 0, true));
            Sprite(0, 0, 64, 32, colour, kPrimSprite | kCtxt2);
        };
        // Each page read twice as large into its own quarter of the frame.
        const auto read = [](unsigned page, int x)
        {
            Reg(GS_TEX0_1, Tex0(kTbp + 32 * page, 1, GS_PSMCT32, 6, 5, 1, 1));
            TexSprite(x, 0, 64, 64, 0, 0, 32, 32);
        };
        const auto shows = [](int x, uint32_t colour)
        {
            int wrong = 0;
            for (unsigned y = 0; y < 64; ++y)
                for (unsigned i = 0; i < 64; ++i)
                    wrong += HOST_GsReadPixel(0, 4, GS_PSMCT32, static_cast<unsigned>(x) + i, y) != colour;
            return wrong;
        };
        draw(0, a1);
        draw(1, b1);
        read(0, 0);
        read(1, 64);
        draw(1, b2);
        read(1, 64);
        draw(0, a2);
        read(0, 0);
        read(1, 128);
        EXPECT_EQ(shows(0, a2), 0) << n << " threads";
        EXPECT_EQ(shows(64, b2), 0) << n << " threads";
        EXPECT_EQ(shows(128, b2), 0) << n << " threads";
    }
    HOST_GsSetThreads(HOST_GsDefaultThreads());
}

// A texture drawn into between two passes that sample it (scaled four
// times, drawn over 16 times so that the queue goes to the drawing
// threads), on rows of one 16-row band or of many: the second pass shows
// what was drawn, the first what was there.
TEST(GsTexture, TextureDrawnBetweenTwoPassesThatReadIt)
{
    const struct
    {
        unsigned threads;
        int      rows;
    } cases[]            = {{1, 16}, {1, 256}, {4, 16}, {4, 256}};
    const uint32_t drawn = 0x80123456;
    for (const auto& c : cases)
    {
        SetupDraw();
        HOST_GsSetThreads(c.threads);
        Reg(GS_FRAME_1, Frame(0, 4, GS_PSMCT32));
        Reg(GS_ZBUF_1, Zbuf(300, 0, true));
        Reg(GS_SCISSOR_1, Scissor(0, 255, 0, 511));
        std::vector<uint32_t> tex(64 * 64);
        for (size_t i = 0; i < tex.size(); ++i)
            tex[i] = 0x80000000u | ((static_cast<uint32_t>(i) * 40503u) & 0xFFFFFF);
        Upload(kTbp, 1, GS_PSMCT32, 0, 0, 64, 64, tex.data(), static_cast<unsigned>(tex.size() * 4));
        Reg(GS_TEX0_1, Tex0(kTbp, 1, GS_PSMCT32, 6, 6, 1, 1));
        Reg(GS_CLAMP_1, 1 | 1 << 2);
        const auto pass = [&](int y0)
        {
            for (int i = 0; i < 16; ++i)
                TexSprite(0, y0, 256, c.rows, 0, 0, 64, c.rows / 4.0);
        };
        pass(0);
        // The texture's left half, drawn through context 2.
        DrawIntoTexture(300);
        Sprite(0, 0, 32, 64, drawn, kPrimSprite | kCtxt2);
        pass(256);
        int wrong = 0;
        for (unsigned y = 0; y < static_cast<unsigned>(c.rows); ++y)
            for (unsigned x = 0; x < 256; ++x)
            {
                const uint32_t before = tex[(y / 4) * 64 + x / 4];
                wrong += HOST_GsReadPixel(0, 4, GS_PSMCT32, x, y) != before;
                wrong += HOST_GsReadPixel(0, 4, GS_PSMCT32, x, 256 + y) != (x / 4 < 32 ? drawn : before);
            }
        EXPECT_EQ(wrong, 0) << c.threads << " threads, " << c.rows << " rows";
    }
    HOST_GsSetThreads(HOST_GsDefaultThreads());
}

// A buffer that queued sprites draw (a 64 x 64 texture scaled four times,
// enough for the drawing threads), then read back one to one in 16-column
// strips, as full-screen passes read the frame: each strip shows what the
// sprites drew, on one 16-row band or many. A strip read before the sprites
// keeps the texels decoded then, which they make stale; the others have
// none decoded yet (each case reads a texture of another height, laid out
// afresh).
TEST(GsTexture, PassReadingABufferQueuedSpritesDrawSeesThem)
{
    constexpr unsigned kBuf = 64 * 32; // page 64, clear of the frame's rows
    const struct
    {
        unsigned threads;
        int      rows;
        unsigned th;
    } cases[] = {{1, 16, 8}, {1, 256, 9}, {4, 16, 10}, {4, 256, 11}};
    for (const auto& c : cases)
    {
        SetupDraw();
        HOST_GsSetThreads(c.threads);
        Reg(GS_FRAME_1, Frame(0, 4, GS_PSMCT32));
        Reg(GS_ZBUF_1, Zbuf(300, 0, true));
        Reg(GS_SCISSOR_1, Scissor(0, 255, 0, 255));
        Reg(GS_CLAMP_1, 1 | 1 << 2);
        std::vector<uint32_t> tex(64 * 64);
        for (size_t i = 0; i < tex.size(); ++i)
            tex[i] = 0x80000000u | ((static_cast<uint32_t>(i) * 40503u) & 0xFFFFFF);
        Upload(kTbp, 1, GS_PSMCT32, 0, 0, 64, 64, tex.data(), static_cast<unsigned>(tex.size() * 4));
        const auto readStrip = [&](int k)
        {
            Reg(GS_TEX0_1, Tex0(kBuf, 4, GS_PSMCT32, 8, c.th, 1, 1));
            TexSprite(16 * k, 0, 16, c.rows, 16 * k, 0, 16 * k + 16, c.rows);
        };
        readStrip(0);
        // The sprites draw into the buffer through context 2.
        Reg(GS_FRAME_2, Frame(kBuf / 32, 4, GS_PSMCT32));
        Reg(GS_ZBUF_2, Zbuf(300, 0, true));
        Reg(GS_XYOFFSET_2, 0);
        Reg(GS_SCISSOR_2, Scissor(0, 255, 0, 255));
        Reg(GS_TEST_2, TestReg(0, 1, 0, 0, 0, 0, 1));
        Reg(GS_TEX0_2, Tex0(kTbp, 1, GS_PSMCT32, 6, 6, 1, 1));
        Reg(GS_CLAMP_2, 1 | 1 << 2);
        for (int i = 0; i < 4; ++i)
        {
            Reg(GS_PRIM, kPrimSprite | kTme | kFst | kCtxt2);
            Reg(GS_RGBAQ, 0x80808080);
            Reg(GS_UV, Uv(0, 0));
            Reg(GS_XYZ2, Xyz(0, 0));
            Reg(GS_UV, Uv(64, c.rows / 4.0));
            Reg(GS_XYZ2, Xyz(256, c.rows));
        }
        for (int k = 15; k >= 0; --k) // the first strips read have no texels decoded yet
            readStrip(k);
        int wrong = 0;
        for (unsigned y = 0; y < static_cast<unsigned>(c.rows); ++y)
            for (unsigned x = 0; x < 256; ++x)
                wrong += HOST_GsReadPixel(0, 4, GS_PSMCT32, x, y) != tex[(y / 4) * 64 + x / 4];
        EXPECT_EQ(wrong, 0) << c.threads << " threads, " << c.rows << " rows";
    }
    HOST_GsSetThreads(HOST_GsDefaultThreads());
}

// More textures than the decoded-texture cache holds, each drawn by a
// sprite that waits in the queue for the drawing threads while the next
// texture is decoded (too few pixels to start them), some sent again and
// all drawn again: every band shows its own.
TEST(GsTexture, MoreTexturesThanTheCacheHoldsWhileTheirSpritesWait)
{
    constexpr unsigned kTextures = 40;
    const auto         texel     = [](unsigned i, unsigned u, unsigned v, unsigned round)
    { return 0x80000000u | ((i * 977u + u * 131u + v * 7919u + round * 104729u) & 0xFFFFFF); };
    for (unsigned threads : {1u, 4u})
    {
        SetupDraw();
        HOST_GsSetThreads(threads);
        Reg(GS_FRAME_1, Frame(0, 4, GS_PSMCT32));
        Reg(GS_ZBUF_1, Zbuf(300, 0, true));
        Reg(GS_SCISSOR_1, Scissor(0, 255, 0, 16 * kTextures * 2 - 1));
        Reg(GS_CLAMP_1, 1 | 1 << 2);
        for (unsigned round = 0; round < 2; ++round)
        {
            for (unsigned i = 0; i < kTextures; ++i)
            {
                std::vector<uint32_t> tex(64 * 16);
                for (unsigned v = 0; v < 16; ++v)
                    for (unsigned u = 0; u < 64; ++u)
                        tex[v * 64 + u] = texel(i, u, v, round);
                const unsigned bp = (200 + i * 2) * 32;
                if (round == 0 || i % 3 == 0) // some are sent again
                    Upload(bp, 1, GS_PSMCT32, 0, 0, 64, 16, tex.data(), static_cast<unsigned>(tex.size() * 4));
            }
            for (unsigned i = 0; i < kTextures; ++i)
            {
                Reg(GS_TEX0_1, Tex0((200 + i * 2) * 32, 1, GS_PSMCT32, 6, 4, 1, 1));
                const double y = 16.0 * (i + round * kTextures);
                TexSprite(0, y, 64, 16, 0, 0, 64, 16);
            }
        }
        int wrong = 0;
        for (unsigned round = 0; round < 2; ++round)
            for (unsigned i = 0; i < kTextures; ++i)
                for (unsigned v = 0; v < 16; ++v)
                    for (unsigned x = 0; x < 64; ++x)
                    {
                        const unsigned sent = round == 1 && i % 3 == 0 ? 1 : 0;
                        wrong += HOST_GsReadPixel(0, 4, GS_PSMCT32, x, 16 * (i + round * kTextures) + v) !=
                                 texel(i, x, v, sent);
                    }
        EXPECT_EQ(wrong, 0) << threads << " threads";
    }
    HOST_GsSetThreads(HOST_GsDefaultThreads());
}

// Uploads while sprites wait in the queue: one into the frame they draw
// lands over them, one into the texture they read leaves them the texels
// they were queued with, and the next sprite reads the new ones.
TEST(GsTexture, UploadsBetweenQueuedSprites)
{
    const uint32_t drawn = 0x80102030, sent = 0x80405060, before = 0x80708090, after = 0x80A0B0C0;
    for (unsigned threads : {1u, 4u})
    {
        SetupDraw();
        HOST_GsSetThreads(threads);
        Reg(GS_FRAME_1, Frame(0, 4, GS_PSMCT32));
        Reg(GS_SCISSOR_1, Scissor(0, 255, 0, 255));
        Reg(GS_CLAMP_1, 1 | 1 << 2);
        for (int i = 0; i < 4; ++i)
            Sprite(0, 0, 256, 128, drawn);
        const std::vector<uint32_t> block(32 * 32, sent);
        Upload(0, 4, GS_PSMCT32, 16, 16, 32, 32, block.data(), static_cast<unsigned>(block.size() * 4));
        const std::vector<uint32_t> tex1(16 * 16, before), tex2(16 * 16, after);
        Upload(kTbp, 1, GS_PSMCT32, 0, 0, 16, 16, tex1.data(), static_cast<unsigned>(tex1.size() * 4));
        Reg(GS_TEX0_1, Tex0(kTbp, 1, GS_PSMCT32, 4, 4, 1, 1));
        TexSprite(0, 128, 256, 64, 0, 0, 16, 16);
        Upload(kTbp, 1, GS_PSMCT32, 0, 0, 16, 16, tex2.data(), static_cast<unsigned>(tex2.size() * 4));
        TexSprite(0, 192, 256, 64, 0, 0, 16, 16);
        int wrong = 0;
        for (unsigned y = 0; y < 256; ++y)
            for (unsigned x = 0; x < 256; ++x)
            {
                const bool     inBlock = x >= 16 && x < 48 && y >= 16 && y < 48;
                const uint32_t want    = y < 128 ? (inBlock ? sent : drawn) : (y < 192 ? before : after);
                wrong += HOST_GsReadPixel(0, 4, GS_PSMCT32, x, y) != want;
            }
        EXPECT_EQ(wrong, 0) << threads << " threads";
    }
    HOST_GsSetThreads(HOST_GsDefaultThreads());
}

// Textures sent one after another into one place, each drawn scaled (16
// times over, so that the queue goes to the drawing threads): a texture sent
// again finds its old decode, whether another was sent between or the same
// bytes again, while one texel changed, or the texture drawn over, is seen
// by the next sprite.
TEST(GsTexture, TextureSentAgainIntoOnePlace)
{
    const auto texture = [](uint32_t seed)
    {
        std::vector<uint32_t> tex(64 * 64);
        for (size_t i = 0; i < tex.size(); ++i)
            tex[i] = 0x80000000u | ((static_cast<uint32_t>(i) * 40503u + seed * 2654435761u) & 0xFFFFFF);
        return tex;
    };
    const uint32_t drawn = 0x80123456;
    for (unsigned threads : {1u, 4u})
    {
        // Textures of their own: the cache outlives a reset.
        const std::vector<uint32_t> a = texture(threads), b = texture(threads + 100);
        std::vector<uint32_t>       changed = a;
        changed[7 * 64 + 5] ^= 0x10101;
        SetupDraw();
        HOST_GsSetThreads(threads);
        Reg(GS_FRAME_1, Frame(0, 4, GS_PSMCT32));
        Reg(GS_ZBUF_1, Zbuf(300, 0, true));
        Reg(GS_SCISSOR_1, Scissor(0, 255, 0, 511));
        Reg(GS_TEX0_1, Tex0(kTbp, 1, GS_PSMCT32, 6, 6, 1, 1));
        Reg(GS_CLAMP_1, 1 | 1 << 2);
        std::vector<std::vector<uint32_t>> want;
        const auto                         send = [&](const std::vector<uint32_t>& tex)
        { Upload(kTbp, 1, GS_PSMCT32, 0, 0, 64, 64, tex.data(), static_cast<unsigned>(tex.size() * 4)); };
        // Draws the next 128 x 128 square and returns the texels decoded for it.
        const auto draw = [&](const std::vector<uint32_t>& shows)
        {
            const double   x = 128.0 * (want.size() % 2), y = 128.0 * static_cast<double>(want.size() / 2);
            const uint64_t before = gs::TexelsDecoded();
            for (int i = 0; i < 16; ++i)
                TexSprite(x, y, 128, 128, 0, 0, 64, 64);
            want.push_back(shows);
            return gs::TexelsDecoded() - before;
        };
        send(a);
        EXPECT_GT(draw(a), 0u) << threads << " threads";
        send(b);
        EXPECT_GT(draw(b), 0u) << threads << " threads";
        send(a);
        EXPECT_EQ(draw(a), 0u) << threads << " threads: sent again after another";
        send(a);
        EXPECT_EQ(draw(a), 0u) << threads << " threads: the same bytes again";
        send(changed);
        EXPECT_GT(draw(changed), 0u) << threads << " threads";
        // The texture's left half drawn over through context 2.
        DrawIntoTexture(300);
        Sprite(0, 0, 32, 64, drawn, kPrimSprite | kCtxt2);
        std::vector<uint32_t> over = changed;
        for (size_t i = 0; i < over.size(); ++i)
            over[i] = i % 64 < 32 ? drawn : over[i];
        draw(over);
        send(b);
        draw(b);
        int wrong = 0;
        for (size_t k = 0; k < want.size(); ++k)
            for (unsigned y = 0; y < 128; ++y)
                for (unsigned x = 0; x < 128; ++x)
                    wrong += HOST_GsReadPixel(0, 4, GS_PSMCT32, 128 * (k % 2) + x, 128 * (k / 2) + y) !=
                             want[k][(y / 2) * 64 + x / 2];
        EXPECT_EQ(wrong, 0) << threads << " threads";
    }
    HOST_GsSetThreads(HOST_GsDefaultThreads());
}

// Rows of texels read eight at a time (the vector form) give what the
// texel-by-texel form gives: read straight from memory by a one-to-one
// sprite starting off a group's edge and crossing pages, and decoded for a
// scaled one. Black and alpha-bit texels take TEXA's alphas.
TEST(GsTexture, TexelRowsReadInGroupsMatchTexelByTexel)
{
    const struct
    {
        const char* name;
        unsigned    psm;
    } formats[]          = {{"CT32", GS_PSMCT32}, {"CT24", GS_PSMCT24},   {"Z32", GS_PSMZ32}, {"Z24", GS_PSMZ24},
                            {"CT16", GS_PSMCT16}, {"CT16S", GS_PSMCT16S}, {"T8H", GS_PSMT8H}};
    const unsigned level = HOST_GsVectorLevel();
    for (const auto& f : formats)
    {
        std::vector<std::vector<uint32_t>> frames(level + 1);
        for (unsigned vector = 0; vector <= level; ++vector)
        {
            SetupDraw();
            HOST_GsSetVectorLevel(vector);
            Reg(GS_FRAME_1, Frame(0, 4, GS_PSMCT32));
            Reg(GS_SCISSOR_1, Scissor(0, 255, 0, 31));
            Texa(0x55, true, 0x90);
            for (unsigned p = 0; p < 256; ++p)
                HOST_GsWritePixel(kCbp, 1, GS_PSMCT32, p % 16, p / 16, Pal32(p));
            for (unsigned y = 0; y < 16; ++y)
                for (unsigned x = 0; x < 256; ++x)
                {
                    const unsigned i = y * 256 + x;
                    uint32_t       c = (i * 2654435761u) ^ (i << 7);
                    if (i % 7 == 0)
                        c = 0;
                    else if (i % 11 == 0)
                        c = 0x8000;
                    HOST_GsWritePixel(kTbp, 4, f.psm, x, y, c);
                }
            Reg(GS_TEX0_1, Tex0(kTbp, 4, f.psm, 8, 4, 1, 1, kCbp, GS_PSMCT32, 0, 1));
            TexSprite(0, 0, 240, 16, 3, 0, 243, 16);  // one to one
            TexSprite(0, 16, 256, 16, 5, 0, 133, 16); // scaled: decoded
            for (unsigned y = 0; y < 32; ++y)
                for (unsigned x = 0; x < 256; ++x)
                    frames[vector].push_back(HOST_GsReadPixel(0, 4, GS_PSMCT32, x, y));
        }
        if (level == 0)
            continue; // no vector form on this machine
        for (unsigned vector = 1; vector <= level; ++vector)
        {
            int wrong = 0;
            for (size_t i = 0; i < frames[0].size(); ++i)
                wrong += frames[0][i] != frames[vector][i];
            EXPECT_EQ(wrong, 0) << f.name << " at vector level " << vector;
        }
        EXPECT_NE(frames[level][3], frames[level][4]) << f.name;
    }
    HOST_GsSetVectorLevel(level);
}

// A 16-bit texture copied one to one onto a 16-bit frame gives what the
// reference pipeline draws: the alpha bit from TEXA (black texels under
// AEM), from the vertex without TCC, or forced by FBA, and masked bits kept.
TEST(GsTexture, SixteenBitTextureCopiedOntoSixteenBitFrame)
{
    const struct
    {
        const char* name;
        unsigned    tcc, fba, fbmsk, ta0, ta1, vertexAlpha;
        bool        aem;
    } cases[] = {
        {"TEXA", 1, 0, 0, 0x80, 0x00, 0x00, true},
        {"TEXA, no AEM", 1, 0, 0, 0x80, 0xFF, 0x00, false},
        {"vertex alpha", 0, 0, 0, 0x00, 0x00, 0x80, false},
        {"FBA", 1, 1, 0, 0x00, 0x00, 0x00, true},
        {"masked", 1, 0, 0x8000F800, 0x80, 0x00, 0x00, true},
    };
    for (const auto& c : cases)
    {
        std::vector<uint32_t> frames[2];
        for (unsigned reference = 0; reference < 2; ++reference)
        {
            SetupDraw();
            HOST_GsSetScalarReference(reference != 0);
            Reg(GS_FRAME_1, Frame(0, 2, GS_PSMCT16, c.fbmsk));
            Reg(GS_SCISSOR_1, Scissor(0, 127, 0, 15));
            Reg(GS_FBA_1, c.fba);
            Texa(c.ta0, c.aem, c.ta1);
            for (unsigned y = 0; y < 16; ++y)
                for (unsigned x = 0; x < 128; ++x)
                {
                    const unsigned i = y * 128 + x;
                    HOST_GsWritePixel(0, 2, GS_PSMCT16, x, y, 0x5555);
                    HOST_GsWritePixel(kTbp, 2, GS_PSMCT16, x, y, i % 5 == 0 ? (i & 1) << 15 : i * 40503u);
                }
            Reg(GS_TEX0_1, Tex0(kTbp, 2, GS_PSMCT16, 7, 4, c.tcc, 1));
            TexSprite(1, 0, 120, 16, 5, 0, 125, 16, 0x80808000u | (c.vertexAlpha << 24));
            for (unsigned y = 0; y < 16; ++y)
                for (unsigned x = 0; x < 128; ++x)
                    frames[reference].push_back(HOST_GsReadPixel(0, 2, GS_PSMCT16, x, y));
        }
        HOST_GsSetScalarReference(false);
        int wrong = 0;
        for (size_t i = 0; i < frames[0].size(); ++i)
            wrong += frames[0][i] != frames[1][i];
        EXPECT_EQ(wrong, 0) << c.name;
        EXPECT_NE(frames[0][2], 0x5555u) << c.name;
    }
}

// Sprites queued one after another over the same pixels, each differing
// from the one before only in its texture coordinates (UV, ST or Q) or
// its colour: the queue keeps each one's own vertices, and with the
// drawing threads the pixels are those of one thread.
TEST(GsTexture, QueuedSpritesDifferingOnlyInOneFieldKeepTheirOwn)
{
    enum Field
    {
        kUv,
        kSt,
        kQ,
        kColour
    };
    std::vector<uint32_t> tex(16 * 16);
    for (size_t i = 0; i < tex.size(); ++i)
        tex[i] = 0x80000000u | ((static_cast<uint32_t>(i) * 2654435761u) >> 8);
    for (Field field : {kUv, kSt, kQ, kColour})
    {
        std::vector<unsigned> one;
        for (unsigned threads : {1u, 4u})
        {
            SetupDraw();
            HOST_GsSetThreads(threads);
            Upload(kTbp, 1, GS_PSMCT32, 0, 0, 16, 16, tex.data(), static_cast<unsigned>(tex.size() * 4));
            Reg(GS_TEX0_1, Tex0(kTbp, 1, GS_PSMCT32, 4, 4, 1, field == kColour ? 0 : 1));
            Reg(GS_CLAMP_1, 0);
            for (int k = 0; k < 2; ++k)
            {
                const double at = 8.0 * k;
                switch (field)
                {
                case kUv:
                    TexSprite(0, 0, 8, 8, at, at, at + 8, at + 8);
                    break;
                case kSt:
                case kQ:
                {
                    // ST that differs over the same Q, or the same ST over a Q
                    // that differs.
                    const float q = field == kQ && k ? 2.0f : 1.0f, s = field == kSt && k ? 0.25f : 0.0f;
                    Reg(GS_PRIM, kPrimSprite | kTme);
                    Reg(GS_ST, St(0.25f + s, 0.25f + s));
                    Reg(GS_RGBAQ, Rgbaq(0x80, 0x80, 0x80, 0x80, q));
                    Reg(GS_XYZ2, Xyz(0, 0));
                    Reg(GS_ST, St(0.75f + s, 0.75f + s));
                    Reg(GS_XYZ2, Xyz(8, 8));
                    break;
                }
                case kColour:
                    TexSprite(0, 0, 8, 8, 0, 0, 8, 8, k ? 0x80402010u : 0x80808080u);
                    break;
                }
            }
            HOST_GsWriteReg(GS_FINISH, 0);
            if (threads == 1)
                one = Pixels64();
            else
                EXPECT_EQ(Pixels64(), one) << "field " << field;
        }
        if (field == kUv)
        {
            EXPECT_EQ(one[3 * 64 + 3], tex[11 * 16 + 11]) << "the second sprite's texels";
        }
    }
    HOST_GsSetThreads(HOST_GsDefaultThreads());
}

// A slot whose level outgrows its texel memory hands that memory on to the
// next slot that grows into its size, texels of the old level and all: the
// level laid out there shows its own texels, decoded tile by tile as its
// sprite needs them. Hundreds of 8 x 8 levels fill the cache, a 64 x 64
// one grows a slot, the small ones are drawn again so that slot is the
// least recently used, a 256 x 256 level grows it further, and the next
// 64 x 64 level grows another slot into the memory the first gave up. (A
// suite run in a process of its own: the cache outlives a reset, and other
// tests' levels would change which slots are taken.)
TEST(GsTextureMemory, SlotsGrowingIntoMemoryAnotherGaveUp)
{
    constexpr unsigned kSmall = 5120, kRows = 32 * 150; // pages 160-309, 64 texels wide
    constexpr unsigned kFirst = 200 * 32, kLarge = 256 * 32, kSecond = 300 * 32;
    SetupDraw();
    HOST_GsSetThreads(1);
    Reg(GS_FRAME_1, Frame(0, 8, GS_PSMCT32));
    Reg(GS_ZBUF_1, Zbuf(400, 0, true));
    Reg(GS_SCISSOR_1, Scissor(0, 511, 0, 511));
    Reg(GS_CLAMP_1, 1 | 1 << 2);
    // Written, not sent: no slot keeps a copy of its texture's bytes, which
    // would change the order slots are taken in.
    const auto fill = [](unsigned bp, unsigned bw, unsigned w, unsigned h)
    {
        for (unsigned y = 0; y < h; ++y)
            for (unsigned x = 0; x < w; ++x)
                HOST_GsWritePixel(bp, bw, GS_PSMCT32, x, y, 0x80000000u | (((y * w + x) * 2654435761u) >> 8));
    };
    fill(kSmall, 1, 64, kRows);
    fill(kLarge, 4, 256, 256);
    // Each level drawn twice its size, so that its texels are decoded.
    const auto draw = [](unsigned bp, unsigned bw, unsigned log2)
    {
        const double size = 1 << log2;
        Reg(GS_TEX0_1, Tex0(bp, bw, GS_PSMCT32, log2, log2, 1, 1));
        TexSprite(0, 0, 2 * size, 2 * size, 0, 0, size, size);
    };
    const auto wrong = [](unsigned bp, unsigned bw, unsigned size)
    {
        int n = 0;
        for (unsigned y = 0; y < 2 * size; ++y)
            for (unsigned x = 0; x < 2 * size; ++x)
                n += HOST_GsReadPixel(0, 8, GS_PSMCT32, x, y) != HOST_GsReadPixel(bp, bw, GS_PSMCT32, x / 2, y / 2);
        return n;
    };
    for (unsigned i = 0; i < 600; ++i)
        draw(kSmall + i, 1, 3);
    draw(kFirst, 1, 6);
    EXPECT_EQ(wrong(kFirst, 1, 64), 0);
    for (unsigned i = 600; i < 1200; ++i)
        draw(kSmall + i, 1, 3);
    draw(kLarge, 4, 8);
    EXPECT_EQ(wrong(kLarge, 4, 256), 0);
    draw(kSecond, 1, 6);
    EXPECT_EQ(wrong(kSecond, 1, 64), 0);
    HOST_GsSetThreads(HOST_GsDefaultThreads());
}
