// The outpost as `./run.sh --game Outpost.txt --input
// sample/Input/Outpost.txt` runs it: datatool disc over sample/, then the
// game in fixed steps with the input script and the generator seeded, each
// of its six enemies read after every shown frame.
#include "ai/AIWeapon.h"
#include "base/x_random.h"
#include "enemies/factions/HalvekGuard.h"
#include "enemies/factions/HalvekLauncher.h"
#include "enemies/factions/HalvekMilitia.h"
#include "enemies/factions/Kessa.h"
#include "enemies/factions/KessaGuard.h"
#include "enemies/factions/PinderMilitia.h"
#include "game/Game.h"
#include "particles/Emit.h"
#include "particles/PartDef.h"
#include "particles/Particle.h"
#include "particles/ParticleContainer.h"
#include "particles/ParticleSystem.h"
#include "player/Player.h"
#include "rules/ActorAs.h"
#include "rules/CorvaneLevel.h"
#include "tools/SampleGameRun.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
struct OutpostFoe
{
    bool    present = false;
    int     state = 0, mode = 0;
    vector3 place{0.0f, 0.0f, 0.0f};
    bool    seesTarget = false;
};

struct OutpostFrame
{
    vector3    player{0.0f, 0.0f, 0.0f};
    OutpostFoe halvekMilitia, launcher, guard, pinder, kessa, kessaGuard;
    // The Pinder militia's melee slot and whether it stands ready in it.
    int     meleeSlot     = -1;
    bool    readyToStrike = false;
    vector3 meleePoint{0.0f, 0.0f, 0.0f};
    // The Halvek guard's cover request and whether it holds a cover marker.
    bool guardWantsCover = false, guardHasCover = false;
    // The Kessa guard's clip, its laser flag and its laser hot point.
    int  kessaGuardClip = -1, kessaGuardLaserPoint = -1;
    bool kessaGuardShowsLaser = false;
    // The launcher's rockets in flight, those launched this frame, the speed
    // of one of those and its heading off the line to the player (degrees);
    // the player's rounds fired this frame.
    int   rockets = 0, newRockets = 0, playerRounds = 0;
    float rocketSpeed = 0.0f, rocketOff = 180.0f;
};

std::vector<OutpostFrame> s_OutpostFrames;

template <class T> T* OutpostRead(CCorvaneLevel& level, const char* name, OutpostFoe& out)
{
    T* a = ActorAs<T>(level.FindActor(name));
    if (!a)
        return nullptr;
    out.present    = true;
    out.state      = a->StateId();
    out.mode       = a->m_pMode ? a->m_pMode->m_CurrentId : 0;
    out.place      = a->m_Position;
    out.seesTarget = a->SightTarget() != nullptr;
    return a;
}

// The horizontal angle between two directions, in degrees.
float OutpostDegrees(const vector3& a, const vector3& b)
{
    const float la = std::hypot(a.x, a.z), lb = std::hypot(b.x, b.z);
    if (la < 1e-6f || lb < 1e-6f)
        return 180.0f;
    const float c = std::clamp((a.x * b.x + a.z * b.z) / (la * lb), -1.0f, 1.0f);
    return std::acos(c) * 57.29578f;
}

