// A guard, as the level files place it.
// Stand-in until the enemy characters: a guard that only keeps whether its laser
// sight shows.
#pragma once

#include "rules/CorvaneActor.h"

#include <new>

class CKessaGuard : public CCorvaneActor
{
public:
    static CActor* Make() { return new (std::nothrow) CKessaGuard; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CCorvaneActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    void SetShowLaser(int show) { m_ShowLaser = show; }

    int m_ShowLaser = 0;
};
