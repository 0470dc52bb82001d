/*
 * Drives the dual-path camera behaviour against a small straight-path world and checks its results
 * by hand-worked numbers. Each case builds a fresh world, makes a position path if it needs one,
 * then adds the behaviour, whose setup finds that path by name in the level. Some tests call
 * single steps directly (tolerance error, spring velocity, path speed, attenuations). Others turn
 * the behaviour on and run whole updates, watching the path parameter and the points and flags it
 * leaves on the camera. The nodes lie 10 apart from x = 0, so after setup a parameter on the
 * look-at path equals an x coordinate.
 */
#include "cameras/DualPathCameraBehavior.h"

#include "../actors/ActorTestSupport.h"
#include "CameraTestSupport.h"
#include "actors/behaviours/ActorHealth.h"
#include "devtools/RunTimeWarningsDebugMenu.h"
#include "world/Path.h"
#include "world/PathFollower.h"

#include <cmath>

namespace
{
// A straight look-at path along +X with nodes 10 apart and a matching
// position path 10 behind it in Z, both owned by the level.
struct DualWorld : CameraWorld
{
    DualWorld()
    {
        // Each case reads its warnings afresh.
        CRunTimeWarningsDebugMenu::Clear();
        lookAt = MakePath("look", 0.0f, 4);
        // Far enough back that the players stay clear of the screen's edges.
        AddCamera(vector3(15, 2, 200));
        LookAt(vector3(15, 0, 0));
    }
    // The view follows the look-at point.
    void LookAt(const vector3& p)
    {
        camera->SetLookAtPosition(p);
        camera->GetFrustrumBoundingPlanes();
    }
    // Nodes go at x = 0, 10, 20 and so on, so four of them give a path 30 long. The level takes
    // the path into its list, where setup can look it up by name; a position path must therefore
    // be made before Add is called.
    CPath* MakePath(const char* name, float z, int nodes)
    {
        CPath* path  = new CPath;
        path->m_Type = CPath::OPEN;
        path->m_Name = name;
        for (int i = 0; i < nodes; i++)
            path->AddNode(vector3(10.0f * float(i), 0, z), i ? 1.0f : 0.0f);
        path->CalculateSplineCoefficients();
        path->CalculateTimes();
        level.Paths().Add(path);
        return path;
    }
    // The look-at path is handed over as a pointer, the position path only as a name. Both must be
    // in place before Setup, which resolves and checks them. Passing false for withPath leaves the
    // look-at path unset.
    CDualPathCameraBehavior* Add(const char* positionPath = "pos", bool withPath = true)
    {
        b = new CDualPathCameraBehavior;
        level.AddActor(b, nullptr);
        b->SetDebugName("dual");
        b->m_PositionPathName = positionPath;
        if (withPath)
            b->SetupPath(lookAt);
        b->SetCamera(camera);
        b->Setup();
        return b;
    }
    CActor* AddPlayer(const vector3& p)
    {
        CActor* player = new CActor;
        level.AddActor(player, nullptr);
        CActorHealth::AddHealthInfo(*player)->SetMaxHealth(10.0f);
        player->SetPosition(p);
        level.m_Players.push_back(player);
        return player;
    }
    // The behaviour held at parameter t.
    void PlaceAt(float t)
    {
        // Writing the parameter alone would leave the behaviour's position where it was, so the
        // position is recalculated from it straight away.
        b->m_CurrentParameter = t;
        b->UpdateCurrentPosition();
    }
    CPath*                   lookAt = nullptr;
    // Set by Add and null until then, so PlaceAt may only be called after Add.
    CDualPathCameraBehavior* b      = nullptr;
};
} // namespace

