/*
 * Checks what particle containers share and what each one owns, from construction through enabling
 * to destruction. The render target and the swoosh manager are static and reference counted, so
 * these tests look at the counts as containers come and go. A container is constructed, then
 * initialised, then enabled, and only after that does it spawn or draw. The disc tests write small
 * particle files, spawn them by path and read the outcome from the container's fields, the display
 * list or the captured prints. The shimmer ties the level, the default camera and the container's
 * render proxy together, so its tests also cover which of them may go first.
 */
#include "ParticleTestSupport.h"
#include "base/x_bitmap.h"
#include "cameras/Camera.h"
#include "engine/gfx/E_States.h"
#include "engine/gfx/PS2_MicroCode.h"
#include "engine/gfx/display_list.h"
#include "game/level/Level.h"
#include "particles/EffectSys.h"
#include "particles/PartDef.h"
#include "particles/PartRend.h"
#include "particles/ParticleContainer.h"
#include "particles/ParticleSystem.h"
#include "particles/ShimmerEffect.h"
#include "particles/Swoosh.h"
#include "ps2render/particles/ParticleRenderHelper.h"
#include "support/ParticlePool.h"
#include "support/PrintCapture.h"
#include "support/ScopedGlobals.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace
{
// A level whose default camera the test chooses.
class ShimmerLevel : public CLevel
{
public:
    // Reads the field at each call, so a test can start without a camera and supply one later on
    // the same level.
    CCamera* DefaultCamera() const override { return m_pDefaultCamera; }
    // Not owned: it points at a camera on the test's stack, and null means that the level has no
    // default camera.
    CCamera* m_pDefaultCamera = nullptr;
};
} // namespace

TEST(ContainerLifecycle, LevelsShareOneRenderTargetReleasedWithTheLastContainer)
{
    // The pointer is static, so this also fails if an earlier test in the same process left a
    // container alive.
    ASSERT_EQ(CParticleContainer::m_pRenderTarget, nullptr);
    auto      first  = std::make_unique<CParticleContainer>();
    x_bitmap* target = CParticleContainer::m_pRenderTarget;
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->m_Width, 256);
    EXPECT_EQ(target->m_Height, 256);
    auto second = std::make_unique<CParticleContainer>();
    // The second container takes another count on the same target instead of making its own.
    EXPECT_EQ(CParticleContainer::m_pRenderTarget, target);
    first.reset();
    // Two counts were taken and one given back, so the target must outlive the container that made
    // it.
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
    // All four combinations run, because a count given back only by enabled containers would pass
    // the first case and fail the other three.
    for (const Case c : {Case{true, true}, Case{false, false}, Case{true, false}, Case{false, true}})
    {
        // A failure names its case by the two flags run together, such as "truefalse" when only
        // the first container is enabled.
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
        // The count is 2 in every case, even with neither container enabled: initialising takes
        // the count, not enabling.
        EXPECT_EQ(CParticleContainer::m_SwooshManagerReferenceCount, 2);
        first.reset();
        EXPECT_NE(CParticleContainer::m_SwooshManager, nullptr);
        second.reset();
        EXPECT_EQ(CParticleContainer::m_SwooshManager, nullptr);
        EXPECT_EQ(CParticleContainer::m_SwooshManagerReferenceCount, 0);
    }
}

// A call without a camera must leave nothing behind that would stop a later one, and a call after
// success must not replace the effect.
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
    // The shimmer draws into the render target the containers share, and not into one of its own.
    EXPECT_EQ(shimmer->RenderTarget(), CParticleContainer::m_pRenderTarget);
    EXPECT_EQ(shimmer->m_pRenderProxy, &container.m_RenderProxy);
    EXPECT_EQ(container.m_RenderProxy.m_pCamera, &camera);
    EXPECT_EQ(container.m_RenderProxy.m_pParticleSystem, container.m_pParticleSystem);
    // Null here means that nothing new was made, not that there is no shimmer; the existing one is
    // still found in m_pShimmerEffect.
    EXPECT_EQ(container.InitalizeShimmer(), nullptr);
    EXPECT_EQ(container.m_pShimmerEffect, shimmer);
}

