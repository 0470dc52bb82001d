// How the controller shapes the two sticks and turns them into the player's
// heading, movement type, camera pitch, first-person look and debug flight.
#include "player/CorvaneCameraBehavior.h"
#include "player/Player.h"
#include "player/PlayerController.h"
#include "rules/CorvaneGameState.h"
#include "rules/CorvaneOptions.h"

#include <algorithm>
#include <cmath>

// Stick deflections go through three stages here: a dead zone that rescales what is left, masks
// for disabled directions and, for the right stick, a response curve scaled by the sensitivity
// option. ProcessSticks runs them in that order and in place on the stick fields, so it needs
// fresh values each time; UpdateFirstPerson runs the same stages itself, without smoothing. The
// heading, pitch and flight methods read those same four fields and pass their results to the
// player or its camera behavior. The scaled curve is one table shared by every controller.
const float CPlayerController::curvePoints[11] = {0.0f,  0.01f, 0.04f, 0.09f, 0.14f, 0.2f,
                                                  0.27f, 0.35f, 0.44f, 0.6f,  1.0f};

namespace
{
// Cache of curvePoints times the factor below; ScaleAxis rebuilds it when the sensitivity changes.
// The two must change together, or the table would no longer match its factor.
float s_scaledCurvePoints[11] = {0.0f, 0.01f, 0.04f, 0.09f, 0.14f, 0.2f, 0.27f, 0.35f, 0.44f, 0.6f, 1.0f};
float s_scaledCurveFactor     = 1.0f;

// Setting 0 gives 0.5, 5 gives 1.0 and 10 gives 1.5. Without a game state or options the setting
// counts as 0, so the curve is halved.
float SensitivityFactor()
{
    const CCorvaneOptions* options = CorvaneGameState() ? CorvaneGameState()->m_pOptions : nullptr;
    const int              s       = options ? options->ControllerSensitivity() : 0;
    return 0.5f + (float)s / 10.0f;
}

// Unit length where there is a direction to keep; very short vectors are
// first scaled up, and one still too short stays as it was.
void NormaliseHeading(vector3& v)
{
    if (v.LengthSquared() < 1e-7f)
    {
        // A length of 0.000001 becomes 1 here and keeps its direction. A zero vector fails the
        // second test too, which keeps the division below away from zero.
        const vector3 big = v * 1.0e6f;
        if (big.LengthSquared() < 1e-7f)
            return;
        v = big;
    }
    v = v * (1.0f / std::sqrt(v.LengthSquared()));
}
} // namespace

// The factor is 1 / 0.7, so the rest of the travel is stretched over the full range without a jump
// at the edge: 0.3 gives 0, 0.65 gives 0.5 and 1.0 gives 1.0.
void CPlayerController::AdjustInputForDeadZone(float& v)
{
    if (v >= -0.3f && v <= 0.3f)
        v = 0.0f;
    else if (v > 0.3f)
        v = (v - 0.3f) * 1.4285715f;
    else
        v = (v + 0.3f) * 1.4285715f;
}

// Each half of an axis has its own button, so one direction can be blocked while the opposite one
// still works. On both sticks negative Y is up.
void CPlayerController::AdjustInputForButtonSettings()
{
    if (m_LeftStickX < 0.0f && !IsButtonEnabled(BUTTON_LSTICK_LEFT))
        m_LeftStickX = 0.0f;
    if (m_LeftStickX > 0.0f && !IsButtonEnabled(BUTTON_LSTICK_RIGHT))
        m_LeftStickX = 0.0f;
    if (m_LeftStickY < 0.0f && !IsButtonEnabled(BUTTON_LSTICK_UP))
        m_LeftStickY = 0.0f;
    if (m_LeftStickY > 0.0f && !IsButtonEnabled(BUTTON_LSTICK_DOWN))
        m_LeftStickY = 0.0f;
    if (m_RightStickX < 0.0f && !IsButtonEnabled(BUTTON_RSTICK_LEFT))
        m_RightStickX = 0.0f;
    if (m_RightStickX > 0.0f && !IsButtonEnabled(BUTTON_RSTICK_RIGHT))
        m_RightStickX = 0.0f;
    if (m_RightStickY > 0.0f && !IsButtonEnabled(BUTTON_RSTICK_DOWN))
        m_RightStickY = 0.0f;
    if (m_RightStickY < 0.0f && !IsButtonEnabled(BUTTON_RSTICK_UP))
        m_RightStickY = 0.0f;
}

