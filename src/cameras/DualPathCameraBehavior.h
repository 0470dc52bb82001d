// A camera behaviour that follows the players along a look-at path and
// places the camera at the matching point of a second path. Both paths are
// re-timed so that one parameter, a distance along the look-at path, names
// a look-at point and a position at once; the parameter moves like a damped
// spring towards the players.
#pragma once

#include "actors/engine/PlayerPathMonitor.h"
#include "cameras/CameraBehavior.h"

#include <new>

class CPath;
class CLevel;
struct color;

namespace DualPathCameraDefaults
{
inline s32 BackwardMovementAllowed = 1;
inline s32 ForwardMovementAllowed  = 1;
inline f32 MinMovementTolerance    = 0.2f;
inline f32 MaxCameraSpeed          = 8.0f;
inline f32 MaximumAcceleration     = 1.0f;
inline f32 SpringConstant          = 10.0f;
inline f32 DampingConstant         = 20.0f;
inline f32 LookatOffset            = 0.0f;
} // namespace DualPathCameraDefaults

class CDualPathCameraBehavior : public CCameraBehavior
{
public:
    static constexpr f32 MinMovementTolerance  = 0.2f;
    static constexpr f32 LockedSpringConstant  = 7.5f;
    static constexpr f32 LockedDampingConstant = 30.0f;

    // The screen directions of the attenuations.
    enum
    {
        SCREEN_NEG_X = 0,
        SCREEN_POS_X = 1,
        SCREEN_POS_Y = 2,
        SCREEN_NEG_Y = 3,
    };

    static CActor* Make() { return new (std::nothrow) CDualPathCameraBehavior; }

    CDualPathCameraBehavior() { Initialize(); }
    ~CDualPathCameraBehavior() override {}
    void Initialize();
    void Setup() override;
    void TurnOn() override;
    void Update(float dt) override;
    void Render() override;
    bool ParseProperty(CTextFileParser& parser) override;

    // At least the minimum tolerance, whatever the sign given.
    void SetForwardTolerance(float tolerance);
    void SetBackwardTolerance(float tolerance);
    // Holds the parameter between two nodes counted from 1; an inverted
    // range or a behaviour without a path is refused with a warning.
    void SetNodeConstraints(int minNode, int maxNode);
    // Holds the parameter within the distances of where it is now.
    void Lock(float ahead, float behind);
    int  BackwardMovementAllowed() const { return m_BackwardMovementAllowed; }
    int  ForwardMovementAllowed() const { return m_ForwardMovementAllowed; }

    void WorldLineToScreenLine(const vector3& from, const vector3& to, vector3& line) const;

    // The frame's steps, in the order Update runs them.
    void UpdateLineOfSightAdditionalDistance();
    void CalculateScreenMovementAttenuation();
    void CalculateLockMovementAttenuation();
    void UpdateAveragePlayerPosition();
    void CalculateToleranceError();
    void UpdateSpringVelocity(float error, float dt);
    void UpdateLookatPathSpeed(float dt);
    void AttenuateLookatPathSpeed();
    void UpdateCurrentLookatPathParameter();
    void UpdateCurrentPosition();
    void CalculateDesiredSideDeviation();
    void UpdateCurrentSideDeviation();
    void UpdateLookatOffset();
    void UpdateDebugging();
    void ShowWhileDebugging();

    void        DrawPathDebugInfo() const;
    void        DrawToleranceBounds() const;
    void        DrawPathConstraints() const;
    void        DrawPathLockConstraints() const;
    void        DrawMovementAllowances() const;
    void        DrawSideDeviationParameters() const;
    static void DrawSquare(const vector3& centre, const vector3& a1, const vector3& a2, const vector3& b1,
                           const vector3& b2, const color& c, CLevel* level);

    // The current parameter held clear of the path's ends, for tangents.
    float ClampedParameter() const;
    bool  DebugDrawingOn() const;
    bool  AnyScreenAttenuation() const;

    CPath*             m_pLookatPath   = nullptr;
    CPath*             m_pPositionPath = nullptr;
    CPlayerPathMonitor m_Monitor;
    x_std::string      m_PositionPathName; // "PPTH"
    f32                m_CurrentParameter = 0.0f;
    f32                m_MinimumParameter = 0.0f;
    f32                m_MaximumParameter = 1.0f;
    vector3            m_AveragePlayerPosition{0.0f, 0.0f, 0.0f};
    f32                m_ForwardTolerance           = MinMovementTolerance;
    f32                m_BackwardTolerance          = MinMovementTolerance;
    f32                m_ToleranceError             = 0.0f;
    f32                m_SpringVelocity             = 0.0f;
    f32                m_SpringConstant             = 10.0f;
    f32                m_DampingConstant            = 20.0f;
    f32                m_PathSpeed                  = 0.0f;
    s32                m_BackwardMovementAllowed    = 1;
    s32                m_ForwardMovementAllowed     = 1;
    s32                m_Locked                     = 0;
    f32                m_LockLower                  = 0.0f;
    f32                m_LockUpper                  = 0.0f;
    f32                m_LockAttenuation            = 1.0f;
    f32                m_ScreenAttenuation[4]       = {1.0f, 1.0f, 1.0f, 1.0f};
    f32                m_DesiredLookatOffset        = 0.0f;
    f32                m_CurrentLookatOffset        = 0.0f;
    f32                m_SideDeviationAmount        = 0.0f;
    f32                m_InnerSideDeviationDistance = 0.0f;
    f32                m_OuterSideDeviationDistance = 0.0f;
    vector3            m_DesiredSideDeviation{0.0f, 0.0f, 0.0f};
    vector3            m_CurrentSideDeviation{0.0f, 0.0f, 0.0f};
    f32                m_CurrentLineOfSightAdditionalDistance = 0.0f;
    f32                m_DesiredLineOfSightAdditionalDistance = 0.0f;
    f32                m_DirectControlTimer                   = 0.0f;

    static const CProperty MemberProperties[];

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CCameraBehavior::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }
};

// Four directions across d: up × d, d × up, and d crossed with each.
void PerpendicularsToDirection(const vector3& d, vector3& first, vector3& second, vector3& third, vector3& fourth);
