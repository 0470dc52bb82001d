// What the player carries: which of the 24 weapon item types it owns, the
// ammunition, the enabled skills and the power that special attacks use, all
// kept in three histories so that they outlive the level and go into saved
// games, and one weapon actor per item type, made on first use.
#pragma once

#include "base/safe_ptr.h"
#include "base/x_types.h"

class CActor;
class CHistory;
class CPlayer;
class CPlayerController;
class CWeapon;

class CInventoryManager : public safe_ptr_base<CInventoryManager>
{
public:
    enum WeaponItemType
    {
        WEAPON_NONE              = 0,
        WEAPON_SW99              = 1,
        WEAPON_DUAL_SW99         = 2,
        WEAPON_ANACONDA          = 3,
        WEAPON_DUAL_ANACONDA     = 4,
        WEAPON_DESERT_EAGLE      = 5,
        WEAPON_DUAL_DESERT_EAGLE = 6,
        WEAPON_REMINGTON         = 7,
        WEAPON_DUAL_REMINGTON    = 8,
        WEAPON_BLACK_DEVIL       = 9,
        WEAPON_DUAL_BLACK_DEVIL  = 10,
        WEAPON_TEC9              = 11,
        WEAPON_DUAL_TEC9         = 12,
        WEAPON_GLOCK19           = 13,
        WEAPON_DUAL_GLOCK19      = 14,
        WEAPON_BENELLI           = 15,
        WEAPON_SPAS12            = 16,
        WEAPON_MP5               = 17,
        WEAPON_G36C              = 18,
        WEAPON_M4A1              = 19,
        WEAPON_HK21E             = 20,
        WEAPON_M79               = 21,
        WEAPON_ROCKET_LAUNCHER   = 22,
        WEAPON_RAGE              = 23,
        WEAPON_MELEE             = 24,
        WEAPON_ITEM_TYPE_COUNT   = 24,
    };
    // Skills the player's code tests.
    enum SkillItemType
    {
        SKILL_GUNS             = 2,
        SKILL_COUNTER_ON_EVADE = 3,
        SKILL_SHELF_FIRE       = 11,
        SKILL_DUAL_WEAPONS     = 25,
    };
    enum
    {
        ITEM_POWER         = 1,
        POWER_ITEM_MAXIMUM = 100,
        MAX_POWER_LEVEL    = 66,
    };

    static const int m_WeaponPriorityList[23];
    static const int m_TwoHandedWeaponList[8];
    // By weapon pickup type - 1: the item type a pickup gives, and its dual
    // form (99 for none).
    static const u16 iSingleWeaponTable[16];
    static const u16 iDualWeaponTable[16];

    CInventoryManager();
    ~CInventoryManager();
    CInventoryManager(const CInventoryManager&)            = delete;
    CInventoryManager& operator=(const CInventoryManager&) = delete;

    void     Initialize();
    void     SetPlayer(CPlayer* player);
    CPlayer* Player() const;
    void     ResetInventoryHistory();
    void     LoadInventoryHistory() {}

    void               SetTargetingSystem(CPlayerController* targeting) { m_pTargetingSystem = targeting; }
    CPlayerController* TargetingSystem() const { return m_pTargetingSystem; }

    bool     HasWeapon(int type) const;
    bool     IsTwoHandedWeapon(int type) const;
    CWeapon* WeaponInstanceForType(int type);
    void     SetCurrentWeapon(int type);
    int      CurrentWeapon() const { return m_currentWeapon; }
    int      NextBestWeapon();
    // Non-zero draws the melee weapon, remembering the current type; zero
    // goes back to the type remembered.
    void PullKnife(int pull);

    void IncrementPowerLevel(int amount);
    int  PowerLevel() const;
    int  MaxPowerLevel() const { return m_MaxPowerLevel; }
    bool IsSkillEnabled(int skill) const;

    // The debug name a weapon of the type gets, null outside 1 to 24.
    static const char* WeaponDebugName(int type);
    // The type file of the type for the character ("PlNm"), null outside 1 to 24.
    static const char* WeaponFileName(int type, int playerType);

    safe_ptr<CActor>   m_player;
    int                m_currentWeapon     = WEAPON_NONE;
    int                m_weaponBeforeKnife = WEAPON_SW99;
    CPlayerController* m_pTargetingSystem  = nullptr;
    CHistory*          m_pInventory        = nullptr; // power and ammunition
    CHistory*          m_pWeapons          = nullptr;
    CHistory*          m_pSkills           = nullptr;
    safe_ptr<CActor>   m_weapons[WEAPON_ITEM_TYPE_COUNT]; // index type - 1
    int                m_PowerLevelValue = MAX_POWER_LEVEL;
    int                m_MaxPowerLevel   = MAX_POWER_LEVEL;
    int                m_bFireLock       = 0;
    // Special attacks: the right-hand gun fires next. Kept per player so a
    // weapon made for one player never resets another's alternation.
    int m_bIsFirstShot = 1;

private:
    // An item of a history that may be missing: reads 0 and takes no writes.
    int  ItemValue(CHistory* history, int item) const;
    bool HistoryPresent(const CHistory* history) const;

    mutable bool m_MissingHistoryWarned = false;
};
