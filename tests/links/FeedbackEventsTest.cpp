/*
 * Applies feedback link events to a source actor, a target or a particle and checks the screen
 * shake, screen flash or pad vibration that follows. Shakes and flashes are found by walking the
 * level they were spawned into, so the tests give the source or particle another level whenever an
 * earlier result could be mistaken for a new one. Vibration is read from the game's disabled mask
 * or from the strength of two emulated pads. Narration gathers in the shared recorder until
 * Narrations() empties it, so its expected lists follow the order of the calls.
 */
#include "links/events/FeedbackEvents.h"

#include "EventTestSupport.h"
#include "actors/behaviours/ActorJoystick.h"
#include "actors/engine/ScreenFlash.h"
#include "actors/engine/ScreenShake.h"
#include "cameras/Camera.h"
#include "debug/DebugSettings.h"
#include "engine/input/E_Input.h"
#include "game/Game.h"
#include "game/GameControllers.h"
#include "links/causes/ControllerLinkCauses.h"
#include "particles/Particle.h"
#include "support/PadFrames.h"
#include "support/PlacedParticle.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"

namespace
{
// The walk does not stop at a match, so with several actors of type T the last one visited wins;
// with none the result is null.
template <class T> T* Spawned(CLevel& level)
{
    T* found = nullptr;
    level.ForEachActor(
        [&](CActor* a)
        {
            if (T* t = dynamic_cast<T*>(a))
                found = t;
        });
    return found;
}

// The source and the particle stand at different points, so a centre of (1, 2, 3) or (4, 5, 6)
// tells which of them an event used. The level is declared first and so outlives the actors and
// the particle that point to it.
class FeedbackTest : public EventTest
{
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        source.m_pLevel = &world;
        source.SetPosition(1.0f, 2.0f, 3.0f);
        particle.SetLevel(&world);
        particle.m_Position = vector3(4.0f, 5.0f, 6.0f);
    }
    CLevel         world;
    CActor         source, target;
    PlacedParticle particle;
};
} // namespace

TEST_F(FeedbackTest, ShakesAreCentredOnTheSourceOrTheParticle)
{
    // The second row gives each checked field except the centre a value that differs from the
    // default in the first row, so a key that is not read shows up as a mismatch.
    struct
    {
        const char* keys;
        bool        onParticle;
        float       duration, magnitude, edge, radius, frequency;
        unsigned    type, directions, lookAtOnly;
        vector3     centre;
    } cases[] = {
        {"", false, 1.0f, 0.5f, 0.0f, 0.0f, 1.0f, 0, 0, 0, {1, 2, 3}},
        {"*Time = 2 *st = 1 *sd = 3 *mag = 1.5 *emag = 0.25 *r = 10 *Freq = 4 *sc = 1 *aff = 7 *int = 1 *out = 1",
         false,
         2.0f,
         1.5f,
         0.25f,
         10.0f,
         4.0f,
         1,
         3,
         1,
         {1, 2, 3}},
        {"", true, 1.0f, 0.5f, 0.0f, 0.0f, 1.0f, 0, 0, 0, {4, 5, 6}},
    };
    for (const auto& c : cases)
    {
        // A fresh level for each case keeps Spawned from returning the shake of an earlier one.
        CLevel level;
        source.m_pLevel = &level;
        particle.SetLevel(&level);
        auto e = Make("_ssh", c.keys);
        if (c.onParticle)
            e->Apply(&particle);
        else
            e->Apply(nullptr, &source, &target);
        CScreenShake* shake = Spawned<CScreenShake>(level);
        ASSERT_NE(shake, nullptr) << c.keys;
        EXPECT_EQ(shake->m_Duration, c.duration) << c.keys;
        EXPECT_EQ(shake->m_CentreMagnitude, c.magnitude) << c.keys;
        EXPECT_EQ(shake->m_EdgeMagnitude, c.edge) << c.keys;
        EXPECT_EQ(shake->m_Radius, c.radius) << c.keys;
        EXPECT_EQ(shake->m_Frequency, c.frequency) << c.keys;
        EXPECT_EQ(shake->m_Type, c.type) << c.keys;
        EXPECT_EQ(shake->m_Directions, c.directions) << c.keys;
        EXPECT_EQ(shake->m_LookAtOnly, c.lookAtOnly) << c.keys;
        EXPECT_EQ(shake->m_Position, c.centre) << c.keys;
        // The case's level dies at the end of this pass, so the pointers to it are moved back
        // first.
        source.m_pLevel = &world;
        particle.SetLevel(&world);
    }
    EXPECT_EQ(Narrations(), std::vector<std::string>({"Screen shake", "Screen shake", "Screen shake (particle)"}));

    // Radius 10, magnitude 1, edge 0: a camera 5 away gets 0.75, one 10.5
    // away nothing; radius 0 reaches every camera in full.
    Make("_ssh", "*r = 10 *mag = 1 *emag = 0")->Apply(nullptr, &source, &target);
    CScreenShake* shake = Spawned<CScreenShake>(world);
    ASSERT_NE(shake, nullptr);
    float scale = 0.0f;
    // ScaleAt takes the squared distance, 25 for a camera 5 away. The expected 0.75 is 1 - 25/100,
    // a fall with the square of the distance; a linear fall would give 0.5.
    ASSERT_TRUE(shake->ScaleAt(25.0f, 1.0f, scale));
    EXPECT_NEAR(scale, 0.75f, 1e-5f);
    // 10.5 squared is 110.25, beyond the squared radius of 100, so there is no scale to apply.
    EXPECT_FALSE(shake->ScaleAt(10.5f * 10.5f, 1.0f, scale));
}

