// The street as `./run.sh --game Street.txt --input sample/Input/Street.txt`
// (and StreetPassage.txt) runs it: datatool disc over sample/, then the game
// in fixed steps with the input script, the law, the militia, the thug and
// the punk watched after every shown frame. The generator is seeded at the
// first frame, so every run draws the same.
#include "ai/AIAttackMediator.h"
#include "base/x_random.h"
#include "enemies/bosses/Halvek.h"
#include "enemies/factions/LawGuard.h"
#include "enemies/factions/LawMilitia.h"
#include "enemies/factions/ShotgunThug.h"
#include "enemies/factions/StreetPunk.h"
#include "game/Game.h"
#include "particles/Emit.h"
#include "particles/PartDef.h"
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
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

namespace
{
struct StreetEnemyFrame
{
    int   state = -1, mode = -1, slot = -1, phase = -1, combo = 0, step = 0;
    bool  hidden = true, onLowLink = false, inCover = false;
    float distance = 0.0f; // horizontal, to the player
    float x = 0.0f, z = 0.0f;
};

constexpr int kStreetMilitia = 5;

struct HalvekFrame
{
    int     state = -1, mode = -1, subPhase = -1;
    bool    home1Set = false, home2Set = false, grenadeAtPoint = false;
    vector3 position, home1, home2;
    float   turnLeft = 0.0f; // degrees between his facing and the player
    // His rounds under a tenth of a second old, each with the angles
    // (degrees) between its flight and his ways to the point and the player.
    struct Shot
    {
        float toPoint, toPlayer;
    };
    std::vector<Shot> shots;
};

struct StreetRunFrame
{
    StreetEnemyFrame guard, backupWest, backupEast, thug, punk, militia[kStreetMilitia];
    HalvekFrame      halvek;
    bool             guardShotAt  = false; // its shot-at timer running
    int              playerRounds = 0;     // the player's rounds under a tenth of a second old
    int              roundsStruck = 0;     // rounds of weapons not the player's that ended at it this frame
    float            playerHealth = 0.0f;
    float            px = 0.0f, pz = 0.0f;
    int              slotsFilled = 0; // melee positions round the player held by living enemies
};

std::vector<StreetRunFrame> s_StreetFrames;

void ReadStreetEnemy(CCorvaneLevel& level, const CPlayer* player, const char* name, StreetEnemyFrame& f)
{
    CBadguy* e = ActorAs<CBadguy>(level.FindActor(name));
    if (!e)
        return;
    f.state     = e->StateId();
    f.mode      = e->m_pMode ? e->m_pMode->m_CurrentId : -1;
    f.hidden    = e->IsHidden();
    f.onLowLink = e->m_OnSpecialLink != 0;
    f.x         = e->m_Position.x;
    f.z         = e->m_Position.z;
    f.inCover   = e->CoverObject() && f.mode == e->GetCoverIdle();
    if (player)
        f.distance = std::hypot(e->m_Position.x - player->m_Position.x, e->m_Position.z - player->m_Position.z);
    if (const CLawMilitia* m = ActorAs<CLawMilitia>(e))
    {
        f.slot  = m->m_MeleeSlot;
        f.phase = m->m_SurroundPhase;
    }
    if (const CStreetPunk* p = ActorAs<CStreetPunk>(e))
    {
        f.combo = p->m_Combo;
        f.step  = p->m_ComboStep;
    }
}

float HorizontalDegrees(const vector3& a, const vector3& b)
{
    const float la = std::hypot(a.x, a.z), lb = std::hypot(b.x, b.z);
    if (la < 1e-6f || lb < 1e-6f)
        return 180.0f;
    const float c = std::clamp((a.x * b.x + a.z * b.z) / (la * lb), -1.0f, 1.0f);
    return std::acos(c) * 57.29578f;
}

// Every live particle of the level, roots and the children of emitters.
template <typename F> void ForEachParticle(CParticle* p, F&& f)
{
    for (; p; p = p->m_pNextSibling)
    {
        f(*p);
        if (p->IsEmitter())
            ForEachParticle(static_cast<CEmit*>(p)->m_pFirstChild, f);
    }
}

void ReadHalvek(CCorvaneLevel& level, const CPlayer* player, HalvekFrame& f)
{
    CHalvek* h = ActorAs<CHalvek>(level.FindActor("Halvek"));
    if (!h)
        return;
    const CActor* point = level.FindActor("GrenadePoint");
    f.state             = h->StateId();
    f.mode              = h->m_pMode ? h->m_pMode->m_CurrentId : -1;
    f.subPhase          = h->m_SubPhase;
    f.home1Set          = h->m_Phase1HomeSet != 0;
    f.home2Set          = h->m_Phase2HomeSet != 0;
    f.home1             = h->m_Phase1Home;
    f.home2             = h->m_Phase2Home;
    f.position          = h->m_Position;
    f.grenadeAtPoint    = point && h->m_GrenadeTarget.get() == point;
    if (player)
    {
        radian3 r;
        h->GetRotations(&r);
        const vector3 facing(-std::sin(r.yaw), 0.0f, -std::cos(r.yaw)); // -z at yaw 0
        f.turnLeft = HorizontalDegrees(facing, player->m_Position - h->m_Position);
    }
    CParticleSystem* system = level.m_pParticles ? level.m_pParticles->GetPostEffectParticleSystem() : nullptr;
    if (!system || !point)
        return;
    ForEachParticle(system->m_pRootList,
                    [&](CParticle& p)
                    {
                        vector3 d;
                        // His rounds, not the sparks they end in.
                        if (p.GetActorFromRoot() != h || p.m_Age > 0.1f || !p.Direction(d) || !p.m_pPartDef ||
                            !p.m_pPartDef->Flag(CPartDef::PDF_HAS_COLLISION_LINKS))
                            return;
                        f.shots.push_back({HorizontalDegrees(d, point->m_Position - h->m_Position),
                                           player ? HorizontalDegrees(d, player->m_Position - h->m_Position) : 180.0f});
                    });
}

void WatchStreet(int frame)
{
    if (frame < 0)
        return;
    // The game seeds the generator from the clock as its sound starts; the
    // street's draws (combos, strikes, node offsets) are made fixed from the
    // first frame on.
    if (frame == 0)
        x_srand(102);
    CCorvaneLevel* level = g_Game ? dynamic_cast<CCorvaneLevel*>(g_Game->TopLevel()) : nullptr;
    if (!level)
        return;
    if (s_StreetFrames.size() <= size_t(frame))
        s_StreetFrames.resize(size_t(frame) + 1);
    StreetRunFrame& f      = s_StreetFrames[size_t(frame)];
    CPlayer*        player = level->FirstPlayer();
    ReadStreetEnemy(*level, player, "LawGuard", f.guard);
    ReadStreetEnemy(*level, player, "BackupWest", f.backupWest);
    ReadStreetEnemy(*level, player, "BackupEast", f.backupEast);
    ReadStreetEnemy(*level, player, "ShotgunThug", f.thug);
    ReadStreetEnemy(*level, player, "StreetPunk", f.punk);
    for (int i = 0; i < kStreetMilitia; ++i)
        ReadStreetEnemy(*level, player, ("Militia" + std::to_string(i + 1)).c_str(), f.militia[i]);
    ReadHalvek(*level, player, f.halvek);
    if (const CLawGuard* guard = ActorAs<CLawGuard>(level->FindActor("LawGuard")))
        f.guardShotAt = guard->m_ShotAtTimer.m_State == CAITimer::RUNNING;
    if (CParticleSystem* system = level->m_pParticles ? level->m_pParticles->GetPostEffectParticleSystem() : nullptr)
        ForEachParticle(system->m_pRootList,
                        [&](CParticle& p)
                        {
                            vector3 d;
                            f.playerRounds +=
                                player && p.GetActorFromRoot() == player && p.m_Age <= 0.1f && p.Direction(d);
                            // A round that strikes ends in a spark where it meets the figure.
                            const CActor* root = p.GetActorFromRoot();
                            if (!root || !player || root->RootOwner() == player || !p.m_pPartDef)
                                return;
                            const vector3 at = p.m_Position - player->m_Position;
                            f.roundsStruck += std::string_view(p.m_pPartDef->m_Name.c_str()).ends_with("\\spark") &&
                                              p.m_Age < 0.5f / 60.0f && std::hypot(at.x, at.z) < 1.0f && at.y > -1.2f &&
                                              at.y < 1.0f;
                        });
    if (player)
    {
        f.playerHealth = player->Health();
        f.px           = player->m_Position.x;
        f.pz           = player->m_Position.z;
        if (level->m_pAttackMediator)
            f.slotsFilled = level->m_pAttackMediator->NumMeleePositionsFilled(player);
    }
    // CORVANE_TRACE=N prints the watch every N frames, for tuning the level.
    if (const char* every = std::getenv("CORVANE_TRACE"); every && frame % std::max(1, std::atoi(every)) == 0)
    {
        std::printf("%4d player (%.1f %.1f) hp %.0f slots %d | guard s%d m%d cov%d | west h%d s%d m%d cov%d | "
                    "east h%d s%d m%d cov%d | thug s%d m%d low%d (%.1f %.1f) | punk s%d m%d c%d d%.1f |",
                    frame, f.px, f.pz, f.playerHealth, f.slotsFilled, f.guard.state, f.guard.mode, f.guard.inCover,
                    f.backupWest.hidden, f.backupWest.state, f.backupWest.mode, f.backupWest.inCover,
                    f.backupEast.hidden, f.backupEast.state, f.backupEast.mode, f.backupEast.inCover, f.thug.state,
                    f.thug.mode, f.thug.onLowLink, f.thug.x, f.thug.z, f.punk.state, f.punk.mode, f.punk.combo,
                    f.punk.distance);
        for (const StreetEnemyFrame& m : f.militia)
            std::printf(" s%d m%d k%d p%d d%.1f", m.state, m.mode, m.slot, m.phase, m.distance);
        const HalvekFrame& h = f.halvek;
        std::printf(
            " | halvek s%d m%d sub%d (%.1f %.1f) turn %.0f g%d shots %zu | guard shot-at %d rounds %d struck %d",
            h.state, h.mode, h.subPhase, h.position.x, h.position.z, h.turnLeft, h.grenadeAtPoint, h.shots.size(),
            f.guardShotAt, f.playerRounds, f.roundsStruck);
        std::printf("\n");
    }
}

constexpr int kStreetRunFrames = 900;

const std::vector<StreetRunFrame>& RunStreet(const char* script)
{
    s_StreetFrames.clear();
    TempDir           dir;
    const std::string error = RunSampleGame(dir, "Street.txt", kStreetRunFrames, script, &WatchStreet);
    EXPECT_EQ(error, "");
    EXPECT_GE(s_StreetFrames.size(), size_t(kStreetRunFrames - 10));
    return s_StreetFrames;
}
} // namespace

