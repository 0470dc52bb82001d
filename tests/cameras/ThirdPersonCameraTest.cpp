// The third-person camera: where its focus actor is beyond a portal, the
// approach and pass through the portal after it, settling on the far side,
// and a portal that goes during a crossing.
#include "CameraTestSupport.h"
#include "world/Portal.h"

#include <cmath>
#include <memory>

namespace
{
// A portal at the origin facing +z whose far side is 100 along x.
std::unique_ptr<CPortal> MakePortal()
{
    // The caller owns the portal and it is not added to the level, so a test decides when it is
    // destroyed and nothing updates it.
    std::unique_ptr<CPortal> portal(new CPortal);
    portal->SetPosition(vector3(0, 0, 0));
    // The two matrices are set by hand and must stay inverses of each other. The inverse brings a
    // far-side point back: (100, 0, -1) becomes (0, 0, -1).
    portal->m_ThroughMatrix.Identity();
    portal->m_ThroughMatrix.SetTranslation(vector3(100, 0, 0));
    portal->m_InverseThroughMatrix.Identity();
    portal->m_InverseThroughMatrix.SetTranslation(vector3(-100, 0, 0));
    return portal;
}
} // namespace

TEST(ThirdPersonCamera, FocusActorCrossingPlacesTheCamera)
{
    // Each case gives the camera's place before the focus crosses and the place expected straight
    // after. A camera too near the plane or behind it is moved to 4 in front of the portal's
    // centre, losing its sideways offset and height.
    struct Case
    {
        vector3 camera;
        vector3 after;
    } cases[] = {
        {{0, 2, 6}, {0, 2, 6}},     // in front: stays
        {{1, 2, 0.05f}, {0, 0, 4}}, // within 0.1 of the plane
        {{0, 2, -3}, {0, 0, 4}},    // behind
    };
    for (const Case& k : cases)
    {
        CameraWorld world;
        world.AddFocus(vector3(0, 0, 1));
        world.AddCamera(k.camera);
        // The 0 leaves the camera where the case put it; a 1 would move it behind the focus, as
        // the last test shows.
        world.camera->SetFocusActor(world.focus, 0);
        auto portal = MakePortal();
        // The focus has to be on the far side before the crossing is reported, as it would be once
        // carried through.
        world.focus->SetPosition(vector3(100, 0, -1));
        world.camera->ActorCrossedPortal(world.focus, portal.get(), nullptr);
        ExpectNear(world.camera->m_Position, k.after);
        EXPECT_EQ(world.camera->PortalInProgress(), portal.get());
        EXPECT_TRUE(world.camera->m_ControlFlags & CBlendedCamera::CONTROL_NO_COLLISION);
        // Seen from the camera's side of the portal.
        ExpectNear(world.camera->FocusActorPosition(), vector3(0, 0, -1));
    }
}

