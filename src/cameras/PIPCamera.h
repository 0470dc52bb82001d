// A picture-in-picture camera.
#pragma once

#include "cameras/Camera.h"

#include <new>

class CPIPCamera : public CCamera
{
public:
    static CActor* Make() { return new (std::nothrow) CPIPCamera; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CCamera::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }
};
