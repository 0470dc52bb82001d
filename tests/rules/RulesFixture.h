// A plain game object installed as g_Game, and the warnings it logs.
#pragma once

#include "devtools/RunTimeWarningsDebugMenu.h"
#include "engine/gfx/DMAMAN.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

class RulesTest : public ::testing::Test
{
protected:
    RulesTest()
    {
        // No graphics work is in flight: deleting a level waits for none.
        DMAMAN_ForceTasksFinished();
        CRunTimeWarningsDebugMenu::Clear();
    }
    ~RulesTest() override { CRunTimeWarningsDebugMenu::Clear(); }

    // The warnings logged since the last call.
    std::vector<std::string> Warnings()
    {
        std::vector<std::string> w;
        for (int i = 0; i < CRunTimeWarningsDebugMenu::m_numberOfWarnings; ++i)
            w.emplace_back(CRunTimeWarningsDebugMenu::m_warnings[i]);
        CRunTimeWarningsDebugMenu::Clear();
        return w;
    }

    CTestGame  m_Game;
    ScopedGame m_Installed{m_Game};
};
