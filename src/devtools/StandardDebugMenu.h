// The base of the debug menus: a panel of rows read from one controller,
// printed in the debug font and the debug text colour, whose up and down
// wrap around. Cancel ends the menu.
#pragma once

#include "actors/engine/Widget.h"
#include "engine/input/Joystick.h"

class CStandardDebugMenu : public CWidget
{
public:
    explicit CStandardDebugMenu(CJoystick joystick);

    int HandleCancel() override
    {
        End();
        return 1;
    }

    // Row flags: top-level entries, and entries inside a submenu.
    enum : unsigned int
    {
        ENTRY_FLAGS     = FLAG_BELOW_PREVIOUS,
        SUB_ENTRY_FLAGS = FLAG_BELOW_PREVIOUS | FLAG_FOCUSABLE,
    };
    typedef void (*SubmenuBuilder)(CWidget& container);

    // Adds the widget as the next row of the container; returns it (null
    // stays null).
    static CWidget* AddRow(CWidget& container, CWidget* row);
    // A hidden collapsible submenu, added as the next row.
    static CWidget* AddCollapsibleSubmenu(CWidget& container);
    // Shows a hidden submenu, building it first when it has no rows yet, or
    // hides a shown one.
    static void ToggleSubmenu(CWidget* submenu, SubmenuBuilder build);
    // Every menu ends its construction so: focus on the first focusable row,
    // and auto-repeat on all buttons.
    void FocusFirstAndRepeat();
    // The frame time the menus that run in real time use.
    static float RealFrameTime(float dt);
    // Hands the legend, or the message while one is shown, to the debug text.
    static void RenderLegend(const char* legend, const x_std::string& message, float messageTime);

    CJoystick m_Joystick;
};
