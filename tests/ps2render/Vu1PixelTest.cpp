// What the transform microcode draws, on the GS model's pixels.
#include "Vu1Harness.h"
#include "host/GsTestUtil.h"

namespace
{
// Context 0's block: no blending, Z test ALWAYS without writes, TEX0 as given.
void SetContext(u64 tex0)
{
    std::vector<VuQword> b = {VU_Command(COMMAND_SET_CONTEXT_INFO, 2, 3, 1), VU_Command(COMMAND_FINISHED),
                              VU_GifTag(9, false, false, 0, 0, 1, 0xE)};
    b.push_back(VU_AD(REG_ALPHA, 0));
    b.push_back(VU_AD(REG_TEST, gst::TestReg(0, 1, 0, 0, 0, 0, 1)));
    b.push_back(VU_AD(REG_ZBUF, gst::Zbuf(8, 0, true)));
    b.push_back(VU_AD(GS_CLAMP_1, 0));
    b.push_back(VU_AD(GS_TEXFLUSH, 0));
    b.push_back(VU_AD(GS_TEX1_1, 0));
    b.push_back(VU_AD(GS_TEX0_1, tex0));
    b.push_back(VU_AD(GS_TEXFLUSH, 0));
    b.push_back(VU_AD(GS_TEXFLUSH, 0));
    b.push_back(VU_Qword(0u));
    RunVu(b);
}

void SetMatrices(u32 flags, const float two[16])
{
    std::vector<VuQword> b = {VU_Command(COMMAND_SET_TRANS_MATRIX_ONE, 4), VU_Command(COMMAND_SET_TRANS_MATRIX_TWO, 8),
                              VU_Command(COMMAND_SET_RUNTIME_FLAGS, 12), VU_Command(COMMAND_FINISHED)};
    for (int r = 0; r < 4; ++r)
        b.push_back(M(r == 0, r == 1, r == 2, r == 3));
    for (int r = 0; r < 4; ++r)
        b.push_back(M(two[4 * r], two[4 * r + 1], two[4 * r + 2], two[4 * r + 3]));
    b.push_back(VU_Qword(flags));
    RunVu(b);
    VuMem(VU_MEM_FLAGS).x = flags; // the clip flag comes from the flag packets, not this command
}

void DrawTriangle(const float v[3][5], u32 prim, u32 fanPrim, VuQword colour)
{
    std::vector<VuQword> b = {VU_Command(COMMAND_TRANSFORM, 3, 6),
                              VU_Command(COMMAND_KICK, 1, 3, VU_MEM_STQ),
                              VU_Command(COMMAND_FINISHED),
                              VU_GifTag(3, true, true, prim, 0, 3, 0x512),
                              VU_GifTag(0, true, true, fanPrim, 0, 3, 0x512),
                              VuQword{0, 1, 2, 0}};
    for (u32 i = 0; i < 3; ++i)
        PutVertex(b, v[i][3], v[i][4], colour, v[i][0], v[i][1], v[i][2], i);
    RunVu(b);
}

} // namespace

