// The debug demon: a free camera flown with a controller. While seeking it
// replaces the level's cameras and shows tips; pointed at an actor it can
// possess it (the host) and drive, turn, scale, animate and orbit it, or
// record its motion as a performance. Each level keeps its live demons in a
// CDebugDemons list.
#pragma once

#include "base/safe_ptr.h"
#include "base/x_string.h"
#include "base/x_types.h"
#include "cameras/Camera.h"
#include "engine/input/Joystick.h"
#include "player/JoystickHandler.h"

#include <vector>

class CPerformance;
class CPerformanceGroup;
class CPerformanceGroups;

// 0 inside the dead zone (|v| < 0.05), then running from 0 at its edge to ±1.
float AdjustedJoystickValue(float v);

class CDebugDemon : public CCamera
{
public:
    typedef CJoystickHandler<CDebugDemon, int, int> CHandler;

    // m_Flags bits.
    enum : u32
    {
        FLAG_HOST_KEEPS_GRAVITY     = 0x1,
        FLAG_HOST_FACES_TRAVEL      = 0x2,
        FLAG_SHOW_POSITION          = 0x4,
        FLAG_SHOW_TARGET_SUMMARY    = 0x8,
        FLAG_FREEZE_PLAYERS         = 0x10,
        FLAG_HOST_MOVES_BY_VELOCITY = 0x20,
    };

    struct CConfiguration
    {
        u32                m_TextButton     = 0x2;
        u32                m_PossessButton  = 0x4;
        u32                m_CancelButton   = 0x1;
        const char* const* m_TipTextLines   = m_DefaultTipTextLines; // null: none
        u32                m_ForwardButton  = 0x400;
        u32                m_BackwardButton = 0x1000;
        u32                m_LeftButton     = 0x2000;
        u32                m_RightButton    = 0x800;
        u32                m_Flags          = 0;
        s32                m_ControlMode    = 0;
    };
    static const char* const m_DefaultTipTextLines[];

    struct CModeButtons
    {
        s32 joystick; // 8 in the type data stands for the host controller
        s32 mode;
        u32 press; // all just pressed
        u32 hold;  // all held
    };

    CDebugDemon(CJoystick demonJoystick, CJoystick hostJoystick, const CConfiguration& configuration);
    ~CDebugDemon() override;

    static inline const dynamic_cast_info_type m_dynamic_cast_info{&CCamera::m_dynamic_cast_info};
    const dynamic_cast_info_type*              dynamic_cast_info() const override { return &m_dynamic_cast_info; }

    void Update(float dt) override;
    void Render() override { CActor::Render(); }
    void Setup() override;
    void End() override;
    // Leaves the level's list, so that a demon deleted without End is not
    // counted.
    void HandleBeingRemovedFromLevel() override;

    void    ReleaseCameraAndPlayer();
    void    StartSeeking() {}
    void    SetSteeringJoystickActions();
    void    MoveCamera(float dt, float v);
    void    MaybeChangeEyeHeight(float dt, float raise, float lower);
    void    ToggleFirstPersonView();
    void    ScaleHost(float dt, float v);
    void    MoveDemon(float dt, float forward, float side, float up);
    void    MoveHost(float dt, float forward, float side, float up, int forward3D, int cameraRelative);
    void    TurnDemon(float dt, float pitch, float yaw);
    void    TurnCamera(float dt, float pitch, float yaw);
    void    TurnHost(float dt, float pitch, float yaw);
    void    ShowHostInfo() const;
    void    HandleSpecialButtonsWhileSeeking(CJoystick joystick);
    void    HandleSpecialButtonsWhilePossessing(CJoystick) {}
    void    UseJoystick(int on) { m_UseJoystick = on; }
    void    UpdateShiftSpeed(float dt, bool moving);
    void    ReleaseHost();
    void    PreviousAnimationButtonWasPressed(float, float);
    void    NextAnimationButtonWasPressed(float, float);
    void    NextControlModeButtonWasPressed(float, float);
    CActor* PossessionTarget() const;
    void    PossessTarget();
    void    Possess(CActor* host, const char* proxyName);
    CActor* Host() const { return m_Host.get(); }
    float   SpeedFactor() const;
    bool    HostIsPlayer() const;
    // The control mode's text, "?" outside 0-4.
    static const char* ControlModeText(int mode);