// After the focus has crossed, the camera moves in two stages: to a point in front of the portal,
// then straight through its plane. The focus is at height 0, so the first goal is (0, 1, 5). From
// (0, 2, 6) that is about 1.41 away, or 0.47 seconds at 3 a second.
TEST(ThirdPersonCamera, ApproachThenPassAtTheirSpeeds)
{
    CameraWorld world;
    world.AddFocus(vector3(0, 0, 1));
    world.AddCamera(vector3(0, 2, 6));
    world.camera->SetFocusActor(world.focus, 0);
    auto portal = MakePortal();
    world.focus->SetPosition(vector3(100, 0, -1));
    world.camera->ActorCrossedPortal(world.focus, portal.get(), nullptr);

    // Lines up 5 in front at the focus height + 1 within 0.7 s, at 3 a second.
    const vector3 approach(0, 1, 5);
    // The frame cap keeps a camera that never arrives from hanging the test.
    int           frames = 0;
    while (world.camera->m_ThroughPortalState == CThirdPersonCamera::PORTAL_APPROACH && frames < 100)
    {
        const vector3 before = world.camera->m_Position;
        world.camera->Update(CameraWorld::dt);
        frames++;
        // The step that reaches the goal is cut short and changes the state, so only steps still
        // in the approach must have the full length.
        if (world.camera->m_ThroughPortalState == CThirdPersonCamera::PORTAL_APPROACH)
        {
            EXPECT_NEAR((world.camera->m_Position - before).Length(), 3.0f * CameraWorld::dt, 1e-4f) << frames;
        }
    }
    EXPECT_LE(frames, 43);
    ExpectNear(world.camera->m_Position, approach);

    // Then into the portal, to its local (0, 0, -0.4): past the plane, so a
    // portal watching the camera carries it through.
    EXPECT_TRUE(portal->InFrontOfPortal(world.camera->m_Position, 0.0f));
    for (int i = 0; i < 40; i++)
        world.camera->Update(CameraWorld::dt);
    // Nothing in this test carries the camera through, so it waits at this goal, still in the pass
    // state.
    ExpectNear(world.camera->m_Position, vector3(0, 1, -0.4f));
    EXPECT_FALSE(portal->InFrontOfPortal(world.camera->m_Position, 0.0f));
    EXPECT_EQ(world.camera->m_ThroughPortalState, CThirdPersonCamera::PORTAL_PASS);
}

// A one-second step would cover 3 units, more than the 1.41 to the goal. The camera must stop on
// the goal and change state, without spending the rest of the step on the pass.
TEST(ThirdPersonCamera, LargeStepLandsOnTheGoal)
{
    CameraWorld world;
    world.AddFocus(vector3(0, 0, 1));
    world.AddCamera(vector3(0, 2, 6));
    world.camera->SetFocusActor(world.focus, 0);
    auto portal = MakePortal();
    world.camera->ActorCrossedPortal(world.focus, portal.get(), nullptr);
    world.camera->Update(1.0f);
    ExpectNear(world.camera->m_Position, vector3(0, 1, 5));
    EXPECT_EQ(world.camera->m_ThroughPortalState, CThirdPersonCamera::PORTAL_PASS);
}

// Once through, the camera settles to one side of the portal's far end. Either side may be chosen,
// so fresh worlds are run until both have been seen, 40 at most.
TEST(ThirdPersonCamera, CameraCrossingSettlesToEitherSide)
{
    bool sides[2] = {false, false};
    for (int run = 0; run < 40 && !(sides[0] && sides[1]); run++)
    {
        CameraWorld world;
        world.AddFocus(vector3(100, 0, -2));
        world.AddCamera(vector3(0, 1, 0.2f));
        world.camera->SetFocusActor(world.focus, 0);
        auto    portal = MakePortal();
        // The camera already has its focus at (100, 0, -2); this second actor only marks the
        // portal's far end.
        CActor* target = world.AddFocus(vector3(100, 0, 0));
        world.camera->SetPosition(vector3(100, 1, 0.2f)); // carried through
        world.camera->HandlePortalCrossed(portal.get(), target);
        EXPECT_EQ(world.camera->PortalInProgress(), nullptr);
        // The mask covers three flag bits, 4 + 8 + 16, and comparing with the whole mask requires
        // all of them.
        EXPECT_EQ(world.camera->m_ControlFlags & 0x1c, 0x1c);
        const vector3 t = world.camera->m_SettlingTarget;
        // The target lies 0.7 to either side of the far end at x = 100.
        ASSERT_TRUE(std::fabs(t.x - 100.7f) < 1e-4f || std::fabs(t.x - 99.3f) < 1e-4f) << t.x;
        EXPECT_NEAR(t.z, 0.8f, 1e-4f);
        // The comparison is the index: 1 for the +x side, 0 for the other.
        sides[t.x > 100.0f] = true;
        // Half the settling time: the cosine blend of the square root.
        world.camera->ClearPositions();
        // 27 steps of 1/60 are 0.45 seconds, half of the 0.9 second settling time. Clearing before
        // each step leaves just the last suggestion to check.
        for (int i = 0; i < 27; i++)
        {
            world.camera->ClearPositions();
            world.camera->AdvancePortalSettlingState(1.0f / 60.0f);
        }
        ASSERT_EQ(world.camera->m_PositionPoints.size(), 1u);
        const float   f    = FloatCosBlend(0, 1, 0.45f, 0.9f);
        // The blend runs in a straight line from where the camera came through to the target.
        const vector3 want = vector3(100, 1, 0.2f) + (t - vector3(100, 1, 0.2f)) * f;
        ExpectNear(world.camera->m_PositionPoints[0].m_Point, want, 1e-3f);
    }
    EXPECT_TRUE(sides[0] && sides[1]);
}

