// The Halvek militia: a fighter that never looks for cover while it attacks,
// dodges the shots of its target and may shoot at destructible objects near
// it.
#pragma once

#include "actors/ActorMode.h"
#include "enemies/common/Badguy.h"

#include <new>

class CHalvekMilitia : public CBadguy
{
public:
    enum eMode : s32
    {
        MODE_EVADE_LEFT     = 112,
        MODE_EVADE_RIGHT    = 113,
        MODE_EVADE_FORWARD  = 114,
        MODE_EVADE_BACKWARD = 115,
        MODE_COUNTER        = 116,
    };

    CHalvekMilitia();
    ~CHalvekMilitia() override;

    static CActor* Make() { return new (std::nothrow) CHalvekMilitia; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CBadguy::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    // ---- Overrides --------------------------------------------------------------------
    void HandleEndOfAnimation() override;
    void Setup() override;
    void HandleBeingShotAt(const CActor& shooter) override;
    ACTOR_OWN_MODE_AND_STATE_TABLES
    int  SelectTask() override;
    void AcquiredNewTarget() override;
    bool IsEvading() const override;
    bool CanEvade() const override;

    // The evade mode of the best free direction.
    void PerformEvade();
    void Init();

    static const CActorModeInfo      m_ModeTable[];
    static const CActorModeHierarchy m_ModeHierarchy;
    static const CActorModeInfo      m_StateTable[];
    static const CActorModeHierarchy m_StateHierarchy;
};