// Street.txt: the player stands at its start in view of the law. The guard
// yells "Freeze" (mode 112) in YellFreeze before it takes cover behind the
// shelf-high wall; 2.5 s in its link sends it to CallForBackup, and once
// "CallBackup" has played its two hidden backups are in play and take cover
// too, the guard back in TakeCover. The militia yell,
// then four hold the four melee positions round the player while the fifth
// hangs back 2 to 7 units off; their blows take the player's health down.
TEST(StreetRun, TheLawYellsTakesCoverCallsBackupAndTheMilitiaSurround)
{
    const std::vector<StreetRunFrame>& f = RunStreet("Street.txt");
    ASSERT_GE(f.size(), size_t(kStreetRunFrames - 10));

    auto first = [&](auto pred)
    {
        for (size_t i = 0; i < f.size(); ++i)
            if (pred(f[i]))
                return int(i);
        return -1;
    };
    // The guard: YellFreeze, the yell, then TakeCover and its cover idle.
    const int yelling = first([](const StreetRunFrame& r) { return r.guard.state == CLawGuard::STATE_YELL_FREEZE; });
    const int freeze  = first([](const StreetRunFrame& r) { return r.guard.mode == CLawGuard::MODE_FREEZE; });
    const int cover   = first([](const StreetRunFrame& r) { return r.guard.state == CLawGuard::STATE_TAKE_COVER; });
    const int settled = first([](const StreetRunFrame& r) { return r.guard.inCover; });
    ASSERT_GE(yelling, 0);
    ASSERT_GE(freeze, 0);
    EXPECT_LT(yelling, freeze);
    EXPECT_LE(freeze, cover);
    EXPECT_LT(cover, settled);

    // The call: the backups stay hidden until "CallBackup" has played.
    const int calling =
        first([](const StreetRunFrame& r) { return r.guard.state == CLawGuard::STATE_CALL_FOR_BACKUP; });
    const int called = first([](const StreetRunFrame& r) { return r.guard.mode == CLawGuard::MODE_CALL_BACKUP; });
    ASSERT_GT(calling, settled);
    ASSERT_GE(called, calling);
    int after = called;
    while (after < int(f.size()) && f[size_t(after)].guard.mode == CLawGuard::MODE_CALL_BACKUP)
        ++after;
    ASSERT_LT(after + 1, int(f.size()));
    for (int i = 0; i < after - 1; ++i)
    {
        EXPECT_TRUE(f[size_t(i)].backupWest.hidden) << i;
        EXPECT_TRUE(f[size_t(i)].backupEast.hidden) << i;
    }
    // After the call the guard is back in TakeCover, both backups are in
    // play for the rest of the run and settle behind cover of their own.
    EXPECT_EQ(f[size_t(after + 1)].guard.state, CLawGuard::STATE_TAKE_COVER);
    bool westCover = false, eastCover = false;
    for (size_t i = size_t(after + 1); i < f.size(); ++i)
    {
        EXPECT_FALSE(f[i].backupWest.hidden) << i;
        EXPECT_FALSE(f[i].backupEast.hidden) << i;
        westCover = westCover || f[i].backupWest.inCover;
        eastCover = eastCover || f[i].backupEast.inCover;
    }
    EXPECT_TRUE(westCover);
    EXPECT_TRUE(eastCover);

    // The militia: each yells before it holds a melee position.
    for (int m = 0; m < kStreetMilitia; ++m)
    {
        const int yell = first([m](const StreetRunFrame& r) { return r.militia[m].mode == CLawMilitia::MODE_FREEZE; });
        const int slot = first([m](const StreetRunFrame& r) { return r.militia[m].slot >= 0; });
        EXPECT_GE(yell, 0) << m;
        if (slot >= 0)
        {
            EXPECT_LT(yell, slot) << m;
        }
    }
    // From the time they are round the player: four distinct positions held,
    // the fifth holding 2 to 7 units off (its hanging-back phase 2).
    const int surrounded = first(
        [](const StreetRunFrame& r)
        {
            int held = 0;
            for (const StreetEnemyFrame& m : r.militia)
                held += m.slot >= 0 && m.distance < 2.0f;
            return held == 4;
        });
    ASSERT_GE(surrounded, 0);
    ASSERT_LT(surrounded, 400);
    for (size_t i = size_t(surrounded); i < f.size(); ++i)
    {
        int held = 0, mask = 0;
        for (const StreetEnemyFrame& m : f[i].militia)
        {
            if (m.slot >= 0)
            {
                ++held;
                EXPECT_EQ(mask & (1 << m.slot), 0) << i;
                mask |= 1 << m.slot;
                continue;
            }
            EXPECT_GE(m.distance, 2.0f) << i;
            EXPECT_LE(m.distance, 7.0f) << i;
        }
        EXPECT_EQ(held, 4) << i;
        EXPECT_EQ(f[i].slotsFilled, 4) << i;
    }
    const int hanging = first(
        [](const StreetRunFrame& r)
        {
            for (const StreetEnemyFrame& m : r.militia)
                if (m.slot < 0 && m.phase == CLawMilitia::PHASE_HOLDING)
                    return true;
            return false;
        });
    EXPECT_GE(hanging, 0);

    // The blows and the law's rounds: health only falls, by 2 for each of the
    // law's rounds that strikes the player, and by more only while a militia
    // strikes.
    int blows = 0;
    for (size_t i = 1; i < f.size(); ++i)
    {
        if (f[i - 1].playerHealth <= 0.0f) // before its health link
            continue;
        const float rounds = 2.0f * float(f[i].roundsStruck);
        EXPECT_LE(f[i].playerHealth, f[i - 1].playerHealth - rounds) << i;
        if (f[i].playerHealth < f[i - 1].playerHealth - rounds)
        {
            bool striking = false;
            for (const StreetEnemyFrame& m : f[i].militia)
                striking =
                    striking || (m.mode >= CLawMilitia::MODE_ATTACK_SWING && m.mode <= CLawMilitia::MODE_ATTACK_GROUND);
            ++blows;
            EXPECT_TRUE(striking) << i;
        }
    }
    EXPECT_GT(blows, 5);
    EXPECT_LT(f.back().playerHealth, 200.0f);
    EXPECT_GT(f.back().playerHealth, 0.0f);
}

