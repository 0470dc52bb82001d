// The free-follow behaviour in fixed steps: closing in, snapping out and
// holding within the control radii, the standing focus actor's midpoint,
// the radii's blend back to the defaults, stepping out of the focus
// actor's way, sliding, and keeping out of places the focus actor cannot
// see.
#include "CameraTestSupport.h"
#include "collision/movement/CollisionResponse.h"

namespace
{
struct FreeFollowWorld : CameraWorld
{
    // A focus actor standing at the origin, the camera at camera.
    explicit FreeFollowWorld(const vector3& at, const char* fixture = nullptr)
    {
        if (fixture)
            UseWorld(fixture);
        AddFocus(vector3(0, 0, 0));
        AddCamera(at);
        camera->SetFocusActor(focus, 0);
        AddFreeFollow();
    }
};
} // namespace

TEST(FreeFollow, DefaultsAndSetUp)
{
    CameraWorld world;
    const float defaults[] = {3.2f, 4.0f, 4.0f, 6.0f, 0.5f, 2.0f, 4.0f, 0.003f, 0.0f, 4.0f, 0.05f, -2.0f, -3.0f, 0.8f};
    for (int i = 0; i < 14; i++)
        EXPECT_FLOAT_EQ(FreeFollowCamBehParameters.m_Values[i], defaults[i]) << i;

    CGameSettings settings;
    settings.m_CameraAvoidanceTypes = 4;
    CGameSettings* const previous   = world.game.m_pSettings;
    world.game.m_pSettings          = &settings;
    CFreeFollowCameraBehavior b;
    EXPECT_EQ(kCollisionAvoidanceTypes, 0x106u);
    EXPECT_EQ(b.m_SolidMask, 0x106u);
    EXPECT_FLOAT_EQ(b.m_pCollisionGeometry->m_LocalSphere.Radius, 0.2f);
    EXPECT_FLOAT_EQ(b.m_pPhysics->m_Mass, 10.0f);
    EXPECT_FLOAT_EQ(b.m_pPhysics->m_Elasticity, 0.01f);
    b.Setup();
    EXPECT_EQ(b.m_UpdateOrder, 126);
    world.game.m_pSettings = previous;
    CFreeFollowCameraBehavior plain;
    EXPECT_EQ(kCollisionAvoidanceTypes, 0x102u);
}

// Radii 3.2, 4, 4, 6 with the focus actor at the origin and the camera at
// the wanted height (3 above it).
TEST(FreeFollow, ControlRadiiOverFixedSteps)
{
    struct Case
    {
        float start;
        float perFrame[3];
    } cases[] = {
        {5.0f, {4.75f, 4.609375f, 4.516541f}}, // (d - 4) / 2 × 0.5 of the way each frame
        {3.0f, {4.0f, 4.0f, 4.0f}},            // snaps out at once
        {4.0f, {4.0f, 4.0f, 4.0f}},            // holds
        {7.0f, {5.5f, 4.9375f, 4.717773f}},    // beyond radius 4: half of the way
    };
    for (const Case& k : cases)
    {
        FreeFollowWorld w(vector3(0, 3, k.start));
        for (float expected : k.perFrame)
        {
            w.Frame();
            EXPECT_NEAR(HorizontalDistance(w.follow->m_Position, w.focus->m_Position), expected, 2e-3f) << k.start;
            EXPECT_NEAR(w.follow->m_Position.y, 3.0f, 1e-4f);
        }
        ASSERT_FALSE(w.camera->m_PositionPoints.size());
    }
}

