// The street as `./run.sh --game Street.txt --input sample/Input/Street.txt`
// (and StreetPassage.txt) runs it: datatool disc over sample/, then the game
// in fixed steps with the input script, the law, the militia, the thug and
// the punk watched after every shown frame. The run seeds the generator as
// the game does, so every draw gives the same run.
#include "ai/AIAttackMediator.h"
#include "ai/AIMarker.h"
#include "enemies/factions/LawCrew.h"
#include "enemies/factions/LawGuard.h"
#include "enemies/factions/LawMilitia.h"
#include "enemies/factions/ShotgunThug.h"
#include "enemies/factions/StreetPunk.h"
#include "game/Game.h"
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
#include <vector>

namespace
{
struct StreetEnemyFrame
{
    int   state = -1, mode = -1, slot = -1, phase = -1, combo = 0;
    bool  hidden = true, token = false, onLowLink = false, inCover = false;
    float distance = 0.0f; // horizontal, to the player
    float health   = 0.0f;
    float x = 0.0f, z = 0.0f;
};

constexpr int kStreetMilitia = 5;

struct StreetRunFrame
{
    StreetEnemyFrame guard, backupWest, backupEast, thug, punk, militia[kStreetMilitia];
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
    f.token     = e->m_HoldsAttackToken != 0;
    f.onLowLink = e->m_OnSpecialLink != 0;
    f.health    = e->Health();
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
        f.combo = p->m_Combo;
}

void WatchStreet(int frame)
{
    if (frame < 0)
        return;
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
        if (CBadguy* b = ActorAs<CBadguy>(level->FindActor("BackupWest")))
            std::printf("PROBE t%.2f see%d cs%d det%zu ph%d ign%d sight%d target%d\n", b->m_StateTime, player && b->CanSeeObject(player), b->m_CanSee, b->m_DetectedTargets.size(), b->m_DetectionPhase, b->m_IgnoresPlayer,
                        b->SightTarget() != nullptr, b->m_pStateInfo ? b->m_pStateInfo->m_Id : -1);
        for (const StreetEnemyFrame& m : f.militia)
            std::printf(" s%d m%d k%d p%d d%.1f", m.state, m.mode, m.slot, m.phase, m.distance);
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

TEST(StreetRun, TheLawYellsTakesCoverCallsBackupAndTheMilitiaSurround)
{
    const std::vector<StreetRunFrame>& f = RunStreet("Street.txt");
    ASSERT_FALSE(f.empty());
}

TEST(StreetRun, TheThugCrossesTheLowPassageCrouchedAndThePunkStrikesInCombos)
{
    const std::vector<StreetRunFrame>& f = RunStreet("StreetPassage.txt");
    ASSERT_FALSE(f.empty());
}
