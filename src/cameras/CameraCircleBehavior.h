// A camera behaviour that circles the camera about a target.
#pragma once

#include "cameras/CameraBehavior.h"

#include <new>

class CCameraCircleBehavior : public CCameraBehavior
{
public:
    static CActor* Make() { return new (std::nothrow) CCameraCircleBehavior; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CCameraBehavior::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }
};
