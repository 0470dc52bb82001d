/*
 * Replaces a bone's animated matrix with one that faces or points at a target, takes set angles or
 * plays a short flinch. BoneOverrideCallback picks the method by mode. The aiming and angle modes
 * first call CalculateNeededMatrices, then move m_CurrentAngles a fraction closer on each call, so
 * that state carries over between calls. Matrices apply left to right: parent * world is the
 * parent in world space. Results come back as a reference to one static matrix shared by all
 * instances, so the caller must use or copy it before the next callback.
 */
#include "ai/AIBoneOverride.h"

#include "actors/Actor.h"
#include "actors/ActorTypeInfo.h"
#include "render/Geometry.h"

matrix4 CAIBoneOverride::m_BoneOverrideMatrix;

// Share of the full flinch turn on each frame: it starts at 0.8, peaks at 0.914584 and ends at 0,
// which hands the bone back in its animated pose.
const float CAIBoneOverride::m_FlinchFrames[FLINCH_FRAMES] = {
    0.8f,      0.85f,     0.9f,      0.907292f, 0.914584f, 0.879509f, 0.844435f, 0.778098f, 0.711762f,
    0.625268f, 0.538774f, 0.443226f, 0.347679f, 0.254181f, 0.160684f, 0.080342f, 0.0f};

namespace
{
// Pitch, yaw and roll of a bone frame, as the overrides measure them: the
// pitch negated and the yaw half a turn round, so that a frame looking down
// -z has yaw 0 like the actors.
vector3 BoneFrameAngles(const matrix4& m)
{
    const float pitch = x_asin(-x_Clamp(m.m[2][1], -1.0f, 1.0f));
    float       yaw   = 0.0f;
    float       roll;
    const float cp = x_cos(pitch);
    // Looking straight up or down, yaw and roll turn about the same axis; yaw is then fixed at 0
    // and roll takes the whole turn.
    if (cp > 0.0001f || cp < -0.0001f)
    {
        yaw  = x_atan2(m.m[2][0], m.m[2][2]);
        roll = x_atan2(m.m[0][1], m.m[1][1]);
    }
    else
        roll = x_atan2(m.m[0][2], m.m[0][0]);
    // The yaw isn't wrapped: atan2 plus pi runs from 0 to 2 pi, so differences between two results
    // need wrapping.
    return vector3(-pitch, yaw + X_PI, roll);
}

// The inverse of a matrix's rotation part; the identity when it has none.
matrix4 BoneInverseRotation(const matrix4& m)
{
    matrix4 r = m;
    r.SetTranslation(vector3(0.0f, 0.0f, 0.0f));
    if (!r.InvertAffine())
        r.Identity();
    return r;
}

matrix4 BoneWithoutTranslation(const matrix4& m)
{
    matrix4 r = m;
    r.SetTranslation(vector3(0.0f, 0.0f, 0.0f));
    return r;
}

vector3 BoneUnitOr(const vector3& v, const vector3& fallback)
{
    const float l2 = v.LengthSquared();
    return l2 > 1e-12f ? v * (1.0f / x_sqrt(l2)) : fallback;
}

matrix4 BoneFrameOfRows(const vector3& x, const vector3& y, const vector3& z)
{
    matrix4 m;
    m.Identity();
    m.SetRow(0, x);
    m.SetRow(1, y);
    m.SetRow(2, z);
    return m;
}

// Spherical interpolation from no turn to q by t, the shorter way.
quaternion BoneFlinchSlerp(const quaternion& target, float t)
{
    quaternion q     = target;
    float      cosom = q.w;
    if (cosom < 0.0f)
    {
        q     = -q;
        cosom = -cosom;
    }
    const float sinom = x_sqrt(x_Clamp(1.0f - cosom * cosom, 0.0f, 1.0f));
    if (sinom < 0.001f)
        return quaternion(0.0f, 0.0f, 0.0f, 1.0f);
    // omega is half the turn's angle. For a 45 degree flinch it is 22.5; t = 0.8 gives a half
    // angle of 18, a turn of 36 degrees.
    const float omega = x_atan2(sinom, cosom);
    const float a     = x_sin((1.0f - t) * omega) / sinom;
    const float b     = x_sin(t * omega) / sinom;
    return quaternion(b * q.x, b * q.y, b * q.z, a + b * q.w);
}
} // namespace

