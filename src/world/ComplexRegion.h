// A region made of several shapes: only the regions merged into it, none
// of its own.
#pragma once

#include "world/Region.h"

#include <new>

class CComplexRegion : public CRegion
{
public:
    static CActor* Make() { return new (std::nothrow) CComplexRegion; }
    ~CComplexRegion() override = default;

    // Stands at scale 1 like the other shapes; its parts keep their own.
    void Setup() override
    {
        const bool first = !(m_PrivateFlags & PRIVATE_SET_UP);
        CRegion::Setup();
        if (first)
            ResetScale();
    }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CRegion::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }
};
