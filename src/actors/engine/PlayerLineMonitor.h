// Turns the players' distance from a line into a strength for another actor.
// Only the class exists so far.
#pragma once

#include "actors/Actor.h"

#include <new>

class CPlayerLineMonitor : public CActor
{
public:
    static CActor* Make() { return new (std::nothrow) CPlayerLineMonitor; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }
};