void CAIBoneOverride::Init()
{
    m_Bone          = -1;
    m_ReferenceBone = -1;
    m_Mode          = BO_OFF;
    m_SavedMode     = BO_OFF;
    m_EyeHotPoint   = -1;
    ClearPitchConstraints();
    ClearYawConstraints();
    // Each call closes 3 percent of the gap, so it takes about 23 calls to halve it; the speed
    // depends on the call rate, not on time.
    m_BlendRate   = 0.03f;
    // Past the last frame means that no flinch is playing, so StartFlinch may begin at once.
    m_FlinchFrame = FLINCH_FRAMES;
    m_FlinchRotation.Identity();
    m_CurrentAngles     = vector3(0.0f, 0.0f, 0.0f);
    m_TargetAngles      = vector3(0.0f, 0.0f, 0.0f);
    m_TargetPoint       = vector3(0.0f, 0.0f, 0.0f);
    m_FlinchAmplitude   = X_PI / 4.0f;
    m_FlinchSign        = 1;
    m_TargetActor       = nullptr;
    m_Active            = 1;
    m_SavedActive       = 0;
    m_Reverse           = 0;
    m_KeepOutsideLimits = 0;
    m_RelativeX = m_RelativeY = m_RelativeZ = 0;
    m_ParentWorld.Identity();
    m_BindWorld.Identity();
    m_WorldToParent.Identity();
    m_ModelToParent.Identity();
    m_ParentAngles = m_BindAngles = m_ParentOffset = vector3(0.0f, 0.0f, 0.0f);
    m_ParentPosition = m_BonePosition = vector3(0.0f, 0.0f, 0.0f);
}

void CAIBoneOverride::SetBoneID(int bone, int referenceBone)
{
    m_Bone          = bone;
    m_ReferenceBone = referenceBone;
}

// Going into BO_FLINCH saves the mode and active flag that Flinch goes back to at the end. Call it
// before StartFlinch, which sets m_Active to 1; in the other order that 1 would be saved. It
// doesn't start a flinch by itself.
void CAIBoneOverride::SetMode(eBOMode mode)
{
    // A second flinch request while flinching keeps the mode to go back to:
    // saving the flinch itself would leave the bone flinching for good.
    if (mode == BO_FLINCH && m_Mode != BO_FLINCH)
    {
        m_SavedMode   = m_Mode;
        m_SavedActive = m_Active;
    }
    m_Mode = mode;
}

void CAIBoneOverride::SetPitchConstraints(float minimum, float maximum)
{
    m_PitchMin = minimum;
    m_PitchMax = maximum;
}

void CAIBoneOverride::ClearPitchConstraints() { SetPitchConstraints(-X_HALF_PI, X_HALF_PI); }

void CAIBoneOverride::SetYawConstraints(float minimum, float maximum)
{
    m_YawMin = minimum;
    m_YawMax = maximum;
}

void CAIBoneOverride::ClearYawConstraints() { SetYawConstraints(-X_PI, X_PI); }

void CAIBoneOverride::StartFlinch()
{
    // A flinch in its first ten frames isn't interrupted; later it starts over from frame 0 with
    // the opposite sign. The count moves only while Flinch plays.
    if (m_FlinchFrame < 10)
        return;
    m_FlinchFrame     = 0;
    const float angle = m_FlinchAmplitude * (float)m_FlinchSign;
    m_FlinchRotation  = quaternion(x_sin(angle / 2.0f), 0.0f, 0.0f, x_cos(angle / 2.0f));
    m_FlinchSign      = -m_FlinchSign;
    m_Active          = 1;
}

const matrix4& CAIBoneOverride::Unchanged(const matrix4* local)
{
    m_BoneOverrideMatrix = *local;
    return m_BoneOverrideMatrix;
}

const matrix4& CAIBoneOverride::BoneOverrideCallback(const matrix4* parent, const matrix4* local, const vector3& offset,
                                                     const CActor* owner)
{
    if (!m_Active)
        return Unchanged(local);
    // Comes before the owner check because a flinch needs nothing but the local matrix.
    if (m_Mode == BO_FLINCH)
        return Flinch(parent, local, offset, owner);
    // Every other mode measures against the owner's frame.
    if (!owner)
        return Unchanged(local);
    switch (m_Mode)
    {
    case BO_FACE_POINT:
        return FaceTarget(parent, local, offset, owner);
    case BO_FACE_ACTOR:
        if (!m_TargetActor)
            return Unchanged(local);
        m_TargetPoint = m_TargetActor->m_Position;
        return FaceTarget(parent, local, offset, owner);
    case BO_POINT_AT_POINT:
        return PointAtTarget(parent, local, offset, owner);
    case BO_POINT_AT_ACTOR:
        if (!m_TargetActor)
            return Unchanged(local);
        m_TargetPoint = m_TargetActor->m_Position;
        return PointAtTarget(parent, local, offset, owner);
    case BO_ADJUST_ANGLES:
        return AdjustAngles(parent, local, offset, owner);
    case BO_ADJUST_ANGLES_FROM_PARENT:
        return AdjustAnglesFromParent(parent, local, offset, owner);
    default:
        return Unchanged(local);
    }
}

