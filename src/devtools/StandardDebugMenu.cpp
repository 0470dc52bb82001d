/*
 * Sets up the panel, controller, font and colour the debug menus share, and offers the helpers
 * they use to build rows, fold submenus and draw the legend. Submenus start inactive and empty,
 * and ToggleSubmenu fills one the first time it opens.
 */
#include "devtools/StandardDebugMenu.h"

#include "actors/behaviours/ActorJoystick.h"
#include "debug/DebugI.h"
#include "debug/DebugSettings.h"

CStandardDebugMenu::CStandardDebugMenu(CJoystick joystick)
    : CWidget(FLAG_FOCUSABLE | FLAG_PANEL | FLAG_UP_DOWN_WRAP, nullptr), m_Joystick(joystick)
{
    CActorJoystick::SetJoystick(*this, joystick);
    m_FontId    = 2;
    m_TextColor = DebugSettings::Miscellaneous.m_TextColor;
}

CWidget* CStandardDebugMenu::AddRow(CWidget& container, CWidget* row)
{
    // A failed nothrow allocation arrives here as null, so callers can pass the result of new
    // straight in.
    if (row)
        container.AddChild(row);
    return row;
}

CWidget* CStandardDebugMenu::AddCollapsibleSubmenu(CWidget& container)
{
    CWidget* submenu = new (std::nothrow) CWidget(FLAG_FOCUSABLE | FLAG_BELOW_PREVIOUS | FLAG_UP_DOWN, nullptr);
    if (!submenu)
        return nullptr;
    submenu->SetActive(0);
    return AddRow(container, submenu);
}

void CStandardDebugMenu::ToggleSubmenu(CWidget* submenu, SubmenuBuilder build)
{
    if (!submenu)
        return;
    if (submenu->IsHidden())
    {
        // Rows stay in place while hidden, so reopening does not build them twice.
        if (!submenu->FirstChild() && build)
            build(*submenu);
        submenu->SetActive(1);
    }
    else
        submenu->SetActive(0);
}

void CStandardDebugMenu::FocusFirstAndRepeat()
{
    ChangeFocus(FindFocusAfter(m_pFocus, 0));
    AutoRepeat(0xFFFFFF, 0.3f, 0.9f, 0.01f);
}

float CStandardDebugMenu::RealFrameTime(float dt)
{
    // Divides the time scale out: at scale 0.5 a dt of 0.01 gives 0.02. A scale of zero or less
    // leaves dt as it is, which avoids the division by zero.
    const float scale = DebugSettings::Time.m_TimeScale;
    return scale > 0.0f ? dt / scale : dt;
}

void CStandardDebugMenu::RenderLegend(const char* legend, const x_std::string& message, float messageTime)
{
    if (messageTime > 0.0f)
        CDebugI::PrintToScreen(DebugButtonLegendX(), DebugButtonLegendY(), "%s", message.c_str());
    else
        CDebugI::PrintToScreen(DebugButtonLegendX(), DebugButtonLegendY(), "%s", legend);
}