// Maps a deflection through the scaled curve, keeping its sign. With factor 1, 0.75 lies halfway
// between points 7 and 8: 0.35 + 0.09 * 0.5 = 0.395.
void CPlayerController::ScaleAxis(float& v, int smooth, float previous)
{
    const float k = SensitivityFactor();
    if (k != s_scaledCurveFactor)
    {
        // The end points stay unscaled, so sensitivity bends the curve between them while rest
        // remains 0 and full deflection remains 1.
        for (int i = 1; i < 10; ++i)
            s_scaledCurvePoints[i] = curvePoints[i] * k;
        s_scaledCurveFactor = k;
    }
    if (v >= -0.0001f && v <= 0.0001f)
        return;
    // Past full deflection the curve stays at its last point.
    const float a     = std::min(std::fabs(v), 1.0f);
    const float sigma = v < 0.0f ? -1.0f : 1.0f;
    const int   i     = (int)(10.0f * a);
    float       r     = s_scaledCurvePoints[i];
    // At full deflection i is 10, the last point, and there is no next one to blend with.
    if (i < 10)
        r += (s_scaledCurvePoints[i + 1] - r) * (10.0f * a - (float)i);
    r *= sigma;
    // From 0.7 upwards the output creeps 3 percent of the way to its target per call, starting no
    // lower than point 7. With factor 1, full deflection from rest gives 0.35 + 0.03 * 0.65 =
    // 0.3695 first, then about 0.388.
    if (smooth && i >= 7)
    {
        float p = previous;
        if (std::fabs(p) < s_scaledCurvePoints[7])
            p = s_scaledCurvePoints[7] * sigma;
        r = p + 0.03f * (r - p);
    }
    v = r;
}

void CPlayerController::ProcessSticks()
{
    AdjustInputForDeadZone(m_RightStickX);
    AdjustInputForDeadZone(m_RightStickY);
    AdjustInputForDeadZone(m_LeftStickX);
    AdjustInputForDeadZone(m_LeftStickY);
    AdjustInputForButtonSettings();
    // Only the right stick is curved. The left one stays linear past its dead zone, so the 0.75
    // running threshold in GetHeading corresponds to a raw deflection of 0.825 along one axis.
    ScaleAxis(m_RightStickX, 1, m_PreviousScaledRightX);
    ScaleAxis(m_RightStickY, 1, m_PreviousScaledRightY);
    // The shaped output is kept, not the raw deflection, because smoothing continues from where
    // the last result ended.
    m_PreviousScaledRightX = m_RightStickX;
    m_PreviousScaledRightY = m_RightStickY;
}