void CAIBoneOverride::CalculateNeededMatrices(const matrix4* parent, const matrix4* local, const vector3& offset,
                                              const CActor* owner)
{
    const matrix4& world = owner->ObjectToWorld(); // refreshed when stale
    m_ParentWorld        = *parent * world;
    // The mesh is drawn lifted by the ground offset.
    m_ParentWorld.Translate(world.TransformDirection(vector3(0.0f, owner->m_RenderOffset, 0.0f)));
    m_ParentAngles = BoneFrameAngles(m_ParentWorld);

    // Without a skeleton the bind pose is the identity.
    matrix4 bind;
    bind.Identity();
    if (owner->m_pGeometry)
        owner->m_pGeometry->GetBindMatrix(m_ReferenceBone, bind);
    m_BindWorld      = bind * world;
    m_BindAngles     = BoneFrameAngles(m_BindWorld);
    m_ParentOffset   = m_ParentAngles - m_BindAngles;
    // A parent yaw of 350 against a bind yaw of 10 gives 340, which wraps to -20.
    m_ParentOffset.y = x_ModAngle2(m_ParentOffset.y);

    m_WorldToParent  = BoneInverseRotation(m_ParentWorld);
    m_ModelToParent  = BoneInverseRotation(*parent);
    m_ParentPosition = m_ParentWorld.GetTranslation();
    matrix4 bone     = *local;
    bone.Translate(offset);
    m_BonePosition = (bone * m_ParentWorld).GetTranslation();
}

// Moves m_CurrentAngles toward the direction, within the limits; needs m_ParentOffset from
// CalculateNeededMatrices. With reference yaw 30, target yaw 130 and a maximum of 60, the relative
// 100 is clamped to 60 and the aim is 90; from 50, a rate of 0.03 moves it 1.2 degrees to 51.2.
bool CAIBoneOverride::TurnToward(const vector3& direction, float referenceYaw)
{
    const vector3 d          = direction.GetNormalized();
    const float   pitch      = x_atan2(d.y, x_sqrt(d.x * d.x + d.z * d.z));
    const float   yaw        = x_atan2(d.x, d.z) + X_PI;
    const float   relative   = x_ModAngle2(yaw - referenceYaw);
    const float   limitedYaw = x_Clamp(relative, m_YawMin, m_YawMax);
    // Only yaw gives up; pitch outside its limits is clamped. m_CurrentAngles keeps its value, so
    // aiming later resumes from there.
    if (m_KeepOutsideLimits && limitedYaw != relative)
        return false;
    const float limitedPitch = x_Clamp(x_ModAngle2(pitch - m_ParentOffset.x), m_PitchMin, m_PitchMax);
    m_CurrentAngles.x += x_MinAngleDiff(limitedPitch + m_ParentOffset.x, m_CurrentAngles.x) * m_BlendRate;
    m_CurrentAngles.y += x_MinAngleDiff(limitedYaw + referenceYaw, m_CurrentAngles.y) * m_BlendRate;
    return true;
}

namespace
{
// (0, 0, 1) turned about x by -pitch, then about y by half a turn plus yaw:
// (0, 0, -1) at no turn, upward for a positive pitch.
vector3 BoneLookDirection(const vector3& angles, float& yawSin, float& yawCos)
{
    matrix4 x, y;
    x.SetRotationX(-angles.x);
    y.SetRotationY(X_PI + angles.y);
    x_sincos(X_PI + angles.y, yawSin, yawCos);
    return (x * y).TransformDirection(vector3(0.0f, 0.0f, 1.0f)).GetNormalized();
}
} // namespace

const matrix4& CAIBoneOverride::FaceTarget(const matrix4* parent, const matrix4* local, const vector3& offset,
                                           const CActor* owner)
{
    CalculateNeededMatrices(parent, local, offset, owner);
    vector3           eye       = m_BonePosition;
    const CHotPoints* hotPoints = owner->m_pTypeInfo ? owner->m_pTypeInfo->m_pHotPoints : nullptr;
    if (m_EyeHotPoint >= 0 && hotPoints && m_EyeHotPoint < hotPoints->Count())
    {
        matrix4 m;
        owner->GetHotPoint((signed char)m_EyeHotPoint, m);
        eye = m.GetTranslation();
    }
    if (!TurnToward(m_TargetPoint - eye, m_ParentAngles.y))
        return Unchanged(local);

    float         s, c;
    const vector3 z = BoneLookDirection(m_CurrentAngles, s, c);
    // Looking straight up or down, the turn alone gives the side axis.
    const vector3 y      = BoneUnitOr(CActor::m_Upward.Cross(z), vector3(c, 0.0f, -s));
    // Bone z looks along the aim and y lies sideways. For a level look along +z, y is (1, 0, 0)
    // and x is (0, -1, 0), downward.
    const vector3 x      = y.Cross(z);
    m_BoneOverrideMatrix = BoneFrameOfRows(x, y, z) * m_WorldToParent;
    return m_BoneOverrideMatrix;
}

