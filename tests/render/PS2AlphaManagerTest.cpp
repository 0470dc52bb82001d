// The console alpha manager draws the sorted containers on an active engine,
// through the transform microcode: two half-transparent triangles over each
// other and over a black ground, queued near first, blend the near one over
// the far one at the colours the ordinary blend gives.
#include "../support/ArenaBuffer.h"
#include "../support/ScopedGlobals.h"
#include "base/x_bitmap.h"
#include "base/x_memory.h"
#include "engine/EngineFixture.h"
#include "engine/gfx/PS2_MicroCode.h"
#include "engine/gfx/PS2_VRAM.h"
#include "engine/gfx/SMEM.h"
#include "ps2render/AlphaManager.h"
#include "ps2render/vu1/VuTransformCode.h"

#include <gtest/gtest.h>

namespace
{
class PS2AlphaDraw : public ActiveEngine
{
protected:
    void SetUp() override
    {
        ActiveEngine::SetUp();
        // A white texture, alpha 128: the batches' primitives are textured
        // and modulate it by the corners' colours.
        void* data = x_fn_malloc(8 * 8 * 4, __FILE__, __LINE__);
        m_White.SetupBitmap(x_bitmap::FMT_32_ABGR_8888, 8, 8, 8, 8, 1, 8 * 8 * 4, data, 0, 0, nullptr, 0, 0);
        x_bitmap::SetPixelFormat(m_White, m_White, 0, 0, 0);
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++)
                x_bitmap::SetPixelColor(x, y, color(255, 255, 255, 128), 0);
        VRAM_Register(m_White);
    }
    void TearDown() override
    {
        VRAM_UnRegister(m_White);
        ActiveEngine::TearDown();
    }

    x_bitmap m_White;
    // The fresh console's VU1 holds no program: the draw uploads it.
    ScopedGlobal<s32> m_NoMicroCode{s_MCodeActive, -1};
};

// The container as a mesh hands it over, its packet built.
void Triangle(AlphaTriContainer& t, float z, color c)
{
    t.m_Centre.Set(0.0f, 0.0f, z);
    t.m_Points[0].Set(-8.0f, -6.0f, z);
    t.m_Points[1].Set(8.0f, -6.0f, z);
    t.m_Points[2].Set(0.0f, 8.0f, z);
    for (color& v : t.m_Colours)
        v = c;
    CPS2AlphaManager::BuildTrianglePacket(t);
}

TEST_F(PS2AlphaDraw, TheNearerContainerIsBlendedOverTheFarther)
{
    struct Case
    {
        const char* what;
        matrix4     world;
        bool        blueOnTop;
    };
    matrix4 identity, turned;
    identity.Identity();
    // Turned half round about a point 15 ahead: the red one comes nearer.
    turned.Identity();
    turned.SetTranslation(vector3(0.0f, 0.0f, -15.0f));
    matrix4 half;
    half.SetRotationY(3.14159265f);
    half.SetTranslation(vector3(0.0f, 0.0f, 15.0f));
    turned             = turned * half;
    const Case cases[] = {{"as placed", identity, true}, {"turned round", turned, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const int drawn = PS2FRAMEBUFF_GetOddEven();
        ENG_BeginRenderMode();
        VU1_ResetTransformCodeStats();
        VRAM_Activate(m_White);
        CPS2AlphaManager alpha;
        // The blue one at depth 10 goes in first, the red one at 20 after;
        // neither has a material, yet the first batch sends the matrices.
        ArenaBuffer<AlphaTriContainer> tris(2); // read in place by the batches' REF tags
        Triangle(tris[0], 10.0f, color(0, 0, 255, 128));
        Triangle(tris[1], 20.0f, color(255, 0, 0, 128));
        const int matrix = alpha.RegisterMatrixForUse(&c.world);
        alpha.AddAlphaTriContainers(tris.data(), 2, matrix, -1, 1.0f, 0.0f);
        matrix4 w2v;
        ENG_GetW2V(w2v);
        alpha.Render(w2v);
        EXPECT_EQ(alpha.m_TriangleCount, 0);
        EXPECT_EQ(alpha.m_Batches, 2);
        ENG_EndRenderMode();
        ENG_PageFlip();
        EXPECT_EQ(VU1_TransformCodeStats().badCommands, 0u);
        // The corners' 255 halved to 127 modulates the white texture to 253
        // at alpha 64: the far one blends to 126 over black, the near one to
        // 126 over it, leaving the far one half, 63.
        const unsigned p    = Pixel(drawn, 320, 224);
        const int      red  = int(p & 0xFF);
        const int      blue = int((p >> 16) & 0xFF);
        EXPECT_NEAR(c.blueOnTop ? blue : red, 126, 2) << std::hex << p;
        EXPECT_NEAR(c.blueOnTop ? red : blue, 63, 2) << std::hex << p;
        EXPECT_EQ(Pixel(drawn, 4, 4) & 0xFFFFFF, 0u) << "the ground beside them";
    }
}
} // namespace
