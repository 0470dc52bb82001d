// The settings the game object starts with; the game's own settings class
// derives from it and changes some defaults.
#pragma once

#include "base/x_types.h"
#include "game/Languages.h"
#include "render/RenderSettings.h"

class CGameSettings
{
public:
    // How far and how often actors out of view are updated.
    struct CActorDeferredUpdate
    {
        f32 m_ShortestDelay     = 0.01666f;    // "Shortest delay"
        f32 m_LongestDelay      = 0.1666f;     // "Longest delay"
        f32 m_ViewConeAngle     = 0.87266463f; // "Angle of view cone", 50 degrees
        f32 m_TransitionAngle   = 1.1344640f;  // "Angle of transition", 65 degrees
        f32 m_TransitionScale   = 2.0f;        // "Scale for transition"
        f32 m_BehindScale       = 4.0f;        // "Scale for behind"
        f32 m_ElapsedTimeMax    = 0.5f;        // "Elapsed time max"
        u8  m_DeferredByDefault = 0;
    };

    virtual ~CGameSettings() {}
    // The audio track stored for a language (the name is not used).
    virtual int AudioTrackIndexForLanguage(Languages::LanguageType language, const char* name) const;

    f32                  m_Scale                       = 1.0f;
    f32                  m_CameraDefaults[2]           = {40.0f, 8.94f};
    s32                  m_LevelSelectLines            = 15;
    u32                  m_TimeScaleButtons[4]         = {0, 0, 0, 0};
    const char*          m_TimeMenuText                = nullptr;
    s32                  m_InstanceValueReservation[2] = {0, 0};
    u8                   m_CameraNoCollisionFaceFlags  = 0;
    u8                   m_ParticleVisibilityFlags     = 0;
    s32                  m_CameraAvoidanceTypes        = 0;
    s32                  m_ParticleVisibilitySetting   = 0;
    s32                  m_AutomatedTestSetting        = 0;
    s32                  m_ThreadedLevelLoading        = 0;
    f32                  m_DefaultUpdateDistance       = 1e28f;
    f32                  m_DefaultNormalDrawDistance   = 1e28f;
    f32                  m_DefaultMaximumDrawDistance  = 1e28f;
    f32                  m_PropDistances[2]            = {15.0f, 25.0f};
    u8                   m_FragmentFlag                = 1;
    u8                   m_SecondFlag                  = 1;
    CActorDeferredUpdate m_ActorDeferredUpdate;
    f32                  m_ChannelDefaults[2] = {20.0f, 25.0f};
    u8                   m_DebugDemonSteering = 0;
    s32                  m_DebugDemonTurning  = 0;
    // Controller timing: the first is not read; rumble is full below the
    // second idle time (seconds) and off above the third, fading between.
    f32             m_ControllerTiming[3]                     = {1.0f, 2.0f, 5.0f};
    s32             m_AudioTrackPerLanguage[Languages::COUNT] = {};
    CRenderSettings m_RenderSettings;
    u8              m_MessageFlag = 0;

    f32 RumbleFadeStart() const { return m_ControllerTiming[1]; }
    f32 RumbleFadeEnd() const { return m_ControllerTiming[2]; }
};
