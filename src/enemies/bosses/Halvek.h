// A boss, as the level files place it.
// Stand-in until the enemy characters: a boss with no behaviour of its own.
#pragma once

#include "rules/CorvaneActor.h"

#include <new>

class CHalvek : public CCorvaneActor
{
public:
    static CActor* Make() { return new (std::nothrow) CHalvek; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CCorvaneActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }
};
