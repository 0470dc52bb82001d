/*
 * Fades a camera behaviour's strength in and out and weighs the positions it suggests to a blended
 * camera by that strength. TurnOn sets up its fade at once, while TurnOff only raises a flag that
 * the next Update acts on before it advances the strength. Once inactive, with no standby or event
 * outstanding, the behaviour stops its own updates until TurnOn. On standby it waits for
 * HandleUserControlEnds, which starts a countdown that Update runs.
 */
#include "cameras/CameraBehavior.h"

#include "actors/ActorLinks.h"
#include "cameras/ThirdPersonCamera.h"
#include "collision/Collision.h"
#include "collision/octree/CollisionOctree.h"
#include "data/TextFileParser.h"
#include "game/Game.h"
#include "game/GameSettings.h"
#include "game/level/Level.h"

#include <cmath>
#include <cstddef>

// The one slot in which EnableNoCameraCollisionFaceFlags saves the octree's flags. The pairs must
// not nest: a second enable would save the widened flags, and the disable would then restore
// those.
u8 CCameraBehavior::m_OldNonCollidingFlags = 0;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#define BEHAVIOR_ROW(key, type, member)                                                                                \
    {                                                                                                                  \
        key, CProperty::type, int(offsetof(CCameraBehavior, member)), nullptr                                          \
    }
const CProperty CCameraBehavior::m_MemberProperties[] = {
    BEHAVIOR_ROW("c_ms", TYPE_FLOAT, m_MaxStrength),      BEHAVIOR_ROW("c_tm", TYPE_FLOAT, m_TurnOnTime),
    BEHAVIOR_ROW("c_to", TYPE_FLOAT, m_TurnOffTime),      BEHAVIOR_ROW("c_at", TYPE_BOOL, m_LookAtTarget),
    BEHAVIOR_ROW("c_ho", TYPE_FLOAT, m_HorizontalOffset), BEHAVIOR_ROW("c_vo", TYPE_FLOAT, m_VerticalOffset),
    BEHAVIOR_ROW("c_pu", TYPE_BOOL, m_UserControl),       BEHAVIOR_ROW("c_cd", TYPE_FLOAT, m_StandbyDelay),
    BEHAVIOR_ROW("c_cp", TYPE_BOOL, m_HighPriority),      BEHAVIOR_ROW("c_ca", TYPE_BOOL, m_Collision),
    BEHAVIOR_ROW("c_cn", TYPE_STRING, m_CameraName),      {nullptr, 0, 0, nullptr},
};
#undef BEHAVIOR_ROW
#pragma GCC diagnostic pop

CCameraBehavior::CCameraBehavior()
{
    // An end value of 0 means off to the state tests below. m_Strength itself starts at 1 and
    // takes the fade's value at the first UpdateStrength.
    m_StrengthInterpolation.Setup(0.0f, 0.0f, 0.0f);
    m_StrengthInterpolation.m_Current = 0.0f;
    Initialize();
}

void CCameraBehavior::Initialize()
{
    m_PublicSettings |= PUBLIC_OFF;
    m_UpdateCostCategory = 1;
}

void CCameraBehavior::Setup()
{
    CActor::Setup();
    m_PublicSettings |= PUBLIC_NOT_RENDERED;
    m_PrivateFlags |= PRIVATE_CAMERA_BEHAVIOR;
    // With an empty name m_Camera stays as it is, and while it is null Camera() uses the level's
    // default camera.
    if (!m_CameraName.empty() && m_pLevel)
        m_Camera = m_pLevel->FindActor(m_CameraName.c_str());
}

bool CCameraBehavior::ParseProperty(CTextFileParser& parser)
{
    if (const CProperty* row = parser.FindProperty(m_MemberProperties))
        return parser.GetProperty(this, *row);
    return CActor::ParseProperty(parser);
}

int CCameraBehavior::HandleMessage(CActor* from, int message, const void* data, const void* extra)
{
    if (message == 1 && data)
        m_Attenuation = *static_cast<const float*>(data);
    else
        CActor::HandleMessage(from, message, data, extra);
    return 0;
}

void CCameraBehavior::End() { CActor::End(); }

CBlendedCamera* CCameraBehavior::Camera() const
{
    const CActor* camera = m_Camera;
    if (!camera && m_pLevel)
        camera = m_pLevel->DefaultCamera();
    // An actor of another class gives null, with no second try at the default camera, so callers
    // have to check the result.
    return CameraCast<CBlendedCamera>(camera);
}

CThirdPersonCamera* CCameraBehavior::GetThirdPersonCamera() const { return CameraCast<CThirdPersonCamera>(Camera()); }

bool CCameraBehavior::IsTurningOn() const
{
    // The fade's end value tells its direction: nonzero is fading in, 0 is fading out.
    return m_StrengthInterpolation.m_End != 0.0f && m_StrengthInterpolation.IsRunning();
}

