// The player's inventory of weapons and items.
// Stand-in until the player's inventory: it only keeps the current weapon
// item and the skills given to it, and notes the knife draws asked of it.
#pragma once

#include <vector>

class CInventoryManager
{
public:
    void SetCurrentWeapon(int item) { m_CurrentWeaponItem = item; }
    int  CurrentWeapon() const { return m_CurrentWeaponItem; }
    // Stand-in until the player's inventory: the power level is a plain count, never below 0.
    int  PowerLevel() const { return m_PowerLevel; }
    void IncrementPowerLevel(int by) { m_PowerLevel = m_PowerLevel + by < 0 ? 0 : m_PowerLevel + by; }
    // 1 draws the knife, 0 puts it away.
    void PullKnife(int pull) { m_KnifePulls.push_back(pull); }

    bool IsSkillEnabled(int skill) const { return skill >= 0 && skill < 32 && (m_EnabledSkills >> skill) & 1u; }
    void EnableSkill(int skill)
    {
        if (skill >= 0 && skill < 32)
            m_EnabledSkills |= 1u << skill;
    }

    int              m_CurrentWeaponItem = 0;
    unsigned         m_EnabledSkills     = 0;
    int              m_PowerLevel        = 0;
    std::vector<int> m_KnifePulls;
};
