// A camera drawn towards a point.
#pragma once

#include "cameras/Camera.h"

#include <new>

class CCameraPointAttractBehavior : public CCamera
{
public:
    static CActor* Make() { return new (std::nothrow) CCameraPointAttractBehavior; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CCamera::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }
};
