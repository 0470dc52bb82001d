// An enemy the player can take hostage.
// Stand-in until the hostage AI: no level makes one; it can be taken while
// nobody holds it, keeps its "big hostage" flag and remembers its taker.
#pragma once

#include "actors/safe_ptr.h"
#include "ai/BaseEnemyAI.h"

class CPlayer;

class CHostageAI : public CBaseEnemyAI
{
public:
    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CBaseEnemyAI::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    bool CanBeTakenHostage(const CActor&) const { return !m_pTaker; }
    void TakeHostage(CActor* taker) { m_pTaker = taker; }
    bool IsBigHostage() const { return m_BigHostage != 0; }
    // The taker's action for the hostage (5: thrown); the stand-in records it.
    void DoHostageAction(int action) { m_LastHostageAction = action; }
    s32  m_LastHostageAction = 0;

    safe_ptr<CActor> m_pTaker;
    s32              m_BigHostage = 0;
};
