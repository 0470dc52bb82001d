// The shimmer on its level: the particle container makes it, the level's
// post-effect list holds it for the default camera's view and the ordered
// render draws it there in stage 6.
#include "cameras/Camera.h"
#include "engine/EngineFixture.h"
#include "engine/gfx/PS2_VRAM.h"
#include "game/level/Level.h"
#include "particles/ParticleContainer.h"
#include "particles/ShimmerEffect.h"
#include "render/OrderedRender.h"
#include "render/PostEffects.h"

#include <gtest/gtest.h>
#include <memory>

namespace
{
class DefaultCameraLevel : public CLevel
{
public:
    CCamera* DefaultCamera() const override { return m_pDefaultCamera; }
    CCamera* m_pDefaultCamera = nullptr;
};

class CountingProxy : public CRenderProxy
{
public:
    void Render() override { ++m_Draws; }
    int  m_Draws = 0;
};

using ShimmerOnTheLevel = ActiveEngine;
} // namespace

TEST_F(ShimmerOnTheLevel, TheLevelsListHoldsItForTheCameraAndDrawsItInStageSix)
{
    DefaultCameraLevel level;
    CCamera            camera;
    level.AddCamera(&camera);
    level.m_pDefaultCamera = &camera;
    ASSERT_GE(camera.m_ViewIndex, 0);
    auto container = std::make_unique<CParticleContainer>(&level);
    container->InitializeParticleSystem();
    container->EnableParticleSystem(-1);
    CShimmerEffect* shimmer = container->InitalizeShimmer();
    ASSERT_NE(shimmer, nullptr);
    ASSERT_NE(level.m_pPostEffects, nullptr);
    ASSERT_EQ(level.m_pPostEffects->m_Entries.size(), 1u);
    EXPECT_EQ(level.m_pPostEffects->m_Entries[0].m_pEffect, shimmer);
    EXPECT_EQ(level.m_pPostEffects->m_Entries[0].m_ViewIndex, camera.m_ViewIndex);
    EXPECT_TRUE(level.m_pPostEffects->m_Entries[0].m_Name.empty());
    EXPECT_TRUE(COrderedRender::HasClient(camera.m_ViewIndex, shimmer));

    // Only the camera's stage 6 draws it, through its own proxy.
    CountingProxy counting;
    shimmer->SetRenderProxy(&counting);
    ENG_BeginRenderMode();
    COrderedRender::RenderStage5(nullptr, camera.m_ViewIndex);
    COrderedRender::PostRender(nullptr);
    EXPECT_EQ(counting.m_Draws, 0);
    COrderedRender::RenderStage6(nullptr, camera.m_ViewIndex);
    EXPECT_EQ(counting.m_Draws, 1);
    PS2_VRAM_SetRawModeOff();
    ENG_EndRenderMode();

    // The container leaves it to the list: it outlives the container and
    // goes with the level.
    container.reset();
    EXPECT_TRUE(level.m_pPostEffects->HasEffect(shimmer));
    EXPECT_EQ(shimmer->m_OwnsBitmap, 0);
    level.RemoveCamera(&camera);
}
