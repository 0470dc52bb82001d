// The particle system's Render: which draw orders each pass walks and in
// which order, drawn on the frame through the render pass, the VU1 particle
// program and the GS; and the frame-rate culling every render updates.
#include "../engine/EngineFixture.h"
#include "engine/gfx/PS2_Draw.h"
#include "engine/gfx/PS2_MicroCode.h"
#include "engine/gfx/display_list.h"
#include "engine/gfx/view.h"
#include "particles/PartDef.h"
#include "particles/PartRend.h"
#include "particles/Particle.h"
#include "particles/ParticleSystem.h"
#include "support/ScopedGlobals.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <vector>

namespace
{
// Square particles of one colour each, facing the view straight ahead,
// registered under a draw order by hand as the spawn and the advance would.
class SystemRenderPixels : public ActiveEngine
{
protected:
    void SetUp() override
    {
        ActiveEngine::SetUp();
        m_NoMicroCode.emplace(s_MCodeActive, -1);
        m_System.m_RenderOrder.Resize(500);
        m_Camera.Identity();
    }
    void TearDown() override
    {
        for (auto& p : m_Particles)
            if (p->m_Flags & CParticle::PF_IN_RENDER_LIST)
                m_System.m_RenderOrder.RemoveParticle(p.get(), CParticleSystem::DrawOrderOf(p->m_pPartDef));
        m_NoMicroCode.reset();
        ActiveEngine::TearDown();
    }
    CPartDef& Def(const char* name, int blend = CPartDef::NORMAL, bool sorted = false)
    {
        m_Defs.push_back(std::make_unique<CPartDef>(name));
        CPartDef& d          = *m_Defs.back();
        d.m_Flags            = CPartDef::PDF_NO_Z_TEST | (sorted ? u32(CPartDef::PDF_SORTED_RENDER) : 0u);
        d.m_BlendMode        = blend;
        d.m_Alignment        = CPartDef::POSITION;
        d.m_TexturePlacement = CPartDef::CENTER;
        return d;
    }
    // Centred 20 units ahead, SIZE across; a sorted one at the given depth.
    CParticle* Add(CPartDef& def, color c, float size, float depth = 0.0f)
    {
        m_Particles.push_back(std::make_unique<CParticle>());
        CParticle* p  = m_Particles.back().get();
        p->m_pPartDef = &def;
        p->m_pSystem  = &m_System;
        p->m_Life     = 5.0f;
        p->m_Flags = CParticle::PF_ALIVE | CParticle::PF_ADVANCED | CParticle::PF_UPDATED | CParticle::PF_COLOR_DONE |
                     CParticle::PF_ALPHA_DONE | CParticle::PF_ANIM_DONE;
        p->m_Color       = c;
        p->m_Scale       = vector3(size, size, 1.0f);
        p->m_AnimTexture = 0;
        p->m_AnimFrame   = 0;
        p->m_Matrix.Identity();
        p->m_Matrix.SetTranslation(vector3(0.0f, 0.0f, 20.0f));
        const int order = CParticleSystem::DrawOrderOf(&def);
        EXPECT_EQ(m_System.m_RenderOrder.AddParticle(p, order, def.m_FirstTextureIndex), 1);
        if (p->m_pSortNode)
            p->m_pSortNode->m_Depth = depth;
        return p;
    }
    // The frame after one Render of the pass, and the display list it used.
    int Render(int pass)
    {
        ENG_BeginRenderMode();
        m_Buffer      = PS2FRAMEBUFF_GetOddEven();
        const u32 was = DList.BytesFree();
        m_System.Render(m_Camera, pass);
        const int used = int(was - DList.BytesFree());
        ENG_EndRenderMode();
        ENG_PageFlip();
        return used;
    }
    // What the frame shows X units right of the particles' centre: the one
    // lit channel, or 'k' for black and '?' for a mix.
    char At(float x)
    {
        vector3 s;
        ENG_GetActiveView()->PointToScreen(view::WORLD, vector3(x, 0.0f, 20.0f), s);
        const u32 c = Pixel(m_Buffer, (int)s.x, (int)s.y);
        const u32 r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
        if (r + g + b < 8)
            return 'k';
        if (r > 100 && g < 8 && b < 8)
            return 'r';
        if (g > 100 && r < 8 && b < 8)
            return 'g';
        if (b > 100 && r < 8 && g < 8)
            return 'b';
        return '?';
    }

