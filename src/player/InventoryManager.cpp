/*
 * Answers what the player owns from three named histories of the running game, and keeps at most
 * one weapon actor per item type in m_weapons, at index type - 1. Initialize looks the histories
 * up; SetPlayer must follow before an actor can be made, because the level comes from the player.
 * A weapon change runs through SetCurrentWeapon, which asks HasWeapon for permission, then
 * WeaponInstanceForType for the cached or newly made actor, and finally records the type.
 * NextBestWeapon and PullKnife build on the same calls. A history that was not found reads as 0
 * throughout.
 */
#include "player/InventoryManager.h"

#include "data/GameServices.h"
#include "game/Game.h"
#include "game/Histories.h"
#include "game/level/Level.h"
#include "player/Player.h"
#include "player/Weapon.h"
#include "rules/ActorAs.h"
#include "rules/CorvaneGameState.h"

namespace
{
const char* const kInventoryHistory = "$\\Data\\History\\PlayerInventory.hst";
const char* const kWeaponsHistory   = "$\\Data\\History\\PlayerWeaponsInventory.hst";
const char* const kSkillsHistory    = "$\\Data\\History\\PlayerSkillsInventory.hst";

// One row per item type; the debug name goes onto the actor that is created from the file.
struct InventoryWeaponFile
{
    const char* m_File;
    const char* m_DebugName;
};
// By item type - 1; the melee weapon's file depends on the character.
const InventoryWeaponFile kInventoryWeaponFiles[CInventoryManager::WEAPON_ITEM_TYPE_COUNT] = {
    {"$/Data/Actors/PlayerWeapons/SW99/SW99.atr", "RightSW99"},
    {"$/Data/Actors/PlayerWeapons/SW99/DualSW99.atr", "RightDualSW99"},
    {"$/Data/Actors/PlayerWeapons/Anaconda/Anaconda.atr", "RightAnaconda"},
    {"$/Data/Actors/PlayerWeapons/Anaconda/DualAnaconda.atr", "RightDualAnaconda"},
    {"$/Data/Actors/PlayerWeapons/DesertEagle/DesertEagle.atr", "RightDesertEagle"},
    {"$/Data/Actors/PlayerWeapons/DesertEagle/DualDesertEagle.atr", "RightDualDesertEagle"},
    {"$/Data/Actors/PlayerWeapons/Remington/Remington.atr", "RightRemington"},
    {"$/Data/Actors/PlayerWeapons/Remington/DualRemington.atr", "RightDualRemington"},
    {"$/Data/Actors/PlayerWeapons/BlackDevil/BlackDevil.atr", "RightBlackDevil"},
    {"$/Data/Actors/PlayerWeapons/BlackDevil/DualBlackDevil.atr", "RightDualBlackDevil"},
    {"$/Data/Actors/PlayerWeapons/Tec9/Tec9.atr", "RightTec9"},
    {"$/Data/Actors/PlayerWeapons/Tec9/DualTec9.atr", "RightDualTec9"},
    {"$/Data/Actors/PlayerWeapons/Glock19/Glock19.atr", "RightGlock19"},
    {"$/Data/Actors/PlayerWeapons/Glock19/DualGlock19.atr", "RightGlock19"},
    {"$/Data/Actors/PlayerWeapons/Benelli/Benelli.atr", "Benelli"},
    {"$/Data/Actors/PlayerWeapons/SPAS12/SPAS12.atr", "SPAS12"},
    {"$/Data/Actors/PlayerWeapons/MP5/MP5.atr", "MP5"},
    {"$/Data/Actors/PlayerWeapons/G36c/G36c.atr", "G36C"},
    {"$/Data/Actors/PlayerWeapons/M4A1/M4A1.atr", "M4A1"},
    {"$/Data/Actors/PlayerWeapons/HK21E/HK21E.atr", "HK21E"},
    {"$/Data/Actors/PlayerWeapons/M79/M79.atr", "M79"},
    {"$/Data/Actors/PlayerWeapons/RocketLauncher/RocketLauncher.atr", "Rocket Launcher"},
    {"$/Data/Actors/PlayerWeapons/Rage/Rage.atr", "RageWeapon"},
    {"$/Data/Actors/PlayerWeapons/ButterflyKnife/ButterflyKnife.atr", "Melee Weapon"},
};
const char* const kTarrowMeleeFile = "$/Data/Actors/PlayerWeapons/TarrowFist/TarrowFist.atr";

// Guards the type - 1 indexing of the file table and of m_weapons, so WEAPON_NONE (0) must not get
// past it.
bool InventoryValidType(int type) { return type >= 1 && type <= CInventoryManager::WEAPON_ITEM_TYPE_COUNT; }

// Null when the game or its histories do not exist yet, or when the name is not in the list;
// callers have to cope with all three.
CHistory* InventoryFindHistory(const char* name)
{
    if (!g_Game || !g_Game->m_pHistories)
        return nullptr;
    const int index = g_Game->m_pHistories->FindIndex(name);
    return index >= 0 ? g_Game->m_pHistories->m_List[(size_t)index] : nullptr;
}

bool InventoryAllWeapons() { return CorvaneGameState() && CorvaneGameState()->m_AllWeapons; }
} // namespace