float OutpostFlat(const vector3& a, const vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Every live particle of the level, roots and the children of emitters.
template <typename F> void OutpostParticles(CParticle* p, F&& f)
{
    for (; p; p = p->m_pNextSibling)
    {
        f(*p);
        if (p->IsEmitter())
            OutpostParticles(static_cast<CEmit*>(p)->m_pFirstChild, f);
    }
}

void WatchOutpost(int frame)
{
    OutpostFrame*  record = SampleFrameRecord(s_OutpostFrames, frame, 105); // the same draws in every run
    CCorvaneLevel* level  = g_Game ? dynamic_cast<CCorvaneLevel*>(g_Game->TopLevel()) : nullptr;
    if (!record || !level)
        return;
    OutpostFrame& f      = *record;
    CPlayer*      player = level->FirstPlayer();
    if (player)
        f.player = player->m_Position;
    OutpostRead<CHalvekMilitia>(*level, "HalvekMilitia", f.halvekMilitia);
    const CHalvekLauncher* launcher = OutpostRead<CHalvekLauncher>(*level, "HalvekLauncher", f.launcher);
    if (const CHalvekGuard* g = OutpostRead<CHalvekGuard>(*level, "HalvekGuard", f.guard))
    {
        f.guardWantsCover = g->m_SearchAgain != 0;
        f.guardHasCover   = g->CoverObject() != nullptr;
    }
    if (CPinderMilitia* p = OutpostRead<CPinderMilitia>(*level, "PinderMilitia", f.pinder))
    {
        f.meleeSlot     = p->m_MeleePosition;
        f.readyToStrike = p->m_ReadyToStrike != 0;
        if (f.meleeSlot >= 0 && p->SightTarget())
            f.meleePoint = p->TargetMeleePosition(f.meleeSlot, CPinderMilitia::kMeleeDistance);
    }
    OutpostRead<CKessa>(*level, "Kessa", f.kessa);
    if (const CKessaGuard* k = OutpostRead<CKessaGuard>(*level, "KessaGuard", f.kessaGuard))
    {
        if (const CAIWeapon* gun = k->PrimaryWeapon())
            f.kessaGuardClip = gun->m_ClipCount;
        f.kessaGuardShowsLaser = k->m_ShowLaser != 0;
        f.kessaGuardLaserPoint = k->m_LaserHotPoint;
    }
    if (CParticleSystem* system = level->m_pParticles ? level->m_pParticles->GetPostEffectParticleSystem() : nullptr)
        OutpostParticles(system->m_pRootList,
                         [&](CParticle& p)
                         {
                             const CActor* from = p.GetActorFromRoot();
                             const bool    rocket =
                                 p.m_pPartDef && std::strstr(p.m_pPartDef->m_Name.c_str(), "ocket") != nullptr;
                             if (rocket && launcher && from == launcher)
                             {
                                 ++f.rockets;
                                 vector3 d;
                                 if (p.m_Age <= 1.5f / 60.0f && player && p.Direction(d))
                                 {
                                     ++f.newRockets;
                                     f.rocketSpeed = p.m_Velocity.Length();
                                     f.rocketOff   = OutpostDegrees(d, player->m_Position - launcher->m_Position);
                                 }
                             }
                             vector3 d;
                             f.playerRounds += player && from == player && p.m_Age <= 1.5f / 60.0f && p.Direction(d);
                         });
    // CORVANE_TRACE=N prints the watch every N frames, for tuning the level.
    if (const char* every = std::getenv("CORVANE_TRACE"); every && frame % std::max(1, std::atoi(every)) == 0)
        std::printf("%4d player (%.1f %.1f) | hm %d/%d (%.1f %.1f) | la %d/%d (%.1f %.1f) r%d n%d | gu %d/%d (%.1f "
                    "%.1f) c%d m%d | pm %d/%d (%.1f %.1f) slot %d rdy %d | ke %d/%d (%.1f %.1f) t%d | kg %d/%d (%.1f "
                    "%.1f) clip %d "
                    "las %d hp %d | rounds %d\n",
                    frame, f.player.x, f.player.z, f.halvekMilitia.state, f.halvekMilitia.mode, f.halvekMilitia.place.x,
                    f.halvekMilitia.place.z, f.launcher.state, f.launcher.mode, f.launcher.place.x, f.launcher.place.z,
                    f.rockets, f.newRockets, f.guard.state, f.guard.mode, f.guard.place.x, f.guard.place.z,
                    f.guardWantsCover, f.guardHasCover, f.pinder.state, f.pinder.mode, f.pinder.place.x,
                    f.pinder.place.z, f.meleeSlot, f.readyToStrike, f.kessa.state, f.kessa.mode, f.kessa.place.x,
                    f.kessa.place.z, f.kessa.seesTarget, f.kessaGuard.state, f.kessaGuard.mode, f.kessaGuard.place.x,
                    f.kessaGuard.place.z, f.kessaGuardClip, f.kessaGuardShowsLaser, f.kessaGuardLaserPoint,
                    f.playerRounds);
}

constexpr int kOutpostFrames = 840;

} // namespace

// One run of the outpost for all its checks.
class OutpostRun : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_OutpostFrames.clear();
        TempDir dir;
        s_Error = RunSampleGame(dir, "Outpost.txt", kOutpostFrames, "Outpost.txt", &WatchOutpost);
    }
    void SetUp() override
    {
        ASSERT_EQ(s_Error, "");
        ASSERT_GE(s_OutpostFrames.size(), size_t(kOutpostFrames - 10));
        s_OutpostFrames.resize(size_t(kOutpostFrames));
    }

    static std::string s_Error;
};
std::string OutpostRun::s_Error;

