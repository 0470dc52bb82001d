/*
 * Links one joystick to a player: a static table binds buttons and sticks to handlers and fields,
 * and Update runs the frame. Its order matters: delayed fire, joystick handlers, camera hand-back,
 * sticks, targeting, then heading and camera pitch, with early exits for free camera, inactive,
 * debug-fly and uncontrolled players. The targeting yaw, matrix, vector and position describe one
 * aim, so SetPlayer and SetTargetingYaw set them together. SetPlayer has to come first for
 * anything beyond the timers and the delayed fire.
 */
#include "player/PlayerController.h"

#include "actors/behaviours/ActorJoystick.h"
#include "ai/AIWeapon.h"
#include "game/Game.h"
#include "game/Histories.h"
#include "player/CorvaneCamera.h"
#include "player/CorvaneCameraBehavior.h"
#include "player/Player.h"
#include "rules/ActorAs.h"
#include "rules/CorvaneGameState.h"
#include "rules/CorvaneOptions.h"

#include <algorithm>
#include <cmath>

using namespace CPlatformJoystick;

namespace
{
typedef CPlayerController            PC;
typedef PC::JoystickHandler::CAction Row;
constexpr int                        kNoAxis = PC::JoystickHandler::NO_AXIS;
} // namespace

// The table is shared by all controllers, and the member pointers are applied to the controller
// passed to the handler's Update. The row order matters: Update reads the fire row by its index,
// 5, so a row added above it must change that index too.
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
    // Twenty degrees is about 0.349 radians, so both pairs of extents run from -0.349 to 0.349.
    const float twenty          = 20.0f * X_DEG_TO_RAD;
    m_ShootingGalleryExtents[0] = -twenty;
    m_ShootingGalleryExtents[1] = twenty;
    m_ShootingGalleryExtents[2] = -twenty;
    m_ShootingGalleryExtents[3] = twenty;
    m_TargetingMatrix.Identity();
    // This value serves until SetPlayer replaces it with the player's own property.
    m_ArmsDownTimer.m_Duration = 0.5f;
    m_ArmsDownTimer.AddTimerObserver(this);
    if (g_Game && g_Game->m_pHistories)
        m_pButtonHistory = g_Game->m_pHistories->Find(kHistoryName);
}

// The sequence number is shared by all handlers, so comparing m_Order tells which of two ran
// later: after a count of 7 the next traced handler gets 8. The id is used as an index unchecked
// and must be in range.
void CPlayerController::Trace(HandlerId id, float time)
{
    CHandlerTrace& t = m_HandlerTrace[id];
    ++t.m_Calls;
    t.m_Time  = time;
    t.m_Order = ++m_HandlerSequence;
}

namespace
{
// The yaw of a matrix's rotation rows, 0 when it looks straight up or down.
float ControllerMatrixYaw(const matrix4& m)
{
    // Rounding can push the element slightly past 1, where asin would return NaN; the clamp
    // prevents that.
    const float pitch = std::asin(std::clamp(-m.m[2][1], -1.0f, 1.0f));
    // Close to vertical both atan2 inputs shrink towards zero and the yaw would be noise. The
    // limit of 0.0001 is reached about 0.006 degrees from vertical.
    return std::fabs(std::cos(pitch)) > 0.0001f ? std::atan2(m.m[2][0], m.m[2][2]) : 0.0f;
}

CCorvaneOptions* ControllerOptions() { return CorvaneGameState() ? CorvaneGameState()->m_pOptions : nullptr; }
} // namespace

