/*
 * Keeps bit masks over eight controllers, bit n for controller n, and derives a rumble fade from
 * how long the controllers have been idle. Update polls the input manager once per frame,
 * rebuilding the connected mask and the fade, while the used and disabled masks keep what the
 * setters last put there. The rumble calls go straight to the input manager and do not read the
 * masks, the intensity or the fade.
 */
#include "game/GameControllers.h"

#include "engine/input/InputManager.h"
#include "game/Game.h"
#include "game/GameSettings.h"
#include "game/level/Level.h"

using namespace CPlatformJoystick;

namespace
{
// The cast turns a negative number into a huge one, so one comparison refuses both ends.
bool ValidNumber(Number n) { return (unsigned)n < 8u; }
} // namespace

CGameControllers::CGameControllers()
    : m_connectedMask(0), m_usedMask(0), m_disabledMask(0), m_rumbleDisabledMask(0), m_rumbleIntensity(1.0f),
      m_idleTime(0.0f), m_rumbleFade(1.0f)
{
}

void CGameControllers::Update(float frameTime)
{
    m_idleTime += frameTime;
    m_connectedMask = 0;
    bool usedInput  = false;
    bool otherInput = false;
    for (int n = 0; n < 8; ++n)
    {
        const CInputManager::CDeviceState& r = CInputManager::m_joystick[n];
        if (!r.m_connected)
            continue;
        m_connectedMask |= 1u << n;
        // Buttons on a used controller end the idle time anywhere; those on another controller do
        // so only while the top level is a menu.
        if (r.m_buttonsDown)
            (m_usedMask & (1u << n) ? usedInput : otherInput) = true;
    }
    if (usedInput)
        m_idleTime = 0.0f;
    else if (otherInput && g_Game && g_Game->TopLevel() && g_Game->TopLevel()->IsMenuLevel())
        m_idleTime = 0.0f;

    // The defaults stand in while there is no game or no settings object.
    CGameSettings        defaults;
    const CGameSettings& s = (g_Game && g_Game->m_pSettings) ? *g_Game->m_pSettings : defaults;
    const float          a = s.RumbleFadeStart();
    const float          b = s.RumbleFadeEnd();
    if (m_idleTime < a)
        m_rumbleFade = 1.0f;
    else if (m_idleTime < b)
        m_rumbleFade = (b - m_idleTime) / (b - a);
    else
        m_rumbleFade = 0.0f;
}

int CGameControllers::NumberOfConnectedControllers() const { return __builtin_popcount(m_connectedMask); }

// Numbers outside 0 to 7 are refused rather than shifted into other bits.
void CGameControllers::SetUsed(Number n, int used)
{
    if (!ValidNumber(n))
        return;
    if (used)
        m_usedMask |= 1u << n;
    else
        m_usedMask &= ~(1u << n);
}

void CGameControllers::Disable(Number n, int disable)
{
    if (!ValidNumber(n))
        return;
    if (disable)
        m_disabledMask |= 1u << n;
    else
        m_disabledMask &= ~(1u << n);
}

void CGameControllers::Enable(Number n, int enable) { Disable(n, !enable); }

void CGameControllers::PauseRumble(Number n)
{
    if (ValidNumber(n) && CInputManager::m_joystick[n].m_connected)
        CInputManager::RumblePause(n);
}

void CGameControllers::ResumeRumble(Number n)
{
    if (ValidNumber(n) && CInputManager::m_joystick[n].m_connected)
        CInputManager::RumbleResume(n);
}

void CGameControllers::KillRumble(Number n)
{
    if (ValidNumber(n) && CInputManager::m_joystick[n].m_connected)
        CInputManager::RumbleStop(n);
}

void CGameControllers::PauseAllRumbles()
{
    for (int n = 0; n < 8; ++n)
        PauseRumble((Number)n);
}

void CGameControllers::ResumeAllRumbles()
{
    for (int n = 0; n < 8; ++n)
        ResumeRumble((Number)n);
}

void CGameControllers::KillAllRumbles()
{
    for (int n = 0; n < 8; ++n)
        KillRumble((Number)n);
}

// Returns the lowest controller in the mask, so 0x6 gives number 1. NUM_JOYSTICKS means that none
// of the low eight bits is set.
Number CGameControllers::FindController(unsigned int mask)
{
    for (int n = 0; n < 8; ++n)
        if (mask & (1u << n))
            return (Number)n;
    return NUM_JOYSTICKS;
}

void CGameControllers::SetRumbleIntensity(float intensity)
{
    m_rumbleIntensity = intensity <= 0.0f ? 0.0f : (intensity < 1.0f ? intensity : 1.0f);
}
