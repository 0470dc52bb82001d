// The base of camera behaviours: invisible actors that feed a blended camera.
// So far a behaviour keeps its fade times.
#pragma once

#include "actors/Actor.h"

class CCameraBehavior : public CActor
{
public:
    f32 m_TurnOnTime  = 0.0f; // "c_tm": fade-in; 0 cuts at once
    f32 m_TurnOffTime = 0.0f; // "c_to": fade-out; below 0 cuts at once

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }
};