// Null detaches the player and leaves the joystick number and the aim as they were.
void CPlayerController::SetPlayer(CPlayer* player)
{
    m_pPlayer = player;
    if (!player)
        return;
    // If no active joystick of this usage is found, the handler keeps the number it had.
    if (const CActorJoystick* joystick = CActorJoystick::FindJoystick(*player))
        if (joystick->m_Active && joystick->m_Usage == CActorJoystick::USAGE_ONE)
            m_JoystickHandler.m_Joystick = joystick->m_Joystick;
    m_ArmsDownTimer.m_Duration = player->CurrentProperties().Get(CPlayerProperties::FPHT);
    m_TargetingMatrix          = player->ObjectToWorld();
    radian3 r;
    player->GetRotations(&r);
    m_TargetingYaw = r.yaw;
    // The aim starts settled at the player's own height: a camera rising
    // from the default over the first second would show at every start.
    m_SmoothedAimHeight = player->CurrentProperties().Get(CPlayerProperties::CYO);
    // Until the first targeting run the player aims where it faces.
    m_TargetVector   = player->ForwardInWorld();
    // Needs the matrix and the vector set above, since it starts at the one and goes along the
    // other.
    m_TargetPosition = m_TargetingMatrix.GetTranslation() + m_TargetVector * TargetingRange();
}

CInventoryManager* CPlayerController::InventoryManager() const
{
    return m_pPlayer ? m_pPlayer->InventoryManager() : nullptr;
}

void CPlayerController::SetTargetingYaw(float yaw)
{
    // The origin is kept and put back after the rotation, so the aim turns in place.
    const vector3 origin = m_TargetingMatrix.GetTranslation();
    m_TargetingYaw       = yaw;
    m_TargetingMatrix.SetRotation(radian3(0.0f, yaw, 0.0f));
    m_TargetingMatrix.SetTranslation(origin);
    // Forward is minus the third row. Facing (0, 0, -1) from (2, 1, 5) with a range of 10, the
    // target becomes (2, 1, -5).
    m_TargetVector   = -m_TargetingMatrix.GetRow(2);
    m_TargetPosition = origin + m_TargetVector * TargetingRange();
}

int CPlayerController::IsInvertYEnabled() const
{
    // Without options the game behaves as without their history.
    const CCorvaneOptions* options = ControllerOptions();
    return !options || options->IsInvertYNormal();
}

void CPlayerController::SetControllerState(int state)
{
    if (state == m_ControllerState)
        return;
    if (m_pPlayer && state == CONTROLLER_NO_CONTROL)
    {
        // Update stops running the joystick handler in this state, so the last stick values and
        // camera rotation would otherwise stay in force.
        m_LeftStickX = m_LeftStickY = m_RightStickX = m_RightStickY = 0.0f;
        if (CCorvaneCameraBehavior* behavior = m_pPlayer->CorvaneCameraBehavior())
        {
            behavior->SetSpeedOfRotation(0.0f, 0.0f);
            behavior->SetAdditionalYOffset(0.0f);
        }
    }
    m_ControllerState = state;
}

bool CPlayerController::IsButtonEnabled(ControllerButton button) const
{
    // Button values count from 1 and history items from 0, so button 1 reads item 0.
    const int item = (int)button - 1;
    if (!m_pButtonHistory || !m_pButtonHistory->IsItem(item))
    {
        // A missing or short history leaves every control working.
        if (!m_ButtonHistoryWarned && g_Game)
            g_Game->LogWarning("%s lacks controller button %d: it counts as enabled", kHistoryName, (int)button);
        // Set on the first miss, whichever button it was, so the log gets one warning at most.
        m_ButtonHistoryWarned = 1;
        return true;
    }
    return m_pButtonHistory->Item(item).m_Value != 0;
}

// Asks for the joystick anew on each call, so a change of its state or usage takes effect at the
// next Update.
bool CPlayerController::HasSingleJoystick() const
{
    const CActorJoystick* joystick = m_pPlayer ? CActorJoystick::FindJoystick(*m_pPlayer) : nullptr;
    return joystick && joystick->m_Active && joystick->m_Usage == CActorJoystick::USAGE_ONE;
}

