// A camera behaviour that follows the players along a look-at path and
// places the camera at the matching point of a second path.
// Stand-in until the camera code moves the parameter: keeps the settings and
// the range and lock the parameter is held in.
#pragma once

#include "cameras/CameraBehavior.h"

#include <new>

class CPath;

class CDualPathCameraBehavior : public CCameraBehavior
{
public:
    static constexpr f32 MinMovementTolerance = 0.2f;

    static CActor* Make() { return new (std::nothrow) CDualPathCameraBehavior; }

    // At least the minimum tolerance, whatever the sign given.
    void SetForwardTolerance(float tolerance);
    void SetBackwardTolerance(float tolerance);
    // Holds the parameter between two nodes counted from 1; an inverted
    // range or a behaviour without a path is refused with a warning.
    void SetNodeConstraints(int minNode, int maxNode);
    // Holds the parameter within the distances of where it is now.
    void Lock(float behind, float ahead);

    const CPath* m_pLookatPath                          = nullptr;
    f32          m_CurrentParameter                     = 0.0f;
    f32          m_MinimumParameter                     = 0.0f;
    f32          m_MaximumParameter                     = 1.0f;
    f32          m_ForwardTolerance                     = MinMovementTolerance;
    f32          m_BackwardTolerance                    = MinMovementTolerance;
    s32          m_BackwardMovementAllowed              = 1;
    s32          m_ForwardMovementAllowed               = 1;
    s32          m_Locked                               = 0;
    f32          m_LockLower                            = 0.0f;
    f32          m_LockUpper                            = 0.0f;
    f32          m_DesiredLookatOffset                  = 0.0f;
    f32          m_SideDeviationAmount                  = 0.0f;
    f32          m_InnerSideDeviationDistance           = 0.0f;
    f32          m_OuterSideDeviationDistance           = 0.0f;
    f32          m_DesiredLineOfSightAdditionalDistance = 0.0f;

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CCameraBehavior::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }
};
