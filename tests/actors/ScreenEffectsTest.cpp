// The screen flash's fades and its strength by distance, the screen shake's
// endings, patterns and per-camera strengths, and the text message's
// lifetime and alignment.
#include "actors/engine/ScreenFlash.h"
#include "actors/engine/ScreenShake.h"
#include "actors/engine/TextMessage.h"
#include "cameras/Camera.h"
#include "game/level/Level.h"

#include <gtest/gtest.h>

namespace
{
// Steps flashes, shakes and text messages through hand-picked time steps and compares their state
// with worked numbers; nothing is drawn. Updates are called on each effect directly, not through a
// level, so a test alone decides how far each one advances. The shake tests share a fixture whose
// level holds the cameras: updating a shake changes the shake vectors of those cameras, which are
// then read back. Ending is read from a private flag, and an ended effect is still inspected
// afterwards.
bool Ended(const CActor& a) { return (a.m_PrivateFlags & CActor::PRIVATE_ENDED) != 0; }

class ShakeLevel : public ::testing::Test
{
protected:
    // The camera is registered twice, as an actor and in the level's camera list. The order of
    // calls is the order of the cameras in the level, which the per-camera test depends on.
    CCamera* AddCamera(const vector3& at)
    {
        CCamera* c = new CCamera;
        c->SetPosition(at);
        m_Level.AddActor(c, nullptr);
        m_Level.AddCamera(c);
        return c;
    }
    CScreenShake* AddShake(CScreenShake* s)
    {
        m_Level.AddActor(s, nullptr);
        return s;
    }
    CLevel m_Level;
};
} // namespace

TEST(ScreenFlash, FadesInHoldsFadesOutAndEndsItself)
{
    struct Step
    {
        // Time counts from the flash's creation, not from the previous step.
        float time, alpha;
        int   state;
    };
    // Peak alpha 0.8; updates of 0.25 s.
    const struct
    {
        float             fadeIn, hold, fadeOut;
        // Steps must be in rising time order, since one flash runs through them all. On a boundary
        // the state has already moved on while alpha still has its old value: with a hold of 1 s,
        // time 1.0 gives state 3 at 0.8. Halfway through the 1 s fade, at 1.5, it is 0.8 * 0.5 =
        // 0.4.
        std::vector<Step> steps;
    } cases[] = {
        {0.0f, 1.0f, 1.0f, {{0.0f, 0.8f, 2}, {0.75f, 0.8f, 2}, {1.0f, 0.8f, 3}, {1.5f, 0.4f, 3}, {2.0f, 0.0f, 0}}},
        {1.0f, 0.5f, 0.5f, {{0.0f, 0.0f, 1}, {0.5f, 0.4f, 1}, {1.0f, 0.8f, 2}, {1.5f, 0.8f, 3}, {2.0f, 0.0f, 0}}},
    };
    for (const auto& c : cases)
    {
        CScreenFlash flash(1.0f, 0.5f, 0.25f, 0.8f, c.hold, c.fadeIn, c.fadeOut, 0.0f, nullptr);
        EXPECT_EQ(flash.m_RenderOrder, 118);
        float t = 0.0f;
        for (const Step& s : c.steps)
        {
            // Runs only the updates still lacking since the last step; a step at time 0 checks the
            // freshly constructed flash. The small margin keeps rounding from adding an extra
            // update.
            for (; t < s.time - 1e-4f; t += 0.25f)
                flash.Update(0.25f);
            EXPECT_NEAR(flash.m_Alpha, s.alpha, 1e-5f) << "fade-in " << c.fadeIn << " at " << s.time;
            EXPECT_EQ(flash.m_State, s.state) << "fade-in " << c.fadeIn << " at " << s.time;
            EXPECT_EQ(Ended(flash), s.state == CScreenFlash::FINISHED);
        }
    }
}

TEST(ScreenFlash, StrengthFallsWithTheSquaredDistanceWithinItsRadius)
{
    CScreenFlash flash(1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 10.0f, nullptr);
    const struct
    {
        float distance, alpha;
    } cases[] = {{0.0f, 1.0f}, {5.0f, 0.75f}, {10.0f, 0.0f}, {11.0f, 0.0f}};
    // The argument is the squared distance, and the loss is its share of the squared radius: 5 of
    // 10 gives 1 - 25/100 = 0.75. Beyond the radius the result stays at 0 and doesn't go negative.
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(flash.AlphaSeenAt(c.distance * c.distance), c.alpha) << c.distance;
    // Radius 0 means no falloff, so even a far viewer gets the full alpha.
    flash.m_Radius = 0.0f;
    EXPECT_FLOAT_EQ(flash.AlphaSeenAt(1e6f), 1.0f);
}

