#include "GameCameraTestSupport.h"
#include "collision/parts/CollisionPart.h"
#include "player/BoxingCamera.h"
#include "player/Weapon.h"

#include <algorithm>

TEST(CorvaneCamera, IsASolidSphereThatThePlayerNeverBlocks)
{
    CCorvaneCamera camera;
    ASSERT_TRUE(camera.m_pCollisionGeometry);
    ASSERT_EQ(camera.m_pCollisionGeometry->m_Parts.size(), 1u);
    EXPECT_FLOAT_EQ(camera.m_pCollisionGeometry->m_Parts[0]->m_Radius, 0.35f);
    ASSERT_TRUE(camera.m_pPhysics);
    EXPECT_FLOAT_EQ(camera.m_pPhysics->m_Mass, 10.0f);
    EXPECT_FLOAT_EQ(camera.m_pPhysics->m_Elasticity, 0.01f);
    EXPECT_TRUE(camera.Collides());
    EXPECT_EQ(camera.m_SolidMask, 3u);
    EXPECT_TRUE(camera.m_IgnoreMask & CPlayer::TYPE_PLAYER);
    EXPECT_FLOAT_EQ(camera.m_FadeDistanceSquared, 0.25f);
    EXPECT_FLOAT_EQ(camera.m_FadeRate, 0.05f);
    EXPECT_FLOAT_EQ(camera.m_FadedAlpha, 0.1f);
}

// Reference point: the player's position raised by the behaviour's Y offset
// (1.0 by default); one call with dt 1.
TEST(CorvaneCamera, FadesThePlayerByTable)
{
    struct Case
    {
        float   start;
        vector3 camera;
        float   expected;
    } cases[] = {
        {1.0f, {0.0f, 1.2f, 0.3f}, 0.95f},                                    // inside 0.5: falls by the rate
        {0.12f, {0.0f, 1.0f, 0.0f}, 0.1f},                                    // stops exactly at the faded alpha
        {0.1f, {0.0f, 1.0f, 0.0f}, 0.1f},  {0.5f, {0.0f, 1.0f, 0.5f}, 0.45f}, // at exactly the distance: still fades
        {0.5f, {0.0f, 1.0f, 3.0f}, 0.55f},                                    // outside: rises
        {0.97f, {0.0f, 1.0f, 3.0f}, 1.0f},                                    // never above 1
        {1.5f, {0.0f, 1.0f, 3.0f}, 1.0f},                                     // above 1 comes down at once
        {0.02f, {0.0f, 1.0f, 3.0f}, 0.1f}, // below the faded alpha goes up to it at once
    };
    for (const Case& c : cases)
    {
        GameCameraWorld w;
        CPlayer*        player = w.AddPlayer();
        w.AddGameCamera(c.camera);
        w.AddBehavior();
        player->SetAlpha(c.start);
        w.gameCamera->UpdatePlayerAlpha(1.0f);
        EXPECT_NEAR(player->Alpha(), c.expected, 1e-5f) << c.start << " at z " << c.camera.z;
    }
}

// In first person the distance is measured from the first-person eye
// height (0 unless the type sets it), not from the game behaviour's.
TEST(CorvaneCamera, InFirstPersonFadesFromTheEyeHeight)
{
    const struct
    {
        float height;
        float cameraY;
        float expected;
    } cases[] = {
        {0.0f, 0.0f, 0.95f},
        {0.0f, 1.6f, 1.0f},
        {1.6f, 1.6f, 0.95f},
        {1.6f, 0.0f, 1.0f},
    };
    for (const auto& c : cases)
    {
        GameCameraWorld w;
        CPlayer*        player = w.AddPlayer();
        w.AddGameCamera(vector3(0.0f, c.cameraY, 0.3f));
        w.AddBehavior();
        player->m_CameraType                                  = CPlayer::CAMERA_FIRST_PERSON;
        player->CurrentProperties().m_FirstPersonCameraHeight = c.height;
        player->SetAlpha(1.0f);
        w.gameCamera->UpdatePlayerAlpha(1.0f);
        EXPECT_NEAR(player->Alpha(), c.expected, 1e-5f) << c.height << " camera at y " << c.cameraY;
    }
}

