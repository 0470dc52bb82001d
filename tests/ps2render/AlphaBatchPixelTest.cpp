// The alpha manager's batch packet run by DMA through the transform
// microcode onto the GS model: a triangle at alpha 0.5 over a blue ground
// with an ordinary blend shows half of each.
#include "Vu1Harness.h"
#include "engine/gfx/display_list.h"
#include "host/GsTestUtil.h"
#include "ps2render/AlphaManager.h"
#include "support/ArenaBuffer.h"

namespace
{
TEST_F(Vu1Test, AHalfTranslucentAlphaBatchBlendsHalfAndHalf)
{
    gst::SetupDraw();
    unsigned white[64];
    for (unsigned& t : white)
        t = 0xFFFFFFFFu;
    gst::Upload(64, 1, GS_PSMCT32, 0, 0, 8, 8, white, sizeof(white));
    gst::Sprite(0, 0, 64, 64, unsigned(gst::Rgbaq(0, 0, 200, 128)));
    // What the alpha manager's render states and material put on the GS:
    // the ordinary blend (Cs - Cd) x As + Cd and a white texture whose alpha
    // is not used (TCC 0, modulate).
    gst::Reg(GS_ALPHA_1, gst::Alpha(0, 1, 0, 1, 0x80));
    gst::Reg(GS_TEX0_1, gst::Tex0(64, 1, GS_PSMCT32, 3, 3, 0, 0));
    gst::Reg(GS_TEX1_1, 0);
    gst::Reg(GS_CLAMP_1, 0);
    // Clip space to a 60-pixel square around (32, 32).
    const float          two[16] = {30, 0, 0, 0, 0, 30, 0, 0, 0, 0, 100, 0, 32, 32, 200, 1};
    std::vector<VuQword> b = {VU_Command(COMMAND_SET_TRANS_MATRIX_ONE, 4), VU_Command(COMMAND_SET_TRANS_MATRIX_TWO, 8),
                              VU_Command(COMMAND_FINISHED), VU_Command(COMMAND_FINISHED)};
    for (int r = 0; r < 4; ++r)
        b.push_back(M(r == 0, r == 1, r == 2, r == 3));
    for (int r = 0; r < 4; ++r)
        b.push_back(M(two[4 * r], two[4 * r + 1], two[4 * r + 2], two[4 * r + 3]));
    RunVu(b);

    // Red at alpha 128 of 255: the packet halves both, as the GS reads them.
    ArenaBuffer<AlphaTriContainer> store(1); // read in place by a REF tag
    AlphaTriContainer&             tri = store[0];
    tri.m_Points[0].Set(-0.5f, -0.5f, 0.0f);
    tri.m_Points[1].Set(0.5f, -0.5f, 0.0f);
    tri.m_Points[2].Set(0.0f, 0.5f, 0.0f);
    for (color& c : tri.m_Colours)
        c = color(255, 0, 0, 128);
    CPS2AlphaManager::BuildTrianglePacket(tri);
    DList.Init(0x4000);
    u8* const                start = DList.m_Cursor;
    const AlphaTriContainer* one   = store.data();
    matrix4                  identity;
    identity.Identity();
    CPS2AlphaManager::AppendBatch(identity, &one, 1);
    DList.AddTag(DMA_TAG_END, 0, nullptr);
    sceDmaSend(sceDmaGetChan(SCE_DMA_VIF1), start);
    DList.Kill();

    EXPECT_EQ(VU1_TransformCodeStats().badCommands, 0u);
    // Inside: (253 - 0) x 64 / 128 red, (0 - 200) x 64 / 128 + 200 blue.
    const unsigned p = gst::Px(32, 30);
    EXPECT_NEAR(int(p & 0xFF), 126, 3) << std::hex << p;
    EXPECT_NEAR(int(p >> 16 & 0xFF), 100, 3) << std::hex << p;
    // Outside: the ground as it was.
    EXPECT_EQ(gst::Px(2, 2) & 0xFFFFFF, 0xC80000u);
}
} // namespace
