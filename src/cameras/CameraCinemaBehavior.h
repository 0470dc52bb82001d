// The camera behaviour of a cinematic: the cinema player places and turns
// it at a script camera's anchor, gives it a field of view and a recorded
// camera stream and sets it playing. Each frame it moves and turns by the
// stream's root motion and cuts the camera to itself at the highest
// priority, looking along its own backward axis.
#pragma once

#include "animation/Anim.h"
#include "animation/SimpleAnimation.h"
#include "animation/Skeleton.h"
#include "cameras/CameraBehavior.h"

#include <new>

class CCameraCinemaBehavior : public CCameraBehavior
{
public:
    static CActor* Make() { return new (std::nothrow) CCameraCinemaBehavior; }

    CCameraCinemaBehavior() { Initialize(); }
    ~CCameraCinemaBehavior() override {}
    void Initialize();
    void Update(float dt) override;
    bool IsScriptedBehavior() override { return true; }

    // Keeps the camera's field of view and plays at fov (radians).
    void SetFOV(float fov);
    void SetCameraAnimation(const Anim::CSkeletonStream* stream, float speed, Anim::ePlayMode mode);
    // The stored quaternion, or the angles' rotation (roll, pitch, then yaw).
    quaternion RotationQuaternion() const;

    Anim::CSkeleton  m_Skeleton;
    CSimpleAnimation m_Animation;
    s32              m_Playing     = 0;
    f32              m_FOV         = 0.0f; // radians
    f32              m_PreviousFOV = 0.0f; // the camera's when SetFOV was called

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CCameraBehavior::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }
};
