// The hostage layer: who can be taken, what the take saves and sets, the
// take slide, being held, the struggle and break-free countdown, the
// taker's actions, the throw, execution, breaking free, death while held
// and a taker that goes away.
#include "ai/HostageAI.h"

#include "actors/DamageInfo.h"
#include "actors/behaviours/ActorHealth.h"
#include "collision/BasicPhysics.h"
#include "game/level/Level.h"
#include "player/Player.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace
{
// One step. The tests pass it to the advance calls and the world sets it as the game's frame time,
// so the two agree.
const float kHostageDt = 1.0f / 60.0f;

// Notes the damage it takes.
class CHostageProbe : public CHostageAI
{
public:
    // The hit is copied before the base class handles it, because info is passed by reference and
    // the tests want the amount as it was dealt.
    void HandleDamage(CDamageInfo& info, int raiseCauses) override
    {
        m_Hits.push_back({info.m_Amount, info.m_Kind, info.m_pSourceActor});
        CHostageAI::HandleDamage(info, raiseCauses);
    }
    struct CHit
    {
        float   m_Amount;
        int     m_Kind;
        CActor* m_pSource;
    };
    std::vector<CHit> m_Hits;
};

float Yaw(const CActor& a)
{
    radian3 r;
    a.GetRotations(&r);
    return r.yaw;
}

// Sets the yaw in radians and puts the other two angles back to zero.
void SetYaw(CActor& a, float yaw) { a.SetRotations(radian3(0.0f, yaw, 0.0f)); }

void ExpectNear(const vector3& a, const vector3& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

// A level with one player who acts as taker, built afresh for each case so that no mode, timer or
// saved value carries over.
struct HostageWorld
{
    HostageWorld()
    {
        game.m_FrameTime    = kHostageDt;
        player              = new CPlayer;
        player->m_TypeFlags = CPlayer::TYPE_PLAYER;
        level.AddActor(player, nullptr);
    }
    // The default place is two units down -z, straight ahead of a taker at the origin with yaw 0,
    // which makes the taken yaw 0 in the tests.
    CHostageProbe* Add(const vector3& p = vector3(0.0f, 0.0f, -2.0f))
    {
        CHostageProbe* h = new CHostageProbe;
        level.AddActor(h, nullptr);
        h->SetPosition(p);
        // The flags, solid mask, gravity and blend time get known values here because taking
        // changes each of them and the tests look for these same numbers after the release.
        h->m_TypeFlags                               = 0x21;
        h->m_SolidMask                               = 0x3;
        CActorHealth::AddHealthInfo(*h)->m_MaxHealth = 10.0f;
        CActorHealth::Find(*h)->SetHealth(10.0f, 1, 0);
        h->SetGravityEffect(1.0f);
        h->m_DefaultBlendTime = 0.3f;
        // This is the state in force when the hostage is taken, so it is also the one expected
        // back on release.
        h->SetState(CBaseEnemyAI::STATE_DO_NOTHING);
        return h;
    }
    // Taken and settled in its idle hold.
    CHostageProbe* Held()
    {
        // The take's end is reported by hand and the slide is never run, so the hostage reaches
        // its held place only with the first AdvanceHostageMode.
        CHostageProbe* h = Add();
        h->TakeHostage(player);
        h->HandleEndOfAnimation();
        return h;
    }
    // Held frames: the timers tick, then the hold.
    static void Hold(CHostageAI& h, float seconds)
    {
        // The small slack stops rounding in the summed time from adding a step: 0.2 s gives 12
        // steps, and a single kHostageDt gives exactly one.
        for (float t = 0.0f; t < seconds - 1e-4f; t += kHostageDt)
        {
            // The timers go first so that one running out is acted on by the hold in the same
            // step. The break-free test counts on this, with 0.01 s left and a single step.
            h.UpdateAITimers(kHostageDt);
            h.AdvanceHostageMode(kHostageDt);
        }
    }
    // An actor without a mode object reads as mode 0.
    static int Mode(const CActor& a) { return a.m_pMode ? a.m_pMode->m_CurrentId : 0; }

    CTestGame  game;
    ScopedGame installed{game};
    CLevel     level;
    CPlayer*   player = nullptr;
};

TEST(HostageAI, OnlyTheLivingThatAllowItCanBeTaken)
{
    HostageWorld   w;
    CHostageProbe* h = w.Add();
    EXPECT_TRUE(h->CanBeTakenHostage(*w.player));
    h->m_CanBeTaken = 0;
    EXPECT_FALSE(h->CanBeTakenHostage(*w.player));
    // Allowed again, so that the refusal below can come only from the lack of health.
    h->m_CanBeTaken = 1;
    CActorHealth::Find(*h)->SetHealth(0.0f, 1, 0);
    EXPECT_FALSE(h->CanBeTakenHostage(*w.player));
}

TEST(HostageAI, TakingSavesTheSetUpAndHoldsTheHostage)
{
    HostageWorld   w;
    CHostageProbe* h = w.Add();
    // An earlier save is overwritten.
    h->m_SavedKindBits = 0x99;
    h->TakeHostage(w.player);

    EXPECT_EQ(h->HostageTaker(), w.player);
    EXPECT_TRUE(h->IsHeld());
    EXPECT_FLOAT_EQ(h->m_SavedBlendTime, 0.3f);
    // Blending is off during the take. The saved 0.3 returns when the take animation ends, as the
    // slide test checks.
    EXPECT_FLOAT_EQ(h->m_DefaultBlendTime, 0.0f);
    EXPECT_EQ(h->m_SavedState, CBaseEnemyAI::STATE_DO_NOTHING);
    EXPECT_EQ(h->StateId(), CHostageAI::STATE_HOSTAGE);
    EXPECT_EQ(h->m_DebugSummary, "Taken Hostage");
    EXPECT_EQ(HostageWorld::Mode(*h), CHostageAI::MODE_HOSTAGE_TAKEN);
    EXPECT_EQ(h->m_SavedKindBits, 0x21);
    EXPECT_EQ(h->m_SavedCollidesWith, 0x3);
    EXPECT_FLOAT_EQ(h->m_SavedGravity, 1.0f);
    EXPECT_EQ(h->m_SolidMask, 0x107u);
    EXPECT_EQ(h->m_IgnoreMask, 8u);
    // From 0x21, bit 0x1 is dropped, 0x20 stays and 0x8000 is added. The saved 0x21 is what the
    // release puts back.
    EXPECT_EQ(h->m_TypeFlags, 0x8020);
    EXPECT_FLOAT_EQ(h->m_pPhysics->m_GravityEffect, 0.0f);
    EXPECT_EQ(h->m_BreakFreeTimer.m_State, CAITimer::RUNNING);
    EXPECT_FLOAT_EQ(h->m_TakenYaw, 0.0f); // straight ahead of the taker
}

TEST(HostageAI, TheTakeSlideClosesATenthAFrameAndSnapsOntoTheTaker)
{
    HostageWorld w;
    // The taker's yaw differs from the taken yaw of 0, so the checks below can tell which of the
    // two each step uses.
    SetYaw(*w.player, 0.3f);
    CHostageProbe* h = w.Add(vector3(0.0f, 0.0f, -2.0f));
    SetYaw(*h, 1.0f);
    h->TakeHostage(w.player);
    // The slide's goal is laid out along the taken yaw, not the taker's 0.3. With the taker at the
    // origin the offset is also the world position.
    const vector3 goal(-0.154f, 0.0f, -0.4385f); // the taken yaw is 0

    const vector3 start = h->m_Position;
    h->AdvanceTakeHostageMode(kHostageDt);
    // From z = -2 towards -0.4385 a tenth is 0.15615, so the first step ends at about (-0.0154, 0,
    // -1.8439).
    ExpectNear(h->m_Position, start + (goal - start) * 0.1f, "a tenth of the way");
    // A tenth of the way from 1.0 to the taken yaw 0 gives 0.9. Turning towards the taker's 0.3
    // would have given 0.93.
    EXPECT_NEAR(Yaw(*h), 0.9f, 1e-4f);

    float left   = (goal - h->m_Position).Length();
    int   frames = 1;
    // The limit of 200 frames keeps a slide that never arrives from hanging the test; the
    // assertion after the loop then reports it.
    while (!h->m_InPlace && frames < 200)
    {
        h->AdvanceTakeHostageMode(kHostageDt);
        const float now = (goal - h->m_Position).Length();
        EXPECT_LT(now, left); // never past the point
        left = now;
        ++frames;
    }
    ASSERT_TRUE(h->m_InPlace);
    // Arriving only sets m_InPlace. It takes one more advance to put the hostage exactly on the
    // goal and turn it to the taker's own yaw.
    h->AdvanceTakeHostageMode(kHostageDt);
    ExpectNear(h->m_Position, goal, "snapped");
    EXPECT_NEAR(Yaw(*h), 0.3f, 1e-5f);

    // Held, it stands at its own spot before the taker, turned with it.
    w.player->SetPosition(vector3(1.0f, 0.0f, 1.0f));
    h->HandleEndOfAnimation();
    EXPECT_EQ(HostageWorld::Mode(*h), CHostageAI::MODE_HOSTAGE_IDLE);
    EXPECT_FLOAT_EQ(h->m_DefaultBlendTime, 0.3f);
    h->AdvanceHostageMode(kHostageDt);
    // The held spot is 0.12 to the taker's left and 0.194 ahead, turned by its yaw. For yaw 0.3
    // and a taker at (1, 0, 1) that is about (0.828, 0, 0.850).
    const float s = std::sin(0.3f), c = std::cos(0.3f);
    ExpectNear(h->m_Position, vector3(1.0f - 0.12f * c - 0.194f * s, 0.0f, 1.0f - 0.194f * c + 0.12f * s), "held");
    EXPECT_NEAR(Yaw(*h), 0.3f, 1e-5f);
}

TEST(HostageAI, TheCountdownStrugglesAtFiveAndBreaksFreeAtTenUnlessHurt)
{
    {
        HostageWorld w;
        CHostageAI*  h = w.Held();
        // 4.9 s and then 0.2 s more fall on either side of the five second mark.
        HostageWorld::Hold(*h, 4.9f);
        EXPECT_EQ(HostageWorld::Mode(*h), CHostageAI::MODE_HOSTAGE_IDLE);
        HostageWorld::Hold(*h, 0.2f);
        EXPECT_EQ(HostageWorld::Mode(*h), CHostageAI::MODE_HOSTAGE_STRUGGLE);
        EXPECT_TRUE(h->IsStruggling());
        HostageWorld::Hold(*h, 3.0f); // 8.1 s: a hit restarts the ten seconds
        CDamageInfo hit(1.0f, 0);
        h->HandleDamage(hit, 1);
        // Counted from the hit, 9.8 s is still short of ten and the next 0.3 s passes it. Had the
        // hit not restarted the countdown, the break would have come about 1.9 s after it.
        HostageWorld::Hold(*h, 9.8f);
        EXPECT_EQ(HostageWorld::Mode(*h), CHostageAI::MODE_HOSTAGE_STRUGGLE);
        HostageWorld::Hold(*h, 0.3f);
        EXPECT_EQ(HostageWorld::Mode(*h), CHostageAI::MODE_HOSTAGE_BREAK_FREE);
    }
    {
        HostageWorld w;
        CHostageAI*  h      = w.Add();
        // Must be set before TakeHostage, which starts the timer. A delay of 0 means no countdown:
        // 30 s, three times the usual ten, leave the hostage idle.
        h->m_BreakFreeDelay = 0.0f;
        h->TakeHostage(w.player);
        h->HandleEndOfAnimation();
        HostageWorld::Hold(*h, 30.0f);
        EXPECT_EQ(HostageWorld::Mode(*h), CHostageAI::MODE_HOSTAGE_IDLE);
        EXPECT_FALSE(h->ShouldBeStruggling());
    }
}

TEST(HostageAI, ActionsAskForTheirModesWithTheirBlendTimes)
{
    // Actions 0 to 4 have a struggling variant 13 modes above the calm one, such as 23 and 36.
    // Actions 8 to 11 use one mode for both.
    const struct
    {
        int   action;
        int   calm, struggling; // modes
        float blend;
    } cases[] = {
        {0, 23, 36, 0.067f}, {1, 24, 37, 0.0f},   {2, 25, 38, 0.0f},    {3, 26, 39, 0.0f},    {4, 27, 40, 0.0f},
        {8, 31, 31, 0.067f}, {9, 32, 32, 0.067f}, {10, 42, 42, 0.067f}, {11, 43, 43, 0.067f},
    };
    for (const auto& c : cases)
        for (int struggling = 0; struggling < 2; ++struggling)
        {
            // Each case gets a new world, because an action changes the mode and blend time that
            // the next one would start from.
            HostageWorld w;
            CHostageAI*  h = w.Held();
            // Four seconds left is below the five at which the struggle starts, so the action must
            // pick its struggling mode.
            if (struggling)
                h->m_BreakFreeTimer.SetTimer(4.0f);
            EXPECT_NE(h->DoHostageAction(CHostageAI::eHostageAction(c.action)), 0) << c.action;
            EXPECT_EQ(HostageWorld::Mode(*h), struggling ? c.struggling : c.calm) << c.action;
            EXPECT_NEAR(h->m_DefaultBlendTime, c.blend, 1e-6f) << c.action;
        }
    // No action: nothing changes, below 0 included.
    for (int action : {7, 13, 40, -1})
    {
        HostageWorld w;
        CHostageAI*  h = w.Add();
        // The take animation is not ended here, so "nothing changes" can be read as the taken mode
        // and a blend time still at 0.
        h->TakeHostage(w.player);
        EXPECT_EQ(h->DoHostageAction(CHostageAI::eHostageAction(action)), 0) << action;
        EXPECT_EQ(HostageWorld::Mode(*h), CHostageAI::MODE_HOSTAGE_TAKEN) << action;
        EXPECT_FLOAT_EQ(h->m_DefaultBlendTime, 0.0f) << action;
        EXPECT_TRUE(h->IsHeld()) << action;
    }
}

// The hostage is let go inside the action itself, while its modes play on: thrown, then getting
// up, then idle, each moved on by a reported end of animation.
TEST(HostageAI, TheThrowReleasesThenGetsUpAndIdles)
{
    HostageWorld w;
    CHostageAI*  h = w.Held();
    h->DoHostageAction(CHostageAI::ACTION_THROW);
    EXPECT_EQ(h->HostageTaker(), nullptr);
    EXPECT_FALSE(h->IsHeld());
    EXPECT_EQ(h->StateId(), CBaseEnemyAI::STATE_DO_NOTHING);
    EXPECT_EQ(HostageWorld::Mode(*h), CHostageAI::MODE_HOSTAGE_THROWN);
    EXPECT_EQ(h->m_TypeFlags, 0x21);                       // kind back at once
    EXPECT_FLOAT_EQ(h->m_pPhysics->m_GravityEffect, 1.0f); // and gravity
    EXPECT_EQ(h->m_SolidMask, 0x107u);                     // masks at the end
    h->HandleEndOfAnimation();
    EXPECT_EQ(HostageWorld::Mode(*h), CHostageAI::MODE_HOSTAGE_GETUP);
    EXPECT_EQ(h->m_SolidMask, 0x3u);
    EXPECT_EQ(h->m_IgnoreMask, 0u);
    h->HandleEndOfAnimation();
    EXPECT_EQ(HostageWorld::Mode(*h), CBaseEnemyAI::MODE_IDLE);
}

TEST(HostageAI, ExecutionAndTheWallSlamReleaseKillWithTheTakersBlow)
{
    const struct
    {
        CHostageAI::eHostageAction action;
        int                        mode;
    } cases[] = {{CHostageAI::ACTION_EXECUTE, 29}, {CHostageAI::ACTION_WALL_SLAM_RELEASE, 44}};
    for (const auto& c : cases)
    {
        HostageWorld   w;
        CHostageProbe* h = w.Add();
        h->TakeHostage(w.player);
        h->HandleEndOfAnimation();
        // Lowered to 7 of 10 so that the recorded blow shows it equals the health left, not the
        // maximum.
        CActorHealth::Find(*h)->SetHealth(7.0f, 1, 0);
        h->DoHostageAction(c.action);
        ASSERT_EQ(h->m_Hits.size(), 1u);
        EXPECT_FLOAT_EQ(h->m_Hits[0].m_Amount, 7.0f);
        EXPECT_EQ(h->m_Hits[0].m_Kind, 0);
        EXPECT_EQ(h->m_Hits[0].m_pSource, w.player);
        EXPECT_TRUE(h->IsDead());
        // The action's own mode plays on; the killing blow does not replace it with 33 or 35, the
        // deaths expected of a hostage shot while held.
        EXPECT_EQ(HostageWorld::Mode(*h), c.mode);
        EXPECT_FALSE(h->IsHeld());
    }
}

TEST(HostageAI, BreakingFreeStepsAwayAndHandsThePlayerItsMode)
{
    HostageWorld w;
    // A yaw of 1 gives the step forward both an x and a z part, so a wrong sign or axis would
    // show.
    SetYaw(*w.player, 1.0f);
    CHostageAI* h = w.Held();
    // The player's side of the hold is set by hand, since these tests call TakeHostage on the
    // hostage directly. Without it the check that it is cleared would prove nothing.
    w.player->SetCurrentHostage(h);
    // Moves the hostage to its held spot first, so that the place saved next is where the break
    // really starts.
    h->AdvanceHostageMode(kHostageDt);
    const vector3 before = h->m_Position;
    // Yaw 0 faces down -z, hence both minus signs. For yaw 1 the quarter unit step is about
    // (-0.210, 0, -0.135).
    const vector3 forward(-std::sin(Yaw(*h)), 0.0f, -std::cos(Yaw(*h)));
    // Shorter than one step of 1/60 s, so the single held frame below runs it out.
    h->m_BreakFreeTimer.SetTimer(0.01f);
    HostageWorld::Hold(*h, kHostageDt);

    ASSERT_EQ(HostageWorld::Mode(*h), CHostageAI::MODE_HOSTAGE_BREAK_FREE);
    ExpectNear(h->m_Position, before + forward * 0.25f, "a step forward");
    EXPECT_FLOAT_EQ(h->m_pPhysics->m_GravityEffect, 1.0f);
    EXPECT_EQ(w.player->CurrentModeId(), int(CPlayer::MODE_HOSTAGE_BREAKFREE));
    EXPECT_EQ(w.player->CurrentHostage(), nullptr);
    // Gravity and the player are settled at once, but the hostage state lasts until the break-free
    // animation ends. Kind and masks are checked only after that.
    EXPECT_EQ(h->StateId(), CHostageAI::STATE_HOSTAGE);

    h->HandleEndOfAnimation();
    EXPECT_EQ(HostageWorld::Mode(*h), CBaseEnemyAI::MODE_IDLE);
    EXPECT_EQ(h->StateId(), CBaseEnemyAI::STATE_DO_NOTHING);
    EXPECT_FALSE(h->IsHeld());
    EXPECT_EQ(h->m_TypeFlags, 0x21);
    EXPECT_EQ(h->m_SolidMask, 0x3u);
}

TEST(HostageAI, DeathWhileHeldPicksTheSlamDeathOnlyFromTheWallSlam)
{
    const struct
    {
        // The last action before the fatal shot decides the death: 33 after the wall slam, 35
        // after the shelf slam or standing.
        CHostageAI::eHostageAction last;
        int                        death;
    } cases[] = {
        {CHostageAI::ACTION_WALL_SLAM, 33}, {CHostageAI::ACTION_SHELF_SLAM, 35}, {CHostageAI::ACTION_STAND, 35}};
    for (const auto& c : cases)
    {
        HostageWorld w;
        CHostageAI*  h = w.Held();
        w.player->SetCurrentHostage(h);
        h->DoHostageAction(c.last);
        // 50 against a health of 10, so the one hit kills.
        CDamageInfo shot(50.0f, 0);
        h->HandleDamage(shot, 1);
        EXPECT_EQ(HostageWorld::Mode(*h), c.death) << c.last;
        EXPECT_EQ(w.player->CurrentHostage(), nullptr) << c.last;
    }
    // Not held: the plain death.
    HostageWorld w;
    CHostageAI*  free = w.Add();
    CDamageInfo  shot(50.0f, 0);
    free->HandleDamage(shot, 1);
    EXPECT_EQ(HostageWorld::Mode(*free), CBaseEnemyAI::MODE_DEATH);
}

TEST(HostageAI, AHostageWhoseTakerGoesAwayIsReleased)
{
    // 0 loses the taker during the idle hold, 1 during the take. Each phase has its own advance
    // function, and both must notice the loss.
    for (int taking = 0; taking < 2; ++taking)
    {
        HostageWorld w;
        // A plain actor that is never added to the level, so the test owns it and may delete it.
        // It also shows that the taker need not be a player.
        CActor*      taker = new CActor;
        CHostageAI*  h     = w.Add();
        h->TakeHostage(taker);
        if (!taking)
            h->HandleEndOfAnimation();
        delete taker;
        if (taking)
            h->AdvanceTakeHostageMode(kHostageDt);
        else
            h->AdvanceHostageMode(kHostageDt);
        EXPECT_FALSE(h->IsHeld()) << taking;
        EXPECT_EQ(HostageWorld::Mode(*h), CBaseEnemyAI::MODE_IDLE) << taking;
        EXPECT_EQ(h->StateId(), CBaseEnemyAI::STATE_DO_NOTHING) << taking;
        EXPECT_EQ(h->m_SolidMask, 0x3u) << taking;
        EXPECT_EQ(h->m_TypeFlags, 0x21) << taking;
    }
}
} // namespace
