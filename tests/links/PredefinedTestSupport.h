// Causes and conditionals read from one link block, and services that
// answer what the predefined ones ask of the game.
#pragma once

#include "LinkTestSupport.h"
#include "actors/channels/ActorChannels.h"
#include "devtools/RunTimeWarningsDebugMenu.h"
#include "game/GameControllers.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"

class PredefinedServices : public TestServices
{
public:
    CActor* Camera(CLevel&, int i) override { return i < int(cameras.size()) ? cameras[i] : nullptr; }

    std::vector<CActor*> cameras;
};

// A game whose material adjustment is a shift, with levels that the test
// places on its stack and on standby by name.
class PredefinedGame : public CTestGame
{
public:
    unsigned int AdjustMaterialType(unsigned int type) const override { return type << adjustShift; }
    void         AddLevel(CLevel& level, const char* name, bool standby)
    {
        level.m_FileName = name;
        (standby ? m_StandbyLevels : m_LevelStack).push_back(&level);
    }
    // The levels belong to the test.
    void ForgetLevels()
    {
        m_LevelStack.clear();
        m_StandbyLevels.clear();
    }
    void SetPendingLevelChange(bool on) { m_PushRequest.m_FileName = on ? "next.lvl" : ""; }

    int adjustShift = 0;
};

class PredefinedTest : public LinkTest
{
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        CRunTimeWarningsDebugMenu::Clear(); // the game reports each warning once
        s_State       = &state;
        state.m_Clock = CGeneralClock(60, 60, 24, 1.0f);
    }
    void TearDown() override
    {
        game.ForgetLevels();
        LinkTest::TearDown();
    }

    // The cause of a link block "*Cause = tag { keys }".
    const CLinkCause& Cause(const std::string& tag, const std::string& keys, bool compiled = false)
    {
        holder = std::make_unique<CLinks>();
        EXPECT_TRUE(
            Read(*holder, "*Link = \"L\" { *Cause = \"" + tag + "\" { " + keys + " } *Event = \"_rec\" }", compiled));
        return *holder->m_pHead->m_pCause;
    }
    // The conditional of a link block "*Event = tag { keys }".
    CLinkConditional& Conditional(const std::string& tag, const std::string& keys, bool compiled = false)
    {
        holder = std::make_unique<CLinks>();
        EXPECT_TRUE(Read(
            *holder, "*Link = \"L\" { *Cause = \"c_c\" *Event = \"" + tag + "\" { " + keys + " } *Event = \"_rec\" }",
            compiled));
        return *holder->m_pHead->m_pConditionals->m_pHead;
    }

    PredefinedServices                               predefined;
    PredefinedGame                                   game;
    CGameControllers&                                controllers = *game.m_pControllers;
    ActorChannels::CLevelChannelState                state;
    std::unique_ptr<CLinks>                          holder;
    static inline ActorChannels::CLevelChannelState* s_State = nullptr;
    ScopedLinkServices                               installedServices{&predefined};
    ScopedGame                                       installedGame{game};
    ScopedLevelStateSource                           installedState{[](const CLevel*) { return s_State; }};
};
