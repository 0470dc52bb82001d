// The first-person camera behaviour: the eye point behind and above the
// player, the look-at point growing ahead as the camera closes in, the
// debug drawing and the debug fly view.
#include "player/FPSCameraBehavior.h"

#include "CameraTestSupport.h"
#include "player/Player.h"

#include <vector>

namespace
{
// A level that keeps the spheres drawn for debugging.
class FPSCameraLevel : public CLevel
{
public:
    struct Sphere
    {
        vector3 at;
        float   radius;
        u32     colour;
    };
    void AddSphereDebugMarker(const vector3& at, float radius, u32 colour, float) override
    {
        spheres.push_back({at, radius, colour});
    }
    std::vector<Sphere> spheres;
};

// A player at the origin facing -z with its eye 1.5 up, a camera, and the
// behaviour set up on both (CAMERA false: no camera in the level).
struct FPSCameraWorld
{
    static constexpr float dt = 1.0f / 60.0f;

    explicit FPSCameraWorld(const vector3& cameraAt, bool withCamera = true, bool withPlayer = true)
    {
        game.m_FrameTime = dt;
        if (withPlayer)
        {
            player = new CPlayer;
            level.AddActor(player, nullptr);
            player->SetPosition(vector3(0.0f, 0.0f, 0.0f));
            player->SetRotations(0.0f, 0.0f, 0.0f);
            player->CurrentProperties().m_FirstPersonCameraHeight = 1.5f;
        }
        if (withCamera)
        {
            camera = new CThirdPersonCamera;
            level.AddActor(camera, nullptr);
            camera->Setup();
            camera->SetPosition(cameraAt);
        }
        behavior = new CFPSCameraBehavior;
        level.AddActor(behavior, nullptr);
        behavior->SetCamera(camera);
        behavior->SetPlayer(player);
        behavior->SetPosition(vector3(7.0f, 7.0f, 7.0f));
        behavior->Setup();
        // The fade-in's first frames are at strength 0 and suggest nothing.
        for (int i = 0; i < 2; i++)
            behavior->Update(dt);
    }
    // The behaviour's update alone; what it suggested stays readable.
    void Suggest()
    {
        if (camera)
        {
            camera->ClearPositions();
            camera->ClearLookAtPositions();
            camera->m_ControlFlags = 0;
        }
        behavior->Update(dt);
    }

    CTestGame           game;
    FPSCameraLevel      level;
    ScopedGame          installed{game};
    CPlayer*            player   = nullptr;
    CThirdPersonCamera* camera   = nullptr;
    CFPSCameraBehavior* behavior = nullptr;
};

// 1.5 up, 0.1 behind the player's position (it faces -z).
const vector3 kFPSCameraEye(0.0f, 1.5f, 0.1f);
} // namespace

// The camera starts as far from the eye as from the player's position (k = 0)
// and the look-at point moves ahead as it closes in: halfway 0.125, at the
// eye 0.25 along the facing.
TEST(FPSCameraBehavior, TheLookAtPointGrowsFromTheEyeToAQuarterAheadAsTheCameraArrives)
{
    FPSCameraWorld w(vector3(0.0f, 0.75f, 10.0f));
    EXPECT_FLOAT_EQ(w.behavior->m_StartDistanceSquared, 100.5625f);
    EXPECT_STREQ(w.behavior->ModeName(), "Normal");
    const vector3 eyeBase(0.0f, 1.5f, 0.0f);
    const struct
    {
        vector3 cameraAt;
        float   ahead;
    } cases[] = {
        {vector3(0.0f, 0.75f, 10.0f), 0.0f},
        {eyeBase + vector3(0.0f, 0.0f, x_sqrt(100.5625f / 2.0f)), 0.125f},
        {eyeBase, 0.25f},
    };
    for (const auto& c : cases)
    {
        w.camera->SetPosition(c.cameraAt);
        w.Suggest();
        ASSERT_EQ(w.camera->m_PositionPoints.size(), 1u);
        const CBlendedCamera::CCameraBlendedPoint& p = w.camera->m_PositionPoints[0];
        ExpectNear(p.m_Point, kFPSCameraEye);
        EXPECT_EQ(p.m_Priority, CBlendedCamera::PRIORITY_LOW);
        EXPECT_GT(p.m_Weight, 0.0f);
        ExpectNear(w.camera->m_LookAtPosition, kFPSCameraEye + vector3(0.0f, 0.0f, -c.ahead));
        ExpectNear(w.behavior->m_Position, kFPSCameraEye);
    }
}

