// The sample's Begin level hook: the walker, the follow camera first among
// the level's cameras, and the behaviours that named that camera before it
// existed.
#include "game/SampleLevel.h"

#include "cameras/CameraCircleBehavior.h"
#include "cameras/ThirdPersonCamera.h"
#include "game/level/Level.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"

#include <gtest/gtest.h>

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

TEST(SampleLevel, BehavioursNamingTheFollowCameraFeedItOnceItIsAdded)
{
    SampleLevelWorld w;
    w.level.m_FileName           = "$\\Data\\Levels\\Menus\\BEGIN\\Begin.atr";
    CCameraCircleBehavior* named = w.AddCircle("FollowCamera");
    CCameraCircleBehavior* other = w.AddCircle("Elsewhere");
    ASSERT_EQ(named->m_Camera.get(), nullptr);

    SampleLevel::HandleNewLevel(w.level);
    CActor* camera = w.level.FindActor("FollowCamera");
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(w.level.DefaultCamera(), camera);
    // Held by name, not through the level's first camera, which another
    // camera may take later.
    EXPECT_EQ(named->m_Camera.get(), camera);
    EXPECT_EQ(other->m_Camera.get(), nullptr);

    // A second call adds nothing.
    SampleLevel::HandleNewLevel(w.level);
    EXPECT_EQ(w.level.DefaultCamera(), camera);
}

TEST(SampleLevel, OtherLevelsAreLeftAlone)
{
    SampleLevelWorld w;
    w.level.m_FileName = "$\\Data\\Levels\\Menus\\Second\\Second.atr";
    SampleLevel::HandleNewLevel(w.level);
    EXPECT_EQ(w.level.FindActor("Walker"), nullptr);
    EXPECT_EQ(w.level.FindActor("FollowCamera"), nullptr);
}

// A Begin level whose player made its game camera ("PlayerCamera") is seen
// through it: it goes first among the cameras, behaviours naming it are fed,
// and no walker is added. A later call (the level back from standby) leaves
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
    EXPECT_EQ(w.level.FindActor("Walker"), nullptr);
    EXPECT_EQ(w.level.FindActor("FollowCamera"), nullptr);

    w.level.SetCamera(other);
    w.level.AddCamera(player);
    SampleLevel::HandleNewLevel(w.level);
    EXPECT_EQ(w.level.Camera(0), other);
}
