// A level's lights reach its light manager, the render manager lights an
// object from it with the ambient volumes' tint, and a level going away
// leaves neither its manager nor its volume behind.
#include "data/GameServices.h"
#include "engine/gfx/SMEM.h"
#include "game/level/Level.h"
#include "lib/MemoryFiles.h"
#include "lib/ToolsCommon.h"
#include "ps2render/PS2RenderManager.h"
#include "render/AmbientVolumeManager.h"
#include "render/LightManager.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"
#include "support/TestMaterialManager.h"
#include "world/Light.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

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
        EXPECT_EQ(renderer.m_pLightManager, &lights); // set at reset
        renderer.m_pLightManager = nullptr;

        CLight* point    = MakeLight(CLight::MakeStaticPointLight, vector3(0, 3, 0));
        CLight* sun      = MakeLight(CLight::MakeStaticSun, vector3(0, 100, 0));
        sun->m_TypeFlags = 0; // not typed as a light: the level leaves it out
        level.SpawnActor(point, nullptr);
        level.SpawnActor(sun, nullptr);
        EXPECT_EQ(lights.m_StaticLights, std::vector<CLight*>{point});

        level.Render();
        EXPECT_EQ(renderer.m_pLightManager, &lights);

        // The render manager lights an object at a point from it.
        LightParameters params;
        params.m_Radius = 1.0f;
        vector3         p(0, 0, 0);
        LightParameters raw = params;
        lights.GetThreeDirLightsNearPoint(&raw, &p, 0);
        EXPECT_EQ(renderer.GetLightParameters(&params, &p, nullptr), 1);
        // Without the tint switch only the ambient colour is filled.
        const fcolor3 a = volumes.m_AmbientColor;
        EXPECT_EQ(params.m_LightColors[3], vector4(a.r * 255.0f, a.g * 255.0f, a.b * 255.0f, 255.0f));
        EXPECT_EQ(params.m_LightColors[0], raw.m_LightColors[0]);

        // With it: colours times 170, the tint (0x7F with no volume) and the
        // intensity; directions (here in world space) transposed, later lights zero.
        LightParameters tinted;
        tinted.m_Radius    = 1.0f;
        tinted.m_Unused[0] = 1;
        EXPECT_EQ(renderer.GetLightParameters(&tinted, &p, nullptr), 1);
        const float scale = 170.0f * 127.0f / 255.0f * raw.m_LightDirections[0].w;
        EXPECT_NEAR(tinted.m_LightColors[0].x, raw.m_LightColors[0].x * scale, 1e-3f);
        EXPECT_NEAR(tinted.m_LightColors[0].z, raw.m_LightColors[0].z * scale, 1e-3f);
        vector3 d(raw.m_LightDirections[0].x, raw.m_LightDirections[0].y, raw.m_LightDirections[0].z);
        d *= 1.0f / std::sqrt(d.LengthSquared());
        for (int j = 0; j < 3; ++j)
        {
            EXPECT_NEAR(tinted.m_LightDirections[j].x, (&d.x)[j], 1e-5f) << j;
            EXPECT_EQ(tinted.m_LightDirections[j].y, 0.0f);
            EXPECT_EQ(tinted.m_LightDirections[j].w, 0.0f);
        }
        EXPECT_EQ(tinted.m_AverageDirection.w, 1.0f); // the specular vector

        // A light's direction does not depend on where the object stands:
        // the object's translation stays out of it.
        LightParameters moved;
        moved.m_Radius    = 1.0f;
        moved.m_Unused[0] = 1;
        matrix4 placed;
        placed.Identity();
        placed.SetTranslation(vector3(5.0f, 0.0f, -7.0f));
        EXPECT_EQ(renderer.GetLightParameters(&moved, &p, &placed), 1);
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(moved.m_LightDirections[j].x, (&d.x)[j], 1e-5f) << j;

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

// The sample yard's instance file, read as the level reads it: a sun, two
// point lights and an ambient light, and a link that hides the porch light
// four seconds in.
TEST(LevelLights, TheSampleYardLightsItselfAndTurnsThePorchLightOff)
{
    const char*       root = std::getenv("CORVANE_SOURCE_DIR");
    const std::string data = std::string(root ? root : ".") + "/sample/Data";
    MemoryFiles       files;
    auto              serve = [&](const std::string& path, const std::string& name)
    {
        std::vector<u8> bytes;
        ASSERT_TRUE(TOOLS_ReadFile(data + path, bytes)) << path;
        files.Add(GameServices::DataFileName(name.c_str()), std::string(bytes.begin(), bytes.end()));
    };
    for (const auto& entry : std::filesystem::directory_iterator(data + "/Types"))
        serve("/Types/" + entry.path().filename().string(), "$/Data/Types/" + entry.path().filename().string());
    serve("/Levels/Menus/Begin/Yard.ati", "$/Levels/Yard.ati");
    files.Add(GameServices::DataFileName("$/Levels/Yard.atr"),
              std::string("*Actor = \"$/Levels/Yard.atr\" { *Actor_Code = \"Actor\" "
                          "*ActorInstances = \"$/Levels/Yard.ati\" }\n"));

    CTestGame  game;
    ScopedGame scopedGame(game);
    CLevel     level;
    level.Load(GameServices::DataFileName("$/Levels/Yard.atr"));
    ASSERT_NE(level.m_pLightManager, nullptr);
    const CLightManager& lights = *level.m_pLightManager;
    ASSERT_EQ(lights.m_NumStaticLights, 3);
    ASSERT_NE(lights.m_pAmbientLight, nullptr);
    CLight* porch = nullptr;
    for (CLight* light : lights.m_StaticLights)
        if (light->m_RunTimeName == "Porch")
            porch = light;
    ASSERT_NE(porch, nullptr);
    EXPECT_EQ(porch->m_Kind, 0x5u);
    EXPECT_EQ(porch->Radius(), 8.0f);
    EXPECT_EQ(porch->m_EffectiveColor, fcolor3(1.0f, 200.0f / 255.0f, 150.0f / 255.0f));
    EXPECT_FALSE(porch->IsHidden());
    for (int frame = 0; frame < 50; ++frame)
        level.Update(0.1f);
    EXPECT_TRUE(porch->IsHidden());
}
