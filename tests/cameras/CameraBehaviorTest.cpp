// The camera behaviour base: the blend helpers, fading in and out with
// cuts, the frozen suggestion, standby and the suggested position.
#include "CameraTestSupport.h"
#include "data/PlainTextFileParser.h"

#include <cmath>

TEST(CameraBlendHelpers, TableOfValues)
{
    float out = 0;
    struct FloatCase
    {
        float from, to, rate;
        int   steps;
        float expect;
    } floats[] = {
        {0, 1, 0.5f, 1, 0.5f},       {0, 1, 0.5f, 2, 0.75f}, {0, 1, 0.5f, 0, 0.5f},
        {0.9995f, 1, 0.5f, 1, 1.0f}, {0, 1, 0.5f, 20, 1.0f}, // lands once within 0.001
    };
    // Each step closes the given share of the remaining gap: 0, 0.5, 0.75. A count of 0 still
    // makes one step. From 0.9995 a plain half step would give 0.99975, but a result within 0.001
    // of the end becomes the end; halving from 0 gets there at the tenth step, with a gap of
    // 1/1024.
    for (const FloatCase& k : floats)
    {
        FloatBlend(k.from, k.to, out, k.rate, k.steps);
        EXPECT_NEAR(out, k.expect, 1e-6f) << k.from << " " << k.steps;
    }
    // The last two arguments are elapsed and total time. A total of 0 gives the end value instead
    // of a division by zero, and two negative times form the same ratio as two positive ones.
    EXPECT_FLOAT_EQ(FloatCosBlend(0, 10, 1, 0), 10.0f);
    EXPECT_FLOAT_EQ(FloatCosBlend(0, 10, 2, 2), 10.0f);
    EXPECT_NEAR(FloatCosBlend(0, 10, 0.25f, 1), 5.0f, 1e-5f); // sqrt(0.25) = 0.5: halfway
    EXPECT_NEAR(FloatCosBlend(0, 10, -0.25f, -1), 5.0f, 1e-5f);
    EXPECT_FLOAT_EQ(FloatCosBlend(2, 10, 0, 1), 2.0f);
    const vector3 a(0, 0, 0), b(8, 4, 0);
    ExpectNear(LinearVector3Blend(a, b, 0, 3), a);
    ExpectNear(LinearVector3Blend(a, b, 1, 3), b);
    ExpectNear(LinearVector3Blend(a, b, 0.5f, 2), b * 0.75f);
    ExpectNear(LinearVector3Blend(a, b, 0.5f, 0), b * 0.5f);
    // The line runs through (4, 0) and (6, 0.5), so x = 5 gives 0.25. The next call shows that it
    // is extended past its points and not held at the last one.
    EXPECT_FLOAT_EQ(LineValueAtGivenX(4, 0, 6, 0.5f, 5), 0.25f);
    EXPECT_FLOAT_EQ(LineValueAtGivenX(0, 1, 2, 3, 4), 5.0f);

    CCosineInterpolation c;
    // A negative duration is refused.
    EXPECT_FALSE(c.Setup(0, 1, -1));
    ASSERT_TRUE(c.Setup(2, 4, 1));
    // Interpolate takes a time step and keeps its progress between calls, so the order of these
    // calls matters: half of the duration gives the middle of 2 and 4.
    EXPECT_NEAR(c.Interpolate(0.5f), 3.0f, 1e-5f);
    EXPECT_FLOAT_EQ(c.Interpolate(5.0f), 4.0f); // a step past the end lands on it
    EXPECT_FLOAT_EQ(c.Interpolate(0.1f), 4.0f);
    // With a duration of 0 the end value is there straight after Setup.
    ASSERT_TRUE(c.Setup(2, 4, 0));
    EXPECT_FLOAT_EQ(c.m_Current, 4.0f);
}

namespace
{
// A world with a camera and one behaviour attached to it. The camera has to exist before
// SetCamera, and the behaviour is handed to the level and not deleted here.
struct BehaviourWorld : CameraWorld
{
    BehaviourWorld()
    {
        AddCamera(vector3(0, 2, 5));
        behaviour = new CCameraBehavior;
        level.AddActor(behaviour, nullptr);
        behaviour->SetCamera(camera);
        behaviour->Setup();
    }
    void Step() { behaviour->Update(dt); }
    // Returns the two cut bits and clears all control flags, so each call reports only what was
    // raised since the last one.
    int  Cut()
    {
        const int cut =
            camera->m_ControlFlags & (CBlendedCamera::CONTROL_POSITION_CUT | CBlendedCamera::CONTROL_LOOKAT_CUT);
        camera->m_ControlFlags = 0;
        return cut;
    }
    CCameraBehavior* behaviour = nullptr;
};
} // namespace