void CPlayerController::Update(float dt)
{
    CPlayer* player = m_pPlayer;
    m_ArmsDownTimer.Update(dt);
    if (m_DelayedFire > 0.0f)
    {
        // With 0.05 left and frames of 0.03, the first frame leaves 0.02 and the second goes below
        // zero and fires.
        m_DelayedFire -= dt;
        if (m_DelayedFire <= 0.0f)
        {
            // Cleared before the press, so a new delay set by the handler would not be wiped out.
            m_DelayedFire = 0.0f;
            HandleFirePress(dt, 0.0f);
            const CJoystickHandler<CPlayerController, PlayerAction, int>::CAction& fire = m_playerJoystickActions[5];
            const CPlatformJoystick::Number                                        n    = m_JoystickHandler.m_Joystick;
            // The unsigned cast turns a negative number into a huge one, so one comparison guards
            // both ends of the array. If the button is no longer down, or there is no valid
            // joystick to ask, the release follows the press at once.
            if ((unsigned)n >= (unsigned)CPlatformJoystick::NUM_JOYSTICKS ||
                !(CInputManager::m_joystick[n].m_buttonsDown & fire.m_DownMask))
                HandleFireRelease(dt);
        }
    }
    m_TimeSinceEvade += dt;
    if (!player)
        return;

    // Read once, before the joystick handlers run: a mode they change counts for the tests below
    // only in the next frame.
    const int mode = player->CurrentModeId();
    if (m_ControllerState == CONTROLLER_FREE && mode != CPlayer::MODE_DEBUGFLY)
    {
        UpdateFirstPerson(dt);
        return;
    }
    if (mode != CPlayer::MODE_IDLE_NO_CONTROL && HasSingleJoystick() && m_ControllerState != CONTROLLER_NO_CONTROL)
        m_JoystickHandler.Update(dt, this);

    // Comes before the active test, so the end of a scripted camera is noticed for an inactive
    // player too.
    UpdateCameraHandBack();
    if (!player->m_PlayerActive)
        return;

    m_ControlsActive = !(m_ControllerState == CONTROLLER_NO_CONTROL || mode == CPlayer::MODE_IDLE_NO_CONTROL ||
                         player->State() == CPlayer::STATE_SPECIAL_ATTACK);
    ProcessSticks();

    // Copied before targeting moves the position. On the first run there is no earlier one, so the
    // new position is copied afterwards and the two start out equal.
    if (m_PreviousTargetPositionValid)
        m_PreviousTargetPosition = m_TargetPosition;
    UpdateTargeting(dt);
    if (!m_PreviousTargetPositionValid)
    {
        m_PreviousTargetPosition      = m_TargetPosition;
        m_PreviousTargetPositionValid = 1;
    }

    if (mode == CPlayer::MODE_DEBUGFLY)
    {
        UpdateDebugFly(dt);
        return;
    }
    // A held or uncontrolled player still gets its targeting updated above, but its heading and
    // camera pitch are left alone.
    if ((player->m_PublicSettings & CActor::PUBLIC_HELD) || !m_ControlsActive)
        return;
    vector3 heading;
    GetHeading(heading);
    player->SetDesiredHeading(heading);
    UpdateCameraPitch(dt);
}

void CPlayerController::UpdateCameraHandBack()
{
    const CCorvaneCamera* camera = m_pPlayer ? CameraCast<CCorvaneCamera>(m_pPlayer->Camera()) : nullptr;
    // The blended camera clears its flags after its own update: either this
    // frame's or the last one's counts.
    if (camera && (camera->m_FlaggedPointNow || camera->m_FlaggedLookAtNow || camera->m_FlaggedPointLastFrame ||
                   camera->m_FlaggedLookAtLastFrame))
    {
        // Only remembered here; the work below waits for the first frame in which all four flags
        // are clear.
        m_CameraWasScripted = 1;
        return;
    }
    if (!m_CameraWasScripted)
        return;
    const float playerYaw = ControllerMatrixYaw(m_pPlayer->ObjectToWorld());
    const float aimYaw    = ControllerMatrixYaw(m_TargetingMatrix);
    // The limit is 30 degrees in radians. Yaws of 1.0 and 0.3 differ by 0.7 and reset the aim,
    // while a difference of 0.4 keeps it.
    if (std::fabs(x_ModAngle2(playerYaw - aimYaw)) > 0.5235988f)
    {
        ResetTargetingValues();
        if (CCorvaneCameraBehavior* behavior = m_pPlayer->CorvaneCameraBehavior())
            behavior->SetMode(CCorvaneCameraBehavior::MODE_TRANS_TO_NORMAL);
    }
    // Cleared whether or not the aim was reset, so each hand-back is handled once.
    m_CameraWasScripted = 0;
}
