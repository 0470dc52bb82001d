// The boxing ring as `./run.sh --game Boxing.txt --input sample/Input/BoxingX.txt`
// runs it: datatool disc over sample/ once, then the game in fixed steps with
// each input script, both boxers watched after every shown frame.
#include "actors/behaviours/ActorHealth.h"
#include "datatool/Command.h"
#include "devtools/RunTimeWarningsDebugMenu.h"
#include "enemies/BoxerAI.h"
#include "enemies/BoxingHUD.h"
#include "engine/io/PS2_NewDVD.h"
#include "engine/io/x_MultiStream.h"
#include "game/Game.h"
#include "game/app.h"
#include "host/frame.h"
#include "host/gs.h"
#include "host/host.h"
#include "host/memcard.h"
#include "host/pad.h"
#include "host/picture.h"
#include "host/sound.h"
#include "lib/ImageWriter.h"
#include "lib/TempDir.h"
#include "render/ScreenSprite.h"
#include "rules/ActorAs.h"
#include "rules/CorvaneLevel.h"
#include "support/FreshConsole.h"
#include "support/ScopedGlobals.h"
#include "tools/SampleGameRun.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
struct BoxingFrame
{
    int   player = 0, ai = 0; // modes
    int   indicator    = 0;   // the boxing HUD's counter indicator shows
    int   paired       = 0;
    float playerHealth = 0.0f, aiHealth = 0.0f; // of the boxers' health behaviours
    float shownAI = 1.0f;                       // the HUD's shown health of the AI's boxer
};

std::vector<BoxingFrame> s_BoxingFrames;

void WatchBoxers(int frame)
{
    if (frame < 0)
        return;
    if (s_BoxingFrames.size() <= size_t(frame))
        s_BoxingFrames.resize(size_t(frame) + 1);
    CCorvaneLevel* level  = g_Game ? dynamic_cast<CCorvaneLevel*>(g_Game->TopLevel()) : nullptr;
    CBoxerAI*      player = level ? ActorAs<CBoxerAI>(level->m_PlayerBoxer.get()) : nullptr;
    if (!player)
        return;
    BoxingFrame& f       = s_BoxingFrames[size_t(frame)];
    f.player             = player->CurrentMode();
    f.paired             = player->HasOpponent();
    f.ai                 = player->HasOpponent() ? player->GetOpponent()->CurrentMode() : 0;
    const CBoxerHUD* hud = player->HUD();
    f.indicator          = hud && hud->m_pCounterIndicator ? hud->m_pCounterIndicator->m_Visible : 0;
    f.playerHealth       = CActorHealth::Health(*player);
    if (player->HasOpponent())
        f.aiHealth = CActorHealth::Health(*player->GetOpponent());
    if (hud)
        f.shownAI = hud->m_ShownEnemyHealth;
}

constexpr int kBoxingFrames = 240;

class BoxingRun : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_Dir = new TempDir; }
    static void TearDownTestSuite()
    {
        delete s_Dir;
        s_Dir = nullptr;
    }

    // The run's frames, or the reason there are none.
    static std::string Run(const char* script, int frames = kBoxingFrames, int shotEvery = 0)
    {
        s_BoxingFrames.clear();
        return RunSampleGame(*s_Dir, "Boxing.txt", frames, script, &WatchBoxers, shotEvery);
    }

    // The modes a boxer passes through, each once in order of first entry.
    static std::vector<int> Modes(int BoxingFrame::*who, int from, int to)
    {
        std::vector<int> seen;
        for (int i = from; i < to && i < int(s_BoxingFrames.size()); i++)
        {
            const int m = s_BoxingFrames[size_t(i)].*who;
            if (m && (seen.empty() || seen.back() != m))
                seen.push_back(m);
        }
        return seen;
    }

    static inline TempDir* s_Dir = nullptr;
};
} // namespace

