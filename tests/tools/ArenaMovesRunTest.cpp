// The arena player's hostage, wall-hug and special-attack moves, as
// `./run.sh --game Arena.txt --input sample/Input/ArenaHostage.txt` (and
// the other scripts) runs them: datatool disc over sample/, then the game
// in fixed steps with the script, the player and the hostage watched after
// every shown frame.
#include "ai/BaseEnemyAI.h"
#include "ai/HostageAI.h"
#include "game/Game.h"
#include "player/CorvaneCameraBehavior.h"
#include "player/Player.h"
#include "player/PlayerStateHandler.h"
#include "player/SpecialAttackMachine.h"
#include "rules/ActorAs.h"
#include "rules/CorvaneLevel.h"
#include "tools/SampleGameRun.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
struct MovesFrame
{
    int                      state = -1, mode = -1;
    bool                     holding     = false; // the player holds the arena's hostage
    int                      hostageMode = -1;
    bool                     taken       = false; // the hostage has a taker
    vector3                  at, hostageAt;
    int                      cornerLook = -1;    // the camera behaviour's corner-look direction
    std::vector<std::string> picked;             // the special attack's list
    std::string              primary, secondary; // the current targets
};

std::vector<MovesFrame> s_MovesFrames;

void WatchMoves(int frame)
{
    if (frame < 0)
        return;
    CCorvaneLevel* level  = g_Game ? dynamic_cast<CCorvaneLevel*>(g_Game->TopLevel()) : nullptr;
    CPlayer*       player = level ? level->FirstPlayer() : nullptr;
    if (!player)
        return;
    if (s_MovesFrames.size() <= size_t(frame))
        s_MovesFrames.resize(size_t(frame) + 1);
    MovesFrame& f = s_MovesFrames[size_t(frame)];
    f.state       = player->StateId();
    f.mode        = player->CurrentModeId();
    f.at          = player->m_Position;
    if (const CCorvaneCameraBehavior* behavior = player->CorvaneCameraBehavior())
        f.cornerLook = behavior->CurrentCornerLookDirection();
    for (const safe_ptr<CActor>& t : player->StateHandler().SpecialAttackMachine().m_Targets)
        f.picked.push_back(t.get() ? t->m_RunTimeName.c_str() : "");
    CActor *primary = nullptr, *secondary = nullptr;
    player->GetCurrentTargets(primary, secondary);
    f.primary   = primary ? primary->m_RunTimeName.c_str() : "";
    f.secondary = secondary ? secondary->m_RunTimeName.c_str() : "";
    if (auto* hostage = ActorAs<CHostageAI>(level->FindActor("Hostage")))
    {
        f.holding     = player->CurrentHostage() == hostage;
        f.hostageMode = hostage->m_pMode ? hostage->m_pMode->m_CurrentId : -1;
        f.taken       = hostage->HostageTaker() == player;
        f.hostageAt   = hostage->m_Position;
    }
}

const std::vector<MovesFrame>& RunMoves(const char* script, int frames)
{
    return RunSampleRecords(s_MovesFrames, "Arena.txt", frames, script, &WatchMoves);
}

} // namespace

