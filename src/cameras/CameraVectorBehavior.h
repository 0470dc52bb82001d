// A camera behaviour that holds the camera at an offset from its target.
#pragma once

#include "cameras/CameraBehavior.h"

#include <new>

class CCameraVectorBehavior : public CCameraBehavior
{
public:
    static CActor* Make() { return new (std::nothrow) CCameraVectorBehavior; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CCameraBehavior::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }
};
