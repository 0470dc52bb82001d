// A civilian: a bystander the player can take hostage. It idles, fidgets
// now and then (standing or seated), runs at its own pace and can trip.
#pragma once

#include "actors/ActorMode.h"
#include "ai/AITimer.h"
#include "ai/HostageAI.h"

#include <new>

class CCivilian : public CHostageAI
{
public:
    enum eMode : s32
    {
        MODE_FIDGET        = 46,
        MODE_SEATED_FIDGET = 47,
        MODE_TRIP          = 48,
    };
    enum eState : s32
    {
        STATE_FIDGET = 5,
    };

    CCivilian();
    ~CCivilian() override;

    // Null when memory runs out.
    static CActor* Make() { return new (std::nothrow) CCivilian; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CHostageAI::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    // ---- Overrides ---------------------------------------------------------------------
    void HandleEndOfAnimation() override;
    bool ParseProperty(CTextFileParser& parser) override;
    void Setup() override;
    ACTOR_OWN_MODE_AND_STATE_TABLES
    int  StateCount() const override { return CHostageAI::StateCount() + 1; }
    void MoveToDestination(float dt) override;

    // ---- Its own operations, in slot order ------------------------------------------------
    virtual void SetupFidgetState();
    virtual void AdvanceFidgetState(float dt);
    virtual void ExitFidgetState() {}

    // Sitting on a seat.
    bool IsSeated() const;
    // Back to Sit or Idle after a fidget.
    void RestFromFidget(bool seated);

    // ---- Members, in declaration order --------------------------------------------------------
    CAITimer m_FidgetTimer;
    f32      m_FidgetMinTime = 3.0f; // "FMnT", seconds between fidgets
    f32      m_FidgetMaxTime = 6.0f; // "FMxT"
    f32      m_FidgetTime    = 1.0f; // "FTim", the least a fidget lasts
    f32      m_RunSpeedMax   = 1.0f; // "RsMx", run animation multiplier
    f32      m_RunSpeedMin   = 1.0f; // "RsMn"
    f32      m_RunSpeed      = 1.0f; // drawn in Setup
    s32      m_Fidgeting     = 0;
    s32      m_FidgetDone    = 0;

    static const CProperty           MemberProperties[];
    static const CActorModeInfo      m_ModeTable[];
    static const CActorModeHierarchy m_ModeHierarchy;
    static const CActorModeInfo      m_StateTable[];
    static const CActorModeHierarchy m_StateHierarchy;
};
