#include "actors/Actor.h"
#include "actors/ActorShadow.h"
#include "cameras/Camera.h"
#include "collision/physics/GroundInfo.h"
#include "debug/DebugSettings.h"
#include "game/GameProfiling.h"
#include "game/level/Level.h"
#include "render/Geometry.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
// A mesh that keeps the matrices it was drawn with.
class MatrixMesh : public CMesh
{
public:
    void                 Render(const matrix4* m) override { m_Draws.push_back(*m); }
    std::vector<matrix4> m_Draws;
};

// A game whose shadow is a recording mesh, or nothing at all.
class ShadowGame : public CTestGame
{
public:
    CGeometry* ShadowMesh(int) const override { return m_pMesh; }
    CGeometry* m_pMesh = nullptr;
};

// The ground is the top of a large sphere at height 0; the camera stands
// ten units south of the origin looking north; the actor has a shadow.
struct ShadowScene
{
    ShadowScene()
    {
        // The level's world actor: list 2, placed in the collision grids.
        world.m_TypeFlags = 2;
        world.m_pLevel    = &level;
        world.SetCollision(100.0f, 1);
        world.m_PublicSettings |= CActor::PUBLIC_COLLIDES;
        world.SetPosition(0.0f, -100.0f, 0.0f);
        level.m_pWorldActor = &world;
        camera.SetPosition(0.0f, 2.0f, 10.0f);
        actor.m_pLevel = &level;
        actor.SetPosition(0.0f, 2.0f, 0.0f);
        shadow             = CActorShadow::AddShadow(actor);
        shadow->m_Size     = 2.0f;
        shadow->m_MaxDrop  = 4.0f;
        shadow->m_FarScale = 1.0f;
        mesh               = new MatrixMesh;
        geometry.ReplaceMesh(mesh);
        game.m_pMesh = &geometry;
    }
    ~ShadowScene()
    {
        level.m_pWorldActor = nullptr;
        actor.m_pLevel      = nullptr;
    }
    // How many times the shadow was drawn by one render at that distance.
    size_t Render(float distance)
    {
        size_t before = mesh->m_Draws.size();
        shadow->Render(actor, camera, distance);
        return mesh->m_Draws.size() - before;
    }

    ShadowGame    game;
    CLevel        level;
    CActor        world;
    CCamera       camera;
    CActor        actor;
    CActorShadow* shadow;
    CGeometry     geometry{nullptr, "shadow.geo", nullptr, 1};
    MatrixMesh*   mesh;
    ScopedGame    installed{game};
};
} // namespace

TEST(SimpleShadow, SizedByTheActorsScaleAndItsHeightAboveTheGround)
{
    struct
    {
        float   width, farScale, height;
        vector3 scale;
        float   expectWidth, expectLength;
    } cases[] = {
        {0, 0.5f, 0, {1, 1, 3}, 6, 6},        // the width follows the scaled length
        {1, 0.5f, 0, {2, 1, 1}, 2, 2},        // on the ground: factor 1
        {1, 0.5f, 2, {1, 1, 1}, 0.75f, 1.5f}, // half the drop: factor 0.75
        {1, 0.5f, 3.99f, {1, 1, 1}, 0.50125f, 1.0025f},
        {1, -3.0f, 2, {1, 1, 1}, 0, 0}, // a negative factor becomes 0
    };
    for (const auto& c : cases)
    {
        ShadowScene s;
        s.actor.SetPosition(0.0f, c.height, 0.0f);
        s.actor.SetScale(c.scale);
        s.shadow->m_Width        = c.width;
        s.shadow->m_FarScale     = c.farScale;
        s.shadow->m_HeightOffset = 0.5f;
        s.game.SetGlobalRenderFlags(0x30000);
        const unsigned flags = s.game.GlobalRenderFlags();
        ASSERT_EQ(s.Render(5.0f), 1u) << c.height << " " << c.farScale;
        // The flat ground leaves the mesh untilted, at the ground point
        // raised by the offset and a little more.
        const matrix4& m = s.mesh->m_Draws.back();
        EXPECT_NEAR(m(0, 0), c.expectWidth, 3e-3f) << c.height << " " << c.farScale;
        EXPECT_NEAR(m(2, 2), c.expectLength, 3e-3f) << c.height << " " << c.farScale;
        EXPECT_NEAR(m(1, 1), 1.0f, 1e-3f);
        EXPECT_NEAR(m.GetTranslation().y, 0.56f, 1e-3f);
        EXPECT_EQ(s.game.GlobalRenderFlags(), flags); // put back after the draw
        EXPECT_EQ(flags & 0x70000u, 0x30000u);
    }
}

