/*
 * Builds a titled panel whose single integer row edits the camera behaviour's static gun-fu mode
 * in place, from -1 to 20, setting up its own controller and font without the CStandardDebugMenu
 * base.
 */
#include "devtools/menus/CameraMenu.h"

#include "actors/behaviours/ActorJoystick.h"
#include "devtools/StandardDebugMenu.h"
#include "player/CorvaneCameraBehavior.h"

CWidget* CCameraMenu::Make() { return new (std::nothrow) CCameraMenu(CJoystick()); }

CCameraMenu::CCameraMenu(CJoystick joystick) : CWidget(FLAG_FOCUSABLE | FLAG_PANEL | FLAG_UP_DOWN_WRAP, nullptr)
{
    CActorJoystick::SetJoystick(*this, joystick);
    m_FontId = 2;
    AddChild(TextWidget(0, "Camera", nullptr));
    AddChild(IntegerWidget(CStandardDebugMenu::ENTRY_FLAGS, "Gun-Fu Camera Mode",
                           &CCorvaneCameraBehavior::s_eGFCameraMode, "%i", -1, 20));
}
