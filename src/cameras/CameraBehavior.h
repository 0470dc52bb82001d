// The base of camera behaviours: invisible actors that feed one blended
// camera with weighted suggestions. The strength fades in on TurnOn and out
// on TurnOff along a cosine; a behaviour the player took the camera from
// waits on standby and may turn itself on again.
#pragma once

#include "actors/Actor.h"
#include "base/safe_ptr.h"
#include "cameras/BlendedCamera.h"
#include "cameras/CosineInterpolation.h"

class CThirdPersonCamera;

class CCameraBehavior : public CActor
{
public:
    enum
    {
        FLAG_TURN_OFF_PENDING    = 0x02,
        FLAG_FROZEN_POSITION     = 0x04,
        FLAG_TURN_ON_CUT_PENDING = 0x08,
    };
    // m_PrivateFlags: set up as a camera behaviour.
    enum : u32
    {
        PRIVATE_CAMERA_BEHAVIOR = 0x80000,
    };

    CCameraBehavior();
    void  Initialize();
    void  Setup() override;
    void  Update(float dt) override;
    bool  ParseProperty(CTextFileParser& parser) override;
    int   HandleMessage(CActor* from, int message, const void* data, const void* extra) override;
    void  End() override;
    float Strength() const override { return m_Strength; }
    void  TurnOn() override;
    void  TurnOff() override;

    virtual void HandleUserControlEnds();
    virtual bool IsInactive() const;
    virtual bool IsTurningOff() const;
    virtual bool IsTurningOn() const;
    virtual bool IsScriptedBehavior() { return false; }

    void                SetCamera(CBlendedCamera* camera) { m_Camera = camera; }
    CBlendedCamera*     Camera() const;
    CThirdPersonCamera* GetThirdPersonCamera() const;
    void                SetAttenuation(float a) { m_Attenuation = a; }
    void AddPositionToCamera(const vector3& p, CBlendedCamera::ePositionPriority priority, int flag, const char* name);
    bool ShouldGenerateSuggestedPosition() const;
    vector3 SuggestedPosition() const;
    vector3 RotateAboutPosition(const vector3& p, const vector3& centre, const float& angle) const;
    void    PutOnStandby();
    void    UpdateStandbyState(float dt);
    void    ClearStandbyState();
    void    CameraBehaviorTurnOff();
    void    UpdateStrength(float dt);

    static void EnableNoCameraCollisionFaceFlags();
    static void DisableNoCameraCollisionFaceFlags();

    f32                  m_MaxStrength = 1.0f; // "c_ms"
    f32                  m_TurnOnTime  = 0.0f; // "c_tm": fade-in; 0 cuts at once
    f32                  m_TurnOffTime = 0.0f; // "c_to": fade-out; below 0 cuts at once
    CCosineInterpolation m_StrengthInterpolation;
    f32                  m_Strength     = 1.0f;
    f32                  m_Attenuation  = 1.0f;
    s32                  m_LookAtTarget = 0; // "c_at"
    s32                  m_DebugDrawing = 0;
    vector3              m_FrozenPosition{0.0f, 0.0f, 0.0f};
    s32                  m_BehaviorFlags   = 0;
    s32                  m_OnStandby       = 0;
    f32                  m_StandbyTimeLeft = -1.0f;
    f32                  m_StandbyDelay    = 0.0f;  // "c_cd": −1 no standby
    safe_ptr<CActor>     m_Camera;                  // the blended camera fed
    x_std::string        m_CameraName;              // "c_cn"
    f32                  m_HorizontalOffset = 0.0f; // "c_ho"
    f32                  m_VerticalOffset   = 0.0f; // "c_vo"
    s32                  m_UserControl      = 0;    // "c_pu"
    s32                  m_HighPriority     = 0;    // "c_cp"
    s32                  m_Collision        = 0;    // "c_ca"

    static u8              m_OldNonCollidingFlags;
    static const CProperty m_MemberProperties[];

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CActor::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }
};