TEST(SimpleShadow, DrawnOnlyWhenAllowedNearAndInFront)
{
    ShadowScene s;
    struct
    {
        const char*           what;
        std::function<void()> change;
        size_t                drawn;
        int                   culled;
    } cases[] = {
        {"plain", [] {}, 1, 0},
        {"no size", [&] { s.shadow->m_Size = 0.0f; }, 0, 0},
        {"actor without shadow", [&] { s.actor.m_PublicSettings |= 0x400; }, 0, 0},
        {"level without shadows", [&] { s.level.m_PublicSettings |= 2; }, 0, 0},
        {"only in shadowed levels", [&] { s.actor.m_PublicSettings |= 0x10000; }, 0, 0},
        {"shadowed level", [&] { s.actor.m_PublicSettings |= 0x10000, s.level.m_PublicSettings |= 1; }, 1, 0},
        {"switched off", [] { DebugSettings::Rendering.m_SimpleShadows = false; }, 0, 0},
        {"behind the camera", [&] { s.camera.SetRotations(0.0f, X_PI, 0.0f); }, 0, 1},
        {"nothing below", [&] { s.shadow->m_MaxDrop = 1.0f; }, 0, 0},
    };
    for (const auto& c : cases)
    {
        s.shadow->m_Size = 2.0f, s.shadow->m_MaxDrop = 4.0f;
        s.actor.m_PublicSettings = s.level.m_PublicSettings = 0;
        s.camera.SetRotations(0.0f, 0.0f, 0.0f);
        DebugSettings::Rendering.m_SimpleShadows = true;
        c.change();
        int culled = GameProfiling::SimpleShadowsCulledCounter.m_Current;
        EXPECT_EQ(s.Render(5.0f), c.drawn) << c.what;
        EXPECT_EQ(GameProfiling::SimpleShadowsCulledCounter.m_Current - culled, c.culled) << c.what;
    }
    DebugSettings::Rendering.m_SimpleShadows = true;

    // Beyond the game's shadow distance (25 by default) it is culled.
    int culled = GameProfiling::SimpleShadowsCulledCounter.m_Current;
    EXPECT_EQ(s.Render(25.5f), 0u);
    EXPECT_EQ(GameProfiling::SimpleShadowsCulledCounter.m_Current, culled + 1);
}

TEST(SimpleShadow, WithoutMeshOrMaterialItWarns)
{
    ShadowScene s;
    s.game.m_pMesh = nullptr;
    int warnings   = s.game.WarningCount();
    EXPECT_EQ(s.Render(5.0f), 0u);
    EXPECT_EQ(s.game.WarningCount(), warnings + 1);
}

TEST(SimpleShadow, TheGroundTrackerSavesTheSweep)
{
    ShadowScene s;
    s.shadow->m_Width      = 1.0f;
    s.shadow->m_FarScale   = 0.5f;
    CGroundInfo* ground    = CGroundInfo::AddGroundInfo(s.actor);
    ground->m_HasGround    = 1;
    ground->m_GroundPoint  = vector3(0.0f, 1.0f, 0.0f); // a ledge above the swept ground
    ground->m_GroundNormal = vector3(0.0f, 1.0f, 0.0f);
    ASSERT_EQ(s.Render(5.0f), 1u);
    EXPECT_NEAR(s.mesh->m_Draws.back()(0, 0), 0.875f, 3e-3f); // 1 of 4 units down
    EXPECT_NEAR(s.mesh->m_Draws.back().GetTranslation().y, 1.06f, 1e-4f);
    s.shadow->m_MaxDrop = 0.0f; // no depth to look into: full size
    ASSERT_EQ(s.Render(5.0f), 1u);
    EXPECT_NEAR(s.mesh->m_Draws.back()(0, 0), 1.0f, 3e-3f);
    s.shadow->m_MaxDrop = 4.0f;
    ground->m_Tracking  = 0; // not tracking: the ground is swept for
    ASSERT_EQ(s.Render(5.0f), 1u);
    EXPECT_NEAR(s.mesh->m_Draws.back()(0, 0), 0.75f, 3e-3f);
    EXPECT_NEAR(s.mesh->m_Draws.back().GetTranslation().y, 0.06f, 1e-3f);
}
