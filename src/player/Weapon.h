// A weapon, as the level files place it.
// Stand-in until the player code: a weapon that only keeps its hidden and
// auto-fire flags and counts the shots asked of it.
#pragma once

#include "actors/Actor.h"
#include "actors/safe_ptr.h"
#include "game/Histories.h"

#include <new>
#include <vector>

class CInventoryManager;
class CTextFileParser;

class CWeapon : public CActor
{
public:
    static CActor* Make() { return new (std::nothrow) CWeapon; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    void HandleFirePress() { ++m_FirePresses; }
    void FireSingleShotForward() { ++m_SingleShotsForward; }
    void SetOwnerWantsHidden(int hidden) { m_OwnerWantsHidden = hidden; }
    void SetSpecialAttack(int on) { m_SpecialAttack = on; }

    int m_FirePresses        = 0;
    int m_SingleShotsForward = 0;
    int m_OwnerWantsHidden   = 0;
    u8  m_AutoFire           = 0;

    // ---- What the inventory asks of a weapon ---------------------------------
    // Stand-in until the player code: the grip and the clip item are read from
    // the type file ("GRIP", "Ahf"/"Ahi"), the reserve item follows the clip
    // item by 16, re-attaching is only counted and the modes asked are noted.
    enum WeaponGrip
    {
        GRIP_ONE_PISTOL      = 0,
        GRIP_TWO_PISTOLS     = 1,
        GRIP_RIFLE           = 2,
        GRIP_ROCKET_LAUNCHER = 3,
    };
    bool ParseProperty(CTextFileParser& parser) override;
    void Setup() override;
    using CActor::SetMode;
    int                SetMode(int id, int checkPriority) override;
    void               SetInventoryManager(CInventoryManager* inventory);
    CInventoryManager* InventoryManager() const;
    int                Type() const { return m_Type; }
    int                Grip() const { return m_Grip; }
    void               ReAttach() { ++m_ReAttaches; }
    // The two ammunition items; an item outside its history reads 0.
    int CurrentAmmoInClip() const;
    int CurrentAmmoInReserve() const;

    s32                         m_Type          = 1;
    s32                         m_Grip          = GRIP_ONE_PISTOL;
    s32                         m_LeftsTurn     = 0; // alternate dual fire: the left pistol fires next
    s32                         m_SpecialAttack = 0;
    CHistoryItem                m_ClipItem;
    CHistoryItem                m_ReserveItem;
    safe_ptr<CInventoryManager> m_pInventoryManager;
    int                         m_ReAttaches = 0;
    std::vector<int>            m_ModesAsked;
};
