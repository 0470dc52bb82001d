// A camera behaviour that holds the camera at a fixed offset (its own local
// -Z, scaled) from what the camera follows.
#pragma once

#include "cameras/CameraBehavior.h"

#include <new>

class CCameraVectorBehavior : public CCameraBehavior
{
public:
    static CActor* Make() { return new (std::nothrow) CCameraVectorBehavior; }

    CCameraVectorBehavior() { m_UserControl = 1; }
    void    Setup() override;
    void    Update(float dt) override;
    bool    IsScriptedBehavior() override { return true; }
    void    CalculateDeltaVector() { m_Offset = WorldDirection(vector3(0.0f, 0.0f, -1.0f)); }
    vector3 CalculateCurrentPosition() const;

    vector3 m_Offset{0.0f, 0.0f, -5.0f};

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CCameraBehavior::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }
};
