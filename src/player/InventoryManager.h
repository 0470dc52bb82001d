// The player's inventory of weapons and items.
// Stand-in until the player's inventory: it only keeps the current weapon
// item and notes the knife draws asked of it.
#pragma once

#include <vector>

class CInventoryManager
{
public:
    void SetCurrentWeapon(int item) { m_CurrentWeaponItem = item; }
    // 1 draws the knife, 0 puts it away.
    void PullKnife(int pull) { m_KnifePulls.push_back(pull); }

    int              m_CurrentWeaponItem = 0;
    std::vector<int> m_KnifePulls;
};
