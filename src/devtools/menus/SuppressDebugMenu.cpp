/*
 * Builds a debug page of three on/off rows, each bound by pointer to a field of
 * DebugSettings::SubsystemControl, so the menu keeps no copy of the switches.
 */
#include "devtools/menus/SuppressDebugMenu.h"

#include "debug/DebugI.h"
#include "debug/DebugSettings.h"

CWidget* CSuppressDebugMenu::Make() { return new (std::nothrow) CSuppressDebugMenu(CJoystick()); }

CSuppressDebugMenu::CSuppressDebugMenu(CJoystick joystick) : CStandardDebugMenu(joystick)
{
    AddRow(*this, TextWidget(0, "Suppress", nullptr));
    AddRow(*this, BooleanWidget2(SUB_ENTRY_FLAGS, "Suppress particles",
                                 &DebugSettings::SubsystemControl.m_SuppressParticles, false));
    AddRow(*this,
           BooleanWidget2(SUB_ENTRY_FLAGS, "Suppress sound", &DebugSettings::SubsystemControl.m_SuppressSound, false));
    AddRow(*this, BooleanWidget2(SUB_ENTRY_FLAGS, "Suppress rumbles",
                                 &DebugSettings::SubsystemControl.m_SuppressRumbles, false));
    // Comes last, since the rows that can take the focus have to exist first.
    FocusFirstAndRepeat();
}

void CSuppressDebugMenu::Render()
{
    CStandardDebugMenu::Render();
    CDebugI::PrintToScreen(DebugButtonLegendX(), DebugButtonLegendY(), "%s", "Tri/Y:cancel");
}
