// The blended camera: suggestions resolved by priority and weight, the
// spring with collision, the look-at averaging, roll, control bits and the
// screen coordinates.
#include "CameraTestSupport.h"
#include "base/CToolsConnection.h"

#include <cmath>

namespace
{
typedef CBlendedCamera::ePositionPriority Pri;

// The priority is a plain int so the tables can hold bare numbers; it is cast with Pri when the
// point goes into a camera.
struct Point
{
    vector3 p;
    int     priority;
    float   weight;
};
} // namespace

// Each row builds its points through AddPosition, then runs CalculateFinalWeights before
// SumPoints, because the sum uses the m_FinalWeight values that the first call writes into the
// points.
TEST(BlendedCamera, FinalWeightsAndBlendByPriority)
{
    struct Case
    {
        const char*        name;
        std::vector<Point> points;
        std::vector<float> finals;
        vector3            blend;
    };
    const vector3 a(3, 0, 0), b(0, 3, 0), c(0, 0, 3);
    // Mean (1, 1, 1); the blend adds each final weight times its offset.
    const vector3 fading = vector3(1, 1, 1) + (a - vector3(1, 1, 1)) * 0.4f + (b - vector3(1, 1, 1)) * 0.6f +
                           (c - vector3(1, 1, 1)) * 0.6f;
    // Points of the highest priority keep their own weight and lower ones share what is left: a
    // top at 0.4 leaves 0.6 for each lower point, a top at 1.0 leaves nothing. The fading row
    // blends to (0.6, 1.2, 1.2). With two tops the mean is taken over a and b alone, giving (2.25,
    // 0.75, 0), so a point of final weight 0 must not pull on it. Points that all have priority 0
    // count fully whatever their weights, and tops of weight 0 silence the lower point too.
    const Case cases[] = {
        {"fading top", {{a, 3, 0.4f}, {b, 1, 1.0f}, {c, 1, 1.0f}}, {0.4f, 0.6f, 0.6f}, fading},
        {"two tops",
         {{a, 3, 1.0f}, {b, 3, 0.5f}, {c, 1, 1.0f}},
         {1.0f, 0.5f, 0.0f},
         vector3(1.5f, 1.5f, 0) + (a - vector3(1.5f, 1.5f, 0)) + (b - vector3(1.5f, 1.5f, 0)) * 0.5f},
        {"priority 0 only", {{a, 0, 0.2f}, {b, 0, 0.7f}, {c, 0, 0.0f}}, {1.0f, 1.0f, 1.0f}, vector3(1, 1, 1)},
        {"all zero", {{a, 3, 0.0f}, {b, 3, 0.0f}, {c, 1, 1.0f}}, {0.0f, 0.0f, 0.0f}, vector3(0, 0, 0)},
        {"one point", {{a, 2, 0.1f}}, {0.1f}, a},
    };
    for (const Case& k : cases)
    {
        CameraWorld             world;
        CBlendedCamera::CPoints points;
        for (const Point& p : k.points)
        {
            // A fresh camera for each point keeps the new point at index 0 and the ten-point limit
            // out of play.
            CBlendedCamera camera;
            camera.AddPosition(p.p, p.weight, Pri(p.priority), 0, k.name);
            points.push_back(camera.m_PositionPoints[0]);
        }
        CBlendedCamera::CalculateFinalWeights(points);
        for (size_t i = 0; i < points.size(); i++)
            EXPECT_FLOAT_EQ(points[i].m_FinalWeight, k.finals[i]) << k.name << " " << i;
        // The fallback (9, 9, 9) is far from every expected blend, so a row that wrongly took it
        // would fail; the all zero row has points and must give the origin instead.
        const vector3 blended = CBlendedCamera::SumPoints(points, vector3(9, 9, 9));
        EXPECT_NEAR(blended.x, k.blend.x, 1e-5f) << k.name;
        EXPECT_NEAR(blended.y, k.blend.y, 1e-5f) << k.name;
        EXPECT_NEAR(blended.z, k.blend.z, 1e-5f) << k.name;
    }
    // No point: where the camera is (and for look-at, where it looks).
    CBlendedCamera::CPoints none;
    ExpectNear(CBlendedCamera::SumPoints(none, vector3(9, 8, 7)), vector3(9, 8, 7));
}