TEST_F(FeedbackTest, FlashesPassTheTargetCameraOnly)
{
    CCamera camera;
    camera.m_TypeFlags |= 0x1000;
    auto e = Make("_sfl", "*Red = 1.0 *Gr = 0.5 *Blue = 0.25 *a = 0.75 *r = 3 *aff = 1");
    e->Apply(nullptr, &source, &target);
    CScreenFlash* flash = Spawned<CScreenFlash>(world);
    ASSERT_NE(flash, nullptr);
    // The first target is a plain actor, so the flash is tied to no camera; the second application
    // below passes a camera and expects it to be kept.
    EXPECT_EQ(flash->m_pCamera, nullptr);
    EXPECT_EQ(flash->m_Red, 1.0f);
    EXPECT_EQ(flash->m_Green, 0.5f);
    EXPECT_EQ(flash->m_Blue, 0.25f);
    EXPECT_EQ(flash->m_PeakAlpha, 0.75f);
    EXPECT_EQ(flash->m_Radius, 3.0f);
    EXPECT_EQ(flash->m_HoldTime, 1.0f); // the defaults: 1 s, fading in and out over 0.1 s
    EXPECT_EQ(flash->m_FadeInTime, 0.1f);
    EXPECT_EQ(flash->m_FadeOutTime, 0.1f);
    EXPECT_EQ(flash->m_Position, vector3(1, 2, 3));
    // The first flash is still in the fixture's level, so the second one goes to a level of its
    // own to be told apart.
    CLevel other;
    source.m_pLevel = &other;
    e->Apply(nullptr, &source, &camera);
    ASSERT_NE(Spawned<CScreenFlash>(other), nullptr);
    EXPECT_EQ(Spawned<CScreenFlash>(other)->m_pCamera, &camera);
    source.m_pLevel = &world;

    // Without a particle nothing happens, the narration still made.
    Narrations();
    CLevel none;
    // One argument selects the particle form of Apply, three the actor form. The last call has a
    // target but no source, and its narration lacks the "(particle)" suffix.
    Make("_sfl", "")->Apply(nullptr);
    Make("_ssh", "")->Apply(nullptr);
    Make("_sfl", "")->Apply(nullptr, nullptr, &target);
    EXPECT_EQ(Narrations(),
              std::vector<std::string>({"Screen flash (particle)", "Screen shake (particle)", "Screen flash"}));
}

TEST_F(FeedbackTest, VibrationForEveryControllerByAction)
{
    CTestGame         game;
    ScopedGame        installed(game);
    CGameControllers& set      = *game.m_pControllers;
    auto              activate = [&](int action)
    {
        auto e = Make("_rma", "*Actn = " + std::to_string(action));
        e->Apply(nullptr, &source, &target);
    };
    activate(1);
    EXPECT_EQ(set.m_rumbleDisabledMask, u32(CGameControllers::ALL_CONTROLLERS));
    activate(0);
    EXPECT_EQ(set.m_rumbleDisabledMask, 0u);
    activate(3);
    activate(4);
    activate(2);
    // An action outside 0 to 4 is not narrated: six applications leave five texts.
    activate(5);
    EXPECT_EQ(Narrations(), std::vector<std::string>({"Rumbles Deactivated", "Rumbles Activated", "Rumbles Paused",
                                                      "Rumbles Resumed", "Rumbles Killed"}));
}

