// The Halvek launcher: a plain fighter that hunts its target; everything
// else is the common enemy's.
#pragma once

#include "actors/ActorMode.h"
#include "enemies/common/Badguy.h"

#include <new>

// Declares a common enemy that overrides little more than its target reaction and task selection,
// with tables of its own that chain to CBadguy's.
class CHalvekLauncher : public CBadguy
{
public:
    CHalvekLauncher();
    ~CHalvekLauncher() override;

    // Gives null when memory runs out instead of throwing, so the caller has to test the result.
    static CActor* Make() { return new (std::nothrow) CHalvekLauncher; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CBadguy::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    ACTOR_OWN_MODE_AND_STATE_TABLES
    int  SelectTask() override;
    void AcquiredNewTarget() override;

    void Init();

    static const CActorModeInfo      m_ModeTable[];
    static const CActorModeHierarchy m_ModeHierarchy;
    static const CActorModeInfo      m_StateTable[];
    static const CActorModeHierarchy m_StateHierarchy;
};