TEST(DualPathCameraBehavior, SetupRetimesBothPathsAndTurnsOff)
{
    DualWorld w;
    CPath*    position = w.MakePath("pos", -10.0f, 4);
    auto*     b        = w.Add();
    // After setup the behaviour carries no path follower; it keeps both paths in its own pointers.
    EXPECT_EQ(CPathFollower::Find(*b), nullptr);
    EXPECT_EQ(b->m_pLookatPath, w.lookAt);
    EXPECT_EQ(b->m_pPositionPath, position);
    EXPECT_EQ(b->m_RenderOrder, 112);
    EXPECT_TRUE(b->IsTurningOff() || (b->m_PublicSettings & CActor::PUBLIC_OFF));
    // Time is distance along the look-at path, and the position path keeps step.
    for (int i = 0; i < 4; i++)
    {
        EXPECT_NEAR(w.lookAt->GetPoint(i)->m_ArrivalTime, 10.0f * float(i), 1e-3f) << i;
        EXPECT_FLOAT_EQ(position->GetPoint(i)->m_ArrivalTime, w.lookAt->GetPoint(i)->m_ArrivalTime) << i;
    }
    EXPECT_FLOAT_EQ(w.lookAt->GetPoint(0)->m_Continuity, -1.0f);
    EXPECT_FLOAT_EQ(position->GetPoint(3)->m_Continuity, -1.0f);
    // The upper limit starts at the last node's arrival time, here 30, so the whole path is open
    // until constraints narrow it.
    EXPECT_FLOAT_EQ(b->m_MaximumParameter, w.lookAt->GetPoint(3)->m_ArrivalTime);
}

TEST(DualPathCameraBehavior, SetupWarningsVerbatim)
{
    const struct
    {
        const char* positionPath;
        int         positionNodes; // 0: no such path
        bool        withPath;
        const char* warning;
    } cases[] = {
        {"pos", 4, false, "WARNING: DualPathBehavior ''dual'' has no path assigned.\n"},
        {"gone", 0, true, "WARNING: Path with name 'gone' could not be found in DualPathBehavior\n"},
        {"pos", 3, true, "WARNING: Paths have different number of nodes in DualPathCameraBehavior ''dual''\n"},
        {"", 0, true, ""},
    };
    for (const auto& c : cases)
    {
        DualWorld w;
        if (c.positionNodes)
            w.MakePath("pos", -10.0f, c.positionNodes);
        // Capturing starts once the world and its path exist, so the text compared below holds
        // only what adding and setting up the behaviour prints.
        PrintCapture printed;
        auto*        b = w.Add(c.positionPath, c.withPath);
        EXPECT_EQ(printed.Text(), c.warning) << c.positionPath;
        // Any setup problem drops the position path. With 3 nodes against 4 the path exists but is
        // refused, and without a look-at path even a matching "pos" is not kept. An empty name
        // also gives null, but without a warning.
        EXPECT_EQ(b->m_pPositionPath, nullptr);
        // Without a position path only the look-at point is suggested.
        b->TurnOn();
        b->Update(w.dt);
        EXPECT_EQ(w.camera->m_PositionPoints.size(), 0u);
        EXPECT_EQ(w.camera->m_LookAtPoints.size(), c.withPath ? 1u : 0u);
    }
}

TEST(DualPathCameraBehavior, ToleranceErrorAndCounter)
{
    // The error is the distance beyond the tolerance, limited to ±1: 0.5 ahead gives 0.5 - 0.2 =
    // 0.3, and 3 ahead gives 2.8, cut to 1. With several players on one side the nearest decides,
    // so 2 and 0.7 give 0.7 - 0.2 = 0.5. Players outside the tolerance on both sides cancel to 0,
    // whatever their order, and so does an empty list.
    const struct
    {
        std::vector<float> players; // along the path from the behaviour
        float              forward, backward, error;
    } cases[] = {
        {{3.0f}, 0.2f, 0.2f, 1.0f},
        {{0.5f}, 0.2f, 0.2f, 0.3f},
        {{0.1f}, 0.2f, 0.2f, 0.0f},
        {{-0.5f}, 0.2f, 0.2f, -0.3f},
        {{-3.0f}, 0.2f, 0.2f, -1.0f},
        {{-0.5f}, 0.2f, 0.6f, 0.0f},
        {{1.0f, -2.0f}, 0.2f, 0.2f, 0.0f},
        {{-2.0f, 1.0f}, 0.2f, 0.2f, 0.0f},
        {{2.0f, 0.7f}, 0.2f, 0.2f, 0.5f},
        {{-2.0f, -0.7f}, 0.2f, 0.2f, -0.5f},
        {{}, 0.2f, 0.2f, 0.0f},
    };
    for (const auto& c : cases)
    {
        DualWorld w;
        auto*     b = w.Add("");
        w.PlaceAt(12.0f);
        for (float s : c.players)
            w.AddPlayer(vector3(12.0f + s, 0, 0));
        b->SetForwardTolerance(c.forward);
        // The setter takes the backward tolerance as a negative offset. With 0.6 a player 0.5
        // behind is still inside it and gives no error.
        b->SetBackwardTolerance(-c.backward);
        b->CalculateToleranceError();
        EXPECT_NEAR(b->m_ToleranceError, c.error, 1e-4f) << c.players.size() << " " << c.error;
    }
}

