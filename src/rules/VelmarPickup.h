// A placed pickup driven by its links: it may rock to and fro, and once its
// links take it away ("Exit") it may come back after a delay.
#pragma once

#include "actors/engine/Pickup.h"
#include "base/CInlineGlobalLister.h"

#include <new>

// Joins a pickup with a global list of its live objects and drives it through modes. The mode
// table holds plain function pointers, so each mode function is a static that casts the actor down
// and calls a virtual method, which a derived class can override without a table of its own. The
// cast is unchecked, so the table must be used just for this class and its descendants. Properties
// fill the public fields, and the modes and Update work from them.
class CVelmarPickup : public CPickup, public CInlineGlobalLister<CVelmarPickup>
{
public:
    enum
    {
        MODE_IDLE          = 1,
        MODE_ENTER         = 2,
        MODE_EXIT          = 3,
        MODE_WAIT_TO_SPAWN = 4,
        MODE_RESPAWN       = 5,
        GHOST_PICKUP       = 9,
        FLAG_AWAY          = 0x4, // of "a_fl" while it waits to come back
    };

    // Sets most of the in-class defaults again and enters Idle, so a changed default has to be
    // changed in both places.
    CVelmarPickup() { InitializePickup(); }
    ~CVelmarPickup() override {}
    static CActor* Make() { return new (std::nothrow) CVelmarPickup; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CPickup::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    void                  InitializePickup();
    void                  Update(float dt) override;
    bool                  ParseProperty(CTextFileParser& parser) override;
    void                  Setup() override;
    // Names CActor outright, so any handling in CPickup is passed over.
    void                  HandleBeingPickedUp(CActor& by) override { CActor::HandleBeingPickedUp(by); }
    void                  HandleNotBeingPickedUp(CActor& by) override { CActor::HandleNotBeingPickedUp(by); }
    const CActorModeInfo* ModeTable() const override { return m_modeTable; }

    // An empty hook: Idle does nothing on its advance unless a derived class overrides this.
    virtual void IdleAdvanceMode(float) {}
    virtual void SetupExitMode();
    virtual void WaitingToSpawnAdvanceMode(float dt);
    virtual void SpawnAdvanceMode(float dt);

    static void IdleAdvance(CActor& a, float dt) { static_cast<CVelmarPickup&>(a).IdleAdvanceMode(dt); }
    static void ExitSetup(CActor& a) { static_cast<CVelmarPickup&>(a).SetupExitMode(); }
    static void WaitingToSpawnAdvance(CActor& a, float dt)
    {
        static_cast<CVelmarPickup&>(a).WaitingToSpawnAdvanceMode(dt);
    }
    static void SpawnAdvance(CActor& a, float dt) { static_cast<CVelmarPickup&>(a).SpawnAdvanceMode(dt); }

    s32           m_PickupType       = 0;    // "PickupType"
    s32           m_AmmoAmount       = 0;    // "AmmoAmount"
    f32           m_HealthAmount     = 0.0f; // "HealthAmount"
    s32           m_Dances           = 0;    // "Dances"
    // Grows only while m_Dances is set, so a pickup that starts rocking again carries on from the
    // same phase.
    f32           m_DanceTime        = 0.0f;
    f32           m_DanceSpeed       = 0.5f;  // "DanceSpeed", radians a second
    f32           m_DanceAmount      = 0.3f;  // "DanceAmount", radians
    f32           m_RespawnTime      = -1.0f; // "RSpwnt": below 0 never
    // Loaded from m_RespawnTime on exit and counted down in the waiting mode.
    f32           m_RespawnCountdown = 0.0f;
    x_std::string m_DisplayName;
    x_std::string m_FailureMessage;

    static const CProperty      MemberProperties[];
    static const CActorModeInfo m_modeTable[];
};