TEST(CameraBehavior, FadesAndCuts)
{
    struct Case
    {
        const char* name;
        float       on, off;
        int         lookAt;
        int         cutOn;  // the bits after the update that follows TurnOn
        float       full;   // strength then
        int         cutOff; // the bits after the update that follows TurnOff
        float       after;  // strength then
    } cases[] = {
        {"at once", 0, 0, 0, 0x08, 1, 0, 0},
        {"at once, look-at", 0, -1, 1, 0x10, 1, 0x10, 0},
        {"cut off", 0, -1, 0, 0x08, 1, 0x08, 0},
        {"fade", 1, 1, 0, 0, 0.0007f, 0, 1},
    };
    for (const Case& k : cases)
    {
        BehaviourWorld   w;
        CCameraBehavior& b = *w.behaviour;
        b.m_TurnOnTime     = k.on;
        b.m_TurnOffTime    = k.off;
        b.m_LookAtTarget   = k.lookAt;
        b.TurnOn();
        // TurnOn raises no bit by itself; the cut comes with the next update.
        EXPECT_EQ(w.Cut(), 0) << k.name;
        w.Step();
        EXPECT_EQ(w.Cut(), k.cutOn) << k.name;
        EXPECT_NEAR(b.Strength(), k.full, 1e-3f) << k.name;
        // Only the fading row needs the extra second to reach full strength before it is turned
        // off.
        if (k.on > 0)
            for (int i = 0; i < 60; i++)
                w.Step();
        b.TurnOff();
        EXPECT_TRUE(b.IsTurningOff()) << k.name;
        w.Step();
        EXPECT_EQ(w.Cut(), k.cutOff) << k.name;
        EXPECT_NEAR(b.Strength(), k.after, 1e-3f) << k.name;
    }
}

// Turned off at half strength under a third-person camera, the behaviour
// suggests where the camera was for the rest of the fade.
TEST(CameraBehavior, HalfStrengthTurnOffFreezesTheSuggestion)
{
    BehaviourWorld   w;
    CCameraBehavior& b = *w.behaviour;
    b.m_TurnOnTime     = 1;
    b.m_TurnOffTime    = 1;
    b.TurnOn();
    for (int i = 0; i < 30; i++)
        w.Step();
    EXPECT_NEAR(b.Strength(), 0.5f, 1e-3f);
    b.TurnOff();
    w.Step();
    ASSERT_TRUE(b.m_BehaviorFlags & CCameraBehavior::FLAG_FROZEN_POSITION);
    // The camera is moved away after the freeze, so its old place (0, 2, 5) can be told from both
    // its present place and the point passed in next.
    w.camera->SetPosition(vector3(7, 7, 7));
    b.AddPositionToCamera(vector3(1, 1, 1), CBlendedCamera::PRIORITY_LOW, 0, "b");
    ASSERT_EQ(w.camera->m_PositionPoints.size(), 1u);
    ExpectNear(w.camera->m_PositionPoints[0].m_Point, vector3(0, 2, 5));
    // Only the place is frozen; the weight goes on following the fading strength.
    EXPECT_NEAR(w.camera->m_PositionPoints[0].m_Weight, b.Strength(), 1e-6f);
}

TEST(CameraBehavior, StandbyDelays)
{
    struct Case
    {
        float delay;
        int   flagged;
        // A delay of 0 marks the behaviour but does not bring it back in this time, a negative one
        // does not even mark it, and a positive one brings it back after that many seconds.
        bool  backOn;
    } cases[] = {{0, 1, false}, {-1, 0, false}, {2, 1, true}};
    for (const Case& k : cases)
    {
        BehaviourWorld   w;
        CCameraBehavior& b = *w.behaviour;
        b.m_StandbyDelay   = k.delay;
        b.TurnOn();
        w.Step();
        b.PutOnStandby();
        EXPECT_EQ(b.m_OnStandby, k.flagged) << k.delay;
        EXPECT_TRUE(b.m_PublicSettings & CActor::PUBLIC_OFF);
        b.HandleUserControlEnds();
        // These are 170 updates. A delay of 2 seconds ends near update 120, so the behaviour must
        // still be off up to 110 and on by the last.
        for (int i = 0; i < 60 * 3 - 10; i++)
        {
            w.Step();
            // Not before its delay has passed.
            if (i < 110)
            {
                EXPECT_TRUE(b.m_PublicSettings & CActor::PUBLIC_OFF) << k.delay << " " << i;
            }
        }
        EXPECT_EQ(!(b.m_PublicSettings & CActor::PUBLIC_OFF), k.backOn) << k.delay;
    }
}

