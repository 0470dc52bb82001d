// The sample's Begin level hook: its player's camera first among the
// level's cameras, and the behaviours that named that camera before it
// existed.
#include "game/SampleLevel.h"

#include "cameras/CameraCircleBehavior.h"
#include "cameras/ThirdPersonCamera.h"
#include "game/level/Level.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"

#include <gtest/gtest.h>
#include <string>

namespace
{
struct SampleLevelWorld
{
    CCameraCircleBehavior* AddCircle(const char* cameraName)
    {
        CCameraCircleBehavior* b = new CCameraCircleBehavior;
        level.AddActor(b, nullptr);
        b->m_CameraName = cameraName;
        b->Setup();
        return b;
    }

    CTestGame  game;
    CLevel     level;
    ScopedGame installed{game};
};
} // namespace

// Only Begin's player camera is moved first; a Begin level without one
// keeps its cameras and gains none.
TEST(SampleLevel, OtherLevelsAndCamerasAreLeftAlone)
{
    for (const char* file : {"$\\Data\\Levels\\Menus\\Second\\Second.atr", "$/Data/Levels/Menus/Begin/Begin.atr"})
    {
        SCOPED_TRACE(file);
        SampleLevelWorld w;
        w.level.m_FileName    = file;
        CThirdPersonCamera* a = new CThirdPersonCamera;
        w.level.AddActor(a, nullptr);
        a->SetRunTimeName("Other");
        w.level.AddCamera(a);
        CThirdPersonCamera* b = new CThirdPersonCamera;
        w.level.AddActor(b, nullptr);
        b->SetRunTimeName(std::string(file).find("Second") != std::string::npos ? "PlayerCamera" : "Inset");
        w.level.AddCamera(b);
        const size_t before = w.level.m_Cameras.size();

        SampleLevel::HandleNewLevel(w.level);
        ASSERT_EQ(w.level.m_Cameras.size(), before);
        EXPECT_EQ(w.level.Camera(0), a);
        EXPECT_EQ(w.level.Camera(1), b);
    }
}

// A Begin level whose player made its game camera ("PlayerCamera") is seen
// through it: it goes first among the cameras and behaviours naming it are
// fed. A later call (the level back from standby) leaves
// the cameras' order alone, so an inset that put itself first stays first.
TEST(SampleLevel, APlayersCameraBecomesTheMainViewOnce)
{
    SampleLevelWorld w;
    w.level.m_FileName = "$/Data/Levels/Menus/Begin/Begin.atr";
    auto addCamera     = [&w](const char* name)
    {
        CThirdPersonCamera* c = new CThirdPersonCamera;
        w.level.AddActor(c, nullptr);
        c->SetRunTimeName(name);
        w.level.AddCamera(c);
        return c;
    };
    CThirdPersonCamera*    other  = addCamera("Other");
    CThirdPersonCamera*    player = addCamera("PlayerCamera");
    CCameraCircleBehavior* named  = w.AddCircle("PlayerCamera");

    SampleLevel::HandleNewLevel(w.level);
    EXPECT_EQ(w.level.Camera(0), player);
    EXPECT_EQ(w.level.Camera(1), other);
    EXPECT_EQ(named->m_Camera.get(), player);

    w.level.SetCamera(other);
    w.level.AddCamera(player);
    SampleLevel::HandleNewLevel(w.level);
    EXPECT_EQ(w.level.Camera(0), other);
}
