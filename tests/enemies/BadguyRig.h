// A level with the game's statistics, a player and common enemies for the
// tests of the enemy's hits, reactions and movement.
#pragma once

#include "actors/ActorMode.h"
#include "actors/behaviours/ActorHealth.h"
#include "assembly/CorvaneGame.h"
#include "data/PlainTextFileParser.h"
#include "enemies/common/Badguy.h"
#include "game/Histories.h"
#include "lib/MemoryFiles.h"
#include "player/InventoryManager.h"
#include "player/Player.h"
#include "rules/CorvaneLevel.h"
#include "rules/CorvaneStats.h"
#include "support/ScopedGlobals.h"

#include <gtest/gtest.h>
#include <string>

// Builds a small level that enemy tests can step by hand. The constructor ties the frame time, the
// history and the statistics to the game, the Add methods put actors into the level, and Mode and
// Stat read the outcome back. Members are constructed in declaration order, so the game exists
// before it is installed as the global one; the level comes last and is destroyed first.
struct BadguyRig
{
    BadguyRig()
    {
        game.m_FrameTime = dt;
        stats.m_pHistory = &history;
        game.m_pStats    = &stats;
    }
    // This body runs before the members are destroyed, so the game lets go of the statistics while
    // they still exist.
    ~BadguyRig()
    {
        game.m_pStats = nullptr;
        level.m_Players.clear();
    }

    // An enemy at p facing -z with 100 health, its tags read as "Tag = value" lines.
    CBadguy* AddBadguy(const std::string& tags = "", const vector3& p = vector3(0.0f, 0.0f, 0.0f))
    {
        auto* e = new CBadguy;
        level.AddActor(e, nullptr);
        e->SetPosition(p);
        // The tags are read before Setup and Begin, so both already work with the test's values.
        Parse(*e, tags);
        CActorHealth::AddHealthInfo(*e)->m_MaxHealth = 100.0f;
        CActorHealth::Find(*e)->SetHealth(100.0f, 1, 0);
        e->Setup();
        e->Begin();
        return e;
    }
    // The level's player 0.
    CPlayer* AddPlayer(const vector3& p)
    {
        auto* player = new CPlayer;
        level.AddActor(player, nullptr);
        player->SetPosition(p);
        player->m_TypeFlags |= CBaseAI::TYPE_PLAYER;
        level.m_Players.push_back(player);
        return player;
    }
    CActor* AddActor(const vector3& p, int flags = 0)
    {
        auto* a    = new CActor;
        a->m_Flags = flags;
        level.AddActor(a, nullptr);
        a->SetPosition(p);
        return a;
    }
    // With "Evad = 15" no newline is found, so end becomes 9, the parsed line is "*Evad = 15" and
    // start moves to 10, which ends the loop. A blank line leaves just the asterisk and is
    // skipped.
    static void Parse(CActor& actor, const std::string& text)
    {
        size_t start = 0;
        while (start < text.size())
        {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            const std::string line = "*" + text.substr(start, end - start);
            if (line.size() > 1)
            {
                CPlainTextFileParser parser;
                parser.Load(line.data(), int(line.size()));
                EXPECT_TRUE(parser.GetNext() && actor.ParseProperty(parser)) << line;
            }
            start = end + 1;
        }
    }
    // An actor without a mode component reports 0.
    static int Mode(const CActor& a) { return a.m_pMode ? a.m_pMode->m_CurrentId : 0; }
    int        Stat(int item) { return history.Item(item).m_Value; }

    static constexpr float      dt = 1.0f / 60.0f;
    MemoryFiles                 files;
    CCorvaneGame                game; // the game's own classes, for the weapons the enemies spawn
    ScopedGame                  installed{game};
    ScopedGlobal<CCorvaneGame*> installedCorvane{g_CorvaneGame, &game};
    CHistory                    history{20, "$\\Data\\History\\Stats.hst", 1};
    CCorvaneStats               stats;
    CCorvaneLevel               level;
};
