// The common enemy's evades, reloads, strafing and back-pedalling while it
// attacks, and its choice of a destructible object near the target.
#include "BadguyRig.h"
#include "ai/AIWeapon.h"
#include "base/x_random.h"
#include "collision/CollisionGeometry.h"
#include "data/GameServices.h"

#include <cmath>
#include <map>

namespace
{
const float kPi     = 3.14159265f;
const float kDegree = kPi / 180.0f;

// The angles the engine's wrap into [-pi, pi) can give are a grid (it adds
// and takes away pi): the largest at most a limit, and the smallest past it.
float AtMost(float limit)
{
    float v = limit;
    while (x_ModAngle2(v) != v)
        v = std::nextafter(v, -10.0f);
    return v;
}
float Past(float limit)
{
    float v = std::nextafter(limit, 10.0f);
    while (x_ModAngle2(v) != v)
        v = std::nextafter(v, 10.0f);
    return v;
}

// A destination and a target point at which the angle the enemy's own
// arithmetic finds between them is exactly R: bisection on the target's
// bearing, over several destinations and distances until one lands on R
// exactly (the engine's arc tangent steps by more than a unit in the last
// place). The destination goes into the enemy.
vector3 PlaceAtAngle(CBadguy& e, float R)
{
    vector3 best;
    for (int j = 0; j < 60; ++j)
    {
        const double d          = 0.0031 * j;
        e.m_DestinationPosition = vector3(float(-10.0 * std::sin(d)), 0.0f, float(-10.0 * std::cos(d)));
        const float D           = e.WorldYawTo(e.m_DestinationPosition);
        for (int k = 0; k < 20; ++k)
        {
            const double r  = 4.0 + 0.37 * k;
            auto         at = [&](double a)
            { return vector3(float(-r * std::sin(double(D) + a)), 0.0f, float(-r * std::cos(double(D) + a))); };
            auto   angle = [&](double a) { return x_ModAngle2(e.WorldYawTo(at(a)) - D); };
            double lo = double(R) - 0.01, hi = double(R) + 0.01;
            for (int i = 0; i < 100 && angle((lo + hi) / 2) != R; ++i)
                (angle((lo + hi) / 2) < R ? lo : hi) = (lo + hi) / 2;
            best = at((lo + hi) / 2);
            if (angle((lo + hi) / 2) == R)
                return best;
        }
    }
    return best;
}
} // namespace

TEST(BadguyEvade, NoMaskSweepsNothingAndFourFreeDirectionsShareEvenly)
{
    BadguyRig w;
    CBadguy*  none = w.AddBadguy();
    EXPECT_EQ(none->GetBestEvadeDirection(), CBadguy::EVADE_NONE);

    CBadguy* e = w.AddBadguy("Evad = 15", vector3(20.0f, 0.0f, 0.0f));
    x_srand(5);
    std::map<int, int> chosen;
    const int          draws = 4000;
    for (int i = 0; i < draws; ++i)
        ++chosen[e->GetBestEvadeDirection()];
    ASSERT_EQ(chosen.size(), 4u);
    for (int d : {1, 2, 4, 8})
    {
        EXPECT_GT(chosen[d], draws / 4 - 150) << d;
        EXPECT_LT(chosen[d], draws / 4 + 150) << d;
    }
    // The mask limits the choice.
    e->m_EvadeDirections = CBadguy::EVADE_RIGHT | CBadguy::EVADE_BACKWARD;
    for (int i = 0; i < 50; ++i)
    {
        const int d = e->GetBestEvadeDirection();
        EXPECT_TRUE(d == CBadguy::EVADE_RIGHT || d == CBadguy::EVADE_BACKWARD) << d;
    }
}

TEST(BadguyEvade, NoNewEvadeUntilTheIntervalAfterTheEvadeEnds)
{
    BadguyRig w;
    CBadguy*  e = w.AddBadguy("EMTm = 0.5");
    EXPECT_TRUE(e->CanEvade()); // a timer never started counts as expired
    e->SetupEvadeMode();
    EXPECT_TRUE(e->CanEvade());
    e->ExitEvadeMode();
    EXPECT_FALSE(e->CanEvade());
    e->UpdateAITimers(0.3f);
    EXPECT_FALSE(e->CanEvade());
    e->UpdateAITimers(0.25f);
    EXPECT_TRUE(e->CanEvade());
}