// L3 gives the skills; Triangle at the goto's end takes the hostage
// standing 1.9 units away: the take plays while the hostage slides into
// the hold, then the player stands in the hostage idle holding it a
// quarter of a unit in front. Square throws it: it is let go, tips over,
// gets up and idles, and the player is back in Normal.
TEST(ArenaMovesRun, ThePlayerTakesTheHostageAndThrowsIt)
{
    const std::vector<MovesFrame>& f = RunMoves("ArenaHostage.txt", 800);
    EXPECT_FALSE(f[555].holding);
    EXPECT_FALSE(f[555].taken);

    const int take = FirstRecordWhere(f, 555, 600, [](const MovesFrame& m) { return m.holding; });
    ASSERT_GT(take, 559);
    EXPECT_LT(take, 566);
    EXPECT_EQ(f[size_t(take)].state, CPlayer::STATE_HOSTAGE);
    EXPECT_EQ(f[size_t(take)].mode, CPlayer::MODE_HOSTAGE_TAKE_HOSTAGE);
    EXPECT_TRUE(f[size_t(take)].taken);
    EXPECT_EQ(f[size_t(take) + 2].hostageMode, CHostageAI::MODE_HOSTAGE_TAKEN);

    // The take's animation ends: the hostage idle, the hostage held close.
    const int idle =
        FirstRecordWhere(f, take, 700, [](const MovesFrame& m) { return m.mode == CPlayer::MODE_HOSTAGE_IDLE; });
    ASSERT_GT(idle, take);
    EXPECT_EQ(f[690].state, CPlayer::STATE_HOSTAGE);
    EXPECT_EQ(f[690].mode, CPlayer::MODE_HOSTAGE_IDLE);
    EXPECT_EQ(f[690].hostageMode, CHostageAI::MODE_HOSTAGE_IDLE);
    EXPECT_LT((f[690].hostageAt - f[690].at).Length(), 0.5f);
    for (int i = take; i < 700; ++i)
        ASSERT_TRUE(f[size_t(i)].holding && f[size_t(i)].taken) << i;

    // The throw.
    const int thrown =
        FirstRecordWhere(f, 700, 720, [](const MovesFrame& m) { return m.mode == CPlayer::MODE_HOSTAGE_THROW; });
    ASSERT_GT(thrown, 699);
    EXPECT_FALSE(f[size_t(thrown)].holding);
    EXPECT_FALSE(f[size_t(thrown)].taken);
    EXPECT_EQ(f[size_t(thrown) + 1].hostageMode, CHostageAI::MODE_HOSTAGE_THROWN);
    EXPECT_EQ(f[size_t(thrown) + 5].state, CPlayer::STATE_NORMAL);
    const int up = FirstRecordWhere(
        f, thrown, 800, [](const MovesFrame& m) { return m.hostageMode == CHostageAI::MODE_HOSTAGE_GETUP; });
    EXPECT_GT(up, thrown);
    // Up again it stands guard: idle, or turning back to its guard heading.
    const int after = f[790].hostageMode;
    EXPECT_TRUE(after == CBaseEnemyAI::MODE_IDLE || after == CBaseEnemyAI::MODE_ROTATE_LEFT ||
                after == CBaseEnemyAI::MODE_ROTATE_RIGHT)
        << after;
    EXPECT_EQ(f[790].state, CPlayer::STATE_NORMAL);
}

// L3 gives the skills; the player runs up to the pillar's south face 0.67
// east of its corner. Circle puts it onto the wall: the press row turns its
// back to the wall and hands over to the idle once aligned. The stick to
// the west slides it along the face (the slide's root carries it) until the
// corner lies within 0.3 units, where the corner look to the right starts
// at once and the player stands still, looking round the corner.
TEST(ArenaMovesRun, ThePlayerHugsThePillarSlidesAndLooksRoundTheCorner)
{
    const std::vector<MovesFrame>& f = RunMoves("ArenaWallHug.txt", 1000);
    EXPECT_EQ(f[785].state, CPlayer::STATE_NORMAL);
    EXPECT_NEAR(f[785].at.x, 2.67f, 0.1f);
    EXPECT_GT(f[785].at.z, -2.0f + 0.6f); // standing off the face

    const int hug =
        FirstRecordWhere(f, 785, 900, [](const MovesFrame& m) { return m.state == CPlayer::STATE_WALLHUG; });
    ASSERT_GT(hug, 789);
    EXPECT_LT(hug, 800);
    EXPECT_EQ(f[size_t(hug)].mode, CPlayer::MODE_WALL_HUG_ONE_PISTOL);
    EXPECT_EQ(f[915].mode, CPlayer::MODE_WALL_HUG_IDLE_ONE_PISTOL);
    EXPECT_GT(f[915].at.z, -2.0f);
    EXPECT_LT(f[915].at.z, f[785].at.z - 0.3f); // pressed against the face

    const int slide = FirstRecordWhere(
        f, 915, 960, [](const MovesFrame& m) { return m.mode == CPlayer::MODE_WALL_HUG_MOVE_RIGHT_ONE_PISTOL; });
    ASSERT_GT(slide, 919);
    const int look = FirstRecordWhere(f, slide, 1000, [](const MovesFrame& m) { return m.mode == 10152; });
    ASSERT_GT(look, slide) << "Wall.Hug.Corner.Look.Right.One.Pistol";
    EXPECT_LT(f[size_t(look) - 1].at.x, f[size_t(slide)].at.x - 0.2f); // slid west
    EXPECT_LT(f[size_t(look)].at.x, 2.0f + 0.3f + 0.01f);
    EXPECT_GT(f[size_t(look)].at.x, 2.0f);
    EXPECT_EQ(f[size_t(look)].cornerLook, 2);
    for (int i = look; i < 1000; ++i)
    {
        ASSERT_EQ(f[size_t(i)].state, CPlayer::STATE_WALLHUG) << i;
        ASSERT_EQ(f[size_t(i)].mode, 10152) << i;
    }
    EXPECT_LT((f[999].at - f[size_t(look)].at).Length(), 0.05f); // standing at the corner
}

