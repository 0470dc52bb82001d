// Histories for the game layer's tests: named histories of a given size,
// with maxima, installed in the test game.
#pragma once

#include "game/Histories.h"
#include "rules/RulesFixture.h"

#include <initializer_list>
#include <utility>

class GameHistoryTest : public RulesTest
{
protected:
    GameHistoryTest() { m_Game.m_pHistories = new CHistories; }
    ~GameHistoryTest() override
    {
        delete m_Game.m_pHistories;
        m_Game.m_pHistories = nullptr;
    }

    // "$\Data\History\" + NAME with COUNT items; MAXIMA gives {item, maximum}.
    CHistory* AddHistory(const char* name, int count, std::initializer_list<std::pair<int, int>> maxima = {})
    {
        const std::string file = std::string("$\\Data\\History\\") + name;
        auto*             h    = new CHistory(count, file.c_str(), (short)(m_Game.m_pHistories->m_List.size() + 1));
        for (const auto& m : maxima)
            h->Item(m.first).SetMax(m.second);
        m_Game.m_pHistories->Insert(h);
        return h;
    }
};