    CParticleSystem                         m_System;
    matrix4                                 m_Camera;
    std::vector<std::unique_ptr<CPartDef>>  m_Defs;
    std::vector<std::unique_ptr<CParticle>> m_Particles;
    int                                     m_Buffer = 0;
    std::optional<ScopedGlobal<s32>>        m_NoMicroCode;
};
} // namespace

// Pass 1 draws the plain order before the sorted one, and the sorted
// particles farthest first whatever order they came in: the nearest, small
// one covers the centre, the far sorted one the ring round it over the plain
// one, and the plain one shows only outside them.
TEST_F(SystemRenderPixels, PassOneDrawsPlainParticlesThenSortedOnesFarthestFirst)
{
    CPartDef& plain  = Def("plain");
    CPartDef& sorted = Def("sorted", CPartDef::NORMAL, true);
    Add(sorted, color(0, 0, 255, 255), 2.0f, 100.0f); // near, small
    Add(plain, color(255, 0, 0, 255), 6.0f);          // plain, large
    Add(sorted, color(0, 255, 0, 255), 4.0f, 400.0f); // far, middle
    EXPECT_GT(Render(1), 0);
    EXPECT_EQ(m_System.m_QuadsDrawn, 3);
    EXPECT_EQ(At(0.0f), 'b');
    EXPECT_EQ(At(1.5f), 'g');
    EXPECT_EQ(At(2.5f), 'r');
    // The sorted list is left farthest first.
    EXPECT_EQ(m_System.m_RenderOrder.m_pSortHead->m_Depth, 400.0f);
}

// A centred quad covers its size about the particle and no more, and a
// particle faded to alpha 0 is not drawn at all.
TEST_F(SystemRenderPixels, ACentredQuadCoversItsSizeAndAlphaZeroDrawsNothing)
{
    CPartDef&  plain = Def("plain");
    CParticle* p     = Add(plain, color(255, 0, 0, 255), 2.0f);
    EXPECT_GT(Render(1), 0);
    EXPECT_EQ(m_System.m_QuadsDrawn, 1);
    for (float x : {-0.8f, 0.0f, 0.8f})
        EXPECT_EQ(At(x), 'r') << x;
    for (float x : {-1.3f, 1.3f})
        EXPECT_EQ(At(x), 'k') << x;

    p->m_Color = color(255, 0, 0, 0);
    Render(1);
    EXPECT_EQ(m_System.m_QuadsDrawn, 0);
    EXPECT_EQ(At(0.0f), 'k');
}

// A wall nearer than the particle hides it unless its definition turns the
// depth test off.
TEST_F(SystemRenderPixels, ANearerWallHidesAParticleThatTestsDepth)
{
    auto behindWall = [this](u32 flags)
    {
        CPartDef& def = Def("behind");
        def.m_Flags   = flags;
        Add(def, color(255, 0, 0, 255), 2.0f);
        ENG_BeginRenderMode();
        m_Buffer = PS2FRAMEBUFF_GetOddEven();
        DRAW_SetMode(DRAW_3D | DRAW_TEXTURE_OFF | DRAW_ZBUFFER_ON | DRAW_CLIP_ON | DRAW_LIGHTING_OFF);
        DRAW_SetL2W(nullptr, nullptr);
        const vector3 wall[6] = {{-3, -3, 10}, {3, -3, 10}, {3, 3, 10}, {-3, -3, 10}, {3, 3, 10}, {-3, 3, 10}};
        color         blue[6];
        for (color& c : blue)
            c = color(0, 0, 255, 255);
        DRAW_Triangles(6, wall, blue, nullptr, nullptr);
        m_System.Render(m_Camera, 1);
        ENG_EndRenderMode();
        ENG_PageFlip();
        const char seen = At(0.0f);
        for (auto& p : m_Particles)
            if (p->m_Flags & CParticle::PF_IN_RENDER_LIST)
                m_System.m_RenderOrder.RemoveParticle(p.get(), CParticleSystem::DrawOrderOf(p->m_pPartDef));
        return seen;
    };
    EXPECT_EQ(behindWall(0), 'b');
    EXPECT_EQ(behindWall(CPartDef::PDF_NO_Z_TEST), 'r');
}