// Best first and ended by 0. The rage weapon (23) and the melee weapon (24) are left out, so
// NextBestWeapon does not pick them.
const int CInventoryManager::m_WeaponPriorityList[23] = {20, 19, 18, 17, 16, 15, 14, 12, 8,  10, 6, 4,
                                                         13, 11, 7,  9,  5,  3,  2,  1,  21, 22, 0};
// Ended by 0, which IsTwoHandedWeapon relies on to stop; a new entry must go before it.
const int CInventoryManager::m_TwoHandedWeaponList[8] = {2, 4, 6, 8, 10, 12, 14, 0};
const u16 CInventoryManager::iSingleWeaponTable[16]   = {1, 3, 5, 7, 9, 11, 13, 15, 16, 17, 18, 19, 20, 21, 22, 23};
const u16 CInventoryManager::iDualWeaponTable[16]     = {2, 4, 6, 8, 10, 12, 14, 99, 99, 99, 99, 99, 99, 99, 99, 99};

CInventoryManager::CInventoryManager() { Initialize(); }

CInventoryManager::~CInventoryManager() {}

void CInventoryManager::Initialize()
{
    // The lookups happen only here. A manager constructed before the game has its histories keeps
    // null pointers until Initialize runs again.
    m_pInventory        = InventoryFindHistory(kInventoryHistory);
    m_pWeapons          = InventoryFindHistory(kWeaponsHistory);
    m_pSkills           = InventoryFindHistory(kSkillsHistory);
    m_currentWeapon     = WEAPON_NONE;
    m_weaponBeforeKnife = WEAPON_SW99;
    for (safe_ptr<CActor>& weapon : m_weapons)
        weapon = nullptr;
    ResetInventoryHistory();
    if (m_pInventory && m_pInventory->IsItem(ITEM_POWER))
        m_pInventory->Item(ITEM_POWER).SetMax(POWER_ITEM_MAXIMUM);
    m_bFireLock = 0;
}

bool CInventoryManager::HistoryPresent(const CHistory* history) const
{
    if (history)
        return true;
    // The game always has these histories; without one its items read 0.
    if (!m_MissingHistoryWarned)
    {
        // The flag is mutable so that const readers can set it; it limits the warning to one per
        // manager, however many histories are absent.
        m_MissingHistoryWarned = true;
        GameServices::LogWarning("InventoryManager: an inventory history is missing; its items read 0");
    }
    return false;
}

int CInventoryManager::ItemValue(CHistory* history, int item) const
{
    // An item the history lacks also reads 0, but without a warning.
    if (!HistoryPresent(history) || !history->IsItem(item))
        return 0;
    return history->Item(item).m_Value;
}

