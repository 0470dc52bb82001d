// The armoured crew member: aims for a random time before each shot, fires
// volleys of three, taunts and strafes once its armour breaks, and answers
// weak-point hits with a reaction of its own.
#pragma once

#include "actors/ActorMode.h"
#include "enemies/common/Badguy.h"

#include <new>

// Declares a gunman with two states and five modes beyond the common enemy's, together with the
// timers, shot count and pending flags they share. The mode and state tables call the virtual
// Setup, Advance and Exit operations, and those with empty bodies leave the mode to its animation
// and to HandleEndOfAnimation. Event handlers such as HandleArmorDestroyed start the changes, and
// the flags carry them over to the end of the current animation.
class CMafiaCrew : public CBadguy
{
public:
    // Other factions number their own modes from 112 too, so an id means something only together
    // with its class.
    enum eMode : s32
    {
        MODE_AIM                 = 112,
        MODE_TAUNT               = 113,
        MODE_STRAFE_ATTACK_LEFT  = 114,
        MODE_STRAFE_ATTACK_RIGHT = 115,
        MODE_REACTION_WEAKPOINT  = 116,
    };
    // StateCount() adds 2 for these; keep the two in step.
    enum eState : s32
    {
        STATE_AIM         = 16,
        STATE_ARMOR_BREAK = 17,
    };
    static constexpr int   kVolley     = 3;
    static constexpr float kStrafeTime = 3.0f;   // seconds after the taunt
    // About the cosine of 45 degrees: contacts with a smaller up component count as walls.
    static constexpr float kSteepWall  = 0.707f; // up component of a wall's normal
    // A mask of 0x106; one matching bit in the other actor's type flags is enough.
    static constexpr s32   kWallKinds  = 0x2 | 0x4 | 0x100;

    CMafiaCrew();
    ~CMafiaCrew() override;

    // Answers null instead of throwing when memory runs out.
    static CActor* Make() { return new (std::nothrow) CMafiaCrew; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CBadguy::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    void HandleEndOfAnimation() override;
    bool ParseProperty(CTextFileParser& parser) override;
    void HandleCollisionToActor(CActor& other, CCollision& c, CCollisionResponse& r) override;
    void Begin() override;
    ACTOR_OWN_MODE_AND_STATE_TABLES
    int  StateCount() const override { return CBadguy::StateCount() + 2; }
    void HandleBeingShotAt(const CActor& shooter) override;
    void DoInfrequentUpdate(float dt) override;
    void AcquiredNewTarget() override;
    void HandleArmorDestroyed() override;
    void DoDamageReaction(CDamageInfo& info, float yaw) override;
    void HandleWeakpointHit() override;

    // ---- Its own operations, in slot order -----------------------------------------------
    virtual void SetupAimState();
    virtual void AdvanceAimState(float dt);
    virtual void ExitAimState() {}
    virtual void SetupArmorBreak();
    virtual void AdvanceArmorBreak(float) {}
    virtual void ExitArmorBreak() {}
    virtual void SetupAimMode() {}
    virtual void AdvanceAimMode(float) {}
    virtual void ExitAimMode() {}
    virtual void SetupTauntMode();
    virtual void AdvanceTauntMode(float) {}
    virtual void ExitTauntMode() {}
    virtual void SetupStrafeLMode() {}
    virtual void AdvanceStrafeLMode(float dt);
    virtual void ExitStrafeLMode() {}
    virtual void SetupStrafeRMode() {}
    virtual void AdvanceStrafeRMode(float dt);
    virtual void ExitStrafeRMode() {}
    virtual void SetupWPReactionMode() {}
    virtual void AdvanceWPReactionMode(float) {}
    virtual void ExitWPReactionMode() {}

    // With both ends equal, as by default, the delay is fixed; a spread between them makes it
    // random.
    f32 m_AimDelayMin       = 2.0f; // "ADMn", seconds
    f32 m_AimDelayMax       = 2.0f; // "ADMx", seconds
    f32 m_AimTimeLeft       = 0.0f;
    // Seconds of strafing left, shared by both sides and set when the taunt starts.
    f32 m_StrafeTimeLeft    = 0.0f;
    // Shots left before the reload, from 3 down; refilled as the reload is asked for.
    s32 m_ShotsLeft         = kVolley;
    // Raised on entering the armour break state, cleared when the taunt starts.
    u8  m_ArmorBreakPending = 0;
    // Stays up through a taunt and is cleared when the reaction is asked for.
    u8  m_WeakpointPending  = 0;

    static const CProperty           MemberProperties[];
    static const CActorModeInfo      m_ModeTable[];
    static const CActorModeHierarchy m_ModeHierarchy;
    static const CActorModeInfo      m_StateTable[];
    static const CActorModeHierarchy m_StateHierarchy;

    void Init();

private:
    void AdvanceStrafe(float dt);
};
