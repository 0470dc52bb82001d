/*
 * Builds a debug page whose rows edit DebugSettings::Time and DebugSettings::SingleStep through
 * pointers, with a collapsible block of extra single-step rows that opens from its own row.
 */
#include "devtools/menus/TimeDebugMenu.h"

#include "debug/DebugI.h"
#include "debug/DebugSettings.h"
#include "game/Game.h"
#include "game/GameSettings.h"

CWidget* CTimeDebugMenu::Make() { return new (std::nothrow) CTimeDebugMenu(CJoystick()); }

CTimeDebugMenu::CTimeDebugMenu(CJoystick joystick) : CStandardDebugMenu(joystick)
{
    AddRow(*this, TextWidget(0, "Time", nullptr));
    // The row for controller time scaling takes its label from the game's settings; with no game,
    // settings or text it is left out.
    const char* scaling = g_Game && g_Game->m_pSettings ? g_Game->m_pSettings->m_TimeMenuText : nullptr;
    if (scaling)
        AddRow(*this, BooleanWidget2(ENTRY_FLAGS, scaling, &DebugSettings::Time.m_ControllerTimeScaling, false));
    AddRow(*this,
           FloatWidget(ENTRY_FLAGS, "Time scale", &DebugSettings::Time.m_TimeScale, nullptr, 0.01f, 0.01f, 100.0f));
    AddRow(*this, BooleanWidget2(ENTRY_FLAGS, "Show clock", &DebugSettings::Time.m_ShowClock, false));
    // The identifier is how HandleAccept recognises this row later.
    if (CWidget* step =
            AddRow(*this, BooleanWidget2(ENTRY_FLAGS, "Single-step...", &DebugSettings::SingleStep.m_Enabled, false)))
        step->m_Identifier = ID_SINGLE_STEP;
    m_pSingleStepSubmenu = AddCollapsibleSubmenu(*this);
    FocusFirstAndRepeat();
}

void CTimeDebugMenu::CreateSingleStepSubmenu(CWidget& to)
{
    AddRow(to,
           BooleanWidget2(SUB_ENTRY_FLAGS, "Full-speed cameras", &DebugSettings::SingleStep.m_FullSpeedCameras, false));
    AddRow(to, FloatWidget(SUB_ENTRY_FLAGS, "Fps", &DebugSettings::SingleStep.m_Fps, "%4.1fm", 1.0f, 1.0f, 1000.0f));
}

void CTimeDebugMenu::Render()
{
    CStandardDebugMenu::Render();
    CDebugI::PrintToScreen(DebugButtonLegendX(), DebugButtonLegendY(), "%s", "Tri:cancel");
}

int CTimeDebugMenu::HandleAccept()
{
    const CWidget* focus = FinalFocus();
    // Accept on this row opens or closes the submenu, and the base still gets the same press
    // afterwards, as it does for the other rows.
    if (focus && focus->m_Identifier == ID_SINGLE_STEP)
        ToggleSubmenu(m_pSingleStepSubmenu, CreateSingleStepSubmenu);
    return CStandardDebugMenu::HandleAccept();
}
