// A weapon lying in the level: a gun let go of, which falls, tips onto its
// side and sounds on its first hit of the ground, or a placed weapon pickup.
// A pickup waits for the player; any other comes to rest for good.
#pragma once

#include "actors/engine/Pickup.h"
#include "audio/Sounds.h"

#include <new>

class CDroppedWeapon : public CPickup
{
public:
    // The weapon or ammunition it gives: 1 to 16, as the player reads them.
    enum eWeaponPickupType : s32
    {
        PICKUP_NONE = 0,
    };
    enum
    {
        MODE_IDLE      = 1,
        MODE_DROPPING  = 2,
        MODE_FADE_OUT  = 3,
        GHOST_PICKUP   = 9,
        KIND_WORLD     = 0x2,
        KIND_PLAYER    = 0x8,
        KIND_CHARACTER = 0x20,
        DROPPED_SOLID  = 7,
    };
    static constexpr float kRestSpeedSquared = 0.04f;
    static constexpr float kFadeDelay        = 5.0f;
    static constexpr float kEndAlpha         = 0.05f;

    CDroppedWeapon();
    ~CDroppedWeapon() override {}
    static CActor* Make() { return new (std::nothrow) CDroppedWeapon; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CPickup::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    void                  InitializePickup();
    void                  Setup() override;
    void                  Update(float dt) override;
    bool                  ParseProperty(CTextFileParser& parser) override;
    const CActorModeInfo* ModeTable() const override { return m_ModeTable; }
    bool                  CanBePickedUp(const CActor& by) const override;
    void                  HandleBeingPickedUp(CActor& by) override;
    void                  HandleNotBeingPickedUp(CActor& by) override { CActor::HandleNotBeingPickedUp(by); }
    void                  HandleCollisionToActor(CActor& other, CCollision& c, CCollisionResponse& response) override;

    // Falls from where it is with the launch velocity.
    void Drop(const vector3& velocity);

    virtual void SetupIdleMode() {}
    virtual void AdvanceIdleMode(float) {}
    virtual void ExitIdleMode() {}
    virtual void SetupDroppingMode() {}
    virtual void AdvanceDroppingMode(float dt);
    virtual void ExitDroppingMode() {}
    virtual void SetupFadeOutMode();
    virtual void AdvanceFadeOutMode(float dt);
    virtual void ExitFadeOutMode() {}

    static void IdleSetup(CActor& a) { static_cast<CDroppedWeapon&>(a).SetupIdleMode(); }
    static void IdleAdvance(CActor& a, float dt) { static_cast<CDroppedWeapon&>(a).AdvanceIdleMode(dt); }
    static void IdleExit(CActor& a) { static_cast<CDroppedWeapon&>(a).ExitIdleMode(); }
    static void DroppingSetup(CActor& a) { static_cast<CDroppedWeapon&>(a).SetupDroppingMode(); }
    static void DroppingAdvance(CActor& a, float dt) { static_cast<CDroppedWeapon&>(a).AdvanceDroppingMode(dt); }
    static void DroppingExit(CActor& a) { static_cast<CDroppedWeapon&>(a).ExitDroppingMode(); }
    static void FadeOutSetup(CActor& a) { static_cast<CDroppedWeapon&>(a).SetupFadeOutMode(); }
    static void FadeOutAdvance(CActor& a, float dt) { static_cast<CDroppedWeapon&>(a).AdvanceFadeOutMode(dt); }
    static void FadeOutExit(CActor& a) { static_cast<CDroppedWeapon&>(a).ExitFadeOutMode(); }

    CSoundInfo m_DropSound;                      // "DSnd"
    CSoundInfo m_PickupSound;                    // "PSnd"
    s32        m_PickupType       = PICKUP_NONE; // "WTyp"
    s32        m_AmmoAmount       = 0;           // "AmAm"
    s32        m_CanBePickedUp    = 0;           // "PkUp"
    s32        m_DropSoundPending = 0;
    s32        m_Landed           = 0;
    s32        m_PickedUp         = 0;

    static const CProperty      MemberProperties[];
    static const CActorModeInfo m_ModeTable[];

private:
    // At rest: no more gravity, weight or contacts, and no physics.
    void Settle();
};
