/*
 * Builds a focusable panel with wrapping rows, tied to one controller and coloured from the debug
 * settings at construction.
 */
#include "debug/StandardDebugMenu.h"

#include "actors/behaviours/ActorJoystick.h"
#include "debug/DebugSettings.h"

CStandardDebugMenu::CStandardDebugMenu(CJoystick joystick)
    : CWidget(FLAG_FOCUSABLE | FLAG_PANEL | FLAG_UP_DOWN_WRAP, nullptr), m_Joystick(joystick)
{
    CActorJoystick::SetJoystick(*this, joystick);
    m_FontId    = 2;
    m_TextColor = DebugSettings::Miscellaneous.m_TextColor;
}