// Square three times a tenth of a second apart: Attack1, then Attack2 and
// Attack3 chained a quarter second into each, then the guard (before the
// AI's boxer answers, from frame 185).
TEST_F(BoxingRun, ThreeQuickPunchesChainAttack1Attack2Attack3)
{
    ASSERT_EQ(Run("BoxingPunches.txt"), "");
    ASSERT_GE(s_BoxingFrames.size(), size_t(kBoxingFrames - 10));
    EXPECT_EQ(s_BoxingFrames[60].paired, 1);
    EXPECT_EQ(s_BoxingFrames[85].player, CBoxerAI::MODE_IDLE);
    const std::vector<int> punches = {CBoxerAI::MODE_IDLE, CBoxerAI::MODE_ATTACK1, CBoxerAI::MODE_ATTACK2,
                                      CBoxerAI::MODE_ATTACK3, CBoxerAI::MODE_IDLE};
    EXPECT_EQ(Modes(&BoxingFrame::player, 85, 185), punches);
}

// Triangle while the AI's attack has its window open: Counter for the pad's
// boxer, Countered for the AI's; the HUD showed the indicator meanwhile.
TEST_F(BoxingRun, ACounterWhileTheIndicatorShowsPutsTheAIIntoCountered)
{
    ASSERT_EQ(Run("BoxingCounter.txt"), "");
    ASSERT_GE(s_BoxingFrames.size(), size_t(kBoxingFrames - 10));
    int at = 0;
    for (int i = 180; i < 210 && !at; i++)
        if (s_BoxingFrames[size_t(i)].player == CBoxerAI::MODE_COUNTER)
            at = i;
    ASSERT_GT(at, 0) << "no counter after the press at frame 188";
    EXPECT_EQ(s_BoxingFrames[size_t(at - 1)].indicator, 1);
    EXPECT_NE(s_BoxingFrames[size_t(at - 1)].ai, CBoxerAI::MODE_COUNTERED);
    EXPECT_EQ(s_BoxingFrames[size_t(at)].ai, CBoxerAI::MODE_COUNTERED);
    EXPECT_EQ(s_BoxingFrames[size_t(at)].indicator, 0) << "the window closed with the attack";
    // The counter-punch lands: a quarter of the AI's health, shown by its
    // fill over a third of a second (0.75 a second).
    EXPECT_FLOAT_EQ(s_BoxingFrames[size_t(at)].aiHealth, 100.0f);
    EXPECT_FLOAT_EQ(s_BoxingFrames[size_t(at + 30)].aiHealth, 75.0f);
    EXPECT_FLOAT_EQ(s_BoxingFrames[size_t(at + 45)].shownAI, 0.75f);
    EXPECT_FLOAT_EQ(s_BoxingFrames[size_t(at + 45)].playerHealth, 100.0f) << "countered, the AI's blow never lands";
}

TEST_F(BoxingRun, R1BlocksWhileHeld)
{
    ASSERT_EQ(Run("BoxingBlock.txt"), "");
    ASSERT_GE(s_BoxingFrames.size(), size_t(kBoxingFrames - 10));
    EXPECT_EQ(s_BoxingFrames[85].player, CBoxerAI::MODE_IDLE);
    EXPECT_EQ(s_BoxingFrames[95].player, CBoxerAI::MODE_BLOCK);
    EXPECT_EQ(s_BoxingFrames[118].player, CBoxerAI::MODE_BLOCK);
    EXPECT_EQ(s_BoxingFrames[125].player, CBoxerAI::MODE_IDLE);
}

TEST_F(BoxingRun, CircleTriesAGrab)
{
    ASSERT_EQ(Run("BoxingGrab.txt"), "");
    ASSERT_GE(s_BoxingFrames.size(), size_t(kBoxingFrames - 10));
    const std::vector<int> modes = Modes(&BoxingFrame::player, 65, kBoxingFrames - 5);
    ASSERT_GE(modes.size(), 2u);
    EXPECT_EQ(modes[0], CBoxerAI::MODE_IDLE);
    EXPECT_EQ(modes[1], CBoxerAI::MODE_GRAB_ATTEMPT);
}