TEST_F(ShakeLevel, ANegativeDurationNeverEndsAndAPositiveOneEndsAfterIt)
{
    CScreenShake* endless = AddShake(new CScreenShake(-1.0f, CScreenShake::SINE, 3, 1, 1, 0, 1, 0, 0, 0));
    CScreenShake* timed   = AddShake(new CScreenShake(1.0f, CScreenShake::SINE, 3, 1, 1, 0, 1, 0, 0, 0));
    EXPECT_EQ(endless->m_UpdateOrder, -128);
    // 1.25 s in all, one update more than the duration of 1 s.
    for (int i = 0; i < 5; ++i)
        timed->Update(0.25f);
    EXPECT_TRUE(Ended(*timed));
    EXPECT_EQ(timed->m_OffsetX, 0.0f);
    // 100 s, far beyond any rounding of a short duration.
    for (int i = 0; i < 400; ++i)
        endless->Update(0.25f);
    EXPECT_FALSE(Ended(*endless));
}

TEST_F(ShakeLevel, ASineOfFrequencyOneRepeatsEverySecond)
{
    CScreenShake* s = AddShake(new CScreenShake(-1.0f, CScreenShake::SINE, 3, 1, 1, 0, 1.0f, 0, 0, 0));
    // Twenty samples of 0.05 s cover exactly one period, so sample i of the second round must
    // match sample i of the first, whatever the starting phase.
    std::vector<std::pair<float, float>> first;
    for (int i = 0; i < 20; ++i)
    {
        s->Update(0.05f);
        first.emplace_back(s->m_OffsetX, s->m_OffsetY);
    }
    for (int i = 0; i < 20; ++i)
    {
        s->Update(0.05f);
        EXPECT_NEAR(s->m_OffsetX, first[(size_t)i].first, 1e-4f) << i;
        EXPECT_NEAR(s->m_OffsetY, first[(size_t)i].second, 1e-4f) << i;
    }
    // Quarter amplitude; at the start sin 0 across and cos 0 up.
    CScreenShake* fresh = AddShake(new CScreenShake(-1.0f, CScreenShake::SINE, 3, 1, 1, 0, 1.0f, 0, 0, 0));
    // A new shake is needed because the first one is already two seconds in; the first update
    // measures at elapsed 0.
    fresh->Update(0.05f);
    EXPECT_FLOAT_EQ(fresh->m_OffsetX, 0.0f);
    EXPECT_FLOAT_EQ(fresh->m_OffsetY, 0.25f);
}

TEST_F(ShakeLevel, AWobbleTurnsAtItsLimitsAndShakesOnlyItsDirections)
{
    CScreenShake* s =
        AddShake(new CScreenShake(-1.0f, CScreenShake::WOBBLE, CScreenShake::VERTICAL, 1, 1, 0, 1.0f, 0, 0, 0));
    float low = 0.0f, high = 0.0f;
    // Ten seconds at 60 updates a second, time enough to swing to both sides.
    for (int i = 0; i < 600; ++i)
    {
        s->Update(1.0f / 60.0f);
        low  = std::min(low, s->m_OffsetY);
        high = std::max(high, s->m_OffsetY);
        EXPECT_EQ(s->m_OffsetX, 0.0f);
        // The limit is 0.5; the extra 0.1 leaves room for overshoot at a turn.
        ASSERT_LE(std::abs(s->m_OffsetY), 0.5f + 0.1f + 1e-4f);
    }
    EXPECT_LT(low, 0.0f);
    EXPECT_GT(high, 0.0f);
}