// StreetPassage.txt: the player walks to the line of the low passage. The
// thug sees it down the passage and comes through it on the passage's link
// of type 10, crouched in "DuckingWalk" wherever it moves there; the punk
// surrounds the player and strikes in combos, each blow the combo table's,
// and its blows take the player's health down.
TEST(StreetRun, TheThugCrossesTheLowPassageCrouchedAndThePunkStrikesInCombos)
{
    const std::vector<StreetRunFrame>& f = RunStreet("StreetPassage.txt");
    ASSERT_GE(f.size(), size_t(kStreetRunFrames - 10));

    // The passage runs from x = -10 to -2 between z = 4 and 6.
    float westmost = 0.0f, eastmost = -20.0f;
    int   ducking = 0;
    for (size_t i = 1; i < f.size(); ++i)
    {
        const StreetEnemyFrame &t = f[i].thug, &before = f[i - 1].thug;
        const bool              inPassage = t.x > -10.0f && t.x < -2.0f && t.z > 4.0f && t.z < 6.0f;
        if (!inPassage)
            continue;
        westmost = std::min(westmost, t.x);
        eastmost = std::max(eastmost, t.x);
        EXPECT_TRUE(t.onLowLink) << i;
        if (std::fabs(t.x - before.x) < 1e-3f)
            continue;
        ++ducking;
        EXPECT_EQ(t.mode, CShotgunThug::MODE_DUCKING_WALK) << i;
    }
    EXPECT_LT(westmost, -9.0f);
    EXPECT_GT(eastmost, -4.0f);
    EXPECT_GT(ducking, 200);

    // The punk's blows: each the combo table's for its combo and step.
    static const int kBlows[4][3] = {
        {0, 0, 0},
        {CStreetPunk::MODE_ATTACK_SWING, CStreetPunk::MODE_ATTACK_BACKHAND, 0},
        {CStreetPunk::MODE_ATTACK_KICK, CStreetPunk::MODE_ATTACK_SWING, CStreetPunk::MODE_ATTACK_BACKHAND},
        {CStreetPunk::MODE_ATTACK_OVERHEAD, CStreetPunk::MODE_ATTACK_SWING, CStreetPunk::MODE_ATTACK_BACKHAND},
    };
    int blows = 0, longest = 0, run = 0;
    for (size_t i = 1; i < f.size(); ++i)
    {
        const StreetEnemyFrame &p = f[i].punk, &before = f[i - 1].punk;
        const bool blow = p.mode >= CStreetPunk::MODE_ATTACK_SWING && p.mode <= CStreetPunk::MODE_ATTACK_OVERHEAD;
        if (!blow)
        {
            if (p.mode != before.mode)
                run = 0;
            continue;
        }
        if (p.mode == before.mode)
            continue;
        ++blows;
        run     = p.step == 1 ? 1 : run + 1;
        longest = std::max(longest, run);
        ASSERT_GE(p.combo, 1) << i;
        ASSERT_LE(p.combo, 3) << i;
        ASSERT_GE(p.step, 1) << i;
        ASSERT_LE(p.step, 3) << i;
        EXPECT_EQ(p.mode, kBlows[p.combo][p.step - 1]) << i;
        EXPECT_EQ(p.state, CStreetPunk::STATE_SURROUND) << i;
    }
    EXPECT_GT(blows, 6);
    EXPECT_EQ(longest, 3);

    // The punk's blows land: the player's health falls while it strikes.
    int landed = 0;
    for (size_t i = 1; i < f.size(); ++i)
        if (f[i - 1].playerHealth > 0.0f && f[i].playerHealth < f[i - 1].playerHealth &&
            f[i].punk.mode >= CStreetPunk::MODE_ATTACK_SWING && f[i].punk.mode <= CStreetPunk::MODE_ATTACK_OVERHEAD)
            ++landed;
    EXPECT_GT(landed, 4);
}