// R, the angle between the way to go and the target, against the current
// mode: walk on (-1), strafe left, strafe right or back-pedal, with the turn
// toward the way the mode faces.
TEST(BadguyAttackMove, ModeAndTurnByAngleToTargetAndCurrentMode)
{
    const float fwd40 = 0.6981317f, fwd30 = 0.5235988f, back145 = 2.5307274f, back140 = 2.443461f, back130 = 2.268928f;
    struct Case
    {
        float R;
        int   modeBefore;
        int   mode; // -1: the normal movement, no strafe or back-pedal
    } cases[] = {
        {0.0f, 1, -1},
        {AtMost(fwd40), 1, -1}, // at the forward limit: walks forward
        {Past(fwd40), 1, 69},
        {-Past(fwd40), 1, 68},
        {AtMost(back145), 1, 69}, // at the back-pedal limit: strafes
        {Past(back145), 1, 70},
        {-Past(back145), 1, 70},
        {AtMost(fwd30), 69, -1},
        {Past(fwd30), 69, 69},
        {-AtMost(35.0f * kDegree), 69, 68}, // keeps strafing, now the other way
        {-AtMost(29.0f * kDegree), 69, -1},
        {AtMost(back140), 68, 69},
        {-AtMost(back140), 68, 68},
        {-Past(back140), 68, 70},
        {AtMost(back130), 70, 69}, // positive: strafe right
        {Past(back130), 70, 70},
        {-AtMost(back130), 70, 68},
    };
    for (const Case& c : cases)
    {
        BadguyRig w;
        CBadguy*  e    = w.AddBadguy();
        e->m_TurnSpeed = 1000.0f; // the turn completes in one frame
        // The destination ahead, the target at angle R from it.
        CActor*     target = w.AddActor(PlaceAtAngle(*e, c.R));
        const float D      = e->WorldYawTo(e->m_DestinationPosition);
        ASSERT_EQ(x_ModAngle2(e->WorldYawTo(target->m_Position) - D), c.R);
        e->m_CurrentTarget = target;
        e->SetMode(c.modeBefore);
        e->AttackMoveToDestination(w.dt);
        const int mode = BadguyRig::Mode(*e);
        SCOPED_TRACE(testing::Message() << "R " << c.R << " from " << c.modeBefore);
        if (c.mode < 0)
        {
            EXPECT_NE(mode, 68);
            EXPECT_NE(mode, 69);
            EXPECT_NE(mode, 70);
            continue;
        }
        EXPECT_EQ(mode, c.mode);
        const float turn = c.mode == 70 ? D + kPi : c.mode == 68 ? D - kPi / 2 : D + kPi / 2;
        radian3     r;
        e->GetRotations(&r);
        EXPECT_NEAR(std::fabs(x_ModAngle2(r.yaw - turn)), 0.0f, 1e-3f);
    }
}

TEST(BadguyAttackMove, WithoutTargetTheNormalMovement)
{
    BadguyRig w;
    CBadguy*  e              = w.AddBadguy();
    e->m_DestinationPosition = vector3(0.0f, 0.0f, 10.0f);
    e->AttackMoveToDestination(w.dt);
    EXPECT_NE(BadguyRig::Mode(*e), CBadguy::MODE_BACK_PEDAL);
}

