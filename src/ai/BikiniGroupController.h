// A placed actor that leads a boss's guards: one guard at a time charges,
// drawn at random but never the one that charged last; the others give
// cover fire while the charger is out of their line of fire; damage to one
// guard is shared by the others.
#pragma once

#include "actors/Actor.h"
#include "ai/AITimer.h"
#include "base/safe_ptr.h"

#include <new>
#include <vector>

class CBaseAI;
class CTextFileParser;
struct CProperty;

class CBikiniGroupController : public CActor
{
public:
    enum
    {
        GUARD_STATE_CHARGE          = 16,
        GUARD_STATE_RETURN_TO_COVER = 17,
    };
    // What the controller asks of its guards, which the guards' own class
    // answers.
    struct GuardSeam
    {
        // The actor as a guard; null for any other actor.
        CBaseAI* (*m_AsGuard)(CActor* actor);
        // The guard's share of another guard's damage.
        void (*m_ReduceHealth)(CBaseAI& guard, float amount);
    };

    CBikiniGroupController();
    ~CBikiniGroupController() override;

    static CActor* Make() { return new (std::nothrow) CBikiniGroupController; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    void Update(float dt) override;
    void Render() override;
    void HandleHey(CActor&, CActor*, const char*, float) override {}
    bool ParseProperty(CTextFileParser& parser) override;
    void Setup() override { CActor::Setup(); }

    void AddToController(CActor* actor) { m_Members.emplace_back(actor); }
    // False while another guard charges; the charger itself may ask again.
    bool SetAsCharger(CActor* guard);
    void EndAsCharger(CActor* guard);
    void SelectNewCharger();
    bool ShouldProvideCoverFire(const CBaseAI& guard) const;
    // Every other guard takes the amount.
    void ReduceHealth(float amount, const CActor* hurt);

    safe_ptr<CActor>              m_Charger;
    safe_ptr<CActor>              m_LastCharger;
    CAITimer                      m_ChargeTimer;
    f32                           m_ChargeDelay = 4.0f; // "CDel", seconds
    s32                           m_ChargeEnded = 0;
    std::vector<safe_ptr<CActor>> m_Members; // entries of destroyed actors read as empty

    // The guards' own class answers (tests put their own guards here).
    static GuardSeam       m_GuardSeam;
    static const CProperty MemberProperties[];

private:
    static CBaseAI* AsGuard(CActor* actor) { return m_GuardSeam.m_AsGuard ? m_GuardSeam.m_AsGuard(actor) : nullptr; }
};