// L3 gives the skill and the power; the camera is levelled. Held, L1 enters
// the targeting; stick 2 turns the aim onto each figure 15 degrees either
// side of the player's facing in turn and R1 picks it. Let go, L1 starts
// the special attack: the pair's animation chosen by their regions (0 and
// 11: the ones either side of straight ahead), 20000 + 12a - a(a - 1)/2 +
// (b - a) with a = 0 and b = 11, its targets the two picked figures. Each
// pair shoots one figure, so a second pair follows and the attack ends.
TEST(ArenaMovesRun, TheSpecialAttackPicksTwoFiguresAndPlaysTheirPairs)
{
    const std::vector<MovesFrame>& f = RunMoves("ArenaSpecialAttack.txt", 800);
    EXPECT_EQ(f[598].state, CPlayer::STATE_NORMAL);
    const int targeting = FirstRecordWhere(
        f, 598, 640, [](const MovesFrame& m) { return m.state == CPlayer::STATE_SPECIAL_ATTACK_TARGET; });
    ASSERT_GT(targeting, 610); // a quarter of a second after the press
    EXPECT_LT(targeting, 620);

    // Picked in turn, each while the aim rests on it.
    EXPECT_EQ(f[654].primary, "CaptiveWest");
    EXPECT_EQ(f[654].picked.size(), 0u);
    EXPECT_EQ(f[662].picked, std::vector<std::string>{"CaptiveWest"});
    EXPECT_EQ(f[708].primary, "CaptiveEast");
    std::vector<std::string> both = f[720].picked;
    std::sort(both.begin(), both.end());
    EXPECT_EQ(both, (std::vector<std::string>{"CaptiveEast", "CaptiveWest"}));
    EXPECT_EQ(f[725].state, CPlayer::STATE_SPECIAL_ATTACK_TARGET);

    const int attack =
        FirstRecordWhere(f, 725, 800, [](const MovesFrame& m) { return m.state == CPlayer::STATE_SPECIAL_ATTACK; });
    ASSERT_GT(attack, 729);
    EXPECT_EQ(f[size_t(attack)].mode, CSpecialAttackMachine::FIRST_PAIR_MODE + 11);
    std::vector<std::string> targets = {f[size_t(attack)].primary, f[size_t(attack)].secondary};
    std::sort(targets.begin(), targets.end());
    EXPECT_EQ(targets, (std::vector<std::string>{"CaptiveEast", "CaptiveWest"}));

    // The pair's row fires one round, at its first target, which leaves the
    // list; the next pair is the one-target row of the other's region (0 or
    // 11), both guns on it.
    const int second = FirstRecordWhere(
        f, attack, 800, [](const MovesFrame& m) { return m.mode != CSpecialAttackMachine::FIRST_PAIR_MODE + 11; });
    ASSERT_GT(second, attack + 10);
    const MovesFrame& next = f[size_t(second)];
    EXPECT_EQ(next.state, CPlayer::STATE_SPECIAL_ATTACK);
    EXPECT_TRUE(next.mode == CSpecialAttackMachine::FIRST_PAIR_MODE ||
                next.mode == CSpecialAttackMachine::FIRST_PAIR_MODE + 77)
        << next.mode;
    ASSERT_EQ(next.picked.size(), 1u);
    EXPECT_EQ(next.primary, next.picked[0]);
    EXPECT_EQ(next.secondary, "");                      // one target: no restricted pair, no second
    EXPECT_EQ(f[size_t(second) - 1].picked.size(), 1u); // shot in the first pair
    const std::string firstShot = next.picked[0] == "CaptiveWest" ? "CaptiveEast" : "CaptiveWest";
    EXPECT_EQ(f[size_t(attack)].primary, firstShot);

    // Its round empties the list: no targets, mode 0, and back in Normal.
    const int normal =
        FirstRecordWhere(f, second, 800, [](const MovesFrame& m) { return m.state == CPlayer::STATE_NORMAL; });
    ASSERT_GT(normal, second + 10);
    EXPECT_TRUE(f[size_t(normal)].picked.empty());
    EXPECT_EQ(f[size_t(normal)].primary, "");
    EXPECT_EQ(f[799].state, CPlayer::STATE_NORMAL);
}
