// A militia member, as the level files place it.
// Stand-in until the enemy characters: a militia member with no behaviour of its own.
#pragma once

#include "rules/CorvaneActor.h"

#include <new>

class CLawMilitia : public CCorvaneActor
{
public:
    static CActor* Make() { return new (std::nothrow) CLawMilitia; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CCorvaneActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }
};
