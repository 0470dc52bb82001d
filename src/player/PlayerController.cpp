#include "player/PlayerController.h"

#include "player/Player.h"

using namespace CPlatformJoystick;

namespace
{
typedef CPlayerController            PC;
typedef PC::JoystickHandler::CAction Row;
constexpr int                        kNoAxis = PC::JoystickHandler::NO_AXIS;
} // namespace

PC::JoystickHandler::CAction CPlayerController::m_playerJoystickActions[ACTION_COUNT] = {
    {0, 0, kNoAxis, 0, AXIS_LEFT_X, nullptr, nullptr, nullptr, nullptr, nullptr, &PC::m_LeftStickX,
     ACTION_LEFT_STICK_X},
    {0, 0, kNoAxis, 0, AXIS_LEFT_Y, nullptr, nullptr, nullptr, nullptr, nullptr, &PC::m_LeftStickY,
     ACTION_LEFT_STICK_Y},
    {0, 0, kNoAxis, 0, AXIS_RIGHT_X, nullptr, nullptr, nullptr, nullptr, nullptr, &PC::m_RightStickX,
     ACTION_RIGHT_STICK_X},
    {0, 0, kNoAxis, 0, AXIS_RIGHT_Y, nullptr, nullptr, nullptr, nullptr, nullptr, &PC::m_RightStickY,
     ACTION_RIGHT_STICK_Y},
    {BUTTON_R3, 0, kNoAxis, 0, kNoAxis, &PC::HandleCameraSnapToPlayerPress, nullptr, nullptr, nullptr, nullptr, nullptr,
     ACTION_CAMERA_SNAP},
    {BUTTON_R1, BUTTON_SQUARE, kNoAxis, 0, kNoAxis, &PC::HandleFirePress, &PC::HandleFireHold, &PC::HandleFireRelease,
     nullptr, nullptr, nullptr, ACTION_FIRE},
    {BUTTON_START, 0, kNoAxis, 0, kNoAxis, &PC::HandlePausePress, nullptr, nullptr, nullptr, nullptr, nullptr,
     ACTION_PAUSE},
    {BUTTON_L1, 0, kNoAxis, 0, kNoAxis, &PC::HandleSpecialAttackPress, &PC::HandleSpecialAttackHold,
     &PC::HandleSpecialAttackRelease, nullptr, nullptr, nullptr, ACTION_SPECIAL_ATTACK},
    {BUTTON_CIRCLE, 0, kNoAxis, 0, kNoAxis, &PC::HandleActionPress, nullptr, &PC::HandleActionRelease, nullptr, nullptr,
     nullptr, ACTION_ACTION},
    {BUTTON_SQUARE, 0, kNoAxis, 0, kNoAxis, &PC::HandleEvadePress, nullptr, nullptr, nullptr, nullptr, nullptr,
     ACTION_EVADE},
    {BUTTON_TRIANGLE, 0, kNoAxis, 0, kNoAxis, &PC::HandleTakeHostagePress, nullptr, nullptr, nullptr, nullptr, nullptr,
     ACTION_TAKE_HOSTAGE},
    {BUTTON_RIGHT, BUTTON_DOWN, kNoAxis, 0, kNoAxis, &PC::HandleWeaponSelectUpPress, nullptr, nullptr, nullptr, nullptr,
     nullptr, ACTION_WEAPON_SELECT_UP},
    {BUTTON_LEFT, BUTTON_DOWN, kNoAxis, 0, kNoAxis, &PC::HandleWeaponSelectDownPress, nullptr, nullptr, nullptr,
     nullptr, nullptr, ACTION_WEAPON_SELECT_DOWN},
    {BUTTON_R2, 0, kNoAxis, 0, kNoAxis, &PC::HandleReloadPress, nullptr, nullptr, nullptr, nullptr, nullptr,
     ACTION_RELOAD},
    {BUTTON_L1 | BUTTON_R1, 0, kNoAxis, 0, kNoAxis, &PC::HandleDebugFlyPress, &PC::HandleDebugFlyHold, nullptr, nullptr,
     nullptr, nullptr, ACTION_DEBUG_FLY},
    {BUTTON_CROSS, 0, kNoAxis, 0, kNoAxis, &PC::HandleMeleeAttackPress, &PC::HandleMeleeAttackHold, nullptr,
     &PC::HandleMeleeAttackRest, nullptr, nullptr, ACTION_MELEE_ATTACK},
};

CPlayerController::CPlayerController() : m_JoystickHandler(false)
{
    m_JoystickHandler.SetActions(m_playerJoystickActions, ACTION_COUNT);
    const float twenty          = 20.0f * X_DEG_TO_RAD;
    m_ShootingGalleryExtents[0] = -twenty;
    m_ShootingGalleryExtents[1] = twenty;
    m_ShootingGalleryExtents[2] = -twenty;
    m_ShootingGalleryExtents[3] = twenty;
    m_TargetingMatrix.Identity();
    m_ArmsDownTimer.m_Duration = 0.5f;
    m_ArmsDownTimer.AddTimerObserver(this);
}

