/*
 * Keeps an engine view in step with a camera actor through each frame. SetLookAtPoint aims the
 * view at once, and Update places and aims it again with the shake gathered so far.
 * HandleLevelPreRender then takes the matrices to render with, and HandleLevelPostRender drops the
 * offsets and the look-at flag, so both must be given again for the next frame. Timed changes of
 * the field of view run as a channel behaviour added to the camera itself.
 */
#include "cameras/Camera.h"

#include "actors/channels/ActorChannelConnections.h"
#include "actors/channels/ChannelChangeBehaviour.h"
#include "actors/channels/ChannelIds.h"
#include "base/CSchizoRotation.h"
#include "base/x_stdio.h"
#include "debug/DebugSettings.h"
#include "game/Game.h"

#include <cmath>
#include <vector>

namespace
{
constexpr float kToRadians = 0.017453292f;
constexpr float kToDegrees = 57.295776f;

// The camera code's normalising: a tiny vector gets one retry scaled by
// 1e6 and is otherwise left as it is.
void Normalise(vector3& v)
{
    float l2 = v.x * v.x + v.y * v.y + v.z * v.z;
    // The test is on the squared length, so the retry starts below a length of about 0.0003. For
    // example (1e-5, 0, 0) has 1e-10, is scaled to (10, 0, 0) and ends as (1, 0, 0). A zero vector
    // fails both tests and returns unchanged, which avoids a division by zero.
    if (l2 < 1e-7f)
    {
        const vector3 scaled = v * 1e6f;
        l2                   = scaled.x * scaled.x + scaled.y * scaled.y + scaled.z * scaled.z;
        if (l2 < 1e-7f)
            return;
        v = scaled;
    }
    v = v * (1.0f / x_sqrt(l2));
}

// The full inverse: the 3 by 3 part through its cofactors, translation
// -t times it, fourth column (0, 0, 0, 1).
void FullInverse(matrix4& out, const matrix4& m)
{
    out = m;
    // A matrix that can't be inverted gives identity instead.
    if (!out.InvertAffine())
        out.Identity();
    for (int r = 0; r < 3; ++r)
        out.m[r][3] = 0.0f;
    out.m[3][3] = 1.0f;
}
} // namespace

void CCamera::Initialize()
{
    m_LookAtPoint = vector3(0.0f, 0.0f, 0.0f);
    m_BeginXFOV   = 0.0f;
    m_CameraRoll  = 0.0f;
    m_EyeShake = m_LookAtShake = vector3(0.0f, 0.0f, 0.0f);
    m_LookAtSet                = 0;
    m_portalRenderMode         = 0;
    m_portalReferencePoint     = vector3(0.0f, 0.0f, 0.0f);
    m_ViewDirection            = vector3(1.0f, 0.0f, 0.0f);
    m_ViewMatrix.Identity();
    m_InverseViewMatrix.Identity();
    m_ViewIndex = -1;
    m_View.SetZLimits(0.1f, 2000.0f);
    if (DebugSettings::Rendering.m_AspectRatio != 0)
        m_View.SetAspectWidthAndHeight(16.0f, 9.0f);
    else
        m_View.SetAspectWidthAndHeight(4.0f, 3.0f);
    // The constructor runs this, possibly with no game yet; the field of view then falls back to
    // 75 degrees.
    const float degrees = g_Game ? g_Game->m_DefaultFieldOfView : 75.0f;
    m_View.SetXFOV(degrees * kToRadians);
    m_TypeFlags |= 0x1000;
    m_UpdateCostCategory = 1;
    m_PublicSettings |= PUBLIC_ALWAYS_UPDATES | PUBLIC_NOT_RENDERED;
}

void CCamera::Begin()
{
    RecomputeStaleMatrices();
    m_View.GetXFOV(m_BeginXFOV);
    CActor::Begin();
}

void CCamera::RecomputeMatrices(const matrix4* parentObjectToWorld) const
{
    radian3 r =
        m_Rotation.m_UsesQuaternion ? CSchizoRotation::BuildAngles(m_Rotation.m_Quaternion) : m_Rotation.m_Angles;
    // Exact sines: a camera with no rotation keeps an identity matrix.
    const float sA = std::sin(r.pitch), cA = std::cos(r.pitch), sB = std::sin(r.yaw), cB = std::cos(r.yaw);
    const float sC = std::sin(r.roll), cC = std::cos(r.roll);
    matrix4     local;
    local.Identity();
    // The rows are the camera's axes in its parent's space, turned by roll, then pitch, then yaw.
    // With a yaw of 90 degrees and the rest 0, the third row, the Z axis, becomes (1, 0, 0). A
    // positive pitch gives that row a negative y.
    local.m[0][0] = cB * cC + sB * sA * sC;
    local.m[0][1] = cA * sC;
    local.m[0][2] = cB * sA * sC - sB * cC;
    local.m[1][0] = sB * sA * cC - cB * sC;
    local.m[1][1] = cA * cC;
    local.m[1][2] = sB * sC + cB * sA * cC;
    local.m[2][0] = cA * sB;
    local.m[2][1] = -sA;
    local.m[2][2] = cA * cB;
    local.SetTranslation(m_Position);
    if (parentObjectToWorld)
        m_ObjectToWorld = local * *parentObjectToWorld;
    else
        m_ObjectToWorld = local;
    FullInverse(m_WorldToObject, m_ObjectToWorld);
    m_View.SetPosition(view::WORLD, m_Position + m_EyeShake);
    m_DirtyFlags    = 0;
    m_TransformKind = 0x1E;
}