TEST_F(Vu1Test, TexturedTriangleLandsOnTheSamePixelsAsDrawnDirectly)
{
    // An 8 x 8 texture of distinct texels at block 64.
    gst::SetupDraw();
    unsigned texels[64];
    for (unsigned i = 0; i < 64; ++i)
        texels[i] = 0xFF000000u | (i * 4) << 16 | (255 - i * 4) << 8 | (i & 7) * 32;
    gst::Upload(64, 1, GS_PSMCT32, 0, 0, 8, 8, texels, sizeof(texels));
    const u64 tex0 = gst::Tex0(64, 1, GS_PSMCT32, 3, 3, 1, 1);

    // Perspective: matrix two halves everything through w = 2.
    const float two[16]   = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2};
    const float tri[3][5] = {{4, 3, 10, 0.0f, 0.0f}, {58, 9, 10, 1.0f, 0.25f}, {17, 60, 10, 0.5f, 1.0f}};

    // Drawn directly: the same vertices as a PACKED-equivalent register sequence.
    gst::Reg(GS_TEX0_1, tex0);
    gst::Reg(GS_TEX1_1, 0);
    gst::Reg(GS_CLAMP_1, 0);
    gst::Reg(GS_PRIM, gst::kPrimTri | gst::kIip | gst::kTme);
    for (const auto& v : tri)
    {
        gst::Reg(GS_ST, gst::St(v[3] * 0.5f, v[4] * 0.5f));
        gst::Reg(GS_RGBAQ, gst::Rgbaq(128, 128, 128, 128, 0.5f));
        gst::Reg(GS_XYZ2, gst::Xyz(v[0], v[1], (u64)(v[2] * 16)));
    }
    std::vector<unsigned> direct = gst::Pixels64();

    gst::SetupDraw();
    gst::Upload(64, 1, GS_PSMCT32, 0, 0, 8, 8, texels, sizeof(texels));
    SetContext(tex0);
    SetMatrices(0, two);
    DrawTriangle(tri, gst::kPrimTri | gst::kIip | gst::kTme, 0, VuQword{128, 128, 128, 128});
    std::vector<unsigned> micro = gst::Pixels64();

    int drawn = 0;
    for (unsigned p : direct)
        drawn += p != 0;
    EXPECT_GT(drawn, 1000);
    EXPECT_EQ(micro, direct);
}

TEST_F(Vu1Test, TriangleAcrossTheNearPlaneIsClippedOnScreen)
{
    // Clip space to a 60-pixel square around (32, 32).
    const float two[16]       = {30, 0, 0, 0, 0, 30, 0, 0, 0, 0, 100, 0, 32, 32, 200, 1};
    const float inFront[3][5] = {{-0.5f, -0.5f, 0, 0, 0}, {0.5f, -0.5f, 0, 0, 0}, {0, 0.5f, 0, 0, 0}};
    const float across[3][5]  = {{-0.5f, -0.5f, 0, 0, 0}, {0.5f, -0.5f, 0, 0, 0}, {0, 0.5f, -3, 0, 0}};
    const u32   prim = gst::kPrimTri, fan = gst::kPrimTriFan;

    gst::SetupDraw();
    SetContext(0);
    SetMatrices(VU_FLAG_CLIP, two);
    DrawTriangle(inFront, prim, fan, VuQword{255, 0, 0, 128});
    EXPECT_NE(gst::Px(32, 22), 0u);
    EXPECT_NE(gst::Px(32, 35), 0u);

    gst::SetupDraw();
    SetContext(0);
    SetMatrices(VU_FLAG_CLIP, two);
    DrawTriangle(across, prim, fan, VuQword{255, 0, 0, 128});
    // Cut where the edges to the far vertex meet z = -w: a third of the way, y = 32 + 30 (-1/6) = 27.
    EXPECT_NE(gst::Px(32, 22), 0u);
    EXPECT_EQ(gst::Px(32, 30), 0u);
    EXPECT_EQ(gst::Px(32, 40), 0u);
    int drawn = 0;
    for (unsigned p : gst::Pixels64())
        drawn += p != 0;
    EXPECT_GT(drawn, 100);
    EXPECT_LT(drawn, 350) << "the whole triangle would cover about 450";
}

