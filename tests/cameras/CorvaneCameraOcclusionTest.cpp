#include "GameCameraTestSupport.h"

#include <cmath>

namespace
{
// A player at the origin aiming down -z, camera axis +z and flat: T is
// (0, 1.5, 0) and the full-distance camera point (0, 1.5, 4).
struct GameOcclusionWorld : GameCameraWorld
{
    explicit GameOcclusionWorld(const char* fixture = nullptr, u32 faceFlags = 0)
    {
        if (fixture)
            UseWorldWithFaceFlags(fixture, faceFlags);
        AddPlayer();
        AddGameCamera(vector3(0.0f, 1.5f, 4.0f));
        AddBehavior();
        behavior->SetPitch(0.0f);
        behavior->m_CameraAxis = vector3(0.0f, 0.0f, 1.0f);
    }
    int Follow(vector3& point, float& fraction)
    {
        fraction = 1.0f;
        return behavior->IsFocusActorOccludedFromPosition(gameCamera->m_Position, point, fraction);
    }
};
} // namespace

TEST(CorvaneCameraOcclusion, TheSimpleRayStopsAtWallsButNeverAtThePlayer)
{
    GameOcclusionWorld w("BackWall");
    vector3            hit(9.0f, 9.0f, 9.0f);
    EXPECT_FALSE(w.behavior->IsFocusActorOccludedFromPosition(vector3(0.0f, 1.5f, 2.5f), hit));
    EXPECT_EQ(hit, vector3(9.0f, 9.0f, 9.0f));
    EXPECT_TRUE(w.behavior->IsFocusActorOccludedFromPosition(vector3(0.0f, 1.5f, 5.0f), hit));
    ExpectNear(hit, vector3(0.0f, 1.5f, 3.0f), 0.02f);
    // An actor of the player's type in the way does not count; the same actor
    // of another type does.
    CActor* body = new CActor;
    w.level.AddActor(body, nullptr);
    body->m_TypeFlags = CPlayer::TYPE_PLAYER | 2;
    body->SetPosition(vector3(0.0f, 1.5f, 1.5f));
    body->SetCollision(0.5f, 1);
    body->SetCollides(true);
    EXPECT_FALSE(w.behavior->IsFocusActorOccludedFromPosition(vector3(0.0f, 1.5f, 2.8f), hit));
    body->m_TypeFlags = 2;
    EXPECT_TRUE(w.behavior->IsFocusActorOccludedFromPosition(vector3(0.0f, 1.5f, 2.8f), hit));
    EXPECT_NEAR(hit.z, 1.0f, 0.02f);
}

TEST(CorvaneCameraOcclusion, TheSideProbeBisectsTowardsTheNearestEdge)
{
    struct Case
    {
        const char* fixture;
        u32         faceFlags;
        int         steps;
        bool        found;
    } cases[] = {
        {"SidePosts", 0, 4, true},     {"SidePosts", 0, 1, true}, // the first probe at MCO / 2 already meets the post
        {"SidePosts", 0, 0, false},                               // no steps, no probe
        {"SidePosts", 0x10, 4, false},                            // faces flagged 0x10 are looked through
        {nullptr, 0, 4, false},
    };
    for (const Case& c : cases)
    {
        GameOcclusionWorld w(c.fixture, c.faceFlags);
        w.player->CurrentProperties().m_SideProbeSteps = c.steps;
        for (float side : {1.0f, -1.0f})
        {
            vector3 point(0.0f, 0.0f, 0.0f);
            float   fraction = 0.0f;
            EXPECT_EQ(w.behavior->IsFocusActorOccludedInDirection(point, fraction, vector3(side, 0.0f, 0.0f)), c.found)
                << c.steps << " flags " << c.faceFlags;
            if (!c.found)
            {
                EXPECT_FLOAT_EQ(fraction, 1.0f);
                continue;
            }
            // The contact lies on the probed side, between the axis and the post.
            EXPECT_GT(point.x * side, 0.0f);
            EXPECT_NEAR(fraction, std::fabs(point.x) / 2.0f, 0.02f);
            EXPECT_LT(fraction, 0.8f / 2.0f);
        }
    }
}