void CCamera::SetLookAtPoint(const vector3& target)
{
    // The flag makes Update aim again, which picks up shake and movement added after this call.
    m_LookAtSet   = 1;
    m_LookAtPoint = target;
    m_View.HorizLookAt(view::WORLD, target + m_LookAtShake);
}

void CCamera::SetLookAtPoint(const vector3& eye, const vector3& target)
{
    SetPosition(eye);
    // The view has to stand at the new eye before it is turned, since the direction to the target
    // starts there.
    m_View.SetPosition(view::WORLD, eye + m_EyeShake);
    SetLookAtPoint(target);
}

void CCamera::AddCameraShake(float x, float y, int moveCamera)
{
    // Moving the look-at point alone swings the view, while moving the eye by the same offset
    // shifts it without turning. Repeated calls add up until HandleLevelPostRender.
    const vector3 offset = UnscaledWorldDirection(vector3(x, y, 0.0f));
    m_LookAtShake += offset;
    if (moveCamera)
        m_EyeShake += offset;
}

void CCamera::Update(float dt)
{
    if (DebugSettings::Camera.m_ShowPosition && g_Game)
    {
        const vector3 p       = m_Position;
        const vector3 looking = p + ForwardInWorld();
        char          text[96];
        x_sprintf(text, "Cam. Pos. : %6.3f,%6.3f,%6.3f", (double)p.x, (double)p.y, (double)p.z);
        g_Game->DisplaySE(text, 0.0f, &m_Position);
        x_sprintf(text, "Looking At : %6.3f,%6.3f,%6.3f", (double)looking.x, (double)looking.y, (double)looking.z);
        g_Game->DisplaySE(text, 0.0f, &m_LookAtPoint);
    }
    m_View.SetPosition(view::WORLD, m_Position + m_EyeShake);
    if (m_LookAtSet)
        m_View.HorizLookAt(view::WORLD, m_LookAtPoint + m_LookAtShake);
    RecomputeStaleMatrices();
    // The roll comes after the aiming, which sets the view's orientation and would undo an earlier
    // roll.
    if (m_CameraRoll != 0.0f)
        m_View.Pivot(view::VIEW, view::ZAXIS, m_CameraRoll);
    CActor::Update(dt);
}

void CCamera::HandleLevelPreRender()
{
    m_View.GetMatrix(&m_ViewMatrix);
    FullInverse(m_InverseViewMatrix, m_ViewMatrix);
    m_ViewDirection = m_ViewMatrix.TransformPoint(m_ZAxis);
    Normalise(m_ViewDirection);
}

void CCamera::HandleLevelPostRender()
{
    m_EyeShake = m_LookAtShake = vector3(0.0f, 0.0f, 0.0f);
    m_LookAtSet                = 0;
}

float CCamera::XFOVRadians() const
{
    RecomputeStaleMatrices();
    float radians = 0.0f;
    m_View.GetXFOV(radians);
    return radians;
}

void CCamera::SetXFOVRadians(float radians) const
{
    RecomputeStaleMatrices();
    m_View.SetXFOV(radians);
}

void CCamera::SetupXFOVChangeDegrees(float degrees, float time)
{
    if (degrees == -1.0f)
        degrees = m_BeginXFOV * kToDegrees;
    // Whatever drives the field of view stops: connections from other actors
    // and earlier changes, which would fight the new one.
    if (m_pChannelConnections)
    {
        // Cancelling may change the list of drivers: walk a copy.
        std::vector<CActor*> drivers;
        for (const safe_ptr<CActor>& driver : m_pChannelConnections->m_ChannelDrivers)
            if (driver.get())
                drivers.push_back(driver.get());
        for (CActor* d : drivers)
            CActorChannelConnections::CancelChannelConnections(*d, this, ActorChannels::CHANNEL_CAMERA_FOV);
    }
    CActorChannelConnections::CancelChannelConnections(*this, this, ActorChannels::CHANNEL_CAMERA_FOV);
    CChannelChangeBehaviour::CancelChannelChanges(*this, ActorChannels::CHANNEL_CAMERA_FOV);
    // This follows the cancelling, so an immediate change also ends a running one that would
    // overwrite it later.
    if (time == 0.0f)
    {
        SetXFOVRadians(degrees * kToRadians);
        return;
    }
    auto* change =
        new CChannelChangeBehaviour(ActorChannels::CHANNEL_CAMERA_FOV, degrees, time,
                                    CChannelChangeBehaviour::APPLY_SET, CChannelChangeBehaviour::CURVE_LINEAR, 0.0f);
    AddBehaviour(change);
    change->Start(*this);
}
