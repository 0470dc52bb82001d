#include "player/PlayerController.h"

#include "engine/input/InputManager.h"
#include "player/Player.h"

void CPlayerController::Update(float dt)
{
    // Right on the stick turns the aim clockwise seen from above.
    const float x = CInputManager::m_joystick[0].m_axis[CPlatformJoystick::AXIS_RIGHT_X];
    m_AimYaw -= x * AimTurnRate * dt;
}

matrix4 CPlayerController::TargetingMatrix() const
{
    matrix4 m;
    m.Identity();
    if (!m_pPlayer)
        return m;
    m               = m_pPlayer->ObjectToWorld();
    const vector3 t = m.GetTranslation();
    m.SetTranslation(vector3(0.0f, 0.0f, 0.0f));
    m.RotateY(m_AimYaw);
    m.SetTranslation(t + vector3(0.0f, m_pPlayer->CurrentProperties().Get(CPlayerProperties::CYO), 0.0f));
    return m;
}

vector3 CPlayerController::TargetVector() const
{
    // The Z row points back towards the camera.
    vector3 v = -TargetingMatrix().GetRow(2);
    if (v.LengthSquared() > 0.0f)
        v.Normalize();
    return v;
}

vector3 CPlayerController::TargetPosition() const
{
    const matrix4 m = TargetingMatrix();
    return m.GetTranslation() + TargetVector() * m_TargetingRange;
}