TEST(ContainerLifecycle, UpdateRunsTheScaledClockAndTheSwooshesOnTheUnscaledOne)
{
    CParticleContainer container;
    container.InitializeParticleSystem();
    // The container's own clock runs even before there is a system, so this half second is part of
    // the 1.0 expected below.
    container.Update(0.5f); // nothing to advance yet
    container.EnableParticleSystem(-1);
    EXPECT_EQ(container.m_pSwooshSystem->m_MaxPoints, 10u);
    CSwoosh* swoosh        = container.m_pSwooshSystem->NewSwoosh("none", nullptr, nullptr, nullptr, 0.5f, nullptr);
    swoosh->m_ManualPoints = 1;
    container.m_pParticleSystem->m_TimeScale = 0.5f;
    container.Update(0.25f);
    container.Update(0.25f);
    // 0.5 before enabling plus two steps of 0.25 make 1.0, and the previous real time is the value
    // one step earlier, 0.75.
    EXPECT_FLOAT_EQ(container.m_CurrentTime, 1.0f);
    EXPECT_FLOAT_EQ(container.m_pParticleSystem->m_RealTime, 1.0f);
    EXPECT_FLOAT_EQ(container.m_pParticleSystem->m_PrevRealTime, 0.75f);
    // The scaled clock stands at half the real one: 1.0 times the time scale of 0.5.
    EXPECT_FLOAT_EQ(container.m_pParticleSystem->m_Time, 0.5f);
    // A swoosh following the scaled clock would have been stamped 0.5 here.
    EXPECT_FLOAT_EQ(swoosh->m_LastAdvanceTime, 1.0f);
}