// Turns the left stick by the aim frame's yaw and roll, leaving its pitch out so that looking up
// or down does not tilt the movement. The result has unit length, or is zero with the stick at
// rest; stick strength survives only in the running flag and movement type.
void CPlayerController::GetHeading(vector3& out)
{
    const matrix4& m     = m_TargetingMatrix;
    const float    pitch = std::asin(std::clamp(-m.m[2][1], -1.0f, 1.0f));
    float          yaw = 0.0f, roll = 0.0f;
    // Near straight up or down the yaw and roll terms both vanish, so yaw is fixed at 0 and the
    // whole turn is read as roll from the X row.
    if (std::fabs(std::cos(pitch)) > 0.0001f)
    {
        yaw  = std::atan2(m.m[2][0], m.m[2][2]);
        roll = std::atan2(m.m[0][1], m.m[1][1]);
    }
    else
        roll = std::atan2(m.m[0][2], m.m[0][0]);
    const matrix4 turn(radian3(0.0f, yaw, roll));
    out = turn.TransformDirection(vector3(m_LeftStickX, 0.0f, m_LeftStickY));
    if (std::fabs(out.x) <= 0.01f)
        out.x = 0.0f;
    if (std::fabs(out.z) <= 0.01f)
        out.z = 0.0f;

    const float magnitude = std::sqrt(m_LeftStickX * m_LeftStickX + m_LeftStickY * m_LeftStickY);
    m_Running             = magnitude >= 0.75f;
    if (CPlayer* player = m_pPlayer)
    {
        const int t    = player->MovementType();
        const int mode = player->CurrentModeId();
        int       type = t;
        // The order of these tests matters. At rest, evading and ducking survive and everything
        // else becomes standing; with the stick pushed, the wall-hug and shelf-fire cases come
        // before evading, and evading before running, so a push does not cut an evade short.
        if (magnitude <= 0.001f)
        {
            if (t != CPlayer::MOVEMENT_EVADING && t != CPlayer::MOVEMENT_EVADING_FROM_DUCK)
                type = t == CPlayer::MOVEMENT_DUCKING ? CPlayer::MOVEMENT_DUCKING : CPlayer::MOVEMENT_STANDING;
        }
        else if ((player->State() == CPlayer::STATE_WALLHUG && t == CPlayer::MOVEMENT_DUCKING) ||
                 (mode >= CPlayer::MODE_SHELF_FIRE_TO_WALL_HUG_DUCK_ONE_PISTOL &&
                  mode <= CPlayer::MODE_SHELF_FIRE_TO_WALL_HUG_DUCK_RIFLE))
            type = CPlayer::MOVEMENT_DUCKING;
        else if (t == CPlayer::MOVEMENT_EVADING || t == CPlayer::MOVEMENT_EVADING_FROM_DUCK)
            type = t;
        else if (m_Running && !player->IsInCorridor() && player->WeaponGrip() != 3 &&
                 player->State() != CPlayer::STATE_HOSTAGE && !player->m_bShelfFire)
            type = CPlayer::MOVEMENT_RUNNING;
        else
            type = CPlayer::MOVEMENT_WALKING;
        // Applied last so that it overrides the choice above, but only for walking and running;
        // standing and evading pass through unchanged.
        if (player->m_bInDuckRegion && (type == CPlayer::MOVEMENT_RUNNING || type == CPlayer::MOVEMENT_WALKING))
            type = CPlayer::MOVEMENT_DUCKING;
        player->SetMovementType(type);
    }
    NormaliseHeading(out);
}

void CPlayerController::UpdateCameraPitch(float dt)
{
    CPlayer* player = m_pPlayer;
    if (!player)
        return;
    CCorvaneCameraBehavior* behavior = player->CorvaneCameraBehavior();
    if (!behavior)
        return;
    const CPlayerProperties& p       = player->CurrentProperties();
    // Inactive controls give a zero rate, not an early return, so the look spring and the pitch
    // limit below still apply.
    float                    rate    = m_ControlsActive ? p.Get(CPlayerProperties::CPRS) * X_DEG_TO_RAD : 0.0f;
    CActor *                 primary = nullptr, *secondary = nullptr;
    player->GetCurrentTargets(primary, secondary);
    if (primary)
        rate *= p.Get(CPlayerProperties::CAAS);
    float d = rate * m_RightStickY * dt;
    if (!IsInvertYEnabled())
        d = -d;
    // With the look spring on, a frame without pitch movement sends the camera level at once, not
    // gradually.
    float       pitch = m_LookSpring && d >= -0.0001f && d <= 0.0001f ? 0.0f : behavior->Pitch() + d;
    const float limit = p.Get(CPlayerProperties::CMP) * X_DEG_TO_RAD;
    pitch             = std::clamp(pitch, -limit, limit);
    behavior->SetPitch(pitch);
    if (std::fabs(m_RightStickY) < 0.001f)
        behavior->SetAdditionalYOffset(0.0f);
}

