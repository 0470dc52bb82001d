// A camera behaviour that keeps the camera on a circle about the behaviour
// (its X scale the diameter) while it tracks the focus actor.
#pragma once

#include "cameras/CameraBehavior.h"

#include <new>

class CCameraCircleBehavior : public CCameraBehavior
{
public:
    static CActor* Make() { return new (std::nothrow) CCameraCircleBehavior; }

    CCameraCircleBehavior() { Initialize(); }
    void Initialize();
    void Setup() override;
    void Update(float dt) override;
    bool ParseProperty(CTextFileParser& parser) override;
    void TurnOn() override;
    bool IsScriptedBehavior() override { return true; }

    float   Radius() const;
    float   YawFromPosition(const vector3& p) const;
    vector3 PositionBasedOnYaw(float yaw) const;
    float   MinYawOffset() const;
    float   CurrentlyDesiredYaw() const;
    void    CalculateCurrentPosition(float dt);

    s32     m_KeepHeight     = 0;    // "c_yl"
    f32     m_VerticalOffset = 0.0f; // "c_pv"
    f32     m_YawLimit       = 0.0f; // "c_my", degrees
    f32     m_AddedRadius    = 0.0f; // "c_ar"
    f32     m_MinimumRadius  = 0.0f; // "c_mr"
    vector3 m_CirclePosition{0.0f, 0.0f, 0.0f};

    static const CProperty MemberProperties[];

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CCameraBehavior::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }
};

// Sets the camera's no-collision bit for the frame unless "c_ca" is set or
// the behaviour is turning off.
void CameraBehaviorReleaseCollision(CCameraBehavior& behavior);
// Strength times attenuation above 0 and a camera to feed.
bool CameraBehaviorIsActive(const CCameraBehavior& behavior);