TEST(CameraBehavior, SuggestedPositionStopsAtTheWall)
{
    BehaviourWorld w;
    w.UseWorld("Wall");
    w.AddFocus(vector3(0, 1, 0));
    w.camera->SetFocusActor(w.focus, 0);
    CCameraBehavior& b   = *w.behaviour;
    b.m_LookAtTarget     = 1;
    b.m_HorizontalOffset = 4;
    b.m_VerticalOffset   = 1;
    b.SetPosition(vector3(-5, 0, 0));
    EXPECT_TRUE(b.ShouldGenerateSuggestedPosition());
    // The expected place goes from the focus actor 4 units along the line away from the behaviour,
    // then 1 unit upwards at right angles to it. With the direction (5, 1, 0) that gives r at
    // about (3.73, 2.77, 0).
    const vector3 f(0, 1, 0);
    vector3       a = f - b.m_Position;
    a *= 4.0f / a.Length();
    vector3 v = a.Cross(vector3(0, 1, 0)).Cross(a);
    v *= 1.0f / v.Length();
    const vector3 r = f + a + v;
    // The free place must lie beyond the wall, or the next check would show nothing.
    ASSERT_GT(r.x, 2.0f);
    // The sphere of 0.1 stops where it touches the wall at x = 2.
    const vector3 expected = f + (r - f) * (1.9f / (r.x - f.x));
    // The path from f to r is cut at x = 1.9, about 0.51 of the way, which gives roughly (1.9,
    // 1.9, 0).
    ExpectNear(b.SuggestedPosition(), expected, 2e-3f);
    // Without a wall it reaches r.
    b.m_HorizontalOffset = 1;
    // At a distance of 1 the place has x of about 0.78, short of the wall. The direction is
    // unchanged, so v can be used again.
    vector3 a1           = f - b.m_Position;
    a1 *= 1.0f / a1.Length();
    ExpectNear(b.SuggestedPosition(), f + a1 + v, 1e-4f);
}

TEST(CameraBehavior, InitializeAndSetupMarkTheBehaviour)
{
    BehaviourWorld   w;
    CCameraBehavior& b = *w.behaviour;
    // This one is only constructed, while b has also been added to the level and set up; the
    // 0x80000 flag tells the two apart.
    CCameraBehavior  fresh;
    EXPECT_EQ(fresh.m_UpdateCostCategory, 1);
    EXPECT_FLOAT_EQ(fresh.m_UpdateCost, 0.0f); // measured, not set
    EXPECT_TRUE(fresh.m_PublicSettings & CActor::PUBLIC_OFF);
    EXPECT_FALSE(fresh.m_PrivateFlags & 0x80000u);
    EXPECT_TRUE(b.m_PrivateFlags & 0x80000u);
    EXPECT_TRUE(b.m_PublicSettings & CActor::PUBLIC_NOT_RENDERED);
}

TEST(CameraBehavior, KeysFromALevelFile)
{
    CameraWorld          world;
    CCameraBehavior      b;
    const std::string    text = "*c_ms = 0.5 *c_tm = 1.5 *c_to = -1.0 *c_at = 1 *c_ho = 3.0 *c_vo = 2.0 *c_pu = 1"
                                " *c_cd = 4.0 *c_cp = 1 *c_ca = 1 *c_cn = \"GameCam\" *other = 1";
    CPlainTextFileParser parser;
    parser.Load(text.data(), int(text.size()));
    std::string refused;
    // Names that are not accepted are joined together, so one comparison shows that the unknown
    // key, and no other, was refused. The parser reports names in upper case.
    while (parser.GetNext())
        if (!b.ParseProperty(parser))
            refused += parser.Name();
    EXPECT_EQ(refused, "OTHER");
    EXPECT_FLOAT_EQ(b.m_MaxStrength, 0.5f);
    EXPECT_FLOAT_EQ(b.m_TurnOnTime, 1.5f);
    EXPECT_FLOAT_EQ(b.m_TurnOffTime, -1.0f);
    EXPECT_EQ(b.m_LookAtTarget, 1);
    EXPECT_FLOAT_EQ(b.m_HorizontalOffset, 3.0f);
    EXPECT_FLOAT_EQ(b.m_VerticalOffset, 2.0f);
    EXPECT_EQ(b.m_UserControl, 1);
    EXPECT_FLOAT_EQ(b.m_StandbyDelay, 4.0f);
    EXPECT_EQ(b.m_HighPriority, 1);
    EXPECT_EQ(b.m_Collision, 1);
    EXPECT_STREQ(b.m_CameraName.c_str(), "GameCam");
}