TEST(DualPathCameraBehavior, SpringSpeedLimitAndLockedConstants)
{
    DualWorld w;
    auto*     b = w.Add("");
    // Free: K 10, D 20; locked: K 7.5, D 30.
    for (int locked : {0, 1})
    {
        b->m_Locked         = locked;
        b->m_SpringVelocity = 0.0f;
        // Each step adds (K × error - D × velocity) × dt. Free, that is 10 × 1 × 0.1 = 1, then 1 -
        // 20 × 1 × 0.1 = -1 once the error is gone. Locked, it is 0.75, then 0.75 - 30 × 0.75 ×
        // 0.1 = -1.5.
        b->UpdateSpringVelocity(1.0f, 0.1f);
        EXPECT_FLOAT_EQ(b->m_SpringVelocity, locked ? 0.75f : 1.0f);
        b->UpdateSpringVelocity(0.0f, 0.1f);
        EXPECT_FLOAT_EQ(b->m_SpringVelocity, locked ? -1.5f : -1.0f);
    }
    // With a zero time step and no error the spring itself changes nothing, so the result shows
    // that a tiny leftover velocity is set to exactly zero.
    b->m_SpringVelocity = 0.0005f;
    b->UpdateSpringVelocity(0.0f, 0.0f);
    EXPECT_EQ(b->m_SpringVelocity, 0.0f);

    // Speeding up is limited to 1.0 per second per second; slowing is not.
    const float dt      = w.dt;
    b->m_PathSpeed      = 0.0f;
    b->m_SpringVelocity = 5.0f;
    for (int i = 1; i <= 3; i++)
    {
        b->UpdateLookatPathSpeed(dt);
        EXPECT_NEAR(b->m_PathSpeed, float(i) * dt, 1e-6f) << i;
    }
    b->m_SpringVelocity = -5.0f;
    b->UpdateLookatPathSpeed(dt);
    EXPECT_FLOAT_EQ(b->m_PathSpeed, -8.0f * dt); // taken at once, then held to the top speed
    // This is nearer zero than the current speed and within the top speed, so it is taken over
    // unchanged in one step.
    b->m_SpringVelocity = -0.01f;
    b->UpdateLookatPathSpeed(dt);
    EXPECT_FLOAT_EQ(b->m_PathSpeed, -0.01f);
}

