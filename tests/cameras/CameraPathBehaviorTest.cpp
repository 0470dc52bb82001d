/*
 * Checks a camera behaviour that travels along a spline path, driven by the distance to the
 * look-at point, by a parameter sent in messages, or by the path's own timing. PathWorld supplies
 * a three-node path, a focus actor and a camera, and its Add creates the behaviour in the wanted
 * mode. The tests then turn it on and step it by hand, together with its path follower where the
 * mode keeps one.
 */
#include "cameras/CameraPathBehavior.h"

#include "CameraTestSupport.h"
#include "world/Path.h"
#include "world/PathFollower.h"

namespace
{
struct PathWorld : CameraWorld
{
    PathWorld()
    {
        path.m_Type = CPath::OPEN;
        for (float x : {0.0f, 10.0f, 30.0f})
            path.AddNode(vector3(x, 0, 0), x > 0.0f ? 1.0f : 0.0f);
        // Both calls derive their data from the nodes, so they come after the last AddNode.
        path.CalculateSplineCoefficients();
        path.CalculateTimes();
        AddFocus(vector3(0, 0, 20));
        AddCamera(vector3(0, 2, 10));
        camera->SetFocusActor(focus, 1);
    }
    // Mode, path and camera are in place before Setup, whose outcome depends on them: in monitor
    // mode the follower is already gone when this returns.
    CCameraPathBehavior* Add(int mode, bool withPath = true)
    {
        b = new CCameraPathBehavior;
        level.AddActor(b, nullptr);
        b->m_Mode = mode;
        if (withPath)
            b->SetupPath(&path);
        b->SetCamera(camera);
        b->Setup();
        return b;
    }
    CPath                path;
    CCameraPathBehavior* b = nullptr;
};
} // namespace

// Up close the behaviour backs away, at -7.5 for a distance of 3, and the speed levels off at 10
// from 6 to 9. The look-at point is 5 higher than the behaviour, yet the result matches the
// horizontal distance: 3 across and 5 up would otherwise count as about 5.8.
TEST(CameraPathBehavior, FollowActorSpeedsByDistance)
{
    const struct
    {
        float distance, velocity;
    } cases[] = {{3.0f, -7.5f}, {4.5f, 2.5f}, {6.0f, 10.0f}, {9.0f, 10.0f}};
    for (const auto& c : cases)
    {
        PathWorld w;
        auto*     b = w.Add(CCameraPathBehavior::FOLLOW_ACTOR);
        EXPECT_EQ(CPathFollower::Find(*b)->m_Paused, 1);
        b->TurnOn();
        b->SetPosition(vector3(0, 0, 0));
        w.camera->m_LookAtPosition = vector3(c.distance, 5, 0);
        b->Update(w.dt);
        ASSERT_NE(b->m_pPhysics, nullptr);
        ExpectNear(b->m_pPhysics->m_Velocity, vector3(c.velocity, 0, 0));
        EXPECT_FLOAT_EQ(b->VelocityForFollowActorMode(c.distance), c.velocity);
    }
}

TEST(CameraPathBehavior, MonitorParameterAndMessages)
{
    PathWorld w;
    auto*     b = w.Add(CCameraPathBehavior::MONITOR_CONTROLLED);
    EXPECT_EQ(CPathFollower::Find(*b), nullptr); // removed once the path is unitised
    // The last node now arrives at 1, so a parameter of 0.5 means half of the whole path time.
    EXPECT_NEAR(w.path.GetPoint(2)->m_ArrivalTime, 1.0f, 1e-5f);
    b->TurnOn();
    const float half = 0.5f;
    EXPECT_EQ(b->HandleMessage(nullptr, 1, &half, nullptr), 1);
    // Emptied so that the single point counted below comes from this one Update.
    w.camera->ClearPositions();
    b->Update(w.dt);
    vector3 expected;
    w.path.GetPosition(0.5f, &expected, nullptr, nullptr);
    EXPECT_EQ(b->m_Position, expected);
    ASSERT_EQ(w.camera->m_PositionPoints.size(), 1u);
    EXPECT_EQ(w.camera->m_PositionPoints[0].m_Priority, CBlendedCamera::PRIORITY_HIGH);
    EXPECT_EQ(b->m_MonitorParameter, 0.5f);
}

TEST(CameraPathBehavior, PathTimingRunsTheFollowerAndEndsItself)
{
    PathWorld w;
    auto*     b = w.Add(CCameraPathBehavior::USES_PATH_TIMING);
    b->TurnOn();
    CPathFollower* f = CPathFollower::Find(*b);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->m_Paused, 0);
    // The limit of 200 steps, about 3.3 seconds, turns a path that never ends into a failure
    // instead of a hang.
    for (int i = 0; i < 200 && !(b->m_PublicSettings & CActor::PUBLIC_OFF); i++)
    {
        f->Update(*b, w.dt);
        b->Update(w.dt);
    }
    EXPECT_EQ(f->m_ReachedEnd, 1);
    EXPECT_TRUE(b->IsTurningOff() || (b->m_PublicSettings & CActor::PUBLIC_OFF));

    // Without a follower turning on does nothing.
    PathWorld bare;
    auto*     lone = bare.Add(CCameraPathBehavior::USES_PATH_TIMING, false);
    lone->TurnOn();
    lone->Update(bare.dt);
    EXPECT_EQ(lone->m_pPath, nullptr);
}
