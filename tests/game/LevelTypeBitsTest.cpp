// The light and camera type bits come from the level files: an actor that
// carries one without being a light or a camera is left out of the light
// manager and the camera list instead of being taken for one.
#include "cameras/Camera.h"
#include "engine/gfx/DMAMAN.h"
#include "game/level/Level.h"
#include "render/LightManager.h"
#include "world/Light.h"

#include <gtest/gtest.h>

TEST(LevelTypeBits, APlainActorWithTheLightOrCameraBitIsNeitherLightNorCamera)
{
    DMAMAN_ForceTasksFinished();
    CLevel  level;
    CActor* fake      = new CActor;
    fake->m_TypeFlags = 0x2000 | 0x1000;
    level.AddActor(fake, nullptr);
    CLight* light      = static_cast<CLight*>(CLight::MakeDynamicPointLight());
    light->m_TypeFlags = 0x2000;
    level.AddActor(light, nullptr);
    ASSERT_TRUE(level.m_pLightManager);
    EXPECT_EQ(level.m_pLightManager->m_DynamicLights, std::vector<CLight*>{light});

    CCamera* camera = new CCamera;
    level.AddActor(camera, nullptr);
    level.AddCamera(camera);
    level.RemoveActor(fake);
    delete fake;
    EXPECT_EQ(level.CameraCount(), 1);
    level.RemoveActor(light);
    delete light;
    EXPECT_TRUE(level.m_pLightManager->m_DynamicLights.empty());
}
