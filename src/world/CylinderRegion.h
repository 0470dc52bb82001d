// A cylinder-shaped region.
#pragma once

#include "world/Region.h"

#include <new>

class CCylinderRegion : public CRegion
{
public:
    // Null when the allocation fails, as the nothrow form of new does not throw.
    static CActor* Make() { return new (std::nothrow) CCylinderRegion; }
    ~CCylinderRegion() override = default;

    void Setup() override;

    // Holds the address of CRegion's info, linking this type to its base.
    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CRegion::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }
};
