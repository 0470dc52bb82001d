// The game's view of the controller set: which are connected, used, disabled
// or may not rumble, the global rumble intensity and the idle fade.
#pragma once

#include "base/x_types.h"
#include "engine/input/Joystick.h"

class CGameControllers
{
public:
    CGameControllers();

    void Update(float frameTime);
    int  NumberOfConnectedControllers() const;

    void SetUsed(CPlatformJoystick::Number n, int used);
    void SetAllNotUsed() { m_usedMask = 0; }
    void SetAllUsed() { m_usedMask = ALL_CONTROLLERS; }
    void Disable(CPlatformJoystick::Number n, int disable);
    void Enable(CPlatformJoystick::Number n, int enable);
    void EnableAll() { m_disabledMask = 0; }
    void DisableAll() { m_disabledMask = ALL_CONTROLLERS; }
    void EnableAllRumbles() { m_rumbleDisabledMask = 0; }
    void DisableAllRumbles() { m_rumbleDisabledMask = ALL_CONTROLLERS; }
    void PauseRumble(CPlatformJoystick::Number n);
    void ResumeRumble(CPlatformJoystick::Number n);
    void KillRumble(CPlatformJoystick::Number n);
    void PauseAllRumbles();
    void ResumeAllRumbles();
    void KillAllRumbles();

    static CPlatformJoystick::Number FindController(unsigned int mask);
    CPlatformJoystick::Number        FirstUsedController() const { return FindController(m_usedMask); }
    void                             SetRumbleIntensity(float intensity);

    // The value that stands for every controller in the masks.
    static const u32 ALL_CONTROLLERS = 0x7FFFFFFF;

    u32 m_connectedMask;
    u32 m_usedMask;
    u32 m_disabledMask;
    u32 m_rumbleDisabledMask;
    f32 m_rumbleIntensity;
    f32 m_idleTime;
    f32 m_rumbleFade;
};
