/*
 * Sets yaw to the camera's less half a turn, with zero pitch and roll, before drawing.
 */
#include "ai/BillboardAI.h"

#include "cameras/Camera.h"
#include "game/level/Level.h"

void CBillboardAI::Render()
{
    const CActor* camera = m_pLevel ? m_pLevel->m_pCurrentCamera : nullptr;
    if (camera)
    {
        radian3 r;
        camera->GetRotations(&r);
        SetRotations(0.0f, r.yaw - X_PI, 0.0f);
    }
    CCorvaneActor::Render();
}