namespace
{
// Two pads on controllers 0 and 1; players bound to them in the level.
class RumbleEvents : public PadFrames
{
protected:
    void SetUp() override
    {
        PadFrames::SetUp();
        for (int port = 0; port < 2; ++port)
            HOST_PadPlug(port, HOST_PAD_DUALSHOCK2);
        // Waits at most 60 frames for the second pad to report itself, and stops as soon as it
        // does.
        for (int i = 0; i < 60 && !CInputManager::m_joystick[1].m_connected; ++i)
            Frame();
        ASSERT_TRUE(CInputManager::m_joystick[1].m_connected);
        Frames(10);
        for (int n = 0; n < 2; ++n)
        {
            players[n]              = new CActor;
            players[n]->m_TypeFlags = 0x8;
            // The players stand 20 apart, so the radius of 5 used in Rumble reaches only one of
            // them from the origin.
            players[n]->m_Position  = vector3(float(n) * 20.0f, 0.0f, 0.0f);
            // Joystick numbers count from 1, while the pad ports and the rumble calls count from
            // 0.
            CActorJoystick::SetJoystickNumber(*players[n], n + 1);
            level.SpawnActor(players[n], nullptr);
        }
        particle.SetLevel(&level);
    }
    void TearDown() override
    {
        // These are statics that outlive the test, and the collision pointer can refer to a record
        // local to a test body, so all three are reset for the next test.
        DebugSettings::SubsystemControl.m_SuppressRumbles                    = false;
        CControllerButtonLinkCause::m_LastControllerNumberThatTriggeredCause = 0;
        CParticle::m_pCurrentCollision                                       = nullptr;
        PadFrames::TearDown();
    }
    // The strengths of controllers 0 and 1 after one application.
    std::pair<float, float> Rumble(int who, CActor* source, CActor* target, bool onParticle)
    {
        // Stops both pads first, so the strengths returned come from this application and not from
        // the previous case.
        for (int i = 0; i < 2; ++i)
            INPUT_RumbleStop(i);
        CLinkEventToRumble e;
        e.m_Who        = who;
        e.m_Intensity  = 0.8f;
        e.m_Radius     = 5.0f;
        e.m_EdgeFactor = 0.0f;
        if (onParticle)
            e.Apply(&particle);
        else
            e.Apply(nullptr, source, target);
        return {INPUT_GetRumbleIntensity(0), INPUT_GetRumbleIntensity(1)};
    }

    CTestGame      game;
    CLevel         level;
    CActor*        players[2] = {nullptr, nullptr};
    PlacedParticle particle;
    // Declared last and so destroyed first, while the game it installed still exists.
    ScopedGame     installed{game};
};
} // namespace

TEST_F(RumbleEvents, WhoChoosesTheControllers)
{
    using P                      = std::pair<float, float>;
    CActor*                  one = players[0];
    CActor*                  two = players[1];
    CParticleCollisionRecord hit;
    hit.m_pHitActor = two;
    // Expected pairs are the strengths of controllers 0 and 1. In the first row player one is at
    // distance 0 and gets the full 0.8, while player two, 20 away, is outside the radius and gets
    // nothing. lastButton counts from 1 with 0 for none, so 2 makes controller 1 rumble. A who of
    // 4 reaches nobody.
    struct
    {
        int     who;
        CActor* source;
        CActor* target;
        bool    onParticle, hitTwo;
        int     lastButton;
        P       expected;
    } cases[] = {
        {0, one, two, false, false, 0, P(0.8f, 0.0f)}, // players near the source
        {1, one, two, false, false, 0, P(0.8f, 0.0f)}, // the source's own
        {3, one, two, false, false, 0, P(0.0f, 0.8f)}, // the target's own
        {2, one, two, false, false, 0, P(0.0f, 0.0f)}, // no button raised a cause yet
        {2, one, two, false, false, 2, P(0.0f, 0.8f)},        {4, one, two, false, false, 0, P(0.0f, 0.0f)},
        {0, nullptr, nullptr, true, false, 0, P(0.8f, 0.0f)}, // near the particle at the origin
        {1, nullptr, nullptr, true, true, 0, P(0.0f, 0.8f)},  // the actor it hit
        {3, nullptr, nullptr, true, false, 0, P(0.0f, 0.0f)}, // it hit nothing
        {2, nullptr, nullptr, true, false, 1, P(0.8f, 0.0f)},
    };
    for (const auto& c : cases)
    {
        CControllerButtonLinkCause::m_LastControllerNumberThatTriggeredCause = c.lastButton;
        CParticle::m_pCurrentCollision                                       = c.hitTwo ? &hit : nullptr;
        P got = Rumble(c.who, c.source, c.target, c.onParticle);
        EXPECT_NEAR(got.first, c.expected.first, 0.01f) << c.who << " particle " << c.onParticle;
        EXPECT_NEAR(got.second, c.expected.second, 0.01f) << c.who << " particle " << c.onParticle;
    }
    // The same call gave controller 0 a strength of 0.8 in the second row, so the zeros come from
    // the switch alone.
    DebugSettings::SubsystemControl.m_SuppressRumbles = true;
    EXPECT_EQ(Rumble(1, one, two, false), P(0.0f, 0.0f));
}
