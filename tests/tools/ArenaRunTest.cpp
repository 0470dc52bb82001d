// The arena as `./run.sh --game Arena.txt --input sample/Input/Arena.txt`
// runs it: datatool disc over sample/, then the game in fixed steps with the
// input script, the player watched after every shown frame.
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
#include "render/ScreenSprite.h"
#include "rules/CorvaneLevel.h"
#include "support/FreshConsole.h"
#include "support/ScopedGlobals.h"
#include "tools/SampleGameRun.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
struct ArenaPlayerFrame
{
    int     state = 0, mode = 0, type = 0;
    vector3 at{0.0f, 0.0f, 0.0f};
    float   aimYaw = 0.0f;
    // The HUD: its sprites, the health figure's picture width, the boss bar.
    int   hudSprites = 0, figureShown = 0, figureWidth = 0, figureDrawnX = 0, bossState = 0, hasFont = 0;
    float bossAlpha = 0.0f, bossFill = 0.0f;
};

std::vector<ArenaPlayerFrame> s_ArenaFrames;

void WatchArenaPlayer(int frame)
{
    if (frame < 0)
        return;
    if (s_ArenaFrames.size() <= size_t(frame))
        s_ArenaFrames.resize(size_t(frame) + 1);
    CCorvaneLevel* level  = g_Game ? dynamic_cast<CCorvaneLevel*>(g_Game->TopLevel()) : nullptr;
    CPlayer*       player = level ? level->FirstPlayer() : nullptr;
    if (!player)
        return;
    ArenaPlayerFrame& f = s_ArenaFrames[size_t(frame)];
    f.state             = player->StateId();
    f.mode              = player->CurrentModeId();
    f.type              = player->MovementType();
    f.at                = player->m_Position;
    f.aimYaw            = player->PlayerController().TargetingYaw();
    if (const CPlayerHUD* hud = player->HUD(); hud && hud->m_pHealthFigure && hud->m_pBossRedFill)
    {
        f.hudSprites   = int(hud->m_Sprites.size());
        f.figureShown  = hud->m_pHealthFigure->m_Visible;
        f.figureWidth  = hud->m_pHealthFigure->m_Textures[0].m_Width;
        f.figureDrawnX = hud->m_pHealthFigure->m_DrawnX;
        f.hasFont      = hud->m_pAmmoFont != nullptr;
        f.bossState    = hud->m_BossFadeState;
        f.bossAlpha    = hud->m_pBossBar->m_Alpha;
        f.bossFill     = hud->m_pBossRedFill->m_ScaleY;
    }
}

constexpr int kArenaFrames = 1140;

std::string RunArena(const TempDir& dir)
{
    s_ArenaFrames.clear();
    return RunSampleGame(dir, "Arena.txt", kArenaFrames, "Arena.txt", &WatchArenaPlayer);
}

bool IsWalk(int mode) { return mode >= CPlayer::MODE_WALK_FORWARD_ONE_PISTOL && mode <= CPlayer::MODE_WALK_RIGHT_RL; }
} // namespace

// Frame by frame: idle through the cinematic, the goto walked, then the
// script's walk at half deflection, the run up the steps, the stop on the
// ledge, the aim turned by stick 2, and the walk off the ledge's edge into
// "Fall", landing on the floor in the idle.
TEST(ArenaRun, TheScriptWalksRunsTurnsAndStepsOffTheLedge)
{
    TempDir           dir;
    const std::string error = RunArena(dir);
    ASSERT_EQ(error, "");
    const std::vector<ArenaPlayerFrame>& f = s_ArenaFrames;
    ASSERT_GE(f.size(), size_t(kArenaFrames - 10));
    const float standing = 1.0585f;

    EXPECT_EQ(f[40].mode, CPlayer::MODE_IDLE_ONE_PISTOL);
    EXPECT_EQ(f[120].state, CPlayer::STATE_CINEMATIC);
    int gotoWalks = 0;
    for (int i = 200; i < 540; i++)
        gotoWalks += f[i].state == CPlayer::STATE_GOTO && IsWalk(f[i].mode);
    EXPECT_GT(gotoWalks, 240);
    EXPECT_EQ(f[535].state, CPlayer::STATE_NORMAL);
    EXPECT_EQ(f[535].mode, CPlayer::MODE_IDLE_ONE_PISTOL);
    EXPECT_NEAR(f[535].at.z, 9.0f, 0.3f);

    // Walking west at half deflection, two units a second.
    EXPECT_EQ(f[555].mode, CPlayer::MODE_WALK_LEFT_ONE_PISTOL);
    EXPECT_NEAR(f[550].at.x - f[565].at.x, 0.5f, 0.02f);
    // Running east at full, up the steps onto the ledge.
    int runs = 0;
    for (int i = 575; i < 700; i++)
        runs += f[i].mode == CPlayer::MODE_RUN_RIGHT_ONE_PISTOL;
    EXPECT_GT(runs, 120);
    EXPECT_GT(f[705].at.x, 6.5f);
    EXPECT_NEAR(f[740].at.y, 2.4f + standing, 0.05f);
    EXPECT_EQ(f[740].mode, CPlayer::MODE_IDLE_ONE_PISTOL);
    // Stick 2 turns the aim clockwise, then back.
    EXPECT_LT(x_ModAngle2(f[804].aimYaw - f[759].aimYaw), -0.3f);
    EXPECT_GT(x_ModAngle2(f[849].aimYaw - f[804].aimYaw), 0.3f);
    // Off the ledge: "Fall", then the idle on the floor.
    int falls = 0;
    for (int i = 880; i < 1080; i++)
        falls += f[i].mode == CPlayer::MODE_FALL;
    EXPECT_GT(falls, 5);
    EXPECT_EQ(f[1130].mode, CPlayer::MODE_IDLE_ONE_PISTOL);
    EXPECT_NEAR(f[1130].at.y, standing, 0.05f);
    EXPECT_LT(f[1130].at.z, 6.0f);

    // The player's HUD, drawn with its figure from the disc's art (32
    // pixels wide), and the boss bar Boss.ati adds at half a second: faded in, its
    // red fill climbing as the boss is hit at 2 and 3 seconds, and faded out
    // once it dies at 5.
    EXPECT_EQ(f[20].hudSprites, 32);
    EXPECT_EQ(f[20].figureShown, 1);
    EXPECT_EQ(f[20].figureWidth, 32);
    EXPECT_EQ(f[20].figureDrawnX, 594); // drawn: its right edge at 0.9785 of 640
    EXPECT_EQ(f[20].hasFont, 1);        // the on-screen font, for the ammunition
    EXPECT_EQ(f[20].bossState, CPlayerHUD::BOSS_IDLE);
    EXPECT_EQ(f[100].bossState, CPlayerHUD::BOSS_SHOWN);
    EXPECT_FLOAT_EQ(f[100].bossAlpha, 1.0f);
    EXPECT_NEAR(f[100].bossFill, 0.15f, 1e-4f);
    EXPECT_GT(f[280].bossFill, f[150].bossFill + 0.3f);
    EXPECT_EQ(f[280].bossState, CPlayerHUD::BOSS_SHOWN);
    EXPECT_EQ(f[320].bossState, CPlayerHUD::BOSS_FADING_OUT);
    EXPECT_EQ(f[460].bossState, CPlayerHUD::BOSS_IDLE);
    EXPECT_FLOAT_EQ(f[460].bossAlpha, 0.0f);
}
