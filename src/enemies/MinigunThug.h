// The minigun thug: an attacking enemy listed with every other minigun thug.
#pragma once

#include "ai/AttackingEnemyAI.h"
#include "base/CInlineGlobalLister.h"

class CMinigunThug : public CAttackingEnemyAI, public CInlineGlobalLister<CMinigunThug>
{
public:
    CMinigunThug() {}

    // Null when memory runs out.
    static CActor* Make();

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CAttackingEnemyAI::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    bool ParseProperty(CTextFileParser& parser) override;
    // The thugs' own list, not the AI base's.
    using CInlineGlobalLister<CMinigunThug>::Front;
    using CInlineGlobalLister<CMinigunThug>::NextListed;

    // Stand-in until the enemy characters: the thug's own members are only
    // set, nothing reads them.
    int   m_Cleared[5]  = {0, 0, 0, 0, 0};
    float m_FirstTime   = 5.0f;
    float m_RecoverTime = 5.0f; // "DRT", seconds
    float m_Factor      = 0.5f;
};
