// The one actor of a game level that limits how many AI characters attack
// at once.
#pragma once

#include "actors/Actor.h"
#include "actors/safe_ptr.h"

#include <new>

class CAIAttackMediator : public CActor
{
public:
    CAIAttackMediator() { Init(); }

    static CActor* Make() { return new (std::nothrow) CAIAttackMediator; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    // Stand-in until the character AI coordinates attacks: only the limit
    // is set, and the player registered is kept.
    void Init();
    void RegisterPlayer(CActor* player) { m_pPlayer = player; }

    int              m_MaxSimultaneousAttacks = 0;
    safe_ptr<CActor> m_pPlayer;
};
