#include "debug/StandardDebugMenu.h"

#include "engine/input/InputManager.h"

void CStandardDebugMenu::Update(float dt)
{
    CWidget::Update(dt);
    const CInputManager::CDeviceState& d = CInputManager::m_joystick[m_Joystick.Number() & 7];
    if (d.m_buttonsJustDown && !HasEnded())
        HandleButtonsJustPressed(d.m_buttonsJustDown, d.m_buttonsDown);
}

int CStandardDebugMenu::HandleButtonsJustPressed(unsigned int justPressed, unsigned int)
{
    int result = 0;
    if (justPressed & CPlatformJoystick::BUTTON_UP)
        if (CWidget* w = FindFocusAfter(FinalFocus(), -1))
        {
            ChangeFocus(w);
            result = 1;
        }
    if (justPressed & CPlatformJoystick::BUTTON_DOWN)
        if (CWidget* w = FindFocusAfter(FinalFocus(), 1))
        {
            ChangeFocus(w);
            result = 1;
        }
    if (FinalFocus() && (justPressed & (CPlatformJoystick::BUTTON_LEFT | CPlatformJoystick::BUTTON_RIGHT)))
    {
        FinalFocus()->Adjust((justPressed & CPlatformJoystick::BUTTON_LEFT) ? -1 : 1);
        result = 1;
    }
    return result;
}
