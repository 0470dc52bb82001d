// The game object with the saved game's histories and the memory-unit
// texts, for the save, load and space-check tests.
#pragma once

#include "assembly/CorvaneGame.h"
#include "data/text/TextGroup.h"
#include "data/text/TextGroups.h"
#include "engine/gfx/DMAMAN.h"
#include "game/Histories.h"
#include "game/HostInfo.h"
#include "game/MemoryUnitManager.h"
#include "host/host.h"
#include "lib/TempDir.h"
#include "rules/SavedGame.h"
#include "support/ScopedGlobals.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <string>

// Gives each test a game built on a temporary folder and installed as the current game. SetUp
// points the host's folders there before it creates the game, then gives the game an empty set of
// histories. The helpers fill that set, the text groups and the folder on request, and each test
// calls the ones it needs.
class SavedGameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HOST_Config().hostRoot  = m_Dir.Path();
        HOST_Config().outDir    = m_Dir.Path();
        HOST_Config().cardsRoot = m_Dir.Path();
        HOST_Config().fixedStep = true;
        DMAMAN_ForceTasksFinished();
        m_Game = new CCorvaneGame;
        m_Installed.emplace(*m_Game);
        m_InstalledCorvane.emplace(g_CorvaneGame, m_Game);
        m_Game->m_pHostInfo->m_HostId = 4;
        m_Game->m_pHistories          = new CHistories;
    }
    void TearDown() override
    {
        // The order matters: g_CorvaneGame is restored first, the game is deleted while
        // m_Installed still holds it, and the host settings go back before m_Dir is destroyed
        // along with the fixture.
        m_InstalledCorvane.reset();
        delete m_Game;
        m_Installed.reset();
        HOST_ResetConfig();
    }

    CHistory* AddHistory(const char* name, int count)
    {
        const std::string file = std::string("$\\Data\\History\\") + name;
        // The number is worked out before Insert, so the first history gets 1 and MemoryUnit,
        // added after the nine, gets 10.
        auto*             h    = new CHistory(count, file.c_str(), (short)(m_Game->m_pHistories->m_List.size() + 1));
        m_Game->m_pHistories->Insert(h);
        return h;
    }
    // The nine histories of the blob, with small sizes, and MemoryUnit.
    void AddSaveHistories()
    {
        const int sizes[SavedGame::HISTORY_COUNT] = {13, 4, 2, 2, 2, 19, 10, 1, 1};
        for (int i = 0; i < SavedGame::HISTORY_COUNT; ++i)
        {
            // AddHistory puts the folder in front again, so only the part after the last backslash
            // is passed. A name without a backslash would make strrchr return null.
            const char* name = std::strrchr(SavedGame::kHistoryNames[i], '\\') + 1;
            m_Blob[i]        = AddHistory(name, sizes[i]);
        }
        m_MemoryUnit = AddHistory("MemoryUnit.hst", 19);
    }
    // Texts 1 to 11 of "$\Data\Text\MemoryUnit.txm", each with room for 31
    // characters.
    CTextGroup* AddTexts()
    {
        m_Game->m_pTextGroups = new CTextGroups;
        auto* g               = new CTextGroup;
        g->SetFileName("$\\Data\\Text\\MemoryUnit.txm");
        for (int i = 1; i <= 11; ++i)
            g->m_Messages.Add("                               ", (u32)i);
        m_Game->m_pTextGroups->AddGroup(g);
        return g;
    }
    // A level file the game can open, so a saved game may name it.
    void AddLevelFile(const char* name) const
    {
        std::FILE* f = std::fopen((m_Dir / name).c_str(), "wb");
        // A failed ASSERT here leaves only this helper; the calling test carries on.
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    static std::string Text(const CTextGroup* g, u16 n) { return g->TextThatCanBeChangedWithExtremeCaution(n); }
    static int         Word(const unsigned char* blob, int at)
    {
        int v;
        // Copied rather than read through an int pointer, because a byte buffer need not be
        // aligned for int.
        std::memcpy(&v, blob + at, 4);
        return v;
    }

    TempDir                                    m_Dir;
    CCorvaneGame*                              m_Game = nullptr;
    std::optional<ScopedGame>                  m_Installed;
    std::optional<ScopedGlobal<CCorvaneGame*>> m_InstalledCorvane;
    // Same order as kHistoryNames. The entries are null until AddSaveHistories runs, so a test
    // that loops over them must call it first.
    CHistory*                                  m_Blob[SavedGame::HISTORY_COUNT] = {};
    CHistory*                                  m_MemoryUnit                     = nullptr;
};