TEST(CorvaneCamera, FadesTheWeaponAndOnlyItsFirstChild)
{
    GameCameraWorld w;
    CPlayer*        player = w.AddPlayer();
    w.AddGameCamera(vector3(0.0f, 1.0f, 0.0f));
    w.AddBehavior();
    CWeapon* weapon = new CWeapon;
    w.level.AddActor(weapon, nullptr);
    CActor* first = new CActor;
    w.level.AddActor(first, weapon);
    CActor* second = new CActor;
    w.level.AddActor(second, weapon);
    player->m_pCurrentWeapon = weapon;
    w.gameCamera->UpdatePlayerAlpha(2.0f);
    EXPECT_NEAR(player->Alpha(), 0.9f, 1e-5f);
    EXPECT_NEAR(weapon->Alpha(), 0.9f, 1e-5f);
    const int faded = (weapon->m_Children.first()->Alpha() < 1.0f) + (first->Alpha() < 1.0f && second->Alpha() < 1.0f);
    EXPECT_EQ(faded, 1) << "only the weapon's first child fades";
}

TEST(CorvaneCamera, LeavesAFocusActorThatIsNoPlayerAlone)
{
    GameCameraWorld w;
    CActor*         focus = w.AddFocus(vector3(0.0f, 0.0f, 0.0f));
    w.AddGameCamera(vector3(0.0f, 1.0f, 0.0f));
    w.gameCamera->SetFocusActor(focus, 1);
    focus->SetAlpha(0.7f);
    w.gameCamera->UpdatePlayerAlpha(1.0f);
    EXPECT_FLOAT_EQ(focus->Alpha(), 0.7f);
}

TEST(CorvaneCamera, StopsAtAWallInsteadOfPassingThrough)
{
    GameCameraWorld w;
    w.UseWorld("Wall"); // x = 2
    w.AddGameCamera(vector3(0.0f, 2.0f, 0.0f));
    w.gameCamera->SetCameraPosition(vector3(4.0f, 2.0f, 0.0f));
    EXPECT_NEAR(w.gameCamera->m_Position.x, 2.0f - CCorvaneCamera::CollisionRadius, 0.03f);
    // Along the wall nothing is in the way.
    w.gameCamera->SetCameraPosition(vector3(1.0f, 2.0f, 3.0f));
    ExpectNear(w.gameCamera->m_Position, vector3(1.0f, 2.0f, 3.0f), 1e-3f);
}

TEST(BoxingCamera, FollowsItsSubjectFromTheOffsetAndHandsTheViewBack)
{
    GameCameraWorld w;
    CActor*         other = w.AddCamera(vector3(0.0f, 5.0f, 0.0f));
    w.level.AddCamera(static_cast<CCamera*>(other));
    CBoxingCamera* boxing = new CBoxingCamera;
    w.level.AddActor(boxing, nullptr);
    boxing->Setup();
    EXPECT_TRUE(boxing->m_ControlFlags & CBlendedCamera::CONTROL_NEVER_COLLIDES);
    boxing->m_Offset = vector3(0.0f, 2.0f, 5.0f);
    CActor* subject  = w.AddFocus(vector3(10.0f, 0.0f, 0.0f));

    // Without a subject it stays where it is.
    const vector3 start = boxing->m_Position;
    boxing->Update(w.dt);
    ExpectNear(boxing->m_Position, start);

    boxing->HandleFingeredActor(subject);
    EXPECT_TRUE(other->IsHidden());
    boxing->HandleFingeredActor(subject);
    EXPECT_EQ(std::count(w.level.m_Cameras.begin(), w.level.m_Cameras.end(), boxing), 1);

    // Each frame closes 10% of the gap to 5 behind and 2 above the subject.
    const vector3 goal(10.0f, 2.0f, 5.0f);
    const float   gap = (goal - boxing->m_Position).Length();
    boxing->Update(w.dt);
    EXPECT_NEAR((goal - boxing->m_Position).Length(), gap * 0.9f, 1e-3f);
    for (int i = 0; i < 200; i++)
        boxing->Update(w.dt);
    ExpectNear(boxing->m_Position, goal, 1e-3f);
    ExpectNear(boxing->m_LookAt, subject->m_Position, 1e-3f);

    // A hey from someone else changes nothing; its own hands the view back.
    boxing->HandleHey(*subject, nullptr, "", 0.0f);
    EXPECT_TRUE(other->IsHidden());
    boxing->HandleHey(*boxing, nullptr, "", 0.0f);
    EXPECT_FALSE(other->IsHidden());

    // A destroyed subject is dropped; the look-at point stays.
    const vector3 look = boxing->m_LookAt;
    w.Destroy(subject);
    w.focus = nullptr;
    boxing->Update(w.dt);
    EXPECT_EQ(boxing->m_Subject.get(), nullptr);
    ExpectNear(boxing->m_LookAt, look);
}
