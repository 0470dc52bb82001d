// A camera that follows a path.
#pragma once

#include "cameras/Camera.h"

#include <new>

class CCameraPathBehavior : public CCamera
{
public:
    static CActor* Make() { return new (std::nothrow) CCameraPathBehavior; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CCamera::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }
};