void CInventoryManager::SetPlayer(CPlayer* player)
{
    // A null player is ignored and the previous one stays.
    if (!player)
        return;
    ResetInventoryHistory();
    LoadInventoryHistory();
    // Must be stored before the melee weapon is selected below, since WeaponInstanceForType
    // reaches the level through it.
    m_player = player;
    if (m_currentWeapon == WEAPON_NONE)
        SetCurrentWeapon(WEAPON_MELEE);
}

CPlayer* CInventoryManager::Player() const { return static_cast<CPlayer*>(m_player.get()); }

void CInventoryManager::ResetInventoryHistory()
{
    if (m_pInventory && m_pInventory->IsItem(ITEM_POWER))
        m_pInventory->Item(ITEM_POWER).SetValue(m_pInventory->GetItemDefaultValue(ITEM_POWER));
    if (!m_pWeapons)
        return;
    // The melee weapon keeps its count.
    for (int t = 1; t < WEAPON_MELEE && m_pWeapons->IsItem(t); ++t)
        m_pWeapons->Item(t).SetValue(m_pWeapons->GetItemDefaultValue(t));
}

bool CInventoryManager::HasWeapon(int type) const
{
    if (!InventoryValidType(type))
        return false;
    if (InventoryAllWeapons())
        return true;
    // The dual SW99 replaces the single one, except for a hostage. With both counts at 1 and the
    // dual skill enabled, type 1 is refused and type 2 granted; in STATE_HOSTAGE it is the other
    // way round.
    const CPlayer* player  = Player();
    const bool     hostage = player && player->State() == CPlayer::STATE_HOSTAGE;
    bool           owned   = ItemValue(m_pWeapons, type) > 0;
    if (type == WEAPON_SW99 && ItemValue(m_pWeapons, WEAPON_DUAL_SW99) > 0 && !hostage)
        owned = false;
    else if (type == WEAPON_DUAL_SW99 && hostage)
        owned = false;
    // Dual types also need the skill, even when their count is positive. The all-weapons switch
    // above returns before this test.
    if (owned && IsTwoHandedWeapon(type))
        owned = IsSkillEnabled(SKILL_DUAL_WEAPONS);
    return owned;
}

bool CInventoryManager::IsTwoHandedWeapon(int type) const
{
    for (int i = 0; m_TwoHandedWeaponList[i]; ++i)
        if (m_TwoHandedWeaponList[i] == type)
            return true;
    return false;
}

const char* CInventoryManager::WeaponDebugName(int type)
{
    return InventoryValidType(type) ? kInventoryWeaponFiles[type - 1].m_DebugName : nullptr;
}

const char* CInventoryManager::WeaponFileName(int type, int playerType)
{
    if (!InventoryValidType(type))
        return nullptr;
    if (type == WEAPON_MELEE && playerType == 1)
        return kTarrowMeleeFile;
    return kInventoryWeaponFiles[type - 1].m_File;
}

CWeapon* CInventoryManager::WeaponInstanceForType(int type)
{
    if (!InventoryValidType(type))
    {
        GameServices::LogWarning("InventoryManager: %d is not a valid weapon type", type);
        return nullptr;
    }
    // The usual path: an actor made earlier is handed out again, whether it is turned on or off.
    if (CWeapon* weapon = ActorAs<CWeapon>(m_weapons[type - 1].get()))
        return weapon;
    CPlayer* player = Player();
    CLevel*  level  = player ? player->m_pLevel : nullptr;
    if (!level)
        return nullptr;
    // The player type matters only for the melee weapon, whose file differs for type 1.
    CActor*  actor  = level->CreateActor(WeaponFileName(type, player->CurrentProperties().m_PlayerType));
    CWeapon* weapon = ActorAs<CWeapon>(actor);
    if (actor)
        actor->SetDebugName(WeaponDebugName(type));
    if (weapon)
    {
        weapon->SetInventoryManager(this);
        weapon->m_Type = type;
        level->SpawnActor(weapon, nullptr);
        // A new weapon starts turned off, so making one merely to ask for its ammunition does not
        // equip it; SetCurrentWeapon turns it on.
        weapon->TurnOff();
    }
    else
    {
        GameServices::LogWarning("InventoryManager: Couldn't load weapon. Wrong Actor Type");
        // The actor was created but never spawned into the level, so it is deleted here, and the
        // slot below is set to null.
        delete actor;
    }
    m_weapons[type - 1] = weapon;
    return weapon;
}

