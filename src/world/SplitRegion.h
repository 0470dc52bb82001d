// A box region that splits a level into parts.
#pragma once

#include "world/BoxRegion.h"

#include <new>

class CSplitRegion : public CBoxRegion
{
public:
    static CActor* Make() { return new (std::nothrow) CSplitRegion; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CBoxRegion::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }
};