TEST_F(ParticleDisc, ContainerRenderLeavesTheBlendStateAsItFoundIt)
{
    Write("data/fx/dot.parx", "*PARTDEF = \"dot\"\n*LIFESPAN = 5.0\n*INVISIBLE = 1\n");
    // Declared before the container, so it is destroyed after it and outlives the system bound to
    // it.
    TestParticlePool   pool;
    CParticleContainer container;
    container.InitializeParticleSystem();
    container.EnableParticleSystem(-1);
    // Binding has to wait for EnableParticleSystem, which gives the container its system.
    pool.Bind(container.m_pParticleSystem);
    matrix4 camera;
    camera.Identity();
    container.SpawnParticle("$/data/fx/dot.parx", 1, camera, nullptr);
    ASSERT_EQ(container.m_pParticleSystem->m_ParticleCount, 1);
    DList.Init(0x10000);
    // The blend state is global, so it is saved here and put back after the loop for whichever
    // test runs next.
    const s32 before = g_PS2_ENG_SetAlphaBlendEnable;
    // With both values tried, a Render that simply ended by switching blending on or off would
    // fail in one of the two rounds.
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

// The container is initialised but not enabled, so it has a registry and yet no system to spawn
// into. The refusal has to come before the file is loaded, and it must not spoil the same spawn
// later.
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

// The level's first spawn makes the shimmer; its proxy draws the level's
// own system's distortion pass for the default camera, sending the
// displacement grid; a rebuilt system keeps the shimmer's texture, and a
// container gone leaves the shimmer nothing to draw through.
TEST_F(ParticleDisc, TheShimmerDrawsTheSystemsDistortionPassForItsCamera)
{
    Write("data/fx/haze.parx", "*PARTDEF = \"haze\"\n*BLEND_MODE = \"DISTORT\"\n*LIFESPAN = 5.0\n*INVISIBLE = 1\n");
    ShimmerLevel level;
    CCamera      camera;
    // The camera stands away from the origin, so the translation check further down can tell its
    // matrix from an identity matrix.
    camera.SetLookAtPoint(vector3(0.0f, 1.0f, -10.0f), vector3(0.0f, 0.0f, 0.0f));
    level.m_pDefaultCamera = &camera;
    TestParticlePool pool;
    auto             container = std::make_unique<CParticleContainer>(&level);
    container->InitializeParticleSystem();
    container->EnableParticleSystem(-1);
    CParticleSystem* system = container->m_pParticleSystem;
    pool.Bind(system);
    EXPECT_EQ(container->GetPostEffectParticleSystem(), system);
    // Enabling alone does not give the system a shimmer texture; the spawn below does.
    EXPECT_EQ(system->m_pShimmerTexture, nullptr);

    matrix4 at;
    at.Identity();
    container->SpawnParticle("$/data/fx/haze.parx", 1, at, nullptr);
    CShimmerEffect* shimmer = container->m_pShimmerEffect;
    ASSERT_NE(shimmer, nullptr);
    EXPECT_EQ(system->m_pShimmerTexture, shimmer->RenderTarget());
    ASSERT_EQ(shimmer->m_pRenderProxy, &container->m_RenderProxy);

    // Drawn (the disc has no texture for it): spawned again by its quick spawn.
    container->m_pEffectSys->FindPartDef(x_std::string("data\\fx\\haze"))->m_Flags &= ~u32(CPartDef::PDF_INVISIBLE);
    // The invisible particle goes first, so that the count of 1 below is the newly spawned one
    // alone.
    container->RemoveAll();
    container->SpawnParticle("$/data/fx/haze.parx", 1, at, nullptr);
    container->Update(1.0f / 60.0f);
    ASSERT_EQ(system->m_ParticleCount, 1);
    PartRend_Setup();
    const CParticleRenderHelper& helper = g_ParticleRenderHelper;
    // The packet is binary, so the string is built with an explicit length; a zero byte inside it
    // does not end it. The first 16 bytes are left out of the pattern.
    const std::string            grid(reinterpret_cast<const char*>(helper.m_pDisplacementPacket) + 16,
                                      (size_t)helper.m_DisplacementPacketSize - 16);
    DList.Init(0x10000);
    // Renders through the given proxy and counts how often the grid's bytes occur in what that
    // call added to the display list. Only the bytes between the old and the new cursor are
    // searched, so earlier calls do not count.
    auto sent = [&](CRenderProxy& proxy)
    {
        u8* const start = DList.m_Cursor;
        proxy.Render();
        const std::string list(reinterpret_cast<const char*>(start), (size_t)(DList.m_Cursor - start));
        int               n = 0;
        for (size_t pos = list.find(grid); pos != std::string::npos; pos = list.find(grid, pos + 1))
            ++n;
        return n;
    };
    {
        ScopedGlobal<s32> noMicroCode(s_MCodeActive, -1);
        // Exactly one copy: none would mean that the distortion pass did not run, two that the
        // grid was sent again.
        EXPECT_EQ(sent(*shimmer->m_pRenderProxy), 1);
        matrix4 cameraToWorld;
        camera.GetViewToWorldMatrix(cameraToWorld);
        // Rendering through the proxy has put its camera's matrix into the system.
        EXPECT_EQ(system->m_CameraMatrix.GetTranslation(), cameraToWorld.GetTranslation());
        // Without a camera there is nothing to draw for.
        CParticleRenderProxy unseen;
        unseen.SetParticleSystem(system);
        EXPECT_EQ(sent(unseen), 0);
    }
    DList.Kill();

    // Enabling again rebuilds the system, so the checks below read the container's field afresh
    // rather than use the pointer kept in system.
    container->EnableParticleSystem(-1);
    EXPECT_EQ(container->m_pParticleSystem->m_pShimmerTexture, shimmer->RenderTarget());
    EXPECT_EQ(container->m_RenderProxy.m_pParticleSystem, container->m_pParticleSystem);
    container.reset();
    // The level still holds the effect, which is why it can be read after the container is gone.
    // Its proxy was a member of that container, so the pointer must have been cleared.
    EXPECT_TRUE(level.PostEffects().HasEffect(shimmer));
    EXPECT_EQ(shimmer->m_pRenderProxy, nullptr);
}