// Each camera gets the unscaled offsets times its own strength: a camera
// listed after another is not given the product of both strengths.
TEST_F(ShakeLevel, EachCameraGetsTheOffsetsTimesItsOwnStrength)
{
    // The weaker camera comes first on purpose: if its strength carried over, the centre camera
    // would get 0.75 * y instead of y.
    CCamera* near   = AddCamera(vector3(0.0f, 0.0f, 4.0f));
    CCamera* centre = AddCamera(vector3(0.0f, 0.0f, 0.0f));
    CCamera* far    = AddCamera(vector3(0.0f, 0.0f, 9.0f));
    // Radius 8, centre magnitude 1, edge 0, endless: no fade.
    CScreenShake* s = AddShake(new CScreenShake(-1.0f, CScreenShake::SINE, 3, 1.0f, 0.0f, 8.0f, 1.0f, 0, 0, 0));
    s->Update(0.05f);
    const float y = s->m_OffsetY;
    EXPECT_NEAR(centre->m_LookAtShake.y, y, 1e-6f);
    // The falloff is by squared distance, 1 - 16/64 = 0.75; a linear one would give 0.5.
    EXPECT_NEAR(near->m_LookAtShake.y, 0.75f * y, 1e-6f); // a quarter less at 4 of 8
    EXPECT_EQ(far->m_LookAtShake.y, 0.0f);
    // Look-at and eye both move unless only the look-at point shakes.
    EXPECT_EQ(near->m_EyeShake.y, near->m_LookAtShake.y);
    CScreenShake* lookOnly = AddShake(new CScreenShake(-1.0f, CScreenShake::SINE, 3, 1, 1, 0, 1.0f, 0, 0, 1));
    // The eye has already been moved by the first shake, so the check is that it stays unchanged,
    // not that it is zero.
    const vector3 eye      = centre->m_EyeShake;
    lookOnly->Update(0.05f);
    EXPECT_EQ(centre->m_EyeShake.y, eye.y);
}

TEST_F(ShakeLevel, TheStrengthFadesOverTheDuration)
{
    CCamera*      c = AddCamera(vector3(0.0f, 0.0f, 0.0f));
    CScreenShake* s =
        AddShake(new CScreenShake(2.0f, CScreenShake::SINE, CScreenShake::VERTICAL, 2.0f, 0, 0, 1, 0, 0, 0));
    s->Update(1.0f); // elapsed 0 when measured: full strength
    EXPECT_NEAR(c->m_LookAtShake.y, 2.0f * 0.25f, 1e-6f);
    // Cleared so that the next reading comes from the second update alone.
    c->m_LookAtShake = vector3(0.0f, 0.0f, 0.0f);
    s->Update(0.5f); // elapsed 1 of 2: half strength; phase 4pi: cos 1
    EXPECT_NEAR(c->m_LookAtShake.y, 0.5f * 2.0f * 0.25f, 1e-5f);
}

TEST(TextMessage, LivesForItsLifetimeOrUntilEnded)
{
    CLevel        level;
    CTextMessage* timed   = new CTextMessage("Hi", 1.0f, 2.0f, 1, 320.0f, 200.0f, 1, 2);
    CTextMessage* forever = new CTextMessage("Stay", -1.0f, 1.0f, 1, 0.0f, 0.0f, 0, 0);
    level.AddActor(timed, nullptr);
    level.AddActor(forever, nullptr);
    for (int i = 0; i < 3; ++i)
        timed->Update(0.25f), forever->Update(0.25f);
    EXPECT_FALSE(Ended(*timed));
    // The fourth quarter second reaches the lifetime of 1 s exactly, and reaching it is enough to
    // end the message. Quarters add up without rounding error.
    timed->Update(0.25f);
    EXPECT_TRUE(Ended(*timed));
    for (int i = 0; i < 100; ++i)
        forever->Update(0.25f);
    EXPECT_FALSE(Ended(*forever));
    EXPECT_EQ(timed->m_WidgetFlags, 0x200000u);
    // The single scale argument sets both the horizontal and vertical font scale.
    EXPECT_EQ(timed->m_FontScale[0], 2.0f);
    EXPECT_EQ(timed->m_FontScale[1], 2.0f);
}

TEST(TextMessage, AlignmentsBecomeOffsetFactors)
{
    const struct
    {
        int   alignment;
        float factor;
    } cases[] = {{2, -1.0f}, {1, 0.0f}, {0, -0.5f}, {3, -0.5f}, {-1, -0.5f}};
    // Only 1 and 2 have factors of their own; 0 and values out of range such as 3 and -1 share
    // -0.5, which centres the text on its x position. The vertical factor stays 0 for each of
    // them.
    for (const auto& c : cases)
    {
        CTextMessage m("x", -1.0f, 1.0f, 1, 0, 0, c.alignment, 1);
        EXPECT_EQ(m.m_PositionX[1], c.factor) << c.alignment;
        EXPECT_EQ(m.m_PositionY[1], 0.0f);
    }
}