// The Halvek guard takes cover behind the east wall and fights from it
// while the player is farther than its 12 units ("DUCv"); when the player's
// walk brings it nearer it leaves for the hunt, still wanting cover, and
// once the fight has taken it beyond 12 units again it goes back to cover.
TEST_F(OutpostRun, TheHalvekGuardCoversUntilThePlayerComesNear)
{
    const std::vector<OutpostFrame>& f      = s_OutpostFrames;
    const vector3                    marker = vector3(8.5f, 0.0f, -3.0f);
    auto      distance = [](const OutpostFrame& r) { return OutpostFlat(r.guard.place, r.player); };
    const int settled  = FirstRecordWhere(f, 0, kOutpostFrames,
                                          [](const OutpostFrame& r)
                                          { return r.guard.mode == CCoverUsingEnemyAI::MODE_COVER_DUCK_IDLE; });
    const int comes    = FirstRecordWhere(f, 0, kOutpostFrames,
                                          [&](const OutpostFrame& r) { return r.guard.present && distance(r) < 12.0f; });
    ASSERT_GT(settled, 0);
    ASSERT_GT(comes, settled) << "the player's walk brings it within 12 units";
    EXPECT_LT(OutpostFlat(f[size_t(settled)].guard.place, marker), 0.5f) << "in cover at its marker";
    bool shot = false;
    for (int i = settled; i < comes; ++i)
    {
        ASSERT_EQ(f[size_t(i)].guard.state, CCoverUsingEnemyAI::STATE_TAKE_COVER) << "frame " << i;
        ASSERT_TRUE(f[size_t(i)].guardHasCover) << "frame " << i;
        shot |= f[size_t(i)].guard.mode == CCoverUsingEnemyAI::MODE_COVER_DUCK_SHOOT;
    }
    EXPECT_TRUE(shot) << "it fires from its cover";
    const int hunts = FirstRecordWhere(
        f, comes, kOutpostFrames, [](const OutpostFrame& r) { return r.guard.state == CAttackingEnemyAI::STATE_HUNT; });
    ASSERT_GE(hunts, comes);
    EXPECT_LE(hunts, comes + 30) << "at its next task selection";
    EXPECT_TRUE(f[size_t(hunts)].guardWantsCover);
    const int back =
        FirstRecordWhere(f, hunts, kOutpostFrames,
                         [](const OutpostFrame& r) { return r.guard.state == CCoverUsingEnemyAI::STATE_TAKE_COVER; });
    ASSERT_GT(back, hunts) << "back to cover";
    EXPECT_EQ(f[size_t(back - 1)].guard.state, CAttackingEnemyAI::STATE_ATTACK);
    EXPECT_GT(distance(f[size_t(back)]), 12.0f);
}

// The launcher hunts the player from the far corner until it is within its
// 12 units, never taking cover, then launches its rockets: slow (12 units
// a second) and aimed at the player.
TEST_F(OutpostRun, TheLauncherHuntsAndLaunchesRockets)
{
    const std::vector<OutpostFrame>& f     = s_OutpostFrames;
    const int                        hunts = FirstRecordWhere(
                               f, 0, kOutpostFrames, [](const OutpostFrame& r) { return r.launcher.state == CAttackingEnemyAI::STATE_HUNT; });
    const int first = FirstRecordWhere(f, 0, kOutpostFrames, [](const OutpostFrame& r) { return r.newRockets > 0; });
    ASSERT_GT(hunts, 0);
    ASSERT_GT(first, hunts) << "it hunts before it launches";
    const float from = OutpostFlat(f[size_t(hunts)].launcher.place, f[size_t(hunts)].player);
    EXPECT_GT(from, 18.0f);
    EXPECT_LT(OutpostFlat(f[size_t(first)].launcher.place, f[size_t(first)].player), from - 5.0f) << "it closes in";
    int launched = 0;
    for (size_t i = 0; i < f.size(); ++i)
    {
        EXPECT_NE(f[i].launcher.state, CCoverUsingEnemyAI::STATE_TAKE_COVER) << "frame " << i;
        if (!f[i].newRockets)
            continue;
        ++launched;
        EXPECT_EQ(f[i].newRockets, 1) << "one rocket a pull, frame " << i;
        EXPECT_NEAR(f[i].rocketSpeed, 12.0f, 0.5f) << "frame " << i;
        EXPECT_LT(f[i].rocketOff, 15.0f) << "frame " << i;
    }
    EXPECT_GE(launched, 3);
}

