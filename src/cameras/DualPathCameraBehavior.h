// A camera that follows two paths, one for its eye and one for its target.
#pragma once

#include "cameras/Camera.h"

#include <new>

class CDualPathCameraBehavior : public CCamera
{
public:
    static CActor* Make() { return new (std::nothrow) CDualPathCameraBehavior; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CCamera::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }
};