TEST(BlendedCamera, DefaultsSetupAndPointLimits)
{
    CameraWorld    world;
    CBlendedCamera camera;
    ExpectNear(camera.m_Position, vector3(0, 10, -10));
    ExpectNear(camera.m_LookAtPosition, vector3(0, 0, 0));
    EXPECT_FLOAT_EQ(camera.m_SpringConstant, 20.0f);
    EXPECT_NEAR(camera.m_DampingConstant, 1.1f * std::sqrt(20.0f), 1e-5f);
    EXPECT_FLOAT_EQ(camera.m_pCollisionGeometry->m_LocalSphere.Radius, 0.15f);
    EXPECT_FLOAT_EQ(camera.m_pPhysics->m_Mass, 10.0f);
    EXPECT_EQ(camera.m_SolidMask, 0x102u);

    CGameSettings settings;
    settings.m_CameraAvoidanceTypes = 4;
    CGameSettings* const previous   = world.game.m_pSettings;
    // The mask is already checked before Setup, so the settings have to be in place when the next
    // camera is constructed. Avoidance type 4 on top of the default 0x102 gives 0x106.
    world.game.m_pSettings          = &settings;
    CBlendedCamera game;
    EXPECT_EQ(game.m_SolidMask, 0x106u);
    // Setup replaces the constructor's spring values, 20 and about 4.92, with its own pair.
    game.Setup();
    EXPECT_EQ(game.m_UpdateOrder, 127);
    EXPECT_FLOAT_EQ(game.m_SpringConstant, 40.0f);
    EXPECT_FLOAT_EQ(game.m_DampingConstant, 8.94f);

    // An eleventh point is dropped with a warning; names are cut to 31.
    CameraPrintCapture printed;
    for (int i = 0; i < 11; i++)
    {
        // A null name becomes a default text. The other name has 34 characters, of which the first
        // 31 are kept.
        game.AddPosition(vector3(float(i), 0, 0), 1, Pri(1), 0,
                         i == 0 ? nullptr : "0123456789012345678901234567890123");
        game.AddLookAtPosition(vector3(float(i), 0, 0), 1, Pri(1), 0, "L");
    }
    EXPECT_EQ(game.m_PositionPoints.size(), 10u);
    EXPECT_EQ(game.m_LookAtPoints.size(), 10u);
    EXPECT_STREQ(game.m_PositionPoints[0].m_Name, "UnSpec.");
    EXPECT_STREQ(game.m_PositionPoints[1].m_Name, "0123456789012345678901234567890");
    EXPECT_NE(printed.Text().find("Maximum camera positions exceeded in CBlendedCamera::AddPosition()"),
              std::string::npos);
    EXPECT_NE(printed.Text().find("Too many lookat positions added in CBlendedCamera::AddLookatPosition()"),
              std::string::npos);
    // The settings object is local and dies before the world does, so the world must not be left
    // pointing at it.
    world.game.m_pSettings = previous;
}

// The spring frame by frame against the rule, in both follow modes, and a
// zero frame time moving straight to the target.
TEST(BlendedCamera, SpringFollowsTheTarget)
{
    for (int mode = 0; mode < 2; mode++)
    {
        CameraWorld     world;
        CBlendedCamera* camera = new CBlendedCamera;
        world.level.AddActor(camera, nullptr);
        camera->Setup();
        camera->SetPosition(vector3(0, 0, 0));
        // The mode 1 rule takes the target's movement since the last frame, so the camera and the
        // reference below must start from the same previous target.
        camera->m_PreviousTarget = vector3(0, 0, 0);
        camera->m_FollowMode     = mode;
        // Without collision: the mover drops steps too small for a frame.
        camera->m_ControlFlags = CBlendedCamera::CONTROL_NEVER_COLLIDES;
        vector3 p(0, 0, 0), v(0, 0, 0), previous(0, 0, 0);
        for (int frame = 0; frame < 30; frame++)
        {
            const vector3 target(0.1f * float(frame), 1, 2);
            // A suggestion is added for every update. The reference follows the newest target
            // alone, which matches only if points from earlier frames are not blended in.
            camera->AddPosition(target, 1, Pri(1), 0, "t");
            camera->Update(CameraWorld::dt);
            const vector3 e = target - p;
            // Mode 0 is a damped spring that brakes the camera's own velocity, so it trails a
            // moving target. The other mode steers the velocity towards the target's: a step of
            // 0.1 a frame times 60 is 6 units a second.
            if (mode == 0)
                v += (e * camera->m_SpringConstant - v * camera->m_DampingConstant) * CameraWorld::dt;
            else
                v += (((target - previous) * 60.0f - v) * 25.0f + e * camera->m_SpringConstant) * CameraWorld::dt;
            // The position moves with the velocity just updated; using the old velocity would put
            // the reference one frame behind.
            p += v * CameraWorld::dt;
            previous = target;
            ExpectNear(camera->m_Position, p, 1e-3f);
        }
        // dt 0: straight there; the spring's velocity and target stay.
        const vector3 velocity = camera->m_Velocity, before = camera->m_PreviousTarget;
        camera->AddPosition(vector3(5, 5, 5), 1, Pri(1), 0, "t");
        camera->Update(0.0f);
        ExpectNear(camera->m_Position, vector3(5, 5, 5));
        ExpectNear(camera->m_Velocity, velocity);
        ExpectNear(camera->m_PreviousTarget, before);
    }
}