    // Records the host (or the actor the proxy name gives) as a new
    // performance of GROUP: at once (kind 0) or from D-pad left (kind 1).
    // 1 when started; 0 with the reason in MESSAGE. Defined with the game's
    // performance menus (DebugDemonPerformance.cpp).
    int  RecordNewPerformance(CPerformanceGroup* group, int groupIndex, CPerformanceGroups* groups, int kind,
                              float sampleTime, float synchronizationPeriod, x_std::string& message);
    void EndPerformance();

    // Weak: a host destroyed while possessed ends the possession at the next
    // update instead of leaving a dangling pointer.
    safe_ptr<CActor>          m_Host;
    CPerformance*             m_Performance = nullptr; // the recording in progress, owned by its group
    x_std::string             m_HostName;
    x_std::string             m_ProxyName;
    CJoystick                 m_DemonJoystick;
    CJoystick                 m_HostJoystick;
    std::vector<CModeButtons> m_ModeButtons;
    s32                       m_ControlMode;
    f32                       m_EyeHeight           = 1.0f;
    s32                       m_FirstPerson         = 0;
    s32                       m_SavedControlMode    = 0;
    u32                       m_HostCauseButtons    = 0;
    s32                       m_HostWasUpdating     = 0;
    s32                       m_HostModeWasManaged  = 0;
    s32                       m_HostModeWasUpdated  = 0;
    s32                       m_HostPublicSetting64 = 0;
    s32                       m_ShowText            = 1;
    s32                       m_UseJoystick         = 1;
    CConfiguration            m_Configuration;
    f32                       m_ShiftTime          = 0.0f;
    s32                       m_SpeedIndex         = 0;
    s32                       m_SelectedSpeedIndex = 2;
    bool                      m_ShiftMoved         = false;
    f32                       m_CameraDistance     = 10.0f;
    s32                       m_AnimationIndex     = -1;
    s32                       m_CamerasTaken       = 0;
    // The four steering values; named one by one so the handler rows can
    // point at each.
    f32      m_Steering0 = 0.0f, m_Steering1 = 0.0f, m_Steering2 = 0.0f, m_Steering3 = 0.0f;
    f32      m_RaiseValue = 0.0f;
    f32      m_LowerValue = 0.0f;
    CHandler m_BasicJoystickHandler{false};
    CHandler m_SteeringJoystickHandler{false};
    s32      m_Possessing = 0; // set while a host is held, so a vanished one is noticed

    static int  m_PossessAsProxy;
    static char m_NameOfLastNonProxyPossessedActor[200];

    static const CHandler::CAction m_BasicJoystickActions[2];
    static const CHandler::CAction m_DemonSteeringActionsScheme1[4];
    static const CHandler::CAction m_DemonSteeringActionsScheme2[4];
    static const CHandler::CAction m_HostSteeringActions[7];

private:
    void ClearHandlerValues();
    // The possession's bookkeeping cleared; the host (when still there) is
    // not touched.
    void ForgetHost();
    void PlaceCamera(float dt);
    void ShowTexts() const;
    void Display(const char* text, float seconds) const;
};

// A level's live demons.
class CDebugDemons
{
public:
    // The demons still alive: the game camera suggests nothing while any fly.
    int          DemonCount() const { return (int)m_Demons.size(); }
    CDebugDemon* Demon(int i) const { return i >= 0 && i < DemonCount() ? m_Demons[(size_t)i] : nullptr; }
    void         AddDemon(CDebugDemon* demon);
    void         RemoveDemon(CDebugDemon* demon);
    CDebugDemon* DemonWithHostJoystick(CPlatformJoystick::Number number) const;
    // For every demon on that host controller: possessing sets the second
    // flag, seeking the first.
    void CheckDemons(int& seeking, int& possessing, CJoystick joystick) const;
    u32  WidgetIdOfLastCreatedDemon() const { return m_WidgetIdOfLastCreatedDemon; }
    void SetWidgetIdOfLastCreatedDemon(u32 id) { m_WidgetIdOfLastCreatedDemon = id; }

    std::vector<CDebugDemon*> m_Demons;
    u32                       m_WidgetIdOfLastCreatedDemon = 0;
};
