// The console alpha manager draws the sorted containers on an active engine:
// two half-transparent triangles over each other, queued near first, show
// the near one on top.
#include "engine/EngineFixture.h"
#include "engine/gfx/SMEM.h"
#include "ps2render/AlphaManager.h"

#include <gtest/gtest.h>

namespace
{
class PS2AlphaDraw : public ActiveEngine
{
};

AlphaTriContainer Triangle(float z, color c)
{
    AlphaTriContainer t{};
    t.m_Centre.Set(0.0f, 0.0f, z);
    t.m_Points[0].Set(-8.0f, -6.0f, z);
    t.m_Points[1].Set(8.0f, -6.0f, z);
    t.m_Points[2].Set(0.0f, 8.0f, z);
    for (color& v : t.m_Colours)
        v = c;
    return t;
}

TEST_F(PS2AlphaDraw, TheNearerContainerIsDrawnOverTheFarther)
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
        CPS2AlphaManager alpha;
        // The blue one at depth 10 goes in first, the red one at 20 after.
        AlphaTriContainer tris[2] = {Triangle(10.0f, color(0, 0, 255, 128)), Triangle(20.0f, color(255, 0, 0, 128))};
        const int         matrix  = alpha.RegisterMatrixForUse(&c.world);
        alpha.AddAlphaTriContainers(tris, 2, matrix, -1, 1.0f, 0.0f);
        matrix4 w2v;
        ENG_GetW2V(w2v);
        alpha.Render(w2v);
        EXPECT_EQ(alpha.m_TriangleCount, 0);
        ENG_EndRenderMode();
        ENG_PageFlip();
        const unsigned p    = Pixel(drawn, 320, 224);
        const unsigned red  = p & 0xFF;
        const unsigned blue = (p >> 16) & 0xFF;
        EXPECT_GT(red, 0u);
        EXPECT_GT(blue, 0u);
        EXPECT_EQ(blue > red, c.blueOnTop) << std::hex << p;
    }
}
} // namespace
