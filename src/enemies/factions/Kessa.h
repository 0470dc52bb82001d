// The story character of the Kessa levels: a common enemy with five idle
// poses that links set by name; everything else is the common enemy's.
#pragma once

#include "actors/ActorMode.h"
#include "enemies/common/Badguy.h"

#include <new>

class CKessa : public CBadguy
{
public:
    enum eMode : s32
    {
        MODE_ALERTED_IDLE    = 112,
        MODE_CROUCH_IDLE     = 113,
        MODE_SITTING         = 114,
        MODE_SITTING_TALKING = 115,
        MODE_TALKING         = 116,
    };

    CKessa();
    ~CKessa() override;

    static CActor* Make() { return new (std::nothrow) CKessa; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CBadguy::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    void Update(float dt) override;
    void HandleEndOfAnimation() override;
    void Setup() override;
    void Begin() override;
    ACTOR_OWN_MODE_AND_STATE_TABLES

    static const CActorModeInfo      m_ModeTable[];
    static const CActorModeHierarchy m_ModeHierarchy;
    static const CActorModeInfo      m_StateTable[];
    static const CActorModeHierarchy m_StateHierarchy;

    void Init() {}
};