// StreetCover.txt: once the guard has settled behind the shelf-high wall the
// player, its pistol drawn, steps beside the wall and fires rounds past the
// guard's cover (R1 taps): the guard stays in TakeCover, and each time it
// leans out to shoot it is back in its cover idle within two seconds.
// Halvek, in the east, takes his first home as his "phase1" link starts his
// first phase; the grenade point's hey makes it his grenade target, and he
// turns to the player and, within 10 degrees, plays "ShootGrenade" (mode
// 114), whose round flies to the point. His "phase2" link walks him to his
// second home marker, where his second phase takes that spot as its home.
TEST(StreetRun, TheGuardHoldsItsCoverUnderFireAndHalvekKeepsHisPhases)
{
    const std::vector<StreetRunFrame>& f = RunStreet("StreetCover.txt");
    ASSERT_GE(f.size(), size_t(kStreetRunFrames - 10));

    auto first = [&](auto pred, int from = 0)
    {
        for (size_t i = size_t(std::max(from, 0)); i < f.size(); ++i)
            if (pred(f[i]))
                return int(i);
        return -1;
    };

    // The guard: settled behind the wall before the player fires, it never
    // leaves TakeCover while the rounds fly and after, and each time it leans
    // out it is back in its cover idle within two seconds.
    const int settled = first([](const StreetRunFrame& r) { return r.guard.inCover; });
    const int firing  = first([](const StreetRunFrame& r) { return r.playerRounds > 0; });
    ASSERT_GE(settled, 0);
    ASSERT_GT(firing, settled);
    int rounds = 0, away = 0, longestAway = 0;
    for (size_t i = size_t(firing); i < f.size(); ++i)
    {
        rounds += f[i].playerRounds > 0 && f[i - 1].playerRounds == 0;
        EXPECT_EQ(f[i].guard.state, CLawGuard::STATE_TAKE_COVER) << i;
        away        = f[i].guard.inCover ? 0 : away + 1;
        longestAway = std::max(longestAway, away);
    }
    EXPECT_GE(rounds, 10);
    EXPECT_LT(longestAway, 120);

    // Halvek's first phase: his home is where he stood, taken as it began.
    const int phase1 = first([](const StreetRunFrame& r) { return r.halvek.state == CHalvek::STATE_PHASE_1; });
    ASSERT_GE(phase1, 0);
    ASSERT_LT(phase1, 5);
    const HalvekFrame& start = f[size_t(phase1)].halvek;
    EXPECT_TRUE(start.home1Set);
    EXPECT_NEAR(start.home1.x, 9.0f, 0.05f);
    EXPECT_NEAR(start.home1.z, 7.0f, 0.05f);

    // The grenade: the point's hey makes it his target; he turns to the
    // player and, within 10 degrees, plays mode 114, whose rounds fly to the
    // point and not at the player.
    const int asked = first([](const StreetRunFrame& r) { return r.halvek.subPhase == CHalvek::SUB_PHASE_GRENADE; });
    const int shoot = first([](const StreetRunFrame& r) { return r.halvek.mode == CHalvek::MODE_SHOOT_GRENADE; });
    ASSERT_GE(asked, 0);
    ASSERT_GT(shoot, asked);
    EXPECT_TRUE(f[size_t(asked)].halvek.grenadeAtPoint);
    EXPECT_GT(f[size_t(asked)].halvek.turnLeft, 20.0f);
    EXPECT_LT(f[size_t(shoot)].halvek.turnLeft, 10.0f);
    int grenadeRounds = 0;
    for (size_t i = size_t(shoot); i < f.size() && f[i].halvek.mode == CHalvek::MODE_SHOOT_GRENADE; ++i)
        for (const HalvekFrame::Shot& s : f[i].halvek.shots)
        {
            ++grenadeRounds;
            EXPECT_LT(s.toPoint, 6.0f) << i;
            EXPECT_GT(s.toPlayer, 12.0f) << i;
        }
    EXPECT_GT(grenadeRounds, 0);

    // At home he crouches and, when his call-in timer runs out, stands up
    // (121) into the call-in (112).
    const int crouch  = first([](const StreetRunFrame& r) { return r.halvek.mode == CHalvek::MODE_CROUCH; }, shoot);
    const int standUp = first([](const StreetRunFrame& r) { return r.halvek.mode == CHalvek::MODE_CROUCH_UP; }, crouch);
    ASSERT_GE(crouch, 0);
    ASSERT_GE(standUp, 0);
    EXPECT_EQ(
        f[size_t(first([](const StreetRunFrame& r) { return r.halvek.mode != CHalvek::MODE_CROUCH_UP; }, standUp))]
            .halvek.mode,
        CHalvek::MODE_CALL_IN_1);

    // Ten seconds in his "phase2" link walks him to his second home marker,
    // where the second phase takes that spot as its home; the first stays.
    const int phase2 = first([](const StreetRunFrame& r) { return r.halvek.state == CHalvek::STATE_PHASE_2; });
    ASSERT_GT(phase2, 600);
    for (int i = phase1; i < 595; ++i)
        EXPECT_EQ(f[size_t(i)].halvek.state, CHalvek::STATE_PHASE_1) << i;
    const HalvekFrame& second = f[size_t(phase2)].halvek;
    EXPECT_TRUE(second.home2Set);
    EXPECT_NEAR(second.home2.x, 9.0f, 0.6f);
    EXPECT_NEAR(second.home2.z, 0.0f, 0.6f);
    EXPECT_NEAR(second.home1.z, 7.0f, 0.05f);
    for (size_t i = size_t(phase2); i < f.size(); ++i)
    {
        EXPECT_EQ(f[i].halvek.state, CHalvek::STATE_PHASE_2) << i;
        EXPECT_LT(std::hypot(f[i].halvek.position.x - second.home2.x, f[i].halvek.position.z - second.home2.z), 2.5f)
            << i;
    }
}