// A wall between the camera and its target holds it; once it is stuck
// far from the target, collision is released and it passes through.
TEST(BlendedCamera, StuckAtAWallPassesThrough)
{
    CameraWorld world;
    world.UseWorld("Wall");
    CBlendedCamera* camera = new CBlendedCamera;
    world.level.AddActor(camera, nullptr);
    camera->Setup();
    camera->SetPosition(vector3(0, 1, 0));
    bool stuck = false;
    // The loop ends as soon as the camera is past the wall's plane at x = 2, with 120 frames as
    // the limit.
    for (int frame = 0; frame < 120 && camera->m_Position.x < 2.0f; frame++)
    {
        // The target lies four units beyond the wall, so the spring keeps pushing the camera
        // against it.
        camera->AddPosition(vector3(6, 1, 0), 1, Pri(1), 0, "beyond");
        camera->Update(CameraWorld::dt);
        if (!stuck)
        {
            // The centre of the collision sphere of radius 0.15 may come no nearer than x = 1.85,
            // plus a small tolerance. This is asked only until the camera counts as stuck, since
            // it may pass through afterwards.
            EXPECT_LE(camera->m_Position.x, 2.0f - 0.15f + 1e-3f) << frame;
            // Stuck means close to the wall and moving slower than 0.1 units a second, the last
            // displacement divided by the frame time. Without the position test a slow start would
            // count as well.
            stuck = camera->m_Position.x > 1.8f && camera->m_LastDisplacement.Length() / CameraWorld::dt < 0.1f;
        }
    }
    EXPECT_TRUE(stuck);
    EXPECT_GT(camera->m_Position.x, 2.0f);
}

// Height and horizontal movement of the look-at point are treated apart: a change in y arrives
// within one update, a change in x is spread over several.
TEST(BlendedCamera, LookAtHeightAtOnceHorizontalSpread)
{
    CameraWorld     world;
    CBlendedCamera* camera = new CBlendedCamera;
    world.level.AddActor(camera, nullptr);
    camera->Setup();
    camera->m_ControlFlags |= CBlendedCamera::CONTROL_NEVER_COLLIDES;
    camera->AddLookAtPosition(vector3(0, 0, 0), 1, Pri(1), 0, "l");
    // The cut puts the look-at point exactly on the first suggestion, so the later steps start
    // from a known place. The bit lasts for one update only.
    camera->m_ControlFlags |= CBlendedCamera::CONTROL_LOOKAT_CUT;
    camera->Update(CameraWorld::dt);
    ExpectNear(camera->m_LookAtPosition, vector3(0, 0, 0));

    camera->AddLookAtPosition(vector3(0, 5, 0), 1, Pri(1), 0, "l");
    camera->Update(CameraWorld::dt);
    ExpectNear(camera->m_LookAtPosition, vector3(0, 5, 0));

    // A horizontal jump of 5: a quarter at full rate, then the four-frame
    // average at the lowest rate.
    world.level.m_FrameCount = 0;
    camera->AddLookAtPosition(vector3(5, 5, 0), 1, Pri(1), 0, "l");
    camera->Update(CameraWorld::dt);
    EXPECT_NEAR(camera->m_LookAtPosition.x, 1.25f, 1e-4f);
    // The counter is set by hand so that the two updates count as consecutive frames.
    world.level.m_FrameCount = 1;
    camera->AddLookAtPosition(vector3(5, 5, 0), 1, Pri(1), 0, "l");
    camera->Update(CameraWorld::dt);
    // The gap is now 3.75. The average over four frames, two of them still empty, is (1.25 + 3.75)
    // / 4 = 1.25, and a quarter of that is applied: 1.25 + 0.3125 = 1.5625.
    EXPECT_NEAR(camera->m_LookAtPosition.x, 1.25f + (1.25f + 3.75f) * 0.25f * 0.25f, 1e-4f);
    EXPECT_FLOAT_EQ(camera->m_LookAtPosition.y, 5.0f);
}

