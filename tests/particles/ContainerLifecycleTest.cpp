#include "ParticleTestSupport.h"
#include "base/x_bitmap.h"
#include "cameras/Camera.h"
#include "engine/gfx/E_States.h"
#include "engine/gfx/display_list.h"
#include "game/level/Level.h"
#include "particles/EffectSys.h"
#include "particles/ParticleContainer.h"
#include "particles/ParticleSystem.h"
#include "particles/ShimmerEffect.h"
#include "particles/Swoosh.h"
#include "support/ParticlePool.h"
#include "support/PrintCapture.h"

#include <gtest/gtest.h>
#include <memory>

namespace
{
// A level whose default camera the test chooses.
class ShimmerLevel : public CLevel
{
public:
    CCamera* DefaultCamera() const override { return m_pDefaultCamera; }
    CCamera* m_pDefaultCamera = nullptr;
};
} // namespace

TEST(ContainerLifecycle, LevelsShareOneRenderTargetReleasedWithTheLastContainer)
{
    ASSERT_EQ(CParticleContainer::m_pRenderTarget, nullptr);
    auto      first  = std::make_unique<CParticleContainer>();
    x_bitmap* target = CParticleContainer::m_pRenderTarget;
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->m_Width, 256);
    EXPECT_EQ(target->m_Height, 256);
    auto second = std::make_unique<CParticleContainer>();
    EXPECT_EQ(CParticleContainer::m_pRenderTarget, target);
    first.reset();
    EXPECT_EQ(CParticleContainer::m_pRenderTarget, target);
    second.reset();
    EXPECT_EQ(CParticleContainer::m_pRenderTarget, nullptr);
    EXPECT_EQ(CParticleContainer::m_RenderTargetReferenceCount, 0);
}

TEST(ContainerLifecycle, TheSwooshManagerCountComesDownForEveryInitialisedContainer)
{
    // Enabled or not, each initialised container gives back its count: the
    // manager goes with the last one.
    struct Case
    {
        bool enableFirst, enableSecond;
    };
    for (const Case c : {Case{true, true}, Case{false, false}, Case{true, false}, Case{false, true}})
    {
        SCOPED_TRACE(testing::Message() << c.enableFirst << c.enableSecond);
        auto first  = std::make_unique<CParticleContainer>();
        auto second = std::make_unique<CParticleContainer>();
        first->InitializeParticleSystem();
        second->InitializeParticleSystem();
        if (c.enableFirst)
            first->EnableParticleSystem(-1);
        if (c.enableSecond)
            second->EnableParticleSystem(-1);
        ASSERT_NE(CParticleContainer::m_SwooshManager, nullptr);
        EXPECT_EQ(first->m_pLoadParticle->m_pSwooshManager, CParticleContainer::m_SwooshManager);
        EXPECT_EQ(CParticleContainer::m_SwooshManagerReferenceCount, 2);
        first.reset();
        EXPECT_NE(CParticleContainer::m_SwooshManager, nullptr);
        second.reset();
        EXPECT_EQ(CParticleContainer::m_SwooshManager, nullptr);
        EXPECT_EQ(CParticleContainer::m_SwooshManagerReferenceCount, 0);
    }
}

TEST(ContainerLifecycle, ShimmerIsMadeOnceAndOnlyWithACamera)
{
    ShimmerLevel       level;
    CCamera            camera;
    CParticleContainer container(&level);
    container.InitializeParticleSystem();
    container.EnableParticleSystem(-1);
    EXPECT_EQ(container.InitalizeShimmer(), nullptr); // no camera yet
    level.m_pDefaultCamera  = &camera;
    CShimmerEffect* shimmer = container.InitalizeShimmer();
    ASSERT_NE(shimmer, nullptr);
    EXPECT_EQ(shimmer->RenderTarget(), CParticleContainer::m_pRenderTarget);
    EXPECT_EQ(shimmer->m_pRenderProxy, &container.m_RenderProxy);
    EXPECT_EQ(container.m_RenderProxy.m_pCamera, &camera);
    EXPECT_EQ(container.m_RenderProxy.m_pParticleSystem, container.m_pParticleSystem);
    EXPECT_EQ(container.InitalizeShimmer(), nullptr);
    EXPECT_EQ(container.m_pShimmerEffect, shimmer);
}

