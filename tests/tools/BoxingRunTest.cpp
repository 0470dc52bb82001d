// The boxing ring as `./run.sh --game Boxing.txt --input sample/Input/BoxingX.txt`
// runs it: datatool disc over sample/ once, then the game in fixed steps with
// each input script, both boxers watched after every shown frame.
#include "datatool/Command.h"
#include "debug/RunTimeWarningsDebugMenu.h"
#include "enemies/BoxerAI.h"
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
#include "render/ScreenSprite.h"
#include "rules/ActorAs.h"
#include "rules/CorvaneLevel.h"
#include "support/FreshConsole.h"
#include "support/ScopedGlobals.h"
#include "ui/BoxingHUD.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
struct BoxingFrame
{
    int player = 0, ai = 0; // modes
    int indicator = 0;      // the boxing HUD's counter indicator shows
    int paired    = 0;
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
}

constexpr int kBoxingFrames = 240;

class BoxingRun : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        const char* source = std::getenv("CORVANE_SOURCE_DIR");
        if (source && !s_Dir)
        {
            s_Dir = new TempDir;
            if (DatatoolRun({"disc", std::string(source) + "/sample", *s_Dir / "disc"}) != 0)
                s_DiscError = "datatool disc failed";
        }
    }
    static void TearDownTestSuite()
    {
        delete s_Dir;
        s_Dir = nullptr;
    }

    // The run's frames, or the reason there are none.
    static std::string Run(const char* script)
    {
        const char* source = std::getenv("CORVANE_SOURCE_DIR");
        if (!source || !s_Dir)
            return "CORVANE_SOURCE_DIR is not set";
        if (!s_DiscError.empty())
            return s_DiscError;
        const TempDir&       dir = *s_Dir;
        ScopedSystemManagers managers;
        std::filesystem::create_directories(dir / "out");
        HOST_McReset();
        HOST_ResetConfig();
        HOST_Config().discRoot  = (dir / "disc").c_str();
        HOST_Config().hostRoot  = (dir / "out").c_str();
        HOST_Config().outDir    = (dir / "out").c_str();
        HOST_Config().fixedStep = true;
        HOST_Config().frames    = kBoxingFrames;
        HOST_Config().shotEvery = 0;
        HOST_Config().gameFile  = "Boxing.txt";
        HOST_PictureReset();
        StartFreshConsole();
        host::string error;
        if (!HOST_PadLoadScript(std::string(source) + "/sample/Input/" + script, error))
            return std::string("input script: ") + error.c_str();
        s_BoxingFrames.clear();
        HOST_SetFrameShownHook(&WatchBoxers);
        PS2_DVD_InitModule();
        InitMultistreamInterface();
        HOST_StartRunOutputs();
        const int code = BrenMain(0, nullptr);
        PS2_DVD_KillModule();
        HOST_WriteRunOutputs();
        HOST_SetFrameShownHook(nullptr);
        x_Kill();
        HOST_ResetConfig();
        HOST_FrameReset();
        HOST_SpuReset();
        CRunTimeWarningsDebugMenu::Clear();
        return code == 0 ? "" : "the game returned " + std::to_string(code);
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

    static inline TempDir*    s_Dir = nullptr;
    static inline std::string s_DiscError;
};
} // namespace

// Square three times a tenth of a second apart: Attack1, then Attack2 and
// Attack3 chained a quarter second into each, then the guard.
TEST_F(BoxingRun, ThreeQuickPunchesChainAttack1Attack2Attack3)
{
    ASSERT_EQ(Run("BoxingPunches.txt"), "");
    ASSERT_GE(s_BoxingFrames.size(), size_t(kBoxingFrames - 10));
    EXPECT_EQ(s_BoxingFrames[60].paired, 1);
    EXPECT_EQ(s_BoxingFrames[85].player, CBoxerAI::MODE_IDLE);
    const std::vector<int> punches = {CBoxerAI::MODE_IDLE, CBoxerAI::MODE_ATTACK1, CBoxerAI::MODE_ATTACK2,
                                      CBoxerAI::MODE_ATTACK3, CBoxerAI::MODE_IDLE};
    EXPECT_EQ(Modes(&BoxingFrame::player, 85, kBoxingFrames - 5), punches);
}

// Triangle while the AI's attack has its window open: Counter for the pad's
// boxer, Countered for the AI's; the HUD showed the indicator meanwhile.
TEST_F(BoxingRun, ACounterWhileTheIndicatorShowsPutsTheAIIntoCountered)
{
    ASSERT_EQ(Run("BoxingCounter.txt"), "");
    ASSERT_GE(s_BoxingFrames.size(), size_t(kBoxingFrames - 10));
    int at = 0;
    for (int i = 100; i < 130 && !at; i++)
        if (s_BoxingFrames[size_t(i)].player == CBoxerAI::MODE_COUNTER)
            at = i;
    ASSERT_GT(at, 0) << "no counter after the press at frame 110";
    EXPECT_EQ(s_BoxingFrames[size_t(at - 1)].indicator, 1);
    EXPECT_NE(s_BoxingFrames[size_t(at - 1)].ai, CBoxerAI::MODE_COUNTERED);
    EXPECT_EQ(s_BoxingFrames[size_t(at)].ai, CBoxerAI::MODE_COUNTERED);
    EXPECT_EQ(s_BoxingFrames[size_t(at)].indicator, 0) << "the window closed with the attack";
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