// The joystick handler must run before the shaping, which rewrites the stick fields in place. The
// player check comes late, so the fields are shaped even without a player.
void CPlayerController::UpdateFirstPerson(float dt)
{
    m_JoystickHandler.Update(dt, this);
    AdjustInputForDeadZone(m_RightStickX);
    AdjustInputForDeadZone(m_RightStickY);
    AdjustInputForDeadZone(m_LeftStickX);
    AdjustInputForDeadZone(m_LeftStickY);
    AdjustInputForButtonSettings();
    const float sigma = m_RightStickX < 0.0f ? -1.0f : 1.0f;
    ScaleAxis(m_RightStickX, 0, 0.0f);
    ScaleAxis(m_RightStickY, 0, 0.0f);
    CPlayer* player = m_pPlayer;
    if (!player)
        return;
    // Only the stick's side counts for the heading, not how far it is pushed: full right or left,
    // or straight ahead when it is level.
    player->SetDesiredHeading(std::fabs(m_RightStickX) > 0.001f ? player->RightwardInWorld() * sigma
                                                                : player->ForwardInWorld());
    float pitch = 0.0f;
    if (std::fabs(m_RightStickY) > 0.001f || !m_LookSpring)
        GetHeadPitch(pitch);
    player->SetDesiredHeadPitch(pitch);
}

// Adds the stick's share to the camera's pitch. A sum past the limit is replaced by the limit on
// the stick's side, even when the camera leans the other way.
void CPlayerController::GetHeadPitch(float& out) const
{
    float cameraPitch = 0.0f;
    // The clamp keeps rounding just past 1 from turning the arcsine into a NaN.
    if (const CActor* camera = m_pPlayer ? (const CActor*)m_pPlayer->Camera() : nullptr)
        cameraPitch = std::asin(std::clamp(-camera->ObjectToWorld().m[2][1], -1.0f, 1.0f));
    const float q = cameraPitch + 45.0f * m_RightStickY;
    if (std::fabs(q) <= CPlayer::MAX_HEAD_PITCH)
    {
        out = q;
        return;
    }
    // With the stick level the camera's own side of level decides.
    const float side = m_RightStickY != 0.0f ? m_RightStickY : cameraPitch;
    out              = side < 0.0f ? -CPlayer::MAX_HEAD_PITCH : CPlayer::MAX_HEAD_PITCH;
}

void CPlayerController::UpdateDebugFly(float dt)
{
    CPlayer* player = m_pPlayer;
    if (!player)
        return;
    // Negated here and subtracted again in the last line, so a push to the right moves right, at
    // up to 10 units per second for full deflection.
    const vector3 w = player->RightwardInWorld() * (-10.0f * m_LeftStickX);
    radian3       r;
    player->GetRotations(&r);
    r.yaw -= 0.7853982f * m_RightStickX * dt;
    if (m_RightStickY != 0.0f)
    {
        // Pitch uses only the stick's direction and turns at a fixed 45 degrees per second, while
        // yaw above scales with the deflection. Angles below level arrive wrapped, near a full
        // turn, so they have their own range: 275 to 360 degrees.
        r.pitch = x_ModAngle(r.pitch + 0.7853982f * dt * (m_RightStickY < 0.0f ? -1.0f : 1.0f));
        // Within 85 degrees of level, above or below.
        if (r.pitch >= 0.0f && r.pitch <= X_PI)
            r.pitch = std::clamp(r.pitch, 0.0f, 1.4835299f);
        else
            r.pitch = std::clamp(r.pitch, 4.7996554f, 6.2831855f);
    }
    player->SetRotations(r);
    const vector3 forward = player->ForwardInWorld();
    player->SetPosition(player->m_Position - (forward * (10.0f * m_LeftStickY) + w) * dt);
}
