// The player's three inventory histories in the game's layout, installed in
// a test game: power, 16 clips and 16 reserves; the 24 weapon item types;
// skills up to 25.
#pragma once

#include "game/Game.h"
#include "game/Histories.h"

// The rocket launcher (item type 22) the tests make: its grip and its clip
// (item 16, reserve 32). Types outlive a test, so every test that makes one
// reads the same text.
inline const char* const kInventoryRocketLauncherType =
    "*Actor = \"$/Data/Actors/PlayerWeapons/RocketLauncher/RocketLauncher.atr\" { *Actor_Code = \"Weapon\" "
    "*Actor_Variables = { *GRIP = 3 *PNam = \"Pellet\" *bWUA = \"true\" *bWCS = 1 "
    "*Ahf = \"$\\Data\\History\\PlayerInventory.hst\" *Ahi = 16 } }";

struct InventoryHistories
{
    explicit InventoryHistories(CGame& game, int inventoryItems = 33, int weaponItems = 24, int skillItems = 25)
    {
        if (!game.m_pHistories)
            game.m_pHistories = new CHistories; // the game deletes it
        CHistories& list = *game.m_pHistories;
        auto        add  = [&list](const char* name, int count)
        {
            auto* h = new CHistory(count, name, (short)(list.m_List.size() + 1));
            list.Insert(h);
            return h;
        };
        inventory = add("$\\Data\\History\\PlayerInventory.hst", inventoryItems);
        weapons   = add("$\\Data\\History\\PlayerWeaponsInventory.hst", weaponItems);
        skills    = add("$\\Data\\History\\PlayerSkillsInventory.hst", skillItems);
    }

    CHistory* inventory = nullptr;
    CHistory* weapons   = nullptr;
    CHistory* skills    = nullptr;
};
