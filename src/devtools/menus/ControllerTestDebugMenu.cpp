#include "devtools/menus/ControllerTestDebugMenu.h"

#include "data/text/Font.h"
#include "data/text/Fonts.h"
#include "engine/input/InputManager.h"
#include "game/Game.h"
#include "ui/VariableEditWidgets.h"

#include <cstdio>

namespace
{
struct CTestButton
{
    u32         m_Bit;
    const char* m_Name;
};
const CTestButton kTestButtons[16] = {
    {0x1, "DPad up"},    {0x2, "DPad right"},    {0x4, "DPad down"},  {0x8, "DPad left"},
    {0x10, "L.Sh. top"}, {0x20, "L.Sh. bottom"}, {0x40, "R.Sh. top"}, {0x80, "R.Sh. bottom"},
    {0x100, "Select"},   {0x200, "Start"},       {0x400, "Triangle"}, {0x800, "Circle"},
    {0x1000, "Cross"},   {0x2000, "Square"},     {0x4000, "L.Stick"}, {0x8000, "R.Stick"},
};

void AddTestLine(std::vector<CControllerTestDebugMenu::CLine>& out, float x, float y, const char* text)
{
    CControllerTestDebugMenu::CLine line;
    line.m_X    = x;
    line.m_Y    = y;
    line.m_Text = text;
    out.push_back(line);
}
} // namespace

CWidget* CControllerTestDebugMenu::Make() { return new (std::nothrow) CControllerTestDebugMenu(CJoystick()); }

CControllerTestDebugMenu::CControllerTestDebugMenu(CJoystick joystick) : CStandardDebugMenu(joystick)
{
    AddRow(*this, TextWidget(ENTRY_FLAGS, "Controller test", nullptr));
}

CControllerTestDebugMenu::~CControllerTestDebugMenu() = default;

void CControllerTestDebugMenu::Update(float dt)
{
    // The widget update is left out on purpose: only the Triangle hold acts.
    if (VariableEditWidgets::HeldButtons(*this) & CPlatformJoystick::BUTTON_TRIANGLE)
        m_HoldTime += dt;
    else
        m_HoldTime = 0.0f;
    if (m_HoldTime >= 2.0f)
        Exit();
}

void CControllerTestDebugMenu::Lines(std::vector<CLine>& out) const
{
    AddTestLine(out, DebugButtonLegendX(), DebugButtonLegendY(), "Tri:cancel (hold down 2 sec)");
    float y = 35.0f;
    for (int n = 0; n < 8; ++n)
    {
        const CInputManager::CDeviceState& s = CInputManager::m_joystick[n];
        if (!s.m_connected)
            continue;
        char text[160];
        y += 20.0f;
        std::snprintf(text, sizeof text, "%i: D:%06x U:%06x P:%06x R:%06x", n, s.m_buttonsDown, s.m_buttonsUp,
                      s.m_buttonsJustDown, s.m_buttonsJustUp);
        AddTestLine(out, 40.0f, y, text);
        y += 20.0f;
        std::snprintf(text, sizeof text, "   Axis 0:%4.3f 1:%4.3f 2:%4.3f 3:%4.3f", s.m_axis[0], s.m_axis[1],
                      s.m_axis[2], s.m_axis[3]);
        AddTestLine(out, 40.0f, y, text);
        y += 20.0f;
        for (const CTestButton& b : kTestButtons)
        {
            const float value =
                CInputManager::JoystickButtonValue((CPlatformJoystick::Number)n, (CPlatformJoystick::Button)b.m_Bit);
            const int down = (s.m_buttonsDown & b.m_Bit) ? 1 : 0;
            if (value <= 0.0f && !down)
                continue;
            char name[16];
            std::snprintf(name, sizeof name, "%-12s", b.m_Name);
            std::snprintf(text, sizeof text, "     %s (%06x) %i %4.3f", name, b.m_Bit, down, value);
            AddTestLine(out, 40.0f, y, text);
            y += 20.0f;
        }
    }
}

void CControllerTestDebugMenu::Render()
{
    CStandardDebugMenu::Render();
    const CFont* font = g_Game && g_Game->m_pFonts ? g_Game->m_pFonts->Font(2) : nullptr;
    if (!font)
        return;
    std::vector<CLine> lines;
    Lines(lines);
    for (const CLine& line : lines)
        font->PrintString(line.m_X, line.m_Y, line.m_Text.c_str(), 1.0f, 1.0f, 0, 0, 0, 0);
}
