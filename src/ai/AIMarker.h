// An AI marker, as the level files place it.
// Stand-in until the character AI: an AI marker with no behaviour of its own
// beyond its marker type.
#pragma once

#include "actors/Actor.h"

#include <new>

class CAIMarker : public CActor
{
public:
    enum
    {
        TYPE_GOTO  = 2,
        TYPE_FRONT = 3, // kept by an AI as its front marker
    };

    static CActor* Make() { return new (std::nothrow) CAIMarker; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    s32 m_MarkerType = 0; // "MTYP"
};
