// The boxing HUD: its five sprites, the red fills of both boxers and the
// wide-screen scale.
#include "enemies/BoxingHUD.h"

#include "BoxingRing.h"
#include "game/Histories.h"
#include "render/ScreenSprite.h"
#include "rules/CorvaneOptions.h"

#include <gtest/gtest.h>

namespace
{
// A HUD built and spawned as the player's boxer builds it.
CBoxerHUD* SpawnHUD(BoxingRing& ring)
{
    auto* hud = new CBoxerHUD(nullptr);
    hud->SetPlayerBoxer(ring.m_pPlayer);
    hud->SetEnemyBoxer(ring.m_pAI);
    ring.m_pLevel->SpawnActor(hud, nullptr);
    hud->ShowCounterIndicator(0);
    return hud;
}

void SetHealth(CBoxerAI& b, float h) { CActorHealth::Find(b)->SetHealth(h, 1, 0); }
} // namespace

TEST(BoxingHUD, FiveSpritesInDrawingOrder)
{
    BoxingRing ring;
    ring.Pair(1.2f, "HlTx = \"p.tga\"\nHlRT = \"pr.tga\"", "HlTx = \"e.tga\"\nHlRT = \"er.tga\"");
    CBoxerHUD* hud = SpawnHUD(ring);
    struct
    {
        CScreenSprite* sprite;
        int            hotPoint;
        float          x, y;
    } const rows[] = {
        {hud->m_pPlayerFigure, 8, 0.9785f, 0.95f},     {hud->m_pPlayerRedFill, 8, 0.9785f, 0.95f},
        {hud->m_pEnemyFigure, 8, 0.984f, 0.34f},       {hud->m_pEnemyRedFill, 8, 0.984f, 0.34f},
        {hud->m_pCounterIndicator, 0, 0.8135f, 0.58f},
    };
    ASSERT_EQ(hud->m_Sprites.size(), 5u);
    for (size_t i = 0; i < 5; i++)
    {
        ASSERT_EQ(hud->m_Sprites[i], rows[i].sprite) << i;
        EXPECT_EQ(rows[i].sprite->m_HotPoint, rows[i].hotPoint) << i;
        EXPECT_FLOAT_EQ(rows[i].sprite->m_X, rows[i].x) << i;
        EXPECT_FLOAT_EQ(rows[i].sprite->m_Y, rows[i].y) << i;
        EXPECT_EQ(rows[i].sprite->m_Visible, i < 4 ? 1 : 0) << i;
    }
    EXPECT_EQ(hud->PlayerBoxer(), ring.m_pPlayer);
    EXPECT_EQ(hud->EnemyBoxer(), ring.m_pAI);
}

TEST(BoxingHUD, FillsShowTheLostHealthBetweenTheBoxersRanges)
{
    BoxingRing ring;
    ring.Pair(1.2f, "", "HlMn = 0.1\nHlMx = 0.9");
    CBoxerHUD* hud = SpawnHUD(ring);
    hud->Update(1.0f / 60.0f);
    // Full health: nothing of the default range, 10 % of the enemy's.
    EXPECT_FLOAT_EQ(hud->m_pPlayerRedFill->m_ScaleY, 0.0f);
    EXPECT_FLOAT_EQ(hud->m_pPlayerRedFill->m_VA, 1.0f);
    EXPECT_NEAR(hud->m_pEnemyRedFill->m_ScaleY, 0.1f, 1e-6f);
    EXPECT_NEAR(hud->m_pEnemyRedFill->m_VA, 0.9f, 1e-6f);
    EXPECT_FLOAT_EQ(hud->m_pEnemyRedFill->m_UB, 1.0f);
    EXPECT_FLOAT_EQ(hud->m_pEnemyRedFill->m_VB, 1.0f);
    // A 0.3 loss shows over 0.4 s: not yet at 0.38 s, there at 0.4.
    SetHealth(*ring.m_pPlayer, 70.0f);
    for (int i = 0; i < 19; i++)
        hud->Update(0.02f);
    EXPECT_NEAR(hud->m_ShownPlayerHealth, 1.0f - 0.285f, 1e-4f);
    hud->Update(0.02f);
    EXPECT_NEAR(hud->m_ShownPlayerHealth, 0.7f, 1e-5f);
    EXPECT_NEAR(hud->m_pPlayerRedFill->m_ScaleY, 0.3f, 1e-5f);
    // Half health shows the bottom half; none shows the whole figure, or
    // the enemy's 90 %.
    SetHealth(*ring.m_pPlayer, 50.0f);
    SetHealth(*ring.m_pAI, 0.0f);
    for (int i = 0; i < 120; i++)
        hud->Update(1.0f / 60.0f);
    EXPECT_NEAR(hud->m_pPlayerRedFill->m_ScaleY, 0.5f, 1e-5f);
    EXPECT_NEAR(hud->m_pPlayerRedFill->m_VA, 0.5f, 1e-5f);
    EXPECT_NEAR(hud->m_pEnemyRedFill->m_ScaleY, 0.9f, 1e-5f);
    EXPECT_NEAR(hud->m_pEnemyRedFill->m_VA, 0.1f, 1e-5f);
}