// Turned on with the camera already at the player's position there is no
// distance to close: the look-at point is a quarter ahead at once.
TEST(FPSCameraBehavior, AStartAtThePlayersPositionLooksAQuarterAhead)
{
    FPSCameraWorld w(vector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(w.behavior->m_StartDistanceSquared, 0.0f);
    w.Suggest();
    ExpectNear(w.camera->m_LookAtPosition, kFPSCameraEye + vector3(0.0f, 0.0f, -0.25f));
}

// The look turns with the player's head: pitched up by π/6 about its
// rightward axis, a quarter ahead of the eye goes up and out.
TEST(FPSCameraBehavior, TheLookFollowsThePlayersHeadPitch)
{
    FPSCameraWorld w(vector3(0.0f, 0.0f, 0.0f));
    const struct
    {
        float pitch, up, ahead;
    } cases[] = {{0.0f, 0.0f, 0.25f}, {X_PI / 6.0f, 0.125f, 0.2165064f}, {-X_PI / 4.0f, -0.1767767f, 0.1767767f}};
    for (const auto& c : cases)
    {
        w.player->m_currentHeadPitch = c.pitch;
        w.Suggest();
        ExpectNear(w.camera->m_LookAtPosition, kFPSCameraEye + vector3(0.0f, c.up, -c.ahead));
    }
}

TEST(FPSCameraBehavior, WithoutPlayerOrCameraNothingMoves)
{
    {
        FPSCameraWorld w(vector3(0.0f, 0.0f, 10.0f), true, false);
        w.Suggest();
        EXPECT_TRUE(w.camera->m_PositionPoints.empty());
        ExpectNear(w.behavior->m_Position, vector3(7.0f, 7.0f, 7.0f));
    }
    {
        FPSCameraWorld w(vector3(0.0f, 0.0f, 10.0f), false, true);
        w.Suggest();
        ExpectNear(w.behavior->m_Position, vector3(7.0f, 7.0f, 7.0f));
        w.behavior->SetMode(CFPSCameraBehavior::MODE_DEBUG);
        w.Suggest();
        ExpectNear(w.behavior->m_Position, vector3(7.0f, 7.0f, 7.0f));
    }
}

// Set up without a player, the behaviour takes the level's first player, but
// only when it is one.
TEST(FPSCameraBehavior, SetupTakesTheLevelsFirstPlayerAndFadesInOverThreeSeconds)
{
    FPSCameraWorld w(vector3(0.0f, 0.0f, 10.0f));
    EXPECT_FLOAT_EQ(w.behavior->m_TurnOnTime, 3.0f);
    EXPECT_LT(w.behavior->Strength(), 0.01f);
    for (int i = 0; i < 89; i++)
        w.behavior->Update(w.dt);
    EXPECT_NEAR(w.behavior->Strength(), 0.5f, 0.02f);
    for (int i = 0; i < 91; i++)
        w.behavior->Update(w.dt);
    EXPECT_FLOAT_EQ(w.behavior->Strength(), 1.0f);

    auto* other = new CFPSCameraBehavior;
    w.level.AddActor(other, nullptr);
    w.level.m_Players.push_back(w.player);
    other->Setup();
    EXPECT_EQ(other->Player(), w.player);
    auto* third = new CFPSCameraBehavior;
    w.level.AddActor(third, nullptr);
    w.level.m_Players[0] = w.camera;
    third->Setup();
    EXPECT_EQ(third->Player(), nullptr);
    w.level.m_Players.clear();
}

// With the debug drawing switch on the camera gets nothing; a yellow sphere
// marks the eye and a darker one the look-at point.
TEST(FPSCameraBehavior, DebugDrawingShowsTheEyeAndTargetInsteadOfSuggesting)
{
    FPSCameraWorld w(vector3(0.0f, 0.0f, 0.0f));
    w.behavior->m_DebugDrawing = 1;
    const vector3 look         = w.camera->m_LookAtPosition;
    w.Suggest();
    EXPECT_TRUE(w.camera->m_PositionPoints.empty());
    ExpectNear(w.camera->m_LookAtPosition, look);
    std::vector<FPSCameraLevel::Sphere> mine;
    for (const auto& s : w.level.spheres)
        if (s.radius == 0.2f)
            mine.push_back(s);
    ASSERT_EQ(mine.size(), 2u);
    ExpectNear(mine[0].at, kFPSCameraEye);
    EXPECT_EQ(mine[0].colour, 0xFFFFFF00u);
    ExpectNear(mine[1].at, kFPSCameraEye + vector3(0.0f, 0.0f, -0.25f));
    EXPECT_EQ(mine[1].colour, 0xFF808000u);
}

// "Debug" sits "CYO" above the player, looks along its facing and cuts both
// the camera's position and its look-at point.
TEST(FPSCameraBehavior, TheDebugViewSitsAboveAndLooksAlongTheFacing)
{
    FPSCameraWorld w(vector3(0.0f, 0.0f, 10.0f));
    w.player->SetRotations(0.0f, X_PI / 2.0f, 0.0f); // facing -x
    w.player->CurrentProperties().m_CameraYOffset = 4.0f;
    EXPECT_EQ(w.behavior->SetMode(CFPSCameraBehavior::MODE_DEBUG), 1);
    EXPECT_STREQ(w.behavior->ModeName(), "Debug");
    w.Suggest();
    const vector3 eye(0.0f, 4.0f, 0.0f);
    ASSERT_EQ(w.camera->m_PositionPoints.size(), 1u);
    ExpectNear(w.camera->m_PositionPoints[0].m_Point, eye);
    EXPECT_EQ(w.camera->m_PositionPoints[0].m_Priority, CBlendedCamera::PRIORITY_LOW);
    ExpectNear(w.behavior->m_Position, eye);
    ExpectNear(w.camera->m_LookAtPosition, eye + vector3(-1.0f, 0.0f, 0.0f), 1e-3f);
    EXPECT_EQ(w.camera->m_ControlFlags & 0x18, 0x18);
}
