// A region of a level: a volume that tells actors when they enter and leave it.
// Only the class exists so far; regions' shapes and reactions come with the
// world code.
#pragma once

#include "actors/Actor.h"

#include <new>

class CRegion : public CActor
{
public:
    static CActor* Make() { return new (std::nothrow) CRegion; }
    // Merges a region into one of this region's two merge lists (1 the
    // first, 0 the second); the world code fills it in.
    virtual void Merge(CActor&, int) {}

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }
};
