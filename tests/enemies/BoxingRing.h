// Two boxers in a game level: made, read from property text, spawned (so
// that they set up and begin) and stepped frame by frame.
#pragma once

#include "actors/DamageInfo.h"
#include "actors/behaviours/ActorHealth.h"
#include "assembly/CorvaneGame.h"
#include "data/PlainTextFileParser.h"
#include "devtools/RunTimeWarningsDebugMenu.h"
#include "enemies/BoxerAI.h"
#include "engine/gfx/DMAMAN.h"
#include "render/ShadowManager.h"
#include "rules/CorvaneLevel.h"
#include "support/ScopedGlobals.h"
#include "support/TestMaterialManager.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

// Test fixture that installs a game, a shadow manager and a material manager for its lifetime and
// owns the level its boxers fight in. Add configures a boxer fully before spawning it, and Pair
// builds on Add to fill the two boxer pointers. Frames then steps those pointers and Hit measures
// damage, while the level itself is never updated here.
class BoxingRing
{
public:
    BoxingRing()
    {
        DMAMAN_ForceTasksFinished();
        CRunTimeWarningsDebugMenu::Clear();
        m_Materials.emplace();
        m_InstalledMaterials.emplace(&*m_Materials);
        m_Materials->m_pShadowManager = &m_Shadows;
        m_Shadows.m_ShadowAreaSize    = 8.0f;
    }
    ~BoxingRing()
    {
        // The level goes first, while the game, materials and shadow manager are still installed
        // for its teardown.
        delete m_pLevel;
        m_Materials->m_pShadowManager = nullptr;
        // Uninstalled before the manager it points to is destroyed on the next line.
        m_InstalledMaterials.reset();
        m_Materials.reset();
        CRunTimeWarningsDebugMenu::Clear();
    }

    // Reads "Tag = value" pairs, one a line, through the boxer's properties.
    static void Parse(CBoxerAI& boxer, const std::string& text)
    {
        size_t start = 0;
        while (start < text.size())
        {
            size_t end = text.find('\n', start);
            // The last line needs no newline. With "A = 1\nB = 2" the ends are 5 and 11, so start
            // becomes 6, then 12, which ends the loop.
            if (end == std::string::npos)
                end = text.size();
            const std::string    line = "*" + text.substr(start, end - start);
            CPlainTextFileParser parser;
            parser.Load(line.data(), int(line.size()));
            EXPECT_TRUE(parser.GetNext() && boxer.ParseProperty(parser)) << line;
            start = end + 1;
        }
    }
    // A boxer of full health at p, facing -z, spawned into the level.
    CBoxerAI* Add(bool player, const vector3& p, const std::string& properties = "", float health = 100.0f)
    {
        CBoxerAI* b = new CBoxerAI;
        if (player)
            Parse(*b, "Play = 1");
        if (!properties.empty())
            Parse(*b, properties);
        b->m_AIRadius = 0.0f; // distances between the boxers' centres
        b->SetPosition(p);
        CActorHealth::AddHealthInfo(*b)->m_MaxHealth = health;
        CActorHealth::Find(*b)->SetHealth(health, 1, 0);
        // Properties, radius, position and health must all be in place by now, since spawning sets
        // the boxer up and begins it.
        m_pLevel->SpawnActor(b, nullptr);
        return b;
    }
    // The player's boxer at the origin and the AI's at (0, 0, -d), paired.
    void Pair(float d = 1.2f, const std::string& playerProperties = "", const std::string& aiProperties = "")
    {
        m_pPlayer = Add(true, vector3(0, 0, 0), playerProperties);
        m_pAI     = Add(false, vector3(0, 0, -d), aiProperties);
        // Only the AI's boxer gets this call, with the player's as its argument, so both must
        // exist first.
        m_pAI->HandleHey(*m_pPlayer, nullptr, "", 0.0f);
    }
    void Frames(int n, float dt = 1.0f / 60.0f)
    {
        // The player's boxer moves before the AI's in each frame. A test that deletes a boxer must
        // null its pointer, which is then skipped.
        for (int i = 0; i < n; i++)
            for (CBoxerAI* b : {m_pPlayer, m_pAI})
                if (b)
                    b->Update(dt);
    }
    static float Hit(CBoxerAI& victim, float amount)
    {
        const float before = victim.Health();
        CDamageInfo info(amount, 1);
        victim.HandleDamage(info, 0);
        // The health really lost, which may differ from the amount asked for.
        return before - victim.Health();
    }

    CCorvaneGame                         m_Game;
    // Declared after m_Game, so the game outlives both scopes that refer to it.
    ScopedGame                           m_Installed{m_Game};
    ScopedGlobal<CCorvaneGame*>          m_InstalledCorvane{g_CorvaneGame, &m_Game};
    CShadowManager                       m_Shadows;
    // Optional so that the constructor body can create it after the DMA tasks are finished and the
    // destructor can end it in a chosen order.
    std::optional<TestMaterialManager>   m_Materials;
    std::optional<ScopedMaterialManager> m_InstalledMaterials;
    // Created before the constructor body runs, so with the game installed but no materials yet.
    CCorvaneLevel*                       m_pLevel  = new CCorvaneLevel;
    CBoxerAI*                            m_pPlayer = nullptr;
    CBoxerAI*                            m_pAI     = nullptr;
};
