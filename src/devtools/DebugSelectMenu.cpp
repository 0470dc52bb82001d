/*
 * Fills the root debug menu in its constructor: four submenus, each handed over as a maker
 * function, then the default ones, then an empty text row that sets the version line apart from
 * the entries.
 */
#include "devtools/DebugSelectMenu.h"

#include "base/x_stdio.h"
#include "devtools/menus/CameraMenu.h"
#include "devtools/menus/DebugControllerOptionMenu.h"
#include "devtools/menus/MainAIMenu.h"
#include "devtools/menus/MainDebugMenu.h"

CDebugSelectMenu::CDebugSelectMenu(CJoystick joystick) : CCommonSelectMenu(joystick)
{
    AddSubmenu("Debug", CMainDebugMenu::Make);
    AddSubmenu("AI Settings", CMainAIMenu::Make);
    AddSubmenu("Corvane Options", CDebugControllerOptionMenu::Make);
    AddSubmenu("Camera", CCameraMenu::Make);
    AddDefaultSubmenus();
    AddRow(*this, TextWidget(ENTRY_FLAGS, "", nullptr));
    char version[64];
    x_sprintf(version, "Version %di, %s", 136, "Jun 30 2004");
    AddRow(*this, TextWidget(ENTRY_FLAGS, version, nullptr));
}
