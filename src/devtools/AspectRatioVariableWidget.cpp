/*
 * Steps the enumeration through the base class, then gives every camera on the level stack the
 * aspect the render settings now ask for.
 */
#include "devtools/AspectRatioVariableWidget.h"

#include "cameras/Camera.h"
#include "debug/DebugSettings.h"
#include "game/Game.h"
#include "game/level/Level.h"

int CAspectRatioVariableWidget::HandleLeft()
{
    // The base step runs first, so that the cameras are set from the setting as it stands
    // afterwards.
    const int result = CIntegerEnumerationVariableWidget::HandleLeft();
    SetCameraAspectRatios();
    return result;
}

int CAspectRatioVariableWidget::HandleRight()
{
    const int result = CIntegerEnumerationVariableWidget::HandleRight();
    SetCameraAspectRatios();
    return result;
}

void CAspectRatioVariableWidget::SetCameraAspectRatios()
{
    if (!g_Game)
        return;
    // Any nonzero setting counts as wide.
    const bool wide = DebugSettings::Rendering.m_AspectRatio != 0;
    // Testing before the decrement lets the unsigned index reach 0 and skips an empty stack: two
    // levels are visited as 1, then 0.
    for (size_t i = g_Game->m_LevelStack.size(); i-- > 0;)
    {
        const CLevel* level = g_Game->m_LevelStack[i];
        for (int c = level->CameraCount(); c-- > 0;)
            if (CCamera* camera = level->Camera(c))
            {
                camera->RecomputeStaleMatrices();
                if (wide)
                    camera->m_View.SetAspectWidthAndHeight(16.0f, 9.0f);
                else
                    camera->m_View.SetAspectWidthAndHeight(4.0f, 3.0f);
            }
    }
}