TEST(DualPathCameraBehavior, LockWindowAndAttenuation)
{
    DualWorld w;
    auto*     b = w.Add("");
    w.PlaceAt(10.0f);
    b->Lock(3.0f, 1.0f); // ahead, then behind
    EXPECT_FLOAT_EQ(b->m_LockLower, 9.0f);
    EXPECT_FLOAT_EQ(b->m_LockUpper, 13.0f);

    // The window becomes 8 to 12 around parameter 10. Attenuation is the distance to the nearer
    // end over half the window, so 11.5 gives 0.5 / 2 = 0.25. It never falls below 0.1, which also
    // holds on the end itself and outside the window, as at 14; the behaviour can thus still
    // creep.
    b->Lock(2.0f, 2.0f);
    const struct
    {
        float p, attenuation;
    } cases[] = {{10.0f, 1.0f}, {11.5f, 0.25f}, {8.5f, 0.25f}, {11.0f, 0.5f}, {12.0f, 0.1f}, {14.0f, 0.1f}};
    for (const auto& c : cases)
    {
        b->m_CurrentParameter = c.p;
        b->CalculateLockMovementAttenuation();
        EXPECT_FLOAT_EQ(b->m_LockAttenuation, c.attenuation) << c.p;
    }
    // Towards the nearer end the speed is attenuated; away from it, not.
    b->m_CurrentParameter = 11.5f;
    b->CalculateLockMovementAttenuation();
    // The nearer end is the upper one at 12, so a positive speed is scaled, 0.1 × 0.25 = 0.025,
    // while a negative one leads back to the middle and keeps its value.
    b->m_PathSpeed = 0.1f;
    b->AttenuateLookatPathSpeed();
    EXPECT_FLOAT_EQ(b->m_PathSpeed, 0.025f);
    b->m_PathSpeed = -0.1f;
    b->AttenuateLookatPathSpeed();
    EXPECT_FLOAT_EQ(b->m_PathSpeed, -0.1f);

    // A player running ahead never takes the parameter out of the window.
    w.PlaceAt(10.0f);
    b->TurnOn();
    // TurnOn can move the parameter by itself, so the start in the middle of the window is set
    // again afterwards.
    w.PlaceAt(10.0f);
    CActor* player = w.AddPlayer(vector3(13, 0, 0));
    float   most   = 0.0f;
    for (int i = 0; i < 600; i++)
    {
        // The player is moved along with the behaviour to stay 3 ahead, so the pull towards the
        // upper end does not fade as the behaviour advances.
        player->SetPosition(b->m_Position + vector3(3, 0, 0));
        b->Update(w.dt);
        most = std::max(most, b->m_CurrentParameter);
        EXPECT_GE(b->m_CurrentParameter, 8.0f);
    }
    EXPECT_LE(most, 12.0f);
    // Without this lower bound the check above would also pass for a behaviour that never moved.
    EXPECT_GT(most, 11.0f);
}

TEST(DualPathCameraBehavior, NodeConstraintsAndTheirWarnings)
{
    // Nodes are counted from 1 by the caller and from 0 inside, as the printed numbers show. Node
    // 2 means arrival time 10. A number past the last node, such as 9, leaves the end at 30, and
    // -1 with 0 leaves the full range. Equal nodes count as out of order too, and a rejected pair
    // leaves both limits as they were.
    const struct
    {
        int         minNode, maxNode;
        float       low, high;
        const char* warning;
    } cases[] = {
        {3, 3, 0.0f, 30.0f,
         "WARNING: Dual path node constraints are out of order (Max < Min), ignoring\n"
         "WARNING: Behavior name : ''dual'', Nodes (min):2  (max):2\n"},
        {2, 4, 10.0f, 30.0f, ""},
        {1, 3, 0.0f, 20.0f, ""},
        {-1, 0, 0.0f, 30.0f, ""},
        {2, 9, 10.0f, 30.0f, ""},
        {2, 0, 0.0f, 30.0f,
         "WARNING: Dual path node constraints are out of order (Max < Min), ignoring\n"
         "WARNING: Behavior name : ''dual'', Nodes (min):1  (max):-1\n"},
    };
    for (const auto& c : cases)
    {
        DualWorld w;
        auto*     b = w.Add("");
        {
            PrintCapture printed;
            b->SetNodeConstraints(c.minNode, c.maxNode);
            EXPECT_EQ(printed.Text(), c.warning) << c.minNode << "," << c.maxNode;
        }
        EXPECT_NEAR(b->m_MinimumParameter, c.low, 1e-3f) << c.minNode << "," << c.maxNode;
        EXPECT_NEAR(b->m_MaximumParameter, c.high, 1e-3f) << c.minNode << "," << c.maxNode;
    }

    // The parameter is held between the constraints however far the player runs.
    DualWorld w;
    auto*     b = w.Add("");
    b->SetNodeConstraints(2, 3);
    b->TurnOn();
    w.PlaceAt(10.0f);
    // The player stands beyond the path's end at 30, and later before its start, so only the
    // constraints can stop the parameter at 20 and at 10.
    CActor* player = w.AddPlayer(vector3(40, 0, 0));
    for (int i = 0; i < 900; i++)
    {
        b->Update(w.dt);
        ASSERT_GE(b->m_CurrentParameter, b->m_MinimumParameter - 1e-5f);
        ASSERT_LE(b->m_CurrentParameter, b->m_MaximumParameter + 1e-5f);
    }
    EXPECT_NEAR(b->m_CurrentParameter, 20.0f, 1e-3f);
    player->SetPosition(vector3(-20, 0, 0));
    for (int i = 0; i < 900; i++)
        b->Update(w.dt);
    EXPECT_NEAR(b->m_CurrentParameter, 10.0f, 1e-3f);

    DualWorld    bare;
    auto*        none = bare.Add("", false);
    // Created after Add, so the missing-path warning from setup stays out of the compared text.
    PrintCapture printed;
    none->SetNodeConstraints(1, 2);
    EXPECT_EQ(printed.Text(), "WARNING: Dual path node constraints ignored since there is no path\n");
}