TEST(BlendedCamera, ControlBitsRollAndScreenCoordinates)
{
    CameraWorld    world;
    CBlendedCamera camera;
    // One update uses up every bit here except 0x02, which stays and is enough to keep collision
    // off.
    camera.m_ControlFlags = 0x02 | 0x04 | 0x08 | 0x10 | 0x40;
    camera.Update(CameraWorld::dt);
    EXPECT_EQ(camera.m_ControlFlags, 0x02);
    EXPECT_FALSE(camera.Collides());

    // Roll: direction 1 adds, 0 takes away, others do nothing.
    camera.SetupRoll(1.0f, CBlendedCamera::ROLL_ADD, 1.0f);
    for (int i = 0; i < 30; i++)
        camera.UpdateCurrentRoll(CameraWorld::dt);
    EXPECT_NEAR(camera.CurrentRoll(), 0.5f, 1e-4f);
    // The roll is kept within one turn: 60 updates take 1.0 from 0.5, and the result of -0.5 wraps
    // to about 5.78.
    camera.SetupRoll(1.0f, CBlendedCamera::ROLL_SUBTRACT, 1.0f);
    for (int i = 0; i < 60; i++)
        camera.UpdateCurrentRoll(CameraWorld::dt);
    EXPECT_NEAR(camera.CurrentRoll(), X_TWO_PI - 0.5f, 1e-4f);
    // The cast makes a direction outside the two named ones, which must leave the roll as it was.
    camera.SetupRoll(1.0f, CBlendedCamera::eRollDirectionType(2), 1.0f);
    camera.UpdateCurrentRoll(CameraWorld::dt);
    EXPECT_NEAR(camera.CurrentRoll(), X_TWO_PI - 0.5f, 1e-4f);

    // From the origin looking along -z with a field of 90 degrees.
    camera.SetPosition(vector3(0, 0, 0));
    camera.SetLookAtPosition(vector3(0, 0, -10));
    camera.SetXFOVRadians(90.0f * 0.017453292f);
    // Half the vertical field: half the horizontal one, a quarter of pi, scaled by the screen's
    // 448 to 640, about 0.55 radians.
    const float hy = 0.25f * X_PI * 448.0f / 640.0f;
    struct Case
    {
        // The coordinates are proportional to the angle and not to its tangent: 22.5 degrees off
        // axis in a half field of 45 gives 0.5. An angle of 1 radian is beyond the half field of
        // 0.785 and is held at 1.
        vector3 p;
        float   x, y;
    } cases[] = {
        {{0, 0, -10}, 0, 0},
        {{10 * std::tan(0.125f * X_PI), 0, -10}, 0.5f, 0},
        {{-10 * std::tan(0.125f * X_PI), 0, -10}, -0.5f, 0},
        {{10 * std::tan(1.0f), 0, -10}, 1, 0},
        {{0, 10 * std::tan(0.5f * hy), -10}, 0, 0.5f},
        {{0, -10, 1}, 1, -1}, // behind: beyond the half field both ways
    };
    for (const Case& k : cases)
    {
        // Starting at 9, a value no result can take, shows up an output that was not written.
        float x = 9, y = 9;
        camera.NormalizedScreenCoordinates(k.p, &x, &y);
        EXPECT_NEAR(x, k.x, 1e-4f) << k.p.x << "," << k.p.y << "," << k.p.z;
        EXPECT_NEAR(y, k.y, 1e-4f) << k.p.x << "," << k.p.y << "," << k.p.z;
    }
    // A zero field of view: on the axis 0, anywhere else 1 with its sign.
    camera.SetXFOVRadians(0.0f);
    float x = 9, y = 9;
    camera.NormalizedScreenCoordinates(vector3(0, 0, -10), &x, &y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    camera.NormalizedScreenCoordinates(vector3(-1, 2, -10), &x, &y);
    EXPECT_EQ(x, -1.0f);
    EXPECT_EQ(y, 1.0f);
    // Either coordinate can be left out with a null pointer, here y, and the other is still
    // computed.
    camera.NormalizedScreenCoordinates(vector3(1, 0, -10), &x, nullptr);
    EXPECT_EQ(x, 1.0f);
}

// The tools' camera override places the camera at once, without collision,
// every frame it is set; a hold request cuts one frame and is used up.
TEST(BlendedCamera, ToolsConnectionOverridesAndHolds)
{
    CameraWorld             world;
    CToolsConnection        tools;
    // The global will point at a local object, so the earlier pointer is kept and put back at the
    // end.
    CToolsConnection* const previous = g_ToolsConnection;
    g_ToolsConnection                = &tools;
    constexpr int cut                = CBlendedCamera::CONTROL_NO_COLLISION | CBlendedCamera::CONTROL_POSITION_CUT |
                        CBlendedCamera::CONTROL_LOOKAT_CUT;
    struct Case
    {
        const char* name;
        int         override, hold;
        size_t      points;
        int         flags, holdAfter;
    } cases[] = {
        {"nothing asked", 0, 0, 0, 0, 0},
        {"override", 1, 0, 1, cut, 0},
        {"override with a hold", 1, 1, 1, cut, 1},
        {"hold", 0, 1, 0, cut, 0},
    };
    for (const Case& k : cases)
    {
        CBlendedCamera camera;
        tools.m_CameraOverride = k.override;
        tools.m_HoldCamera     = k.hold;
        camera.ToolsConnectionUpdate();
        EXPECT_EQ(camera.m_ControlFlags, k.flags) << k.name;
        EXPECT_EQ(tools.m_HoldCamera, k.holdAfter) << k.name;
        ASSERT_EQ(camera.m_PositionPoints.size(), k.points) << k.name;
        ASSERT_EQ(camera.m_LookAtPoints.size(), k.points) << k.name;
        for (const CBlendedCamera::CPoints* points : {&camera.m_PositionPoints, &camera.m_LookAtPoints})
            for (const CBlendedCamera::CCameraBlendedPoint& p : *points)
            {
                EXPECT_EQ(p.m_Priority, CBlendedCamera::PRIORITY_CRITICAL) << k.name;
                EXPECT_FLOAT_EQ(p.m_Weight, 1.0f) << k.name;
                EXPECT_STREQ(p.m_Name, "Level editor") << k.name;
            }
    }

    // Over a lower suggestion, in one update, collision or not.
    CBlendedCamera camera;
    tools.m_CameraOverride         = 1;
    tools.m_CameraOverridePosition = vector3(30, 4, 2);
    tools.m_CameraOverrideLookAt   = vector3(30, 4, -8);
    // The ordinary suggestion goes in first and at full weight, and ToolsConnectionUpdate is not
    // called here: Update has to fetch the override itself and let its higher priority shut the
    // other out.
    camera.AddPosition(vector3(-5, 1, 0), 1, Pri(3), 0, "behaviour");
    camera.Update(CameraWorld::dt);
    ExpectNear(camera.m_Position, vector3(30, 4, 2));
    ExpectNear(camera.m_LookAtPosition, vector3(30, 4, -8));
    EXPECT_FALSE(camera.Collides());
    g_ToolsConnection = previous;
}

TEST(BlendedCamera, FieldOfViewInDegrees)
{
    CameraWorld    world;
    CBlendedCamera camera;
    camera.SetPosition(vector3(1, 2, 3));
    camera.SetXFOVDegrees(60.0f);
    EXPECT_FLOAT_EQ(camera.XFOVRadians(), 60.0f * 0.017453292f);
    vector3 at;
    // The position is read back from the view, since changing the field of view must not lose
    // where the camera stands.
    camera.m_View.GetPosition(at);
    ExpectNear(at, vector3(1, 2, 3));
}