// Clip true: one animation, then back to the saved state; a second request
// while reloading keeps the saved state; from AttackPause back to the state
// before the pause.
TEST(BadguyReload, ReturnsToSavedStateOrTheOneBeforeThePause)
{
    BadguyRig w;
    w.files.Add(GameServices::DataFileName("$/pistol.atr"), R"(*Actor = "$/pistol.atr"
{
	*Actor_Code = "EnemyWeapon"
	*Actor_Variables = { *MnRT = 0.5 *MxRT = 0.5 *MnFi = 1 *MxFi = 1 }
})");
    CBadguy*   e   = w.AddBadguy("RNm1 = \"$/pistol.atr\"\nUPr1 = 1");
    CAIWeapon* gun = e->PrimaryWeapon();
    ASSERT_NE(gun, nullptr);
    gun->m_UsesClip  = 1;
    gun->m_ClipSize  = 4;
    gun->m_ClipCount = 0;

    e->SetState(CAttackingEnemyAI::STATE_HUNT);
    e->ReloadWeapon();
    EXPECT_EQ(e->StateId(), CBadguy::STATE_RELOAD);
    e->ReloadWeapon(); // again while reloading
    EXPECT_EQ(e->m_StateBeforeReload, CAttackingEnemyAI::STATE_HUNT);
    e->AdvanceReloadState(w.dt);
    EXPECT_EQ(BadguyRig::Mode(*e), CBadguy::MODE_RELOAD);
    e->HandleEndOfAnimation(); // Clip true: the whole clip
    EXPECT_EQ(gun->m_ClipCount, 4);
    e->AdvanceReloadState(w.dt);
    EXPECT_EQ(e->StateId(), CAttackingEnemyAI::STATE_HUNT);

    // Clip false: one shot an animation, the state repeats it.
    e->m_ReloadFullClip = 0;
    gun->m_ClipCount    = 2;
    e->ReloadWeapon();
    int animations = 0;
    for (int i = 0; i < 5 && e->StateId() == CBadguy::STATE_RELOAD; ++i)
    {
        e->AdvanceReloadState(w.dt);
        if (BadguyRig::Mode(*e) == CBadguy::MODE_RELOAD)
        {
            e->HandleEndOfAnimation();
            ++animations;
        }
    }
    EXPECT_EQ(animations, 2);
    EXPECT_EQ(gun->m_ClipCount, 4);

    // An empty clip in the pause's AttackIdle reloads; after the reload the
    // enemy goes back to the state before the pause.
    e->m_ReloadFullClip = 1;
    e->m_CurrentTarget  = w.AddActor(vector3(0.0f, 0.0f, -6.0f));
    e->SetState(CAttackingEnemyAI::STATE_ATTACK);
    e->SetState(CAttackingEnemyAI::STATE_ATTACK_PAUSE);
    gun->m_ClipCount = 0;
    e->SetMode(CAttackingEnemyAI::MODE_ATTACK_IDLE);
    e->AdvanceAttackPauseState(w.dt);
    ASSERT_EQ(e->StateId(), CBadguy::STATE_RELOAD);
    EXPECT_EQ(e->m_StateBeforeAttackPause, CAttackingEnemyAI::STATE_ATTACK);
    e->AdvanceReloadState(w.dt);
    e->HandleEndOfAnimation();
    e->AdvanceReloadState(w.dt);
    EXPECT_EQ(e->StateId(), CAttackingEnemyAI::STATE_ATTACK);
}

// Squared-distance bounds 0.5 d² and 25 + d² (d² 100 here), a 20-degree
// cone about the target, the nearest to the target, the first of equals.
TEST(BadguyDestructibles, BoundsConeNearestAndFirstOfEquals)
{
    const int flags = CCorvaneLevel::FLAG_TARGETABLE;
    struct Case
    {
        vector3 at;
        bool    qualifies;
    } cases[] = {
        {{1.0f, 0.0f, -7.0f}, true},    // e² exactly 50
        {{1.0f, 0.0f, -6.99f}, false},  // below it
        {{2.0f, 0.0f, -11.0f}, true},   // e² exactly 125
        {{2.0f, 0.0f, -11.01f}, false}, // past it
        {{-2.9f, 0.0f, -8.0f}, true},   // 19.9 degrees
        {{2.98f, 0.0f, -8.0f}, false},  // 20.4 degrees
    };
    for (const Case& c : cases)
    {
        BadguyRig w;
        CBadguy*  e        = w.AddBadguy();
        e->m_CurrentTarget = w.AddActor(vector3(0.0f, 0.0f, -10.0f));
        CActor* crate      = w.AddActor(c.at, flags);
        EXPECT_EQ(e->DetectDestructibleTargets(), 1);
        EXPECT_EQ(e->m_DestructibleTarget.get(), c.qualifies ? crate : nullptr) << c.at.x << " " << c.at.z;
    }

    // Nearest to the target wins; of two equal the first listed; an actor
    // without the flag is not considered.
    BadguyRig w;
    CBadguy*  e        = w.AddBadguy();
    e->m_CurrentTarget = w.AddActor(vector3(0.0f, 0.0f, -10.0f));
    w.AddActor(vector3(0.0f, 0.0f, -9.0f), 0);
    w.AddActor(vector3(2.0f, 0.0f, -8.0f), flags);
    CActor* first = w.AddActor(vector3(1.0f, 0.0f, -8.0f), flags);
    w.AddActor(vector3(-1.0f, 0.0f, -8.0f), flags);
    e->DetectDestructibleTargets();
    EXPECT_EQ(e->m_DestructibleTarget.get(), first);

    e->m_CurrentTarget = nullptr;
    e->DetectDestructibleTargets();
    EXPECT_EQ(e->m_DestructibleTarget.get(), nullptr);
}