bool CCameraBehavior::IsTurningOff() const
{
    return (m_StrengthInterpolation.m_End == 0.0f && m_StrengthInterpolation.IsRunning()) ||
           (m_BehaviorFlags & FLAG_TURN_OFF_PENDING);
}

bool CCameraBehavior::IsInactive() const
{
    return m_Strength <= 0.0f && m_StrengthInterpolation.m_End == 0.0f && !m_StrengthInterpolation.IsRunning();
}

void CCameraBehavior::TurnOn()
{
    // The fade starts from 0 whatever the current strength, even when a fade-out is half done.
    // Clearing the pending flag below lets a TurnOn cancel a TurnOff that Update has not yet acted
    // on.
    m_StrengthInterpolation.Setup(0.0f, m_MaxStrength, m_TurnOnTime);
    RemovePublicSetting(PUBLIC_NEVER_UPDATES);
    AddPublicSetting(PUBLIC_ALWAYS_UPDATES);
    if (m_TurnOnTime == 0.0f)
        m_BehaviorFlags |= FLAG_TURN_ON_CUT_PENDING;
    m_BehaviorFlags &= ~(FLAG_FROZEN_POSITION | FLAG_TURN_OFF_PENDING);
    ClearStandbyState();
    CActor::TurnOn();
}

void CCameraBehavior::TurnOff()
{
    if (!(m_PublicSettings & PUBLIC_OFF))
    {
        m_BehaviorFlags |= FLAG_TURN_OFF_PENDING;
        CActor::TurnOff();
    }
    ClearStandbyState();
}

void CCameraBehavior::CameraBehaviorTurnOff()
{
    m_BehaviorFlags &= ~FLAG_TURN_OFF_PENDING;
    CBlendedCamera* camera = Camera();
    // A fade already heading for 0 is left alone, so turning off twice doesn't restart it.
    if (!camera || m_StrengthInterpolation.m_End == 0.0f)
        return;
    const bool full = m_Strength * m_Attenuation >= 1.0f;
    if (m_TurnOffTime < 0.0f)
    {
        // The fade is set to end at 0 as well, or UpdateStrength would bring the old strength back
        // later in the same Update.
        m_StrengthInterpolation.Setup(m_Strength, 0.0f, 0.0f);
        m_Strength = 0.0f;
        camera->m_ControlFlags |=
            m_LookAtTarget ? CBlendedCamera::CONTROL_LOOKAT_CUT : CBlendedCamera::CONTROL_POSITION_CUT;
        return;
    }
    m_StrengthInterpolation.Setup(m_Strength, 0.0f, m_TurnOffTime);
    if (m_LookAtTarget && !ShouldGenerateSuggestedPosition())
        return;
    if (CThirdPersonCamera* third = GetThirdPersonCamera())
    {
        third->ResetFollowCoordinates(1);
        // A behaviour that had not fully taken the camera holds it where it is while fading out:
        // strength 0.8 with attenuation 1 freezes the position, 1 with 1 does not. The flag then
        // lasts until TurnOn.
        if (!full)
        {
            m_BehaviorFlags |= FLAG_FROZEN_POSITION;
            m_FrozenPosition = third->m_Position;
        }
    }
}

void CCameraBehavior::UpdateStrength(float dt)
{
    const float s = m_StrengthInterpolation.Interpolate(dt);
    m_Strength    = s < 0.0f ? 0.0f : s > 1.0f ? 1.0f : s;
}

void CCameraBehavior::Update(float dt)
{
    // Both flags are handled before UpdateStrength, so a fade-out makes its first step in this
    // same frame.
    if (m_BehaviorFlags & FLAG_TURN_OFF_PENDING)
        CameraBehaviorTurnOff();
    if (m_BehaviorFlags & FLAG_TURN_ON_CUT_PENDING)
    {
        m_BehaviorFlags &= ~FLAG_TURN_ON_CUT_PENDING;
        if (CBlendedCamera* camera = Camera())
            camera->m_ControlFlags |=
                m_LookAtTarget ? CBlendedCamera::CONTROL_LOOKAT_CUT : CBlendedCamera::CONTROL_POSITION_CUT;
    }
    UpdateStrength(dt);
    CActor::Update(dt);
    if (m_DebugDrawing && m_pLevel)
        m_pLevel->AddSphereDebugMarker(m_Position, 0.1f, 0xff00ff00u, 0.0f);
    const bool pending = m_pLinks && !m_pLinks->m_PendingEvents.IsEmpty();
    // Standby, its countdown and pending events need further updates, so any of them keeps the
    // behaviour awake.
    if (IsInactive() && !m_OnStandby && !(m_StandbyTimeLeft > 0.0f) && !pending)
    {
        AddPublicSetting(PUBLIC_NEVER_UPDATES);
        RemovePublicSetting(PUBLIC_ALWAYS_UPDATES);
    }
    if (m_UserControl)
        if (CBlendedCamera* camera = Camera())
            camera->m_UserControlBehaviors++;
    UpdateStandbyState(dt);
}

