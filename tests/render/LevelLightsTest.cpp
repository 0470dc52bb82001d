// A level's lights reach its light manager, the render manager lights an
// object from it with the ambient volumes' tint, and a level going away
// leaves neither its manager nor its volume behind.
#include "engine/gfx/SMEM.h"
#include "game/level/Level.h"
#include "ps2render/PS2RenderManager.h"
#include "render/AmbientVolumeManager.h"
#include "render/LightManager.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"
#include "support/TestMaterialManager.h"
#include "world/Light.h"

#include <gtest/gtest.h>

namespace
{
CLight* MakeLight(CActor* (*make)(), const vector3& p)
{
    CLight* light      = static_cast<CLight*>(make());
    light->m_TypeFlags = 0x2000;
    light->SetPosition(p);
    light->m_Scale = vector3(20.0f, 20.0f, 20.0f);
    light->SetColor(fcolor3(1.0f, 1.0f, 1.0f));
    return light;
}
} // namespace

TEST(LevelLights, TheLevelKeepsItsLightsInItsManagerAndHandsItOver)
{
    CTestGame             game;
    ScopedGame            scopedGame(game);
    TestMaterialManager   materials;
    CAmbientVolumeManager volumes;
    materials.m_pAmbientVolumeManager = &volumes;
    ScopedMaterialManager scopedMaterials(&materials);
    CPS2RenderManager     renderer;
    ScopedRenderManager   scopedRenderer(&renderer);
    SMEM_InitModule(16 * 1024); // the static merge's scratch
    {
        CLevel level;
        level.Load(nullptr);
        level.m_Properties.m_LevelNumber = 4;
        ASSERT_NE(level.m_pLightManager, nullptr);
        CLightManager& lights = *level.m_pLightManager;

        CLight* point = MakeLight(CLight::MakeStaticPointLight, vector3(0, 3, 0));
        CLight* sun   = MakeLight(CLight::MakeStaticSun, vector3(0, 100, 0));
        sun->m_TypeFlags = 0; // not typed as a light: the level leaves it out
        level.SpawnActor(point, nullptr);
        level.SpawnActor(sun, nullptr);
        EXPECT_EQ(lights.m_StaticLights, std::vector<CLight*>{point});

        level.Render();
        EXPECT_EQ(renderer.m_pLightManager, &lights);

        // The render manager lights an object at a point from it.
        LightParameters params;
        params.m_Radius = 1.0f;
        vector3 p(0, 0, 0);
        EXPECT_EQ(renderer.GetLightParameters(&params, &p, nullptr), 1);
        EXPECT_EQ(renderer.m_AmbientTint, 0x7F7F7F7Fu); // no volume yet
        volumes.DefaultVolume();
        vector3 inside(0.5f, 0.5f, 0.5f);
        renderer.GetLightParameters(&params, &inside, nullptr);
        EXPECT_EQ(renderer.m_AmbientTint, 0x00FFFFFFu);

        level.RemoveActor(point);
        EXPECT_TRUE(lights.m_StaticLights.empty());
        delete point;
        volumes.m_VolumeId = 4;
        volumes.m_State    = 5;
    }
    // Gone with the level: the render manager's pointer and the level's volume.
    EXPECT_EQ(renderer.m_pLightManager, nullptr);
    EXPECT_EQ(volumes.m_State, 0);
    EXPECT_EQ(volumes.m_AmbientColor, fcolor3(0.1f, 0.1f, 0.1f));

    LightParameters params;
    vector3         p(0, 0, 0);
    EXPECT_EQ(renderer.GetLightParameters(&params, &p, nullptr), 0);
    materials.m_pAmbientVolumeManager = nullptr;
    SMEM_KillModule();
}
