// A level with a collision world built from a readable fixture (the
// project's collision writer, as `datatool coll build` uses it), a focus
// actor, a third-person camera and a free-follow behaviour, run in fixed
// steps.
#pragma once

#include "../collision/CollisionTestSupport.h"
#include "actors/Actor.h"
#include "base/x_printf.h"
#include "cameras/FreeFollowCameraBehavior.h"
#include "cameras/ThirdPersonCamera.h"
#include "collision/BasicPhysics.h"
#include "collision/CollisionGeometry.h"
#include "collision/parts/OctreeCollisionPart.h"
#include "game/Game.h"
#include "game/GameSettings.h"
#include "game/level/Level.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"
#include "support/WorldOctree.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

inline void ExpectNear(const vector3& a, const vector3& b, float tolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// tests/cameras/fixtures/NAME.coll.obj as an octree.
inline LoadedOctree LoadFixture(const std::string& name)
{
    const char*       root = std::getenv("CORVANE_SOURCE_DIR");
    const std::string dir  = std::string(root ? root : ".") + "/tests/cameras/fixtures";
    std::vector<u8>   text;
    EXPECT_TRUE(TOOLS_ReadFile(dir + "/" + name + ".coll.obj", text)) << name;
    TOOLS_CollMesh mesh;
    std::string    error;
    EXPECT_TRUE(TOOLS_ParseObj(std::string(text.begin(), text.end()), dir, mesh, error)) << error;
    return LoadMesh(mesh);
}

// Declared first: the level's actors go before the game.
struct CameraWorld
{
    static constexpr float dt = 1.0f / 60.0f;

    CameraWorld()
    {
        game.m_FrameTime    = dt;
        CActor::m_MoveDepth = CActor::m_TurnDepth = CActor::m_ScaleDepth = 0;
    }

    // The fixture as the level's world (collision type 2).
    void UseWorld(const std::string& fixture)
    {
        octree = LoadFixture(fixture);
        UseLoaded();
    }
    // The loaded octree as the level's world.
    void UseLoaded()
    {
        ASSERT_TRUE(octree.loaded);
        MakeOctreeWorld(level, octree.octree.get());
    }

    // A focus actor at p with physics (so a velocity) and no collision.
    CActor* AddFocus(const vector3& p)
    {
        focus = new CActor;
        level.AddActor(focus, nullptr);
        focus->AddPhysics();
        focus->m_pPhysics->m_Velocity.Zero();
        focus->SetPosition(p);
        return focus;
    }

    CThirdPersonCamera* AddCamera(const vector3& p)
    {
        camera = new CThirdPersonCamera;
        level.AddActor(camera, nullptr);
        camera->Setup();
        camera->SetPosition(p);
        camera->m_PreviousTarget = p;
        return camera;
    }

    CFreeFollowCameraBehavior* AddFreeFollow()
    {
        follow = new CFreeFollowCameraBehavior;
        level.AddActor(follow, nullptr);
        follow->SetCamera(camera);
        follow->Setup();
        follow->TurnOn();
        return follow;
    }

    // One frame: the behaviour, then the camera, as the update orders run.
    void Frame(float step = dt)
    {
        if (follow)
            follow->Update(step);
        if (camera)
            camera->Update(step);
        level.m_FrameCount++;
    }

    CTestGame                  game;
    CLevel                     level;
    ScopedGame                 installed{game};
    LoadedOctree               octree;
    CActor*                    focus  = nullptr;
    CThirdPersonCamera*        camera = nullptr;
    CFreeFollowCameraBehavior* follow = nullptr;
};

inline float HorizontalDistance(const vector3& a, const vector3& b)
{
    const float x = a.x - b.x, z = a.z - b.z;
    return x_sqrt(x * x + z * z);
}

// Collects what is printed while it lives.
class CameraPrintCapture
{
public:
    CameraPrintCapture()
    {
        s_Text.clear();
        x_SetPrintCapture([](const char* text) { s_Text += text; });
    }
    ~CameraPrintCapture() { x_SetPrintCapture(nullptr); }
    const std::string& Text() const { return s_Text; }

private:
    static inline std::string s_Text;
};
