// Draws what the render groups hold: every group's chain run through the
// host DMA, VIF1 and the transform microcode into the GS model's 64 x 64
// test frame (host/GsTestUtil.h), textured by a solid 4 x 4 texture. The
// screen shows world x from -4 to 4 and y from -3 to 5, 8 pixels a unit.
#pragma once

#include "../host/GsTestUtil.h"
#include "host/arena.h"
#include "host/dma.h"
#include "host/vif.h"
#include "host/vu.h"
#include "ps2render/PS2RenderManager.h"
#include "ps2render/TransformInfo.h"
#include "ps2render/vu1/Vu1Packets.h"
#include "ps2render/vu1/VuTransformCode.h"

#include <vector>

namespace Vu1ChainDraw
{
constexpr float kPixelsPerUnit = 8.0f;
constexpr float kCentreY       = 1.0f;

// The screen's pixel of world (x, y).
inline unsigned PixelX(float x) { return unsigned(32.0f + kPixelsPerUnit * x); }
inline unsigned PixelY(float y) { return unsigned(32.0f - kPixelsPerUnit * (y - kCentreY)); }

// The transform information's matrices for the screen: world to clip space
// (a quarter scale about (0, 1)) and clip space to the 64 x 64 frame.
inline void SetScreen()
{
    matrix4 w2c, c2s;
    w2c.Identity();
    w2c.m[0][0] = w2c.m[1][1] = w2c.m[2][2] = 0.25f;
    w2c.m[3][1]                             = -0.25f * kCentreY;
    c2s.Identity();
    c2s.m[0][0] = 32.0f, c2s.m[1][1] = -32.0f;
    c2s.m[3][0] = 32.0f, c2s.m[3][1] = 32.0f, c2s.m[3][2] = 100.0f;
    g_TransInfo.SetClipInfo(w2c, c2s);
}

// Clears the frame, makes the microcode resident and sets context 0: no
// blending, Z test ALWAYS, the texture TEXEL (0xAABBGGRR) modulated by the
// vertex colour.
inline void Begin(unsigned texel)
{
    gst::SetupDraw();
    VU1_RegisterTransformCode();
    const auto* start = static_cast<const u8*>(VU1_TransformCodePacketStart());
    const auto* end   = static_cast<const u8*>(VU1_TransformCodePacketEnd());
    HOST_Vif1Feed(start, unsigned((end - start) / 16));
    VuQword boot[CPS2TransInfoManager::BOOT_PACKET_QWORDS];
    CPS2TransInfoManager::BuildBootPacket(boot);
    HOST_Vif1Feed(boot, CPS2TransInfoManager::BOOT_PACKET_QWORDS);

    // The depth buffer a material's context names (page 0x118) may hold an
    // earlier frame's depths: cleared to 0 under the test frame.
    const std::vector<unsigned> zeros(64 * 64, 0u);
    gst::Upload(0x118 * 32, 1, GS_PSMZ32, 0, 0, 64, 64, zeros.data(), unsigned(zeros.size() * 4));
    std::vector<unsigned> pixels(16, texel);
    gst::Upload(64, 1, GS_PSMCT32, 0, 0, 4, 4, pixels.data(), unsigned(pixels.size() * 4));
    std::vector<VuQword> b = {VU_Command(COMMAND_SET_CONTEXT_INFO, 2, 3, 1),
                              VU_Command(COMMAND_FINISHED),
                              VU_GifTag(9, false, false, 0, 0, 1, 0xE),
                              VU_AD(GS_ALPHA_1, 0),
                              VU_AD(GS_TEST_1, gst::TestReg(0, 1, 0, 0, 0, 0, 1)),
                              VU_AD(GS_ZBUF_1, gst::Zbuf(8, 0, true)),
                              VU_AD(GS_TEX0_1, gst::Tex0(64, 1, GS_PSMCT32, 2, 2, 1, 0))};
    for (int i = 0; i < 5; ++i)
        b.push_back(VU_AD(GS_TEXFLUSH, 0));
    b.push_back(VU_Qword(0u));
    b.insert(b.begin(), VU_UnpackHeader(u32(b.size()), 0));
    b.push_back(VU_MscalLast());
    HOST_Vif1Feed(b.data(), unsigned(b.size()));
}

// Runs and empties every group's chain; the number of chains run.
inline int RunGroups(CPS2RenderManager& renderer)
{
    _sceDmaTag* stop = static_cast<_sceDmaTag*>(HOST_ArenaZeroed(sizeof(_sceDmaTag), 16));
    stop->id         = DMA_TAG_END;
    int chains       = 0;
    for (CPS2RenderManager::GroupList& list : renderer.m_groupLists)
        for (const auto& g : list)
        {
            _sceDmaTag *head = nullptr, *tail = nullptr;
            if (!g->Render(&head, &tail))
                continue;
            tail->addr = stop;
            sceDmaSend(sceDmaGetChan(SCE_DMA_VIF1), head);
            ++chains;
        }
    HOST_ArenaFree(stop);
    return chains;
}

// Empties every group: a test that draws without running the chains must
// not leave them for the next frame.
inline void Clear(CPS2RenderManager& renderer)
{
    for (CPS2RenderManager::GroupList& list : renderer.m_groupLists)
        for (const auto& g : list)
        {
            _sceDmaTag *head = nullptr, *tail = nullptr;
            g->Render(&head, &tail);
        }
}

inline unsigned At(float x, float y) { return gst::Px(PixelX(x), PixelY(y)) & 0xFFFFFF; }
} // namespace Vu1ChainDraw
