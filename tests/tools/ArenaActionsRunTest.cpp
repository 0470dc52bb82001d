// The arena's player in action, as `./run.sh --game Arena.txt --input
// sample/Input/ArenaActions.txt` runs it: datatool disc over sample/, then
// the game in fixed steps with the input script, the player watched after
// every shown frame.
#include "actors/ActorTypeInfo.h"
#include "datatool/Command.h"
#include "devtools/RunTimeWarningsDebugMenu.h"
#include "engine/io/PS2_NewDVD.h"
#include "engine/io/x_MultiStream.h"
#include "game/Game.h"
#include "game/app.h"
#include "host/frame.h"
#include "host/host.h"
#include "host/memcard.h"
#include "host/pad.h"
#include "host/picture.h"
#include "host/sound.h"
#include "lib/TempDir.h"
#include "player/Player.h"
#include "player/Weapon.h"
#include "rules/ActorAs.h"
#include "rules/CorvaneLevel.h"
#include "support/FreshConsole.h"
#include "support/ScopedGlobals.h"
#include "tools/SampleGameRun.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
struct ActionFrame
{
    int         state = 0, mode = 0, type = 0, arms = 0, presses = 0, clip = -1;
    std::string target;
};

std::vector<ActionFrame> s_ActionFrames;

void WatchActions(int frame)
{
    if (frame < 0)
        return;
    if (s_ActionFrames.size() <= size_t(frame))
        s_ActionFrames.resize(size_t(frame) + 1);
    CCorvaneLevel* level  = g_Game ? dynamic_cast<CCorvaneLevel*>(g_Game->TopLevel()) : nullptr;
    CPlayer*       player = level ? level->FirstPlayer() : nullptr;
    if (!player)
        return;
    ActionFrame& f = s_ActionFrames[size_t(frame)];
    f.state        = player->StateId();
    f.mode         = player->CurrentModeId();
    f.type         = player->MovementType();
    f.arms         = player->m_armsInFiringPosition;
    f.presses      = player->PlayerController().MeleePresses();
    if (const CWeapon* gun = ActorAs<CWeapon>(player->CurrentWeapon()))
        f.clip = gun->CurrentAmmoInClip();
    CActor *primary = nullptr, *secondary = nullptr;
    player->GetCurrentTargets(primary, secondary);
    f.target = primary ? primary->m_RunTimeName.c_str() : "";
}

constexpr int kActionFrames = 1500;

std::string RunActions(const TempDir& dir)
{
    s_ActionFrames.clear();
    return RunSampleGame(dir, "Arena.txt", kActionFrames, "ArenaActions.txt", &WatchActions);
}
} // namespace

// Frame by frame after the cinematic and goto: a fire tap raises the arms
// and shoots 0.12 s later; a hold fires again; the patroller crossing the
// aim is auto-aimed and shot; the arms come down; three Cross presses swing
// the three-hit combo; Square evades forward into the ducked idle; weapon
// selection, reload and "L1" leave the player in its Normal state.
TEST(ArenaActionsRun, ThePlayerShootsAnAutoAimedEnemySwingsTheComboAndEvades)
{
    TempDir           dir;
    const std::string error = RunActions(dir);
    ASSERT_EQ(error, "");
    const std::vector<ActionFrame>& f = s_ActionFrames;
    ASSERT_GE(f.size(), size_t(kActionFrames - 10));

    // Before the tap the arms are down and the clip full.
    EXPECT_EQ(f[878].arms, 0);
    const int full = f[878].clip;
    EXPECT_GT(full, 3);
    // The tap raises the arms at once; the shot leaves 0.12 s (7 frames) later.
    EXPECT_EQ(f[881].arms, 1);
    EXPECT_EQ(f[882].clip, full);
    EXPECT_EQ(f[892].clip, full - 1);
    // The hold's press shoots again.
    EXPECT_EQ(f[960].clip, full - 2);

    // The patroller crossing the aim is the auto-aimed target when the tap
    // at 1016 shoots.
    int aimed = 0;
    for (int i = 1000; i <= 1020; i++)
        aimed += f[size_t(i)].target == "Patroller";
    EXPECT_GT(aimed, 5);
    EXPECT_EQ(f[1016].target, "Patroller");
    EXPECT_EQ(f[1030].clip, full - 3);

    // The three-hit combo: "Melee.One", "Melee.Two", "Melee.Three" in turn.
    int first = 0, second = 0, third = 0;
    for (int i = 1040; i < 1160; i++)
    {
        const int m = f[size_t(i)].mode;
        first       = first ? first : (m == CPlayer::MODE_MELEE_ONE ? i : 0);
        second      = second ? second : (m == CPlayer::MODE_MELEE_TWO ? i : 0);
        third       = third ? third : (m == CPlayer::MODE_MELEE_THREE ? i : 0);
    }
    EXPECT_GT(first, 0);
    EXPECT_GT(second, first);
    EXPECT_GT(third, second);
    EXPECT_EQ(f[1070].presses, 3);
    // The arms came down after firing stopped.
    EXPECT_EQ(f[1150].arms, 0);

    // The evade from standing: "Evade.Forward.One.Pistol", then the ducked idle.
    int evade = 0, duck = 0;
    for (int i = 1160; i < 1260; i++)
    {
        evade = evade ? evade : (f[size_t(i)].mode == CPlayer::MODE_EVADE_FORWARD_ONE_PISTOL ? i : 0);
        if (evade && !duck && f[size_t(i)].mode == CPlayer::MODE_DUCK_IDLE_ONE_PISTOL)
            duck = i;
    }
    EXPECT_GT(evade, 1160);
    EXPECT_LT(evade, 1170);
    EXPECT_EQ(f[size_t(evade)].type, CPlayer::MOVEMENT_EVADING);
    EXPECT_GT(duck, evade);

    // Selection, reload and "L1" without the special-attack skill: still Normal.
    for (int i = 1250; i < 1490; i++)
        ASSERT_EQ(f[size_t(i)].state, CPlayer::STATE_NORMAL) << i;
}