TEST(DualPathCameraBehavior, ScreenEdgeAttenuatesMovementTowardsIt)
{
    DualWorld w;
    auto*     b = w.Add("");
    w.camera->SetPosition(vector3(0, 0, 0));
    // Must follow the move of the camera, because it also refreshes the frustum planes for the new
    // position and view.
    w.LookAt(vector3(0, 0, -10));
    // Unrotated, the camera looks along −Z: a player 0.75 of the half field
    // to the right sits at normalised x 0.75.
    const float half = 0.5f * w.camera->XFOVRadians();
    const struct
    {
        float fraction;
        int   which;
        float attenuation;
    } cases[] = {{0.75f, CDualPathCameraBehavior::SCREEN_NEG_X, 0.5f},
                 {-0.75f, CDualPathCameraBehavior::SCREEN_POS_X, 0.5f},
                 {0.9f, CDualPathCameraBehavior::SCREEN_NEG_X, 0.0f},
                 {0.5f, CDualPathCameraBehavior::SCREEN_NEG_X, 1.0f}};
    for (const auto& c : cases)
    {
        // Each case needs a single player; one left over from the case before would count towards
        // the attenuation as well.
        w.level.m_Players.clear();
        // The fraction is taken of the angle, and the player is put 10 away in that direction.
        // Movement keeps full strength at 0.5, half at 0.75 and none at 0.9.
        const float a = c.fraction * half;
        w.AddPlayer(vector3(10.0f * std::sin(a), 0, -10.0f * std::cos(a)));
        b->CalculateScreenMovementAttenuation();
        EXPECT_NEAR(b->m_ScreenAttenuation[c.which], c.attenuation, 1e-3f) << c.fraction;
        for (int i = 0; i < 4; i++)
            EXPECT_TRUE(i == c.which || b->m_ScreenAttenuation[i] == 1.0f) << c.fraction << " " << i;
    }

    // Movement along +X is halved when +X leaves through the −x side's plane.
    w.PlaceAt(10.0f);
    for (float outward : {1.0f, -1.0f})
    {
        // The attenuations and the plane normal are written by hand here, so the speed step is
        // tested apart from any player or real view.
        for (f32& s : b->m_ScreenAttenuation)
            s = 1.0f;
        b->m_ScreenAttenuation[CDualPathCameraBehavior::SCREEN_NEG_X] = 0.5f;
        // The sign of the movement along this normal decides. Pointing along +X, it halves a speed
        // of 0.1 to 0.05 and leaves -0.1 alone; turned round, it does the opposite.
        w.camera->m_FrustumNormals[3]                                 = vector3(outward, 0, 0);
        b->m_PathSpeed                                                = 0.1f;
        b->AttenuateLookatPathSpeed();
        EXPECT_FLOAT_EQ(b->m_PathSpeed, outward > 0.0f ? 0.05f : 0.1f);
        b->m_PathSpeed = -0.1f;
        b->AttenuateLookatPathSpeed();
        EXPECT_FLOAT_EQ(b->m_PathSpeed, outward > 0.0f ? -0.1f : -0.05f);
    }
}

