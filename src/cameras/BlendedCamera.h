// A camera that blends the positions its behaviours suggest. So far it keeps
// its roll and the roll asked of it.
#pragma once

#include "cameras/Camera.h"

class CBlendedCamera : public CCamera
{
public:
    enum eRollDirectionType
    {
        ROLL_ONE_WAY   = 0,
        ROLL_OTHER_WAY = 1,
    };

    // Starts a roll by angle radians in a direction over time seconds.
    void SetupRoll(float angle, eRollDirectionType direction, float time)
    {
        m_RollAngle     = angle;
        m_RollDirection = direction;
        m_RollTime      = time;
    }

    f32                m_Roll          = 0.0f; // current roll, radians
    f32                m_RollAngle     = 0.0f;
    eRollDirectionType m_RollDirection = ROLL_ONE_WAY;
    f32                m_RollTime      = 0.0f;

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CCamera::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }
};