// The Halvek militia hunts the player in the open, never taking cover, and
// dodges the player's rounds: each dodge starts as a round is fired at it,
// never out of its own attack.
TEST_F(OutpostRun, TheHalvekMilitiaFightsInTheOpenAndDodges)
{
    const std::vector<OutpostFrame>& f      = s_OutpostFrames;
    int                              rounds = 0, dodges = 0, attacks = 0;
    for (size_t i = 1; i < f.size(); ++i)
    {
        const OutpostFoe& m = f[i].halvekMilitia;
        EXPECT_NE(m.state, CCoverUsingEnemyAI::STATE_TAKE_COVER) << "frame " << i;
        rounds += f[i].playerRounds;
        attacks += m.mode == CBadguy::MODE_ATTACK && f[i - 1].halvekMilitia.mode != CBadguy::MODE_ATTACK;
        const bool dodging = m.mode >= CHalvekMilitia::MODE_EVADE_LEFT && m.mode <= CHalvekMilitia::MODE_EVADE_BACKWARD;
        const int  before  = f[i - 1].halvekMilitia.mode;
        if (!dodging || before == m.mode)
            continue;
        ++dodges;
        EXPECT_GT(f[i].playerRounds + f[i - 1].playerRounds, 0) << "frame " << i;
        EXPECT_NE(before, CBadguy::MODE_ATTACK) << "frame " << i;
    }
    EXPECT_GE(rounds, 8) << "the player fires at it";
    EXPECT_GE(dodges, 1);
    EXPECT_GE(attacks, 3);
}

// The Pinder militia closes in; the first time the player is within its 7
// units ("ChRd") it charges: it runs to a melee slot three quarters of a
// unit from the player, strikes only while it stands there, and gives the
// charge up after 8 s.
TEST_F(OutpostRun, ThePinderMilitiaChargesToAMeleeSlot)
{
    const std::vector<OutpostFrame>& f     = s_OutpostFrames;
    const int                        start = FirstRecordWhere(
                               f, 0, kOutpostFrames, [](const OutpostFrame& r) { return r.pinder.state == CPinderMilitia::STATE_CHARGE_AT; });
    ASSERT_GT(start, 0);
    EXPECT_LT(OutpostFlat(f[size_t(start)].pinder.place, f[size_t(start)].player), 7.0f);
    EXPECT_GT(OutpostFlat(f[size_t(start - 1)].pinder.place, f[size_t(start - 1)].player), 6.0f);
    const int end =
        FirstRecordWhere(f, start, kOutpostFrames,
                         [](const OutpostFrame& r) { return r.pinder.state != CPinderMilitia::STATE_CHARGE_AT; });
    ASSERT_GT(end, start) << "the charge ends within the run";
    EXPECT_NEAR(float(end - start), 8.0f * 60.0f, 3.0f);
    int ran = 0, strikes = 0, ready = 0;
    for (int i = start + 1; i < end; ++i)
    {
        const OutpostFrame& r = f[size_t(i)];
        ran += r.pinder.mode == CPinderMilitia::MODE_CHARGE;
        if (r.readyToStrike)
        {
            ++ready;
            ASSERT_GE(r.meleeSlot, 0) << "frame " << i;
            // Within its reach (0.84) of the slot as the player stood when it
            // last looked.
            EXPECT_LE(OutpostFlat(r.pinder.place, r.meleePoint), 0.9f) << "frame " << i;
            EXPECT_NEAR(OutpostFlat(r.meleePoint, r.player), 0.75f, 0.05f) << "frame " << i;
        }
        if (r.pinder.mode == CBadguy::MODE_ATTACK && f[size_t(i - 1)].pinder.mode != CBadguy::MODE_ATTACK)
        {
            ++strikes;
            EXPECT_TRUE(r.readyToStrike) << "frame " << i;
        }
    }
    EXPECT_GT(ran, 30);
    EXPECT_GT(ready, 60);
    EXPECT_GE(strikes, 1);
}