const matrix4& CAIBoneOverride::PointAtTarget(const matrix4* parent, const matrix4* local, const vector3& offset,
                                              const CActor* owner)
{
    CalculateNeededMatrices(parent, local, offset, owner);
    // Yaw limits are measured from the line of parent to bone, not from the parent's own yaw as in
    // FaceTarget.
    const vector3 limb = m_BonePosition - m_ParentPosition;
    if (!TurnToward(m_TargetPoint - m_BonePosition, x_atan2(limb.x, limb.z) + X_PI))
        return Unchanged(local);

    float         s, c;
    const vector3 f  = BoneLookDirection(m_CurrentAngles, s, c);
    const vector3 up = CActor::m_Upward;
    // Up with its part along f taken out. For f straight up nothing is left, and the fallback
    // gives the horizontal axis it was tending to: with s = 0 and c = 1, (0, 0, -1).
    vector3       y  = BoneUnitOr(up - f * up.Dot(f), vector3(-f.y * s, 0.0f, -f.y * c));
    vector3       z  = BoneUnitOr(up.Cross(f), vector3(c, 0.0f, -s));
    // Negating two axes is half a turn about the third, here the x axis that lies along -f;
    // negating one alone would mirror the bone.
    if (m_Reverse)
    {
        y = -y;
        z = -z;
    }
    m_BoneOverrideMatrix = BoneFrameOfRows(-f, y, z) * m_WorldToParent;
    return m_BoneOverrideMatrix;
}

const matrix4& CAIBoneOverride::AdjustAngles(const matrix4* parent, const matrix4* local, const vector3& offset,
                                             const CActor* owner)
{
    CalculateNeededMatrices(parent, local, offset, owner);
    vector3 wanted = m_TargetAngles;
    // A relative axis counts the parent's turn toward the target: 20 wanted with the parent
    // already 5 from its bind pose leaves 15.
    if (m_RelativeX)
        wanted.x -= m_ParentOffset.x;
    if (m_RelativeY)
        wanted.y -= m_ParentOffset.y;
    if (m_RelativeZ)
        wanted.z -= m_ParentOffset.z;
    // Plain differences, not the shorter way round as in TurnToward: from 170 to -170 goes back
    // through 0.
    m_CurrentAngles += (wanted - m_CurrentAngles) * m_BlendRate;
    const matrix4 turn(radian3(m_CurrentAngles.x, m_CurrentAngles.y, m_CurrentAngles.z));
    // The animated bone in model space, turned there, then back under its parent.
    m_BoneOverrideMatrix = BoneWithoutTranslation(*local * *parent) * turn * m_ModelToParent;
    return m_BoneOverrideMatrix;
}

const matrix4& CAIBoneOverride::AdjustAnglesFromParent(const matrix4* parent, const matrix4* local,
                                                       const vector3& offset, const CActor* owner)
{
    CalculateNeededMatrices(parent, local, offset, owner);
    m_CurrentAngles += (m_TargetAngles - m_CurrentAngles) * m_BlendRate;
    const matrix4 turn(radian3(m_CurrentAngles.x, m_CurrentAngles.y, m_CurrentAngles.z));
    // Starts from the parent's rotation instead of the bone's, so the bone's own animation drops
    // out; at zero angles the bone lines up with its parent.
    m_BoneOverrideMatrix = BoneWithoutTranslation(*parent) * turn * m_ModelToParent;
    return m_BoneOverrideMatrix;
}

const matrix4& CAIBoneOverride::Flinch(const matrix4*, const matrix4* local, const vector3&, const CActor*)
{
    // Made active without a flinch started: nothing to play.
    if (m_FlinchFrame >= FLINCH_FRAMES)
        return Unchanged(local);
    const matrix4 turn(BoneFlinchSlerp(m_FlinchRotation, m_FlinchFrames[m_FlinchFrame]));
    m_BoneOverrideMatrix = *local * turn;
    if (++m_FlinchFrame >= FLINCH_FRAMES)
    {
        m_FlinchFrame = FLINCH_FRAMES;
        // With a saved mode, that mode comes back and the next flinch needs SetMode again. With
        // BO_OFF saved, the mode stays BO_FLINCH and just goes inactive, so StartFlinch alone can
        // replay it.
        if (m_SavedMode != BO_OFF)
        {
            m_Mode   = m_SavedMode;
            m_Active = m_SavedActive;
        }
        else
            m_Active = 0;
    }
    return m_BoneOverrideMatrix;
}
