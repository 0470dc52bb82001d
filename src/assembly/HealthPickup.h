// A placed pickup that restores the player's health or power: only a
// player who wants it takes it; it sounds, hides, and goes once the link
// events its pickup started have run.
#pragma once

#include "actors/engine/Pickup.h"
#include "audio/Sounds.h"

#include <new>

class CHealthPickup : public CPickup
{
public:
    // As the player reads them: full health, health by amount, full power,
    // power by amount.
    enum eHealthPickupType : s32
    {
        HEALTH_FULL   = 1,
        HEALTH_AMOUNT = 2,
        POWER_FULL    = 3,
        POWER_AMOUNT  = 4,
    };
    enum
    {
        GHOST_PICKUP = 9,
        KIND_PLAYER  = 0x8,
    };

    CHealthPickup() {}
    ~CHealthPickup() override {}
    static CActor* Make() { return new (std::nothrow) CHealthPickup; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CPickup::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    void Update(float dt) override;
    bool ParseProperty(CTextFileParser& parser) override;
    void Setup() override;
    bool CanBePickedUp(const CActor& by) const override;
    void HandleBeingPickedUp(CActor& by) override;
    void HandleNotBeingPickedUp(CActor& by) override { CActor::HandleNotBeingPickedUp(by); }

    CSoundInfo m_PickupSound;    // "PSnd"
    s32        m_HealthType = 0; // "HTyp"
    s32        m_Heal       = 0; // "Heal"
    s32        m_Taken      = 0;

    static const CProperty MemberProperties[];
};