void CPlayerController::Trace(HandlerId id, float time)
{
    CHandlerTrace& t = m_HandlerTrace[id];
    ++t.m_Calls;
    t.m_Time  = time;
    t.m_Order = ++m_HandlerSequence;
}

// Stand-in until the player's actions: every handler only notes that it ran.
void CPlayerController::HandleCameraSnapToPlayerPress(float time, float) { Trace(H_CAMERA_SNAP_PRESS, time); }
void CPlayerController::HandleFirePress(float time, float) { Trace(H_FIRE_PRESS, time); }
void CPlayerController::HandleFireHold(float time, float) { Trace(H_FIRE_HOLD, time); }
void CPlayerController::HandleFireRelease(float time) { Trace(H_FIRE_RELEASE, time); }
void CPlayerController::HandlePausePress(float time, float) { Trace(H_PAUSE_PRESS, time); }
void CPlayerController::HandleSpecialAttackPress(float time, float) { Trace(H_SPECIAL_ATTACK_PRESS, time); }
void CPlayerController::HandleSpecialAttackHold(float time, float) { Trace(H_SPECIAL_ATTACK_HOLD, time); }
void CPlayerController::HandleSpecialAttackRelease(float time) { Trace(H_SPECIAL_ATTACK_RELEASE, time); }
void CPlayerController::HandleActionPress(float time, float) { Trace(H_ACTION_PRESS, time); }
void CPlayerController::HandleActionRelease(float time) { Trace(H_ACTION_RELEASE, time); }
void CPlayerController::HandleEvadePress(float time, float) { Trace(H_EVADE_PRESS, time); }
void CPlayerController::HandleTakeHostagePress(float time, float) { Trace(H_TAKE_HOSTAGE_PRESS, time); }
void CPlayerController::HandleWeaponSelectUpPress(float time, float) { Trace(H_WEAPON_SELECT_UP_PRESS, time); }
void CPlayerController::HandleWeaponSelectDownPress(float time, float) { Trace(H_WEAPON_SELECT_DOWN_PRESS, time); }
void CPlayerController::HandleReloadPress(float time, float) { Trace(H_RELOAD_PRESS, time); }
void CPlayerController::HandleDebugFlyPress(float time, float) { Trace(H_DEBUG_FLY_PRESS, time); }
void CPlayerController::HandleDebugFlyHold(float time, float) { Trace(H_DEBUG_FLY_HOLD, time); }
void CPlayerController::HandleMeleeAttackPress(float time, float) { Trace(H_MELEE_PRESS, time); }
void CPlayerController::HandleMeleeAttackHold(float time, float)
{
    m_MeleeHoldTime = time;
    Trace(H_MELEE_HOLD, time);
}
void CPlayerController::HandleMeleeAttackRest(float time)
{
    m_MeleeRestTime = time;
    Trace(H_MELEE_REST, time);
}
// Stand-in until the player's actions: the arms stay where they are.
void CPlayerController::HandleTimeExpired(const CTimer&) {}
// Stand-in until the player's actions: no weapon changes.
void CPlayerController::SelectWeapon(int) {}
// Stand-in until the player's actions: no weapon type follows.
int CPlayerController::NextWeaponType(int) { return 0; }

void CPlayerController::SetPlayer(CPlayer* player) { m_pPlayer = player; }

void CPlayerController::SetTargetingYaw(float yaw)
{
    const vector3 origin = m_TargetingMatrix.GetTranslation();
    m_TargetingYaw       = yaw;
    m_TargetingMatrix.SetRotation(radian3(0.0f, yaw, 0.0f));
    m_TargetingMatrix.SetTranslation(origin);
}
CInventoryManager* CPlayerController::InventoryManager() const
{
    return m_pPlayer ? m_pPlayer->InventoryManager() : nullptr;
}
void CPlayerController::Update(float) {}
void CPlayerController::ResetTargetingValues() { ++m_TargetingResets; }
void CPlayerController::SetupBlindFireTargeting(const vector3& point)
{
    m_BlindFireTarget = point;
    ++m_BlindFireCount;
}
void        CPlayerController::UpdateTargeting(float) {}
void        CPlayerController::UpdateTargetingSystem(float) {}
void        CPlayerController::UpdateFirstPerson(float) {}
void        CPlayerController::GetHeading(vector3& out) { out.Zero(); }
void        CPlayerController::GetHeadPitch(float& out) const { out = 0.0f; }
void        CPlayerController::UpdateCameraPitch(float) {}
void        CPlayerController::UpdateDebugFly(float) {}
int         CPlayerController::IsInvertYEnabled() const { return 0; }
void        CPlayerController::SetControllerState(int state) { m_ControllerState = state; }
bool        CPlayerController::IsButtonEnabled(ControllerButton) const { return true; }
void        CPlayerController::AdjustInputForDeadZone(float&) {}
void        CPlayerController::AdjustInputForButtonSettings() {}
void        CPlayerController::ScaleAxis(float&, int, float) {}
const float CPlayerController::curvePoints[11] = {0.0f,  0.01f, 0.04f, 0.09f, 0.14f, 0.2f,
                                                  0.27f, 0.35f, 0.44f, 0.6f,  1.0f};