TEST(ContainerLifecycle, UpdateRunsTheScaledClockAndTheSwooshesOnTheUnscaledOne)
{
    CParticleContainer container;
    container.InitializeParticleSystem();
    container.Update(0.5f); // nothing to advance yet
    container.EnableParticleSystem(-1);
    EXPECT_EQ(container.m_pSwooshSystem->m_MaxPoints, 10u);
    CSwoosh* swoosh        = container.m_pSwooshSystem->NewSwoosh("none", nullptr, nullptr, nullptr, 0.5f, nullptr);
    swoosh->m_ManualPoints = 1;
    container.m_pParticleSystem->m_Scale = 0.5f;
    container.Update(0.25f);
    container.Update(0.25f);
    EXPECT_FLOAT_EQ(container.m_CurrentTime, 1.0f);
    EXPECT_FLOAT_EQ(container.m_pParticleSystem->m_CurrentTime, 1.0f);
    EXPECT_FLOAT_EQ(container.m_pParticleSystem->m_PreviousTime, 0.75f);
    EXPECT_FLOAT_EQ(container.m_pParticleSystem->m_ScaledTime, 0.5f);
    EXPECT_FLOAT_EQ(swoosh->m_LastAdvanceTime, 1.0f);
}

TEST_F(ParticleDisc, ContainerRenderLeavesTheBlendStateAsItFoundIt)
{
    Write("data/fx/dot.parx", "*PARTDEF = \"dot\"\n*LIFESPAN = 5.0\n*INVISIBLE = 1\n");
    TestParticlePool   pool;
    CParticleContainer container;
    container.InitializeParticleSystem();
    container.EnableParticleSystem(-1);
    pool.Bind(container.m_pParticleSystem);
    matrix4 camera;
    camera.Identity();
    container.SpawnParticle("$/data/fx/dot.parx", 1, camera, nullptr);
    ASSERT_EQ(container.m_pParticleSystem->m_ParticleCount, 1);
    DList.Init(0x10000);
    const s32 before = g_PS2_ENG_SetAlphaBlendEnable;
    for (const s32 on : {0, 1})
    {
        ENG_SetAlphaBlendEnable(on);
        // Pass 2 (after the overlays) draws nothing, nor pass 1 an invisible particle.
        for (int pass : {2, 1})
            container.Render(camera, pass);
        EXPECT_EQ(g_PS2_ENG_SetAlphaBlendEnable, on);
    }
    ENG_SetAlphaBlendEnable(before);
    EXPECT_EQ(container.m_pParticleSystem->m_QuadsDrawn, 0);
    DList.Kill();
}

TEST_F(ParticleDisc, ContainerSpawnsNothingBeforeItsSystemIsEnabled)
{
    Write("data/fx/early.parx", "*PARTDEF = \"early\"\n*LIFESPAN = 1.0\n*INVISIBLE = 1\n");
    TestParticlePool   pool;
    CParticleContainer container;
    container.InitializeParticleSystem();
    matrix4 at;
    at.Identity();
    {
        PrintCapture printed;
        EXPECT_EQ(container.SpawnParticle("$/data/fx/early.parx", 1, at, nullptr), nullptr);
        EXPECT_EQ(printed.Count("Particle spawn for '$/data/fx/early.parx' returned Null"), 1) << printed.Text();
    }
    // Nothing was loaded or registered on the way: once enabled it spawns.
    EXPECT_EQ(container.m_pEffectSys->FindPartDef(x_std::string("data\\fx\\early")), nullptr);
    container.EnableParticleSystem(-1);
    pool.Bind(container.m_pParticleSystem);
    container.SpawnParticle("$/data/fx/early.parx", 1, at, nullptr);
    EXPECT_EQ(container.m_pParticleSystem->m_ParticleCount, 1);
}