// The focus goes through one portal and returns through its partner before the camera has
// followed. The crossing must end, and neither portal may go on watching the camera, or it could
// still carry it through.
TEST(ThirdPersonCamera, ComingBackAbandonsTheCrossing)
{
    CameraWorld world;
    world.AddFocus(vector3(0, 0, 1));
    world.AddCamera(vector3(0, 2, 6));
    world.camera->SetFocusActor(world.focus, 0);
    auto portal = MakePortal();
    auto back   = MakePortal();
    // The camera is put on both lists by hand, so the zero sizes below show that it was taken off.
    portal->AddActorToMonitor(world.camera, 5);
    back->AddActorToMonitor(world.camera, 5);
    world.camera->ActorCrossedPortal(world.focus, portal.get(), back.get());
    world.camera->ActorCrossedPortal(world.focus, back.get(), portal.get());
    EXPECT_EQ(world.camera->PortalInProgress(), nullptr);
    EXPECT_EQ(portal->m_NearbyActors.Size(), 0u);
    EXPECT_EQ(back->m_NearbyActors.Size(), 0u);
    // Another actor's crossing and the camera's own are not the focus's.
    world.camera->ActorCrossedPortal(world.camera, portal.get(), nullptr);
    EXPECT_EQ(world.camera->PortalInProgress(), nullptr);
}

// The portal is held weakly: one destroyed during a crossing ends it.
TEST(ThirdPersonCamera, PortalDestroyedDuringCrossing)
{
    CameraWorld world;
    world.AddFocus(vector3(0, 0, 1));
    world.AddCamera(vector3(0, 2, 6));
    world.camera->SetFocusActor(world.focus, 0);
    auto portal = MakePortal();
    world.focus->SetPosition(vector3(100, 0, -1));
    world.camera->ActorCrossedPortal(world.focus, portal.get(), nullptr);
    world.camera->Update(CameraWorld::dt);
    portal.reset();
    // The portal reads as gone at once, before the camera updates again.
    EXPECT_EQ(world.camera->PortalInProgress(), nullptr);
    // Without a portal the focus position is no longer mapped back to the near side, so it is the
    // actor's real one, not (0, 0, -1).
    ExpectNear(world.camera->FocusActorPosition(), vector3(100, 0, -1));
    world.camera->Update(CameraWorld::dt);
    // The crossing's own flag is checked only after an update, which has to cope with the missing
    // portal and end the crossing.
    EXPECT_EQ(world.camera->m_PortalCrossingActive, 0);
}

// The reset drops the camera's old place and puts it 4 behind the focus at the focus's own height,
// looking at the actor's position. The cut flag makes the view jump there too.
TEST(ThirdPersonCamera, SetFocusActorWithResetPlacesTheCamera)
{
    CameraWorld world;
    world.AddFocus(vector3(1, 0, 1));
    world.AddCamera(vector3(0, 10, -10));
    world.camera->SetFocusActor(world.focus, 1);
    ExpectNear(world.camera->m_Position, vector3(1, 0, 1) + world.focus->BackwardInWorld() * 4.0f);
    ExpectNear(world.camera->m_LookAtPosition, vector3(1, 0, 1));
    EXPECT_TRUE(world.camera->m_ControlFlags & CBlendedCamera::CONTROL_LOOKAT_CUT);
    EXPECT_EQ(world.camera->m_FocusActor.get(), world.focus);
}