void CCameraBehavior::AddPositionToCamera(const vector3& p, CBlendedCamera::ePositionPriority priority, int flag,
                                          const char* name)
{
    if (CBlendedCamera* camera = Camera())
        camera->AddPosition((m_BehaviorFlags & FLAG_FROZEN_POSITION) ? m_FrozenPosition : p, Strength() * m_Attenuation,
                            priority, flag, name);
}

bool CCameraBehavior::ShouldGenerateSuggestedPosition() const
{
    if (!m_LookAtTarget || !(m_HorizontalOffset > 0.0f) || !(m_VerticalOffset > 0.0f))
        return false;
    const CThirdPersonCamera* third = GetThirdPersonCamera();
    return third && third->m_FocusActor;
}

vector3 CCameraBehavior::SuggestedPosition() const
{
    const CThirdPersonCamera* third = GetThirdPersonCamera();
    const vector3             f     = third ? third->FocusActorPosition() : vector3(0.0f, 0.0f, 0.0f);
    vector3                   a     = f - m_Position;
    if (CameraNormalize(a))
        a *= m_HorizontalOffset;
    else
        a.Zero();
    // This is the part of the up axis at right angles to a. With the behaviour at the origin, the
    // focus actor at (0, 0, 5) and offsets 3 and 2, a is (0, 0, 3), v is (0, 2, 0) and the result
    // (0, 2, 8), beyond the actor and above it. If a is vertical or zero, v is zero.
    vector3 v = a.Cross(vector3(0.0f, 1.0f, 0.0f)).Cross(a);
    if (v.Dot(v) > 0.0f && CameraNormalize(v))
        v *= m_VerticalOffset;
    else
        v.Zero();
    vector3 r = f + a + v;
    if (m_pLevel)
    {
        // The face flags belong to the octree, not to this query, so they are widened just for the
        // sweep from the focus actor and restored afterwards.
        EnableNoCameraCollisionFaceFlags();
        CCollision c;
        if (m_pLevel->FindClosestBlockingCollisionFromSphere(c, third ? (const CActor*)third->m_FocusActor : nullptr,
                                                             0x102, f, r - f, 0.1f, 0, 0, 0, nullptr, 10.0f))
            r = c.SourcePosition();
        DisableNoCameraCollisionFaceFlags();
    }
    return r;
}

vector3 CCameraBehavior::RotateAboutPosition(const vector3& p, const vector3& centre, const float& angle) const
{
    const vector3 d = p - centre;
    const float   c = std::cos(angle), s = std::sin(angle);
    // Turns about the vertical axis and keeps the height: (0, 0, 2) about the origin by 90 degrees
    // gives (2, 0, 0). The rescaling below holds the distance to the centre against rounding.
    vector3       r(c * d.x + s * d.z, d.y, c * d.z - s * d.x);
    const float   l = r.Length();
    r               = l > 0.0f ? r * (d.Length() / l) : vector3(0.0f, 0.0f, 0.0f);
    return centre + r;
}

void CCameraBehavior::PutOnStandby()
{
    if (m_PublicSettings & PUBLIC_OFF)
        return;
    TurnOff();
    // Set after TurnOff, which clears the standby state. A behaviour that was already off never
    // gets here, so it isn't woken later.
    if (m_StandbyDelay != -1.0f)
        m_OnStandby = 1;
}

void CCameraBehavior::HandleUserControlEnds()
{
    if (!m_OnStandby)
        return;
    m_OnStandby = 0;
    if (m_StandbyDelay != -1.0f)
        m_StandbyTimeLeft = m_StandbyDelay;
}

void CCameraBehavior::UpdateStandbyState(float dt)
{
    if (m_StandbyTimeLeft > 0.0f)
    {
        m_StandbyTimeLeft -= dt;
        // With a delay of 0.5 and steps of 0.2 the time runs 0.3, 0.1, -0.1, and the third update
        // turns the behaviour on. TurnOn then resets the time to -1.
        if (m_StandbyTimeLeft < 0.0f && (m_PublicSettings & PUBLIC_OFF))
            TurnOn();
    }
}

void CCameraBehavior::ClearStandbyState()
{
    m_OnStandby       = 0;
    m_StandbyTimeLeft = -1.0f;
}

void CCameraBehavior::EnableNoCameraCollisionFaceFlags()
{
    m_OldNonCollidingFlags = CollisionOctree::NonCollidingFaceFlags();
    const CGameSettings* s = g_Game ? g_Game->m_pSettings : nullptr;
    // The settings' bits are added to those in force: 0x01 with 0x04 gives 0x05. Without a game or
    // settings nothing is added.
    CollisionOctree::SetNonCollidingFaceFlags(u8(m_OldNonCollidingFlags | (s ? s->m_CameraNoCollisionFaceFlags : 0)));
}

void CCameraBehavior::DisableNoCameraCollisionFaceFlags()
{
    CollisionOctree::SetNonCollidingFaceFlags(m_OldNonCollidingFlags);
}