TEST(DualPathCameraBehavior, SuggestsMatchingPointsAndTakesDirectControl)
{
    for (int high : {0, 1})
    {
        DualWorld w;
        w.MakePath("pos", -10.0f, 4);
        auto* b           = w.Add();
        b->m_HighPriority = high;
        b->m_TurnOnTime   = 0.5f;
        // The player has to be in the level before TurnOn, which places the parameter level with
        // it.
        w.AddPlayer(vector3(15, 0, 0));
        b->TurnOn();
        EXPECT_NEAR(b->m_CurrentParameter, 15.0f, 1e-2f); // snapped to the player
        // Stays -1 if no cut ever comes, which then fails the timing check below.
        int firstCut = -1;
        for (int i = 0; i < 150; i++)
        {
            // Updates add points to the camera, so the old ones are cleared every frame. After the
            // loop only the last frame's points and flags are left, hence exactly one of each.
            w.camera->ClearPositions();
            w.camera->ClearLookAtPositions();
            w.camera->m_ControlFlags = 0;
            b->Update(w.dt);
            if (firstCut < 0 && (w.camera->m_ControlFlags & CBlendedCamera::CONTROL_POSITION_CUT))
                firstCut = i;
        }
        // The fade takes 0.5 s, then a second at full strength.
        EXPECT_NEAR(float(firstCut) * w.dt, 1.5f, 0.1f);
        EXPECT_EQ(w.camera->m_ControlFlags & CBlendedCamera::CONTROL_LOOKAT_CUT, CBlendedCamera::CONTROL_LOOKAT_CUT);
        ASSERT_EQ(w.camera->m_LookAtPoints.size(), 1u);
        ASSERT_EQ(w.camera->m_PositionPoints.size(), 1u);
        const auto& look = w.camera->m_LookAtPoints[0];
        const auto& pos  = w.camera->m_PositionPoints[0];
        EXPECT_STREQ(look.m_Name, "Dual Path");
        EXPECT_STREQ(pos.m_Name, "Dual Path");
        const auto priority = high ? CBlendedCamera::PRIORITY_CRITICAL : CBlendedCamera::PRIORITY_HIGH;
        EXPECT_EQ(look.m_Priority, priority);
        EXPECT_EQ(pos.m_Priority, priority);
        EXPECT_NEAR(look.m_Point.x, pos.m_Point.x, 1e-3f);
        // Both points are read at the same parameter, so they share x and differ only by the 10
        // between the two paths in z.
        EXPECT_NEAR(pos.m_Point.z - look.m_Point.z, -10.0f, 1e-3f);
        vector3 expected;
        w.lookAt->GetPosition(b->m_CurrentParameter, &expected, nullptr, nullptr);
        ExpectNear(look.m_Point, expected, 1e-3f);
    }
}

TEST(DualPathCameraBehavior, PerpendicularsAcrossADirection)
{
    vector3 a, b, c, d;
    PerpendicularsToDirection(vector3(1, 0, 0), a, b, c, d);
    ExpectNear(a, vector3(0, 0, -1));
    ExpectNear(b, vector3(0, 0, 1));
    // The first pair lies level on either side of the direction. Crossing the direction with each
    // gives the second pair, here (0, 1, 0) and (0, -1, 0).
    ExpectNear(c, vector3(1, 0, 0).Cross(a));
    ExpectNear(d, vector3(1, 0, 0).Cross(b));
    // A nearly vertical direction gets the plain x and z axes instead. They are only roughly
    // perpendicular to it: the true cross product with the first would be (0, -0.1, 0.995), not
    // (0, 0, 1).
    PerpendicularsToDirection(vector3(0, 0.995f, 0.1f), a, b, c, d);
    ExpectNear(a, vector3(-1, 0, 0));
    ExpectNear(b, vector3(1, 0, 0));
    ExpectNear(c, vector3(0, 0, 1));
    ExpectNear(d, vector3(0, 0, -1));
}