// Three counters and a punch combo: the AI's health falls only as the pad's
// boxer's blows land, the HUD's fill follows at 0.75 a second, and the
// bout ends in the AI's knock-out, which lasts.
TEST_F(BoxingRun, CountersAndLandedPunchesKnockTheAIOut)
{
    constexpr int frames = 600;
    ASSERT_EQ(Run("BoxingKnockOut.txt", frames), "");
    ASSERT_GE(s_BoxingFrames.size(), size_t(frames - 10));
    std::vector<int> blows; // the pad's boxer's mode at each fall of the AI's health
    int              knockOut = 0;
    for (size_t i = 61; i < s_BoxingFrames.size(); i++)
    {
        const BoxingFrame& f = s_BoxingFrames[i];
        if (f.aiHealth < s_BoxingFrames[i - 1].aiHealth)
        {
            blows.push_back(f.player);
            // The fill lags the health: it falls at 0.75 a second.
            EXPECT_GT(f.shownAI, f.aiHealth / 100.0f + 0.05f) << "frame " << i;
        }
        if (!knockOut && f.ai == CBoxerAI::MODE_KNOCKED_OUT)
            knockOut = int(i);
    }
    const std::vector<int> landed = {CBoxerAI::MODE_COUNTER, CBoxerAI::MODE_COUNTER, CBoxerAI::MODE_COUNTER,
                                     CBoxerAI::MODE_ATTACK1, CBoxerAI::MODE_ATTACK2};
    EXPECT_EQ(blows, landed);
    ASSERT_GT(knockOut, 0) << "no knock-out";
    EXPECT_FLOAT_EQ(s_BoxingFrames[size_t(knockOut)].aiHealth, 0.0f);
    for (size_t i = size_t(knockOut); i < s_BoxingFrames.size(); i++)
        ASSERT_EQ(s_BoxingFrames[i].ai, CBoxerAI::MODE_KNOCKED_OUT) << "frame " << i;
    EXPECT_FLOAT_EQ(s_BoxingFrames.back().shownAI, 0.0f);
    // The AI's jab landed once between the counters; the pad's boxer stands.
    EXPECT_FLOAT_EQ(s_BoxingFrames.back().playerHealth, 90.0f);
    EXPECT_NE(s_BoxingFrames.back().player, CBoxerAI::MODE_KNOCKED_OUT);
}

// The shown frames through the GS: the counter indicator's picture (the
// project's own, "MainScreen/CounterText.TGA", orange) stands at (0.8135,
// 0.58) of the screen exactly while the AI's attack has its window open.
TEST_F(BoxingRun, TheCounterIndicatorDrawsWhileAWindowIsOpen)
{
    ASSERT_EQ(Run("BoxingBlock.txt", kBoxingFrames, 5), "");
    ASSERT_GE(s_BoxingFrames.size(), size_t(kBoxingFrames - 10));
    // Orange pixels in the indicator's 64 by 16 rectangle at its top-left.
    auto orange = [](int frame)
    {
        char name[48];
        std::snprintf(name, sizeof name, "out/frame_%05d.png", frame);
        ImagePixels p;
        std::string error;
        EXPECT_TRUE(IMG_ReadPicture(*s_Dir / name, p, error)) << name << ": " << error;
        const int left = int(0.8135f * float(p.width)), top = int(0.58f * float(p.height));
        int       n = 0;
        for (int y = top; y < top + 16 && y < p.height; y++)
            for (int x = left; x < left + 64 && x < p.width; x++)
            {
                const color c = p.pixels[size_t(y * p.width + x)];
                n += c.r > 200 && c.g > 90 && c.g < 150 && c.b < 70;
            }
        return n;
    };
    int shown = 0, hidden = 0;
    for (int frame = 100; frame < kBoxingFrames - 5; frame += 5)
    {
        const int on = s_BoxingFrames[size_t(frame)].indicator;
        if (s_BoxingFrames[size_t(frame - 1)].indicator != on)
            continue; // the shot may be of the frame before
        const int n = orange(frame);
        if (on)
        {
            EXPECT_GT(n, 64 * 16 * 3 / 4) << "frame " << frame;
            shown++;
        }
        else
        {
            EXPECT_EQ(n, 0) << "frame " << frame;
            hidden++;
        }
    }
    EXPECT_GE(shown, 3);
    EXPECT_GE(hidden, 3);
}
