// A camera behaviour that draws the camera towards a point.
#pragma once

#include "cameras/CameraBehavior.h"

#include <new>

class CCameraPointAttractBehavior : public CCameraBehavior
{
public:
    static CActor* Make() { return new (std::nothrow) CCameraPointAttractBehavior; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CCameraBehavior::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }
};
