// The arena's two common enemies as `./run.sh --game Arena.txt --input
// sample/Input/ArenaBadguys.txt` runs them: datatool disc over sample/, then
// the game in fixed steps with the input script, the enemies and the player
// watched after every shown frame, and the statistics of the run's summary.
#include "enemies/common/Badguy.h"
#include "game/Game.h"
#include "host/host.h"
#include "host/picture.h"
#include "player/Player.h"
#include "player/PlayerController.h"
#include "player/Weapon.h"
#include "rules/ActorAs.h"
#include "rules/CorvaneLevel.h"
#include "tools/SampleGameRun.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
struct BadguyArenaFrame
{
    int     armouredMode = 0, plainMode = 0, playerMode = 0, playerState = 0;
    float   armouredHealth = 0.0f, plainHealth = 0.0f;
    vector3 player{0.0f, 0.0f, 0.0f};
    int     clip = -1; // rounds in the player's clip
};

std::vector<BadguyArenaFrame> s_BadguyFrames;

int ModeOf(const CActor* a) { return a && a->m_pMode ? a->m_pMode->m_CurrentId : 0; }

void WatchBadguys(int frame)
{
    if (frame < 0)
        return;
    if (s_BadguyFrames.size() <= size_t(frame))
        s_BadguyFrames.resize(size_t(frame) + 1);
    CCorvaneLevel* level = g_Game ? dynamic_cast<CCorvaneLevel*>(g_Game->TopLevel()) : nullptr;
    if (!level)
        return;
    BadguyArenaFrame& f        = s_BadguyFrames[size_t(frame)];
    const CBadguy*    armoured = dynamic_cast<const CBadguy*>(level->FindActor("BadguyArmoured"));
    const CBadguy*    plain    = dynamic_cast<const CBadguy*>(level->FindActor("BadguyPlain"));
    f.armouredMode             = ModeOf(armoured);
    f.plainMode                = ModeOf(plain);
    f.armouredHealth           = armoured ? armoured->Health() : -1.0f;
    f.plainHealth              = plain ? plain->Health() : -1.0f;
    if (const CPlayer* player = level->FirstPlayer())
    {
        f.playerMode  = player->CurrentModeId();
        f.playerState = player->StateId();
        f.player      = player->m_Position;
        if (const CWeapon* gun = ActorAs<CWeapon>(player->CurrentWeapon()))
            f.clip = gun->CurrentAmmoInClip();
    }
    // CORVANE_TRACE=1 prints the watch every ten frames, for tuning the script.
    if (std::getenv("CORVANE_TRACE") && frame % 10 == 0)
    {
        CActor *primary = nullptr, *secondary = nullptr;
        float   aim = 0.0f;
        float   tx = 0.0f, tz = 0.0f;
        if (CPlayer* tarrow = level->SecondPlayer())
            tx = tarrow->m_Position.x, tz = tarrow->m_Position.z;
        if (CPlayer* player = level->FirstPlayer())
        {
            player->GetCurrentTargets(primary, secondary);
            aim = player->PlayerController().TargetingYaw();
        }
        std::printf("%4d player %d/%d (%.2f %.2f) aim %.2f at %s armoured %d %.1f plain %d %.1f tarrow %.2f %.2f\n",
                    frame, f.playerState, f.playerMode, f.player.x, f.player.z, aim,
                    primary ? primary->m_RunTimeName.c_str() : "-", f.armouredMode, f.armouredHealth, f.plainMode,
                    f.plainHealth, tx, tz);
    }
}

constexpr int kBadguyFrames = 1700;

// The number after "NAME " in the summary's statistics line; -1 when absent.
int SummaryStatistic(const std::string& summary, const char* name)
{
    const size_t line = summary.find("statistics: ");
    if (line == std::string::npos)
        return -1;
    const size_t at = summary.find(std::string(name) + " ", line);
    return at == std::string::npos ? -1 : std::atoi(summary.c_str() + at + std::string(name).size() + 1);
}
} // namespace

// The player shoots the armoured enemy into a stun and then dead, and the
// second character counters the plain one, which dies in the counter's
// victim mode; the run's summary counts two kills, one of them a counter
// kill.
TEST(BadguyArenaRun, ShotIntoAStunAndDeadAndTheOtherCountered)
{
    TempDir dir;
    s_BadguyFrames.clear();
    ASSERT_EQ(RunSampleGame(dir, "Arena.txt", kBadguyFrames, "ArenaBadguys.txt", &WatchBadguys), "");
    const std::vector<BadguyArenaFrame>& f = s_BadguyFrames;
    ASSERT_GE(f.size(), size_t(kBadguyFrames - 10));

    int stunned = -1, armouredDeath = -1, plainCounter = -1;
    for (size_t i = 0; i < f.size(); ++i)
    {
        if (stunned < 0 && f[i].armouredMode == CBadguy::MODE_STUNNED)
            stunned = int(i);
        const int m = f[i].armouredMode;
        if (stunned >= 0 && armouredDeath < 0 &&
            (m == CBaseEnemyAI::MODE_DEATH || m == CBadguy::MODE_STRONG_DEATH || m == CBadguy::MODE_PRONE_DEATH))
            armouredDeath = int(i);
        if (plainCounter < 0 && f[i].plainMode == CBadguy::MODE_MARRICK_COUNTER)
            plainCounter = int(i);
    }
    EXPECT_GE(stunned, 0) << "the armoured enemy is never \"Stunned\"";
    EXPECT_GT(armouredDeath, stunned) << "the armoured enemy dies after its stun";
    EXPECT_GE(plainCounter, 0) << "the plain enemy never dies in \"MarrickCounter\"";
    if (plainCounter >= 0)
    {
        EXPECT_LE(f[size_t(plainCounter)].plainHealth, 0.0f);
    }

    const std::string summary = HOST_RunSummaryText();
    EXPECT_EQ(SummaryStatistic(summary, "kills"), 2) << summary;
    EXPECT_EQ(SummaryStatistic(summary, "counter kills"), 1) << summary;
    EXPECT_GE(SummaryStatistic(summary, "hit"), 1) << summary;

    // One round, one hit: each round that strikes the armoured bad guy takes
    // its 10 once (its body, no weak point), and the summary counts one shot
    // hit for each. (A round flying on through the figure struck it again.)
    ASSERT_GT(armouredDeath, 0);
    int rounds = 0, drops = 0;
    for (int i = 730; i <= armouredDeath; ++i)
    {
        const BadguyArenaFrame& was = f[size_t(i) - 1];
        const BadguyArenaFrame& now = f[size_t(i)];
        if (now.clip < was.clip)
            rounds += was.clip - now.clip;
        if (now.armouredHealth < was.armouredHealth)
        {
            ++drops;
            EXPECT_FLOAT_EQ(was.armouredHealth - now.armouredHealth, 10.0f) << i;
        }
    }
    EXPECT_EQ(rounds, 10);
    EXPECT_EQ(drops, rounds);
    EXPECT_EQ(SummaryStatistic(summary, "shots hit"), rounds) << summary;
}
