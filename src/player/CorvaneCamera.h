// The camera the player's level is seen through: a third-person camera that
// is solid (a small sphere moved with collision, so it slides along walls),
// fades the player it follows while it is very close, and leaves the framing
// to the game camera behaviour: the follow and keep-in-view calls do nothing.
#pragma once

#include "cameras/ThirdPersonCamera.h"

#include <new>

class CCorvaneCamera : public CThirdPersonCamera
{
public:
    enum
    {
        TYPE_PLAYER = 8, // of a_t: the followed actor fades, and never blocks the camera
    };
    static constexpr float CollisionRadius = 0.35f;

    static CActor* Make() { return new (std::nothrow) CCorvaneCamera; }

    CCorvaneCamera() { Initialize(); }
    ~CCorvaneCamera() override {}
    void Initialize();

    void SetFadeDistance(float distance, float rate)
    {
        m_FadeDistanceSquared = distance * distance;
        m_FadeRate            = rate;
    }
    void SetFadedAlpha(float alpha) { m_FadedAlpha = alpha; }

    void Update(float dt) override;
    void UpdatePlayerAlpha(float dt);
    void SetCameraPosition(vector3 p) override;

    void AddActorToKeepInView(CActor*, int, int, int) override {}
    void RemoveActorToKeepInView(CActor*) override {}
    void RemoveAllActorsToKeepInView() override {}
    void SetFollowRadii(float, float, float, float) override {}
    void SetFollowVerticalDifferenceRange(float, float) override {}
    void SetFollowVerticalDifferenceRangeOverride(float, float) override {}
    void DoResetFollowCoordinates() override {}

    f32 m_FadeDistanceSquared = 0.25f;
    f32 m_FadeRate            = 0.05f;
    f32 m_FadedAlpha          = 0.1f;

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CThirdPersonCamera::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }
};
