/*
 * Draws a single simple particle nine times in one frame, once for each texture placement value,
 * and reads the frame buffer back to see on which side of its position each quad landed. The
 * fixture keeps the engine in render mode between SetUp and TearDown, and Show() leaves it briefly
 * to flip the page. The points to sample come from OnScreen(), which projects world positions
 * through the active view.
 */
#include "../engine/EngineFixture.h"
#include "base/x_random.h"
#include "engine/gfx/PS2_MicroCode.h"
#include "engine/gfx/view.h"
#include "particles/Effect.h"
#include "particles/EffectSys.h"
#include "particles/EmitSimple.h"
#include "particles/PartDef.h"
#include "particles/PartRend.h"
#include "particles/ParticleSystem.h"
#include "particles/emit/EmitDef.h"
#include "support/ParticlePool.h"
#include "support/ScopedGlobals.h"

#include <gtest/gtest.h>
#include <optional>

namespace
{
class SimpleQuadPixels : public ActiveEngine
{
protected:
    void SetUp() override
    {
        ActiveEngine::SetUp();
        // Whatever program an earlier test left active is not in this
        // console's micro memory: the pass uploads its own.
        m_NoMicroCode.emplace(s_MCodeActive, -1);
        ENG_BeginRenderMode();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order, so the global gets its old value back while the engine
        // base is still up.
        ENG_EndRenderMode();
        m_NoMicroCode.reset();
        ActiveEngine::TearDown();
    }
    std::optional<ScopedGlobal<s32>> m_NoMicroCode;
    int                              Show()
    {
        // Read before the flip moves on to the other buffer. Render mode is entered again below so
        // that the End in TearDown still has its Begin.
        const int drawn = PS2FRAMEBUFF_GetOddEven();
        ENG_EndRenderMode();
        ENG_PageFlip();
        ENG_BeginRenderMode();
        return drawn;
    }
};

vector2 OnScreen(const vector3& world)
{
    vector3 s;
    ENG_GetActiveView()->PointToScreen(view::WORLD, world, s);
    return vector2(s.x, s.y);
}
} // namespace

// One white simple particle of each placement, 1.5 units wide, 20 units in
// front of the camera on a row: each covers its own side of its position.
TEST_F(SimpleQuadPixels, EachPlacementCoversItsSide)
{
    CEffectSys       effects;
    TestParticlePool pool;
    CParticleSystem  system;
    system.Initialize(&effects, nullptr, nullptr, nullptr, nullptr, 60.0f, 20);
    pool.Bind(&system);
    CPartDef* spot    = new CPartDef("spot");
    spot->m_Flags     = CPartDef::PDF_SIMPLE_PARTICLE;
    spot->m_Lifespan  = 10.0f;
    spot->m_Colors[0] = color(255, 255, 255, 255);
    effects.AddPartDef(spot);
    effects.AddSimpleEffect("spot_simpleadd", spot, nullptr, nullptr, nullptr, nullptr, nullptr);
    CEffect     fx;
    CEffectItem item;
    item.m_pPartDef = spot;
    fx.AddEffectItem(item);
    CEmitDef def;
    def.Default();
    def.m_pEmitEffect = &fx;
    CEmitSimple emitter;
    emitter.m_pEmitDef = &def;
    emitter.m_pSystem  = &system;
    emitter.m_Flags |= CParticle::PF_ALIVE;
    matrix4 camera;
    camera.Identity();
    system.SetCamera(camera);
    matrix4 m;
    m.Identity();
    ASSERT_TRUE(emitter.EmitOne(0.0f, 0, m));
    CSimpleParticle& p = emitter.m_pFirstPack->m_Records[0];
    p.m_Scale.z        = 1.5f;

    struct Place
    {
        vector3 at;
        float   uc, vc; // the quad's centre in (u, v) from the position
    };
    Place       places[9];
    const float half  = 0.75f;
    // Placement i is column i % 3 and row i / 3: placement 0 has its centre at u = 0.75, v =
    // -0.75, placement 4 on the position itself and placement 8 at u = -0.75, v = 0.75.
    const float us[3] = {half, 0, -half}, vs[3] = {-half, 0, half};
    // Positions in one row are 4 units apart and a quad reaches at most 1.5 from its own, so no
    // quad covers the outside point of another.
    for (int i = 0; i < 9; ++i)
    {
        // Screen x grows to the right; view x points left.
        places[i].at             = vector3(8.0f - 2.0f * (float)i, (i % 2) ? 1.5f : -1.5f, 20.0f);
        places[i].uc             = us[i % 3];
        places[i].vc             = vs[i / 3];
        spot->m_TexturePlacement = i;
        p.m_Position             = places[i].at;
        PartRend_Initialize(&system);
        emitter.RenderSimples();
        PartRend_Deinitialize();
    }
    const int      buffer     = Show();
    const unsigned background = Pixel(buffer, 2, 2);
    for (int i = 0; i < 9; ++i)
    {
        SCOPED_TRACE(i);
        const Place&  pl     = places[i];
        // u grows to the right while view x points left, hence the minus: placement 0 is sampled
        // at (-0.75, -0.75) from its position and must be empty at (0.75, 0.75).
        const vector3 offset = vector3(-pl.uc, pl.vc, 0.0f);
        const vector2 inside = OnScreen(pl.at + offset);
        EXPECT_NE(Pixel(buffer, (int)inside.x, (int)inside.y), background);
        // The centred quad has a zero offset, so its outside point would be the inside one.
        if (i != CPartDef::CENTER)
        {
            const vector2 outside = OnScreen(pl.at - offset);
            EXPECT_EQ(Pixel(buffer, (int)outside.x, (int)outside.y), background);
        }
    }
}