TEST(CorvaneCameraOcclusion, ASideHitIsRememberedAndTheNearerSideWins)
{
    // Left and right posts alike: the tie goes to the camera's left.
    GameOcclusionWorld w("SidePosts");
    vector3            point;
    float              fraction = 0.0f;
    EXPECT_EQ(w.Follow(point, fraction), 1);
    const float left = w.gameCamera->LeftwardInWorld().x;
    EXPECT_GT(w.behavior->m_OcclusionPoint.x * left, 0.0f);
    EXPECT_NEAR(fraction, std::fabs(w.behavior->m_OcclusionPoint.x) / 2.0f, 0.02f);
    // The point handed back is the remembered contact projected on the axis.
    EXPECT_NEAR(point.x, 0.0f, 1e-4f);
    EXPECT_NEAR(point.z, w.behavior->m_OcclusionPoint.z, 1e-3f);

    // Moved right, the right post is nearer to the axis and wins.
    w.player->SetPosition(vector3(0.3f, 0.0f, 0.0f));
    w.player->PlayerController().UpdateTargeting(0.0f);
    w.behavior->m_OcclusionRemembered = 0;
    EXPECT_EQ(w.Follow(point, fraction), 1);
    EXPECT_LT(w.behavior->m_OcclusionPoint.x * left, 0.0f);
}

TEST(CorvaneCameraOcclusion, WithoutSideProbesNoMemoryIsEverMade)
{
    GameOcclusionWorld w("SidePosts");
    w.player->CurrentProperties().m_SideProbeSteps = 0;
    vector3 point;
    float   fraction = 0.0f;
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(w.Follow(point, fraction), 0);
    ExpectNear(point, w.Aim());
}

TEST(CorvaneCameraOcclusion, TheForwardRayIgnoresThePlayerButNotFlaggedFaces)
{
    GameOcclusionWorld w("BackWall", 0x10);
    w.player->CurrentProperties().m_SideProbeSteps = 0;
    vector3 point;
    float   fraction = 0.0f;
    w.Follow(point, fraction);
    EXPECT_TRUE(w.behavior->m_ForwardHit);
    ExpectNear(w.behavior->m_ForwardHitPoint, vector3(0.0f, 1.5f, 3.0f), 0.02f);

    // A second player on the axis is still a player.
    GameOcclusionWorld open;
    open.player->CurrentProperties().m_SideProbeSteps = 0;
    CPlayer* other                                    = new CPlayer;
    open.level.AddActor(other, nullptr);
    other->m_TypeFlags = 2;
    other->SetPosition(vector3(0.0f, 1.5f, 2.0f));
    other->SetCollision(0.5f, 1);
    other->SetCollides(true);
    open.Follow(point, fraction);
    EXPECT_FALSE(open.behavior->m_ForwardHit);
}

// A remembered point kept or dropped by one call, no side probes; the aim is
// turned so that every component of the axis counts.
TEST(CorvaneCameraOcclusion, TheMemoryHoldsOnlyInFrontNearAndWithinTheCone)
{
    struct Case
    {
        const char* what;
        float       along;    // along the axis from the aim
        float       across;   // sideways from the axis, horizontally
        float       distance; // remembered (squared) distance
        int         kept;
    } cases[] = {
        {"on the axis", 2.0f, 0.0f, 0.0f, 1},
        {"behind the aim", -1.0f, 0.0f, 0.0f, 0},
        {"beyond the full distance", 5.0f, 0.0f, 0.0f, 0},
        {"remembered too far out", 2.0f, 0.0f, 4.5f, 0},
        {"outside the angle", 2.0f, 1.6f, 0.0f, 0},
        {"inside the angle", 2.0f, 1.0f, 0.0f, 1},
    };
    for (const Case& c : cases)
    {
        GameOcclusionWorld w;
        w.player->CurrentProperties().m_SideProbeSteps = 0;
        w.player->PlayerController().SetTargetingYaw(0.5f);
        w.behavior->m_CameraAxis = vector3(std::sin(0.5f), 0.3f, std::cos(0.5f));
        w.behavior->m_CameraAxis.Normalize();
        const vector3 a                   = w.behavior->m_CameraAxis;
        const vector3 side                = vector3(a.z, 0.0f, -a.x).GetNormalized();
        w.behavior->m_OcclusionRemembered = 1;
        w.behavior->m_OcclusionPoint      = w.Aim() + a * c.along + side * c.across;
        w.behavior->m_OcclusionDistance   = c.distance;
        vector3 point;
        float   fraction = 0.0f;
        EXPECT_EQ(w.Follow(point, fraction), c.kept) << c.what;
    }
}