TEST(FreeFollow, StandingFocusActorTakesTheMidpoint)
{
    FreeFollowWorld w(vector3(0, 3, 4));
    w.follow->SetControlRadii(3.2f, 3, 5, 6);
    w.follow->m_CurrentRadius[1] = 3.0f;
    w.follow->m_CurrentRadius[2] = 5.0f;
    w.Frame();
    EXPECT_FLOAT_EQ(w.follow->Radius2(), 4.0f);
    EXPECT_FLOAT_EQ(w.follow->Radius3(), 4.0f);
    w.focus->SetPosition(vector3(0.5f, 0, 0));
    EXPECT_FLOAT_EQ(w.follow->Radius2(), 3.0f);
    EXPECT_FLOAT_EQ(w.follow->Radius3(), 5.0f);

    // -1 restores the defaults as desired radii, reached by 10 % steps.
    w.follow->SetControlRadii(2, 3, 5, 8);
    w.follow->m_CurrentRadius[0] = 2.0f;
    w.follow->m_CurrentRadius[3] = 8.0f;
    w.follow->SetControlRadii(-1, -1, -1, -1);
    for (int i = 0; i < 4; i++)
        EXPECT_FLOAT_EQ(w.follow->m_DesiredRadius[i], FreeFollowCamBehParameters.m_Values[i]);
    w.follow->AdvanceRadii();
    EXPECT_FLOAT_EQ(w.follow->m_CurrentRadius[0], 2.12f);
    EXPECT_FLOAT_EQ(w.follow->m_CurrentRadius[1], 3.1f);
    EXPECT_FLOAT_EQ(w.follow->m_CurrentRadius[2], 4.9f);
    EXPECT_FLOAT_EQ(w.follow->m_CurrentRadius[3], 7.8f);
    w.follow->SetVerticalDifferenceRange(-1, 5);
    EXPECT_FLOAT_EQ(w.follow->m_DesiredVerticalLower, 2.0f);
    EXPECT_FLOAT_EQ(w.follow->m_DesiredVerticalUpper, 5.0f);
}

// A focus actor running straight at the camera pushes it 0.1 a frame to
// the side its yaw to the camera gives.
TEST(FreeFollow, StepsOutOfTheFocusActorsWay)
{
    for (float side : {0.2f, -0.2f})
    {
        FreeFollowWorld w(vector3(side, 0, 4));
        const vector3   u               = w.follow->m_Position * (1.0f / w.follow->m_Position.Length());
        w.focus->m_pPhysics->m_Velocity = u * 3.0f;
        const vector3 push              = w.follow->GetOutOfFocusActorsWay();
        EXPECT_NEAR(push.Length(), 0.1f, 1e-5f);
        EXPECT_NEAR(push.Dot(u), 0.0f, 1e-6f);
        const float yaw = w.focus->YawTo(w.focus->m_Position + u);
        EXPECT_EQ(push.Dot(vector3(-u.z, 0, u.x)) > 0.0f, !(yaw > 0.0f)) << side;
        // Running away pushes nothing.
        w.focus->m_pPhysics->m_Velocity = u * -3.0f;
        ExpectNear(w.follow->GetOutOfFocusActorsWay(), vector3(0, 0, 0));
    }
}

TEST(FreeFollow, SlideAgainstTheLastMovementStops)
{
    CameraWorld               world;
    CFreeFollowCameraBehavior b;
    CActor                    wall;
    CCollision                c;
    c.Reset(nullptr, nullptr);
    c.m_Contact.m_Time   = 0.5f;
    c.m_Contact.m_Normal = vector3(0, 0, 1);
    c.m_Movement         = vector3(1, 0, -1);
    struct Case
    {
        vector3 last;
        int     keep;
        vector3 movement;
    } cases[] = {{{1, 0, -1}, 1, {0.5f, 0, 0}}, {{-1, 0, 0}, 0, {0, 0, 0}}};
    for (const Case& k : cases)
    {
        b.m_LastMovement = k.last;
        CCollisionResponse r;
        b.HandleCollisionToActor(wall, c, r);
        EXPECT_EQ(r.m_KeepMoving, k.keep);
        EXPECT_EQ(r.m_UseNewMovement, 1);
        ExpectNear(r.m_NewMovement, k.movement);
    }
    EXPECT_EQ(b.m_CollisionCount, 2);
}

// A pillar between the focus actor and the next place: the camera stays.
TEST(FreeFollow, BlockedLineKeepsTheCameraWhereItIs)
{
    FreeFollowWorld w(vector3(0, 3, 6), "Pillar");
    w.focus->SetPosition(vector3(0, 0, -3));
    w.camera->m_LastFocusPosition = w.focus->m_Position;
    const vector3 before          = w.follow->m_Position;
    w.Frame();
    ExpectNear(w.follow->m_Position, before);
    EXPECT_GT(w.follow->m_OccludedTime, 0.0f);
}