// Kessa takes her five poses by name from her links, half a second apart,
// while she does nothing; woken at 3 s she fights the player as the common
// enemy does.
TEST_F(OutpostRun, KessaPosesThenFights)
{
    const std::vector<OutpostFrame>& f     = s_OutpostFrames;
    const std::vector<int>           poses = {CKessa::MODE_SITTING, CKessa::MODE_SITTING_TALKING, CKessa::MODE_TALKING,
                                              CKessa::MODE_CROUCH_IDLE, CKessa::MODE_ALERTED_IDLE};
    std::vector<int>                 starts;
    for (int pose : poses)
        starts.push_back(
            FirstRecordWhere(f, 0, kOutpostFrames, [pose](const OutpostFrame& r) { return r.kessa.mode == pose; }));
    for (size_t p = 0; p < poses.size(); ++p)
    {
        ASSERT_GT(starts[p], 0) << "pose " << poses[p];
        EXPECT_EQ(f[size_t(starts[p])].kessa.state, CBaseEnemyAI::STATE_DO_NOTHING);
        if (p > 0)
        {
            EXPECT_NEAR(float(starts[p] - starts[p - 1]), 30.0f, 2.0f) << "pose " << poses[p];
        }
    }
    const int wakes = FirstRecordWhere(f, 0, kOutpostFrames,
                                       [](const OutpostFrame& r)
                                       { return r.kessa.present && r.kessa.state != CBaseEnemyAI::STATE_DO_NOTHING; });
    ASSERT_GT(wakes, starts.back());
    EXPECT_NEAR(float(wakes - starts[0]), 2.5f * 60.0f, 3.0f);
    const int attacks = FirstRecordWhere(f, wakes, kOutpostFrames,
                                         [](const OutpostFrame& r)
                                         { return r.kessa.mode == CBadguy::MODE_ATTACK && r.kessa.seesTarget; });
    EXPECT_GT(attacks, wakes);
    for (size_t i = size_t(wakes); i < f.size(); ++i)
        ASSERT_LT(f[i].kessa.mode, CKessa::MODE_ALERTED_IDLE) << "no pose once she fights, frame " << i;
}

// The Kessa guard ducks behind the west wall, comes up to fire its clip of
// three and, the clip empty, reloads crouched in its own duck reload; its
// type's "LaserPoint" is found, and its links turn the laser flag off at 6 s
// and on at 8 s.
TEST_F(OutpostRun, TheKessaGuardFiresFromCoverAndReloadsCrouched)
{
    const std::vector<OutpostFrame>& f      = s_OutpostFrames;
    const vector3                    marker = vector3(-8.5f, 0.0f, -3.0f);
    EXPECT_GE(f[10].kessaGuardLaserPoint, 0);
    int reloads = 0, coverShots = 0;
    for (size_t i = 1; i < f.size(); ++i)
    {
        const OutpostFrame& r = f[i];
        const OutpostFrame& b = f[i - 1];
        EXPECT_NE(r.kessaGuard.mode, CBadguy::MODE_RELOAD) << "never the open reload, frame " << i;
        coverShots += r.kessaGuard.mode == CCoverUsingEnemyAI::MODE_COVER_DUCK_SHOOT &&
                      b.kessaGuard.mode != CCoverUsingEnemyAI::MODE_COVER_DUCK_SHOOT;
        if (r.kessaGuard.mode != CKessaGuard::MODE_COVER_DUCK_RELOAD ||
            b.kessaGuard.mode == CKessaGuard::MODE_COVER_DUCK_RELOAD)
            continue;
        ++reloads;
        EXPECT_EQ(b.kessaGuardClip, 0) << "frame " << i;
        EXPECT_EQ(b.kessaGuard.mode, CCoverUsingEnemyAI::MODE_COVER_DUCK_IDLE) << "frame " << i;
        EXPECT_LT(OutpostFlat(r.kessaGuard.place, marker), 0.5f) << "frame " << i;
        const int done = FirstRecordWhere(f, int(i), kOutpostFrames,
                                          [](const OutpostFrame& x)
                                          { return x.kessaGuard.mode != CKessaGuard::MODE_COVER_DUCK_RELOAD; });
        ASSERT_GT(done, int(i));
        EXPECT_EQ(f[size_t(done)].kessaGuardClip, 3) << "the clip refilled, frame " << done;
    }
    EXPECT_GE(reloads, 2);
    EXPECT_GE(coverShots, 2);
    EXPECT_TRUE(f[300].kessaGuardShowsLaser);
    EXPECT_FALSE(f[400].kessaGuardShowsLaser) << "the laser-off link at 6 s";
    EXPECT_FALSE(f[470].kessaGuardShowsLaser);
    EXPECT_TRUE(f[540].kessaGuardShowsLaser) << "the laser-on link at 8 s";
}
