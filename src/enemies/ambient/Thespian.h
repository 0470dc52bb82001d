// An actor of staged scenes: an enemy AI with no behaviour of its own and ten
// extra idle poses, "Cinema1" to "Cinema10", each with its own animation.
#pragma once

#include "ai/BaseEnemyAI.h"

#include <new>

class CThespian : public CBaseEnemyAI
{
public:
    enum eThespianMode : s32
    {
        MODE_CINEMA1  = 22,
        MODE_CINEMA10 = 31,
    };

    ~CThespian() override;

    static CActor* Make() { return new (std::nothrow) CThespian; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CBaseEnemyAI::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    bool                       ParseProperty(CTextFileParser& parser) override;
    void                       Begin() override;
    const CActorModeInfo*      ModeTable() const override { return m_ModeTable; }
    const CActorModeHierarchy* ModeHierarchy() const override { return &m_ModeHierarchy; }
    const CActorModeInfo*      StateTable() const override { return m_StateTable; }
    const CActorModeHierarchy* StateHierarchy() const override { return &m_StateHierarchy; }

    static const CProperty           MemberProperties[];
    static const CActorModeInfo      m_ModeTable[];
    static const CActorModeHierarchy m_ModeHierarchy;
    static const CActorModeInfo      m_StateTable[];
    static const CActorModeHierarchy m_StateHierarchy;
};