// The shadow-receiving pass: context 3 tests the shadow texture's alpha
// GREATER than 125 and blends the destination by FIX / 128, so the ground
// darkens exactly where the texture's caster alpha covers it.
TEST_F(Vu1Test, TheShadowPassDarkensWhereTheShadowTextureCoversTheGround)
{
    gst::SetupDraw();
    gst::Sprite(0, 0, 64, 64, unsigned(gst::Rgbaq(200, 100, 50, 128)));
    // The shadow texture at block 64: caster alpha in its left half only.
    unsigned shadow[64 * 64];
    for (unsigned i = 0; i < 64 * 64; ++i)
        shadow[i] = (i % 64 < 32 ? 0xFF000000u : 0x10000000u) | 0x00FFFFFFu;
    gst::Upload(64, 1, GS_PSMCT32, 0, 0, 64, 64, shadow, sizeof(shadow));

    // Context 3's block, as the render manager's pass set-up gives it: the
    // destination times FIX (64: a half), alpha test GREATER 125, no Z writes.
    std::vector<VuQword> b = {VU_Command(COMMAND_SET_CONTEXT_INFO, 2, 3, VU_CONTEXT_STRIDE * 3 + 1),
                              VU_Command(COMMAND_FINISHED), VU_GifTag(9, false, false, 0, 0, 1, 0xE)};
    b.push_back(VU_AD(REG_ALPHA, gst::Alpha(1, 2, 2, 2, 64)));
    b.push_back(VU_AD(REG_TEST, gst::TestReg(1, 6, 125, 0, 0, 0, 1)));
    b.push_back(VU_AD(REG_ZBUF, gst::Zbuf(8, 0, true)));
    b.push_back(VU_AD(GS_CLAMP_1, 0));
    b.push_back(VU_AD(GS_TEXFLUSH, 0));
    b.push_back(VU_AD(GS_TEX1_1, 0));
    b.push_back(VU_AD(GS_TEX0_1, gst::Tex0(64, 1, GS_PSMCT32, 6, 6, 1, 0)));
    b.push_back(VU_AD(GS_TEXFLUSH, 0));
    b.push_back(VU_AD(GS_TEXFLUSH, 0));
    b.push_back(VU_Qword(0u));
    RunVu(b);

    // Screen space through w = 2; the shadow coordinates span the texture,
    // their alpha 128 leaving the texture's alpha as it is.
    const float two[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2};
    SetMatrices(VU_FLAG_RECEIVE_SHADOW, two);
    const float corner[4][2] = {{0, 0}, {64, 0}, {0, 64}, {64, 64}};
    for (u32 i = 0; i < 4; ++i)
    {
        VuMem(VU_MEM_SHADOW_COORDS + i)   = M(corner[i][0] / 64.0f, corner[i][1] / 64.0f, 1.0f, 0.0f);
        VuMem(VU_MEM_SHADOW_COORDS + i).w = 128;
    }
    const u32            prim = gst::kPrimTri | gst::kTme | gst::kAbe;
    std::vector<VuQword> g    = {VU_Command(COMMAND_TRANSFORM, 4, 7),
                                 VU_Command(COMMAND_SHADOW_KICK, 1, 3, 101),
                                 VU_Command(COMMAND_FINISHED),
                                 VU_GifTag(6, true, true, prim, 0, 3, 0x512),
                                 VU_GifTag(0, true, true, gst::kPrimTriFan | gst::kTme | gst::kAbe, 0, 3, 0x512),
                                 VuQword{0, 1, 2, 0},
                                 VuQword{1, 3, 2, 0}};
    for (u32 i = 0; i < 4; ++i)
        PutVertex(g, 0, 0, VuQword{128, 128, 128, 128}, corner[i][0], corner[i][1], 10, i);
    RunVu(g);

    EXPECT_EQ(VU1_TransformCodeStats().badCommands, 0u);
    EXPECT_EQ(VU1_TransformCodeStats().kicks, 1u);
    for (unsigned y : {4u, 32u, 60u})
    {
        EXPECT_EQ(gst::Px(8, y) & 0xFFFFFF, 25u << 16 | 50u << 8 | 100u) << y << ": darkened by 64 / 128";
        EXPECT_EQ(gst::Px(56, y) & 0xFFFFFF, 50u << 16 | 100u << 8 | 200u) << y << ": alpha 16 fails the test";
    }
}
