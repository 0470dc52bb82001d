// A camera behaviour that pulls the camera, or its look-at, to its own
// position.
#pragma once

#include "cameras/CameraBehavior.h"

#include <new>

class CCameraPointAttractBehavior : public CCameraBehavior
{
public:
    static CActor* Make() { return new (std::nothrow) CCameraPointAttractBehavior; }

    CCameraPointAttractBehavior() { m_UserControl = 1; }
    void    Update(float dt) override;
    bool    IsScriptedBehavior() override { return true; }
    vector3 CalculateCurrentPosition() const { return m_Position; }

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CCameraBehavior::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }
};
