// The render pass's blend states on the frame: a small particle over a large
// grey one, both without depth test, adds to it, takes from it or covers it
// as its blend mode says, drawn through the VU1 particle program.
#include "../engine/EngineFixture.h"
#include "engine/gfx/PS2_MicroCode.h"
#include "engine/gfx/view.h"
#include "particles/PartDef.h"
#include "particles/PartRend.h"
#include "particles/ParticleSystem.h"
#include "particles/RenderSimple.h"
#include "support/ScopedGlobals.h"

#include <gtest/gtest.h>
#include <optional>

namespace
{
class PartRendPixels : public ActiveEngine
{
protected:
    void SetUp() override
    {
        ActiveEngine::SetUp();
        m_NoMicroCode.emplace(s_MCodeActive, -1);
    }
    void TearDown() override
    {
        m_NoMicroCode.reset();
        ActiveEngine::TearDown();
    }
    // The red channel at the centre after a grey square of half-size 4 and a
    // particle of half-size 1 and the given blend and colour, 20 units ahead.
    unsigned Centre(int blend, u8 level)
    {
        CPartDef ground("ground"), top("top");
        ground.m_Flags  = CPartDef::PDF_NO_Z_TEST;
        top.m_Flags     = CPartDef::PDF_NO_Z_TEST;
        top.m_BlendMode = blend;
        matrix4 m;
        m.Identity();
        m.m[3][2]                = 20.0f;
        CPartDef::SUVCoords cell = {0.0f, 0.0f, 1.0f};
        color               grey(160, 160, 160, 255), c(level, level, level, 255);
        vector2             a(-4, -4), b(4, -4), d(4, 4), e(-1, -1), f(1, -1), g(1, 1);

        ENG_BeginRenderMode();
        const int buffer = PS2FRAMEBUFF_GetOddEven();
        PartRend_Initialize(&m_System);
        RenderOneSimpleUV(&ground, m, grey, a, b, d, cell);
        RenderOneSimpleUV(&top, m, c, e, f, g, cell);
        PartRend_Deinitialize();
        ENG_EndRenderMode();
        ENG_PageFlip();
        vector3 s;
        ENG_GetActiveView()->PointToScreen(view::WORLD, vector3(0, 0, 20), s);
        return Pixel(buffer, (int)s.x, (int)s.y) & 0xFF;
    }

    CParticleSystem                  m_System;
    std::optional<ScopedGlobal<s32>> m_NoMicroCode;
};
} // namespace

TEST_F(PartRendPixels, BlendModesAddToTakeFromOrCoverWhatIsBehind)
{
    // The records halve their colours (128 is one to the GS): grey 160 draws 80.
    const unsigned ground = Centre(CPartDef::NORMAL, 160);
    EXPECT_NEAR((int)ground, 80, 2);
    EXPECT_NEAR((int)Centre(CPartDef::NORMAL, 60), 30, 2);
    EXPECT_NEAR((int)Centre(CPartDef::ADD, 60), 110, 2);
    EXPECT_NEAR((int)Centre(CPartDef::SUBTRACT, 60), 50, 2);
    EXPECT_NEAR((int)Centre(CPartDef::MULTIPLY, 60), 30, 2); // the "NORMAL" equation
}
