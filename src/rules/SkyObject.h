// The sky object, as the level files place it.
// Stand-in until the game rules' level objects: the sky object with no behaviour of its own.
#pragma once

#include "actors/Actor.h"

#include <new>

class CSkyObject : public CActor
{
public:
    static CActor* Make() { return new (std::nothrow) CSkyObject; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }
};