// Pass 2 walks an order no particle has and pass 3 only the distorting
// particles, which add no geometry; an order without particles does not even
// start the render pass.
TEST_F(SystemRenderPixels, PassTwoDrawsNothingAndPassThreeOnlyTheDistortingParticles)
{
    CPartDef& plain = Def("plain");
    Add(plain, color(255, 0, 0, 255), 4.0f);
    EXPECT_EQ(Render(2), 0);
    EXPECT_EQ(Render(3), 0);
    EXPECT_EQ(Render(5), 0);
    EXPECT_EQ(m_System.m_QuadsDrawn, 0);
    EXPECT_EQ(At(0.0f), 'k');

    CPartDef& ripple           = Def("ripple", CPartDef::DISTORT);
    ripple.m_FirstTextureIndex = 1; // lists are per texture
    Add(ripple, color(255, 255, 255, 0), 4.0f);
    EXPECT_GT(Render(3), 0);
    EXPECT_EQ(m_System.m_QuadsDrawn, 0);
    EXPECT_EQ(PartRend_State().displacement, 1);
    EXPECT_EQ(PartRend_State().partDef, &ripple);
    EXPECT_EQ(At(0.0f), 'k');

    // Pass 1 leaves the distorting particle to pass 3.
    EXPECT_GT(Render(1), 0);
    EXPECT_EQ(m_System.m_QuadsDrawn, 1);
    EXPECT_EQ(PartRend_State().partDef, &plain);
    EXPECT_EQ(At(0.0f), 'r');
}

// The frame interval sets the fade threshold always; the decline scales only
// with frame-rate culling on, and turning it off restores the configured
// ranges at the next render.
TEST(ParticleFrameRateCulling, FrameIntervalSetsTheFadeThresholdAndWithCullingTheDeclines)
{
    struct Case
    {
        float interval;
        int   culling;
        float threshold;
        int   start4, end4; // priority 4's decline in particles of 1000
    };
    const Case cases[] = {
        {0.25f, 0, 0.2f, 750, 950},  {0.25f, 1, 0.2f, 150, 570}, {0.15f, 1, 0.15f, 300, 665},
        {0.15f, 0, 0.15f, 750, 950}, {0.1f, 1, 0.0f, 750, 950},  {0.05f, 0, 0.0f, 750, 950},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "interval " << c.interval << " culling " << c.culling);
        CParticleSystem system;
        system.m_MaxParticles     = 1000;
        system.m_FrameRateCulling = c.culling;
        system.SetTime(0.0f);
        system.SetTime(c.interval);
        matrix4 camera;
        camera.Identity();
        system.Render(camera, 2);
        EXPECT_FLOAT_EQ(system.m_FadeCullThreshold, c.threshold);
        int start = 0, range = 0;
        system.DeclineRange(4, start, range);
        EXPECT_NEAR(start, c.start4, 1);
        EXPECT_NEAR(start + range, c.end4, 1);
    }
}

TEST(ParticleFrameRateCulling, ASlowFrameRefusesSpawnsEarlierOnlyWithCullingOn)
{
    CParticleSystem system;
    system.m_MaxParticles = 100;
    system.SetTime(1.0f);
    system.SetTime(1.25f);
    matrix4 camera;
    camera.Identity();
    // A load of 60: below priority 4's configured start (75), beyond its
    // scaled end (57).
    system.m_ParticleCount = 59;
    system.Render(camera, 2);
    EXPECT_EQ(system.CheckPriorityBlockSpawning(4, 1, 0), 0);
    system.m_FrameRateCulling = 1;
    system.Render(camera, 2);
    EXPECT_EQ(system.CheckPriorityBlockSpawning(4, 1, 0), 1);
    system.m_FrameRateCulling = 0;
    system.Render(camera, 2);
    EXPECT_EQ(system.CheckPriorityBlockSpawning(4, 1, 0), 0);
    system.m_ParticleCount = 0;
}