void CInventoryManager::SetCurrentWeapon(int type)
{
    // Selecting the current type again or a type that is not owned changes nothing, so callers
    // need not check first.
    if (type == m_currentWeapon || !HasWeapon(type))
        return;
    // Read from the cache directly, so that leaving a weapon never creates an actor for it.
    CWeapon* old =
        InventoryValidType(m_currentWeapon) ? ActorAs<CWeapon>(m_weapons[m_currentWeapon - 1].get()) : nullptr;
    if (old)
        old->TurnOff();
    if (CWeapon* weapon = WeaponInstanceForType(type))
    {
        weapon->TurnOn();
        weapon->ReAttach();
        weapon->SetOwnerWantsHidden(0);
        // The left-hand gun of a pair rides along.
        for (CActor* child = weapon->m_Children.first(); child; child = weapon->m_Children.next(child))
        {
            child->TurnOn();
            if (CWeapon* gun = ActorAs<CWeapon>(child))
            {
                gun->ReAttach();
                gun->SetOwnerWantsHidden(0);
            }
        }
        weapon->m_LeftsTurn = 0;
        CPlayer* player     = Player();
        if (player)
            player->m_pCurrentWeapon = weapon;
        // The rocket launcher cannot be used while hugging a wall, so taking it ends that state.
        if (weapon->Grip() == CWeapon::GRIP_ROCKET_LAUNCHER && player && player->State() == CPlayer::STATE_WALLHUG)
            player->SetState(CPlayer::STATE_NORMAL);
    }
    if (old)
        old->SetMode(1);
    m_currentWeapon = type;
}

int CInventoryManager::NextBestWeapon()
{
    for (int i = 0; m_WeaponPriorityList[i]; ++i)
    {
        const int type   = m_WeaponPriorityList[i];
        CWeapon*  weapon = WeaponInstanceForType(type);
        // Ammunition is asked of the actor, so the walk makes one for each type it reaches that
        // has none. Clip and reserve count together: an empty clip with 1 round in reserve still
        // qualifies.
        if (weapon && HasWeapon(type) && weapon->CurrentAmmoInClip() + weapon->CurrentAmmoInReserve() >= 1)
            return type;
    }
    // Nothing in the list has a round left, so an SW99 is returned regardless of its ammunition.
    return HasWeapon(WEAPON_DUAL_SW99) ? WEAPON_DUAL_SW99 : WEAPON_SW99;
}

void CInventoryManager::PullKnife(int pull)
{
    if (pull)
    {
        // Has to be saved first, because SetCurrentWeapon overwrites m_currentWeapon.
        m_weaponBeforeKnife = m_currentWeapon;
        SetCurrentWeapon(WEAPON_MELEE);
    }
    else
        SetCurrentWeapon(m_weaponBeforeKnife);
}

void CInventoryManager::IncrementPowerLevel(int amount)
{
    if (!HistoryPresent(m_pInventory) || !m_pInventory->IsItem(ITEM_POWER))
        return;
    CInventoryItem& power = m_pInventory->Item(ITEM_POWER);
    // Added as unsigned so that an overflow wraps instead of being undefined. A negative amount
    // still subtracts: 10 plus -4 gives 6.
    power.SetValue((int)((u32)power.m_Value + (u32)amount));
}

int CInventoryManager::PowerLevel() const
{
    // The stored power is left untouched, so it shows again once the switch is off.
    if (CorvaneGameState() && CorvaneGameState()->m_UnlimitedPower)
        return MaxPowerLevel();
    return ItemValue(m_pInventory, ITEM_POWER);
}

bool CInventoryManager::IsSkillEnabled(int skill) const { return ItemValue(m_pSkills, skill) != 0; }