// Without a linked boxer, or a boxer without health, the side's fill hides
// instead of reading a missing boxer.
TEST(BoxingHUD, ASideWithoutABoxerHidesItsFill)
{
    BoxingRing ring;
    ring.Pair();
    auto* hud = new CBoxerHUD(nullptr);
    hud->SetPlayerBoxer(ring.m_pPlayer);
    ring.m_pLevel->SpawnActor(hud, nullptr);
    hud->Update(1.0f / 60.0f);
    EXPECT_EQ(hud->m_pPlayerRedFill->m_Visible, 1);
    EXPECT_EQ(hud->m_pEnemyRedFill->m_Visible, 0);
    EXPECT_EQ(hud->EnemyBoxer(), nullptr);
    // A boxer that goes away leaves its side hidden too.
    ring.m_pLevel->RemoveActor(ring.m_pPlayer);
    delete ring.m_pPlayer;
    ring.m_pPlayer = nullptr;
    hud->Update(1.0f / 60.0f);
    EXPECT_EQ(hud->m_pPlayerRedFill->m_Visible, 0);
}

TEST(BoxingHUD, WideScreenDrawsAllFiveAtThreeQuartersWidth)
{
    BoxingRing      ring;
    CCorvaneOptions options;
    CHistory        history(11, "$\\Data\\History\\Options.hst", 1);
    history.Item(CCorvaneOptions::ITEM_ASPECT_RATIO).SetValue(1);
    options.m_pHistory     = &history;
    CCorvaneOptions* saved = ring.m_Game.m_pOptions;
    ring.m_Game.m_pOptions = &options;
    ring.Pair();
    CBoxerHUD* hud = SpawnHUD(ring);
    for (CScreenSprite* s : hud->m_Sprites)
    {
        EXPECT_FLOAT_EQ(s->m_ScaleX, 0.75f);
        EXPECT_FLOAT_EQ(s->m_ScaleY, 1.0f);
    }
    SetHealth(*ring.m_pPlayer, 0.0f);
    for (int i = 0; i < 120; i++)
        hud->Update(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(hud->m_pPlayerRedFill->m_ScaleX, 0.75f);
    EXPECT_FLOAT_EQ(hud->m_pPlayerRedFill->m_ScaleY, 1.0f);
    ring.m_Game.m_pOptions = saved;
}

// Choosing 16:9 and back in the options rescales the HUD of the level's
// player boxer at once, while its fills keep the height of the health they
// show (a level under a pause menu is drawn without being updated).
TEST(BoxingHUD, AnAspectChangeRescalesItAndKeepsTheFills)
{
    BoxingRing      ring;
    CCorvaneOptions options;
    CHistory        history(11, "$\\Data\\History\\Options.hst", 1);
    options.m_pHistory     = &history;
    CCorvaneOptions* saved = ring.m_Game.m_pOptions;
    ring.m_Game.m_pOptions = &options;
    ring.m_Game.m_LevelStack.push_back(ring.m_pLevel);
    ring.Pair();
    ASSERT_EQ(ring.m_pLevel->m_PlayerBoxer.get(), ring.m_pPlayer);
    CBoxerHUD* hud        = SpawnHUD(ring);
    ring.m_pPlayer->m_HUD = hud;
    SetHealth(*ring.m_pPlayer, 40.0f);
    for (int i = 0; i < 120; i++)
        hud->Update(1.0f / 60.0f);
    ASSERT_NEAR(hud->m_pPlayerRedFill->m_ScaleY, 0.6f, 1e-5f);

    options.SetAspectRatio_16_9();
    for (CScreenSprite* s : hud->m_Sprites)
        EXPECT_FLOAT_EQ(s->m_ScaleX, 0.75f);
    EXPECT_NEAR(hud->m_pPlayerRedFill->m_ScaleY, 0.6f, 1e-5f);
    EXPECT_NEAR(hud->m_pPlayerRedFill->m_VA, 0.4f, 1e-5f);
    EXPECT_FLOAT_EQ(hud->m_pEnemyRedFill->m_ScaleY, 0.0f);
    EXPECT_FLOAT_EQ(hud->m_pPlayerFigure->m_ScaleY, 1.0f);
    EXPECT_FLOAT_EQ(hud->m_ShownPlayerHealth, 0.4f) << "the change moves no shown health";

    options.SetAspectRatio_4_3();
    for (CScreenSprite* s : hud->m_Sprites)
        EXPECT_FLOAT_EQ(s->m_ScaleX, 1.0f);
    EXPECT_NEAR(hud->m_pPlayerRedFill->m_ScaleY, 0.6f, 1e-5f);

    ring.m_Game.m_LevelStack.clear();
    ring.m_Game.m_pOptions = saved;
}
