// The step factors of the edit widgets: Left and Right change a value by its
// step times 10, 100 or 1000 while L1/R1, L2/R2 or both shoulder buttons of
// that side are held.
#pragma once

#include "actors/behaviours/ActorJoystick.h"
#include "engine/input/InputManager.h"
#include "engine/input/Joystick.h"

namespace VariableEditWidgets
{
inline int DecrementFactor(unsigned int held)
{
    const unsigned int l1 = CPlatformJoystick::BUTTON_L1, l2 = CPlatformJoystick::BUTTON_L2;
    if ((held & (l1 | l2)) == (l1 | l2))
        return 1000;
    return (held & l2) ? 100 : (held & l1) ? 10 : 1;
}

inline int IncrementFactor(unsigned int held)
{
    const unsigned int r1 = CPlatformJoystick::BUTTON_R1, r2 = CPlatformJoystick::BUTTON_R2;
    if ((held & (r1 | r2)) == (r1 | r2))
        return 1000;
    return (held & r2) ? 100 : (held & r1) ? 10 : 1;
}

// The held buttons of the controller an editor is bound to; none when it is
// bound to none.
inline unsigned int HeldButtons(const CActor& editor)
{
    const CActorJoystick* joystick = CActorJoystick::FindJoystick(editor);
    if (!joystick || (unsigned int)joystick->m_Joystick >= 8)
        return 0;
    return CInputManager::m_joystick[joystick->m_Joystick].m_buttonsDown;
}
} // namespace VariableEditWidgets
