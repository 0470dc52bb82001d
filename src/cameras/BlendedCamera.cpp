/*
 * Moves a camera by blending points that other code submits through AddPosition and
 * AddLookAtPosition. Each Update turns their priorities and weights into final weights, steps the
 * position with a damped spring through collision, then smooths the look-at point and rebuilds the
 * angles from both. Position goes first because the angles are measured from it, and roll goes
 * last because setting the angles resets it to zero. Control flags can replace either smooth step
 * with a cut, and the one-frame flags are dropped once both steps have read them.
 */
#include "cameras/BlendedCamera.h"

#include "base/CToolsConnection.h"
#include "cameras/CameraBehavior.h"
#include "collision/BasicPhysics.h"
#include "collision/CollisionSubspace.h"
#include "collision/octree/CollisionOctree.h"
#include "engine/PS2_Engine.h"
#include "game/Game.h"
#include "game/GameSettings.h"
#include "game/level/Level.h"

#include <cmath>
#include <cstdio>
#include <cstring>

u8 CBlendedCamera::m_OldNonCollidingFlags = 0;

namespace
{
const CGameSettings* Settings() { return g_Game ? g_Game->m_pSettings : nullptr; }

// The suggester's name of the tools' override points.
const char* const kToolsCameraName = "Level editor";
} // namespace

// Bits 0x102 are set even when there is no game or no settings, so the camera's solid mask is
// never empty.
u32 CBlendedCamera::CameraCollisionTypes()
{
    const CGameSettings* s = Settings();
    return u32(s ? s->m_CameraAvoidanceTypes : 0) | 0x102u;
}

// Widens the octree's global mask of ignored faces and keeps the old value for
// DisableNoCameraCollisionFaceFlags. The pair must not nest: the saved value is one static shared
// by all cameras, so a second call before the restore would save the widened mask and make it
// permanent.
void CBlendedCamera::EnableNoCameraCollisionFaceFlags()
{
    m_OldNonCollidingFlags = CollisionOctree::NonCollidingFaceFlags();
    const CGameSettings* s = Settings();
    CollisionOctree::SetNonCollidingFaceFlags(u8(m_OldNonCollidingFlags | (s ? s->m_CameraNoCollisionFaceFlags : 0)));
}

void CBlendedCamera::DisableNoCameraCollisionFaceFlags()
{
    CollisionOctree::SetNonCollidingFaceFlags(m_OldNonCollidingFlags);
}

CBlendedCamera::CBlendedCamera() { Initialize(); }

CBlendedCamera::~CBlendedCamera() {}

void CBlendedCamera::Initialize()
{
    // The camera's type bit: a move meets only parts that admit the mover's
    // types.
    m_TypeFlags |= 0x1000;
    m_PositionOffset.Zero();
    m_Velocity.Zero();
    m_LastDisplacement.Zero();
    m_LookAtPosition.Zero();
    m_PreviousLookAtTarget.Zero();
    for (vector3& h : m_LookAtHistory)
        h.Zero();
    for (vector3& n : m_FrustumNormals)
        n.Zero();
    // The position must be set before the look-at point, which takes its angles from m_Position.
    // From (0, 10, -10) towards the origin the direction is (0, -0.707, 0.707), giving a pitch of
    // -45 degrees and a half turn of yaw.
    SetPosition(vector3(0.0f, 10.0f, -10.0f));
    m_PreviousTarget = m_Position;
    SetLookAtPosition(vector3(0.0f, 0.0f, 0.0f));
    m_PositionPoints.reserve(5);
    m_LookAtPoints.reserve(5);
    m_RollInterpolation.Setup(0.0f, 0.0f, 0.0f);
    SetCollision(fCAMERA_VIRTUAL_COLL_RADIUS, 1);
    // Has to come before the mass is set, which goes through m_pPhysics.
    AddPhysics();
    m_pPhysics->SetMass(10.0f);
    m_SolidMask = CameraCollisionTypes();
    SetCollides(true);
}

void CBlendedCamera::Setup()
{
    CActor::Setup();
    m_UpdateOrder = 127;
    m_StateFlags &= u16(~0x60u);
    AddPublicSetting(0x4000);
    // Without settings the spring and damping constants keep the values they had.
    if (const CGameSettings* s = Settings())
    {
        m_SpringConstant  = s->m_CameraDefaults[0];
        m_DampingConstant = s->m_CameraDefaults[1];
    }
    // The camera may have been placed elsewhere since construction; starting from here keeps
    // follow mode 1 from reading that jump as target speed.
    m_PreviousTarget = m_Position;
}

// A point beyond MAX_POINTS is dropped with a warning, and the list stays as it was. Callers learn
// of this only by comparing the size before and after. A null name is stored as "UnSpec.", and a
// long one is cut to fit.
void CBlendedCamera::AddPoint(CPoints& points, const vector3& p, float weight, ePositionPriority priority,
                              const char* name, const char* warning)
{
    if (points.size() >= MAX_POINTS)
    {
        if (g_Game)
            g_Game->LogWarning("%s", warning);
        return;
    }
    CCameraBlendedPoint point;
    point.m_Point       = p;
    point.m_Priority    = priority;
    point.m_Weight      = weight;
    point.m_FinalWeight = weight;
    std::snprintf(point.m_Name, sizeof point.m_Name, "%s", name ? name : "UnSpec.");
    points.push_back(point);
}

void CBlendedCamera::AddPosition(const vector3& p, float weight, ePositionPriority priority, int flag, const char* name)
{
    const size_t before = m_PositionPoints.size();
    AddPoint(m_PositionPoints, p, weight, priority, name,
             "Maximum camera positions exceeded in CBlendedCamera::AddPosition()");
    // The flag counts only if the point was really stored. Update moves it to
    // m_FlaggedPointLastFrame, so it takes effect in the next frame's position step.
    if (flag && m_PositionPoints.size() > before)
        m_FlaggedPointNow = 1;
}

void CBlendedCamera::AddLookAtPosition(const vector3& p, float weight, ePositionPriority priority, int flag,
                                       const char* name)
{
    const size_t before = m_LookAtPoints.size();
    AddPoint(m_LookAtPoints, p, weight, priority, name,
             "Too many lookat positions added in CBlendedCamera::AddLookatPosition()");
    if (flag && m_LookAtPoints.size() > before)
        m_FlaggedLookAtNow = 1;
}

// Points of the highest priority keep their own weight. If there is just one, every lower point
// gets what it leaves of 1: a top point of 0.7 gives each of the others 0.3. With two or more at
// the top, the lower ones get 0 and drop out of the blend.
void CBlendedCamera::CalculateFinalWeights(CPoints& points)
{
    int   highest = 1;
    float top     = 0.0f;
    for (const CCameraBlendedPoint& p : points)
        if (p.m_Priority > highest)
            highest = p.m_Priority;
    int atTop = 0;
    for (const CCameraBlendedPoint& p : points)
        if (p.m_Priority >= highest)
        {
            atTop++;
            if (p.m_Priority == highest && p.m_Weight > top)
                top = p.m_Weight;
        }
    float rest = 1.0f - top;
    rest       = rest < 0.0f ? 0.0f : rest > 1.0f ? 1.0f : rest;
    for (CCameraBlendedPoint& p : points)
        p.m_FinalWeight = p.m_Priority >= highest ? p.m_Weight : atTop <= 1 ? rest : 0.0f;
}

// Starts at the plain mean of the points with a nonzero final weight and adds each one's offset
// from it, scaled by its weight. For x = 0 at 0.7 and x = 10 at 0.3 the mean is 5, and 5 - 3.5 +
// 1.5 = 3, the usual weighted average. Weights need not add up to 1: with 1 and 1 the result is
// the midpoint, 5, and not the sum.
vector3 CBlendedCamera::SumPoints(const CPoints& points, const vector3& none)
{
    if (points.empty())
        return none;
    if (points.size() == 1)
        return points[0].m_Point;
    vector3 sum(0.0f, 0.0f, 0.0f);
    int     k = 0;
    for (const CCameraBlendedPoint& p : points)
        if (p.m_FinalWeight != 0.0f)
        {
            sum += p.m_Point;
            k++;
        }
    // A single remaining point is returned as it is, without being scaled by its weight.
    if (k < 2)
        return sum;
    const vector3 mean   = sum * (1.0f / float(k));
    vector3       result = mean;
    for (const CCameraBlendedPoint& p : points)
        if (p.m_FinalWeight != 0.0f)
            result += (p.m_Point - mean) * p.m_FinalWeight;
    return result;
}

void CBlendedCamera::SetLookAtPosition(const vector3& t)
{
    m_LookAtPosition = t;
    vector3 d        = t - m_Position;
    // A target at the camera's own position has no direction, so the camera faces down -z, which
    // is zero yaw.
    if (!CameraNormalize(d))
        d = vector3(d.x, d.y, -1.0f);
    const float pitch = std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z));
    const float yaw   = -std::atan2(d.x, -d.z);
    SetRotations(pitch, yaw, 0.0f);
    RecomputeMatrices(nullptr);
    SetLookAtPoint(t);
}

// Answers in fractions of the half field of view, measured as angles and not as a flat projection:
// 0 is the centre, 1 and -1 the edge or beyond. With a 60 degree field and scale 1, a point 15
// degrees to the right gives x = 0.5. At 640 by 448 the vertical half field is 30 * 0.7 = 21
// degrees. Either output pointer may be null.
void CBlendedCamera::NormalizedScreenCoordinates(const vector3& p, float* x, float* y, float xScale, float yScale) const
{
    int w = 640, h = 448;
    ENG_GetResolution(w, h);
    RecomputeStaleMatrices();
    const float fov = XFOVRadians();
    const float hx  = 0.5f * fov * xScale;
    const float hy  = w ? 0.5f * fov * (float(h) / float(w)) * yScale : 0.0f;
    if (x)
        *x = 0.0f;
    if (y)
        *y = 0.0f;
    const vector3 q = LocalPosition(p);
    // An angle beyond the half field answers 1; with a zero field every
    // angle but 0 is beyond it, and 0 / 0 is never taken.
    auto fraction = [](float a, float half)
    {
        if (a <= half && half > 0.0f)
            return a / half;
        return a > 0.0f ? 1.0f : 0.0f;
    };
    if (x && !(q.x == 0.0f && q.z == 0.0f))
    {
        vector3 d(q.x, 0.0f, q.z);
        CameraNormalize(d);
        // Rounding can push the cosine slightly past 1, where acos would return NaN. The view
        // looks down -z, hence the sign.
        const float c = -d.z < -1.0f ? -1.0f : -d.z > 1.0f ? 1.0f : -d.z;
        *x            = fraction(std::acos(c), hx);
        if (q.x < 0.0f)
            *x = -*x;
    }
    if (y && !(q.y == 0.0f && q.z == 0.0f))
    {
        vector3 d(0.0f, q.y, q.z);
        CameraNormalize(d);
        const float c = -d.z < -1.0f ? -1.0f : -d.z > 1.0f ? 1.0f : -d.z;
        *y            = fraction(std::acos(c), hy);
        if (q.y < 0.0f)
            *y = -*y;
    }
}

// Update calls this before moving, so the stored planes describe the view as it stood at the start
// of the frame.
void CBlendedCamera::GetFrustrumBoundingPlanes()
{
    RecomputeStaleMatrices();
    vector3 nearN, farN;
    float   nearD, farD;
    m_View.GetViewPlanes(view::WORLD, m_FrustumNormals[0], m_FrustumDistances[0], m_FrustumNormals[1],
                         m_FrustumDistances[1], m_FrustumNormals[2], m_FrustumDistances[2], m_FrustumNormals[3],
                         m_FrustumDistances[3], nearN, nearD, farN, farD);
}

void CBlendedCamera::SetXFOVDegrees(float degrees)
{
    RecomputeStaleMatrices();
    // The factor is pi / 180, so 90 degrees becomes about 1.5708 radians.
    m_View.SetXFOV(degrees * 0.017453292f);
}

// Must run before the final weights are worked out, as the override enters the blend as ordinary
// points. At weight 1 and critical priority, it leaves 0 for lower points. The cut flags make the
// camera jump there instead of springing.
void CBlendedCamera::ToolsConnectionUpdate()
{
    CToolsConnection* tools = g_ToolsConnection;
    if (!tools)
        return;
    if (tools->m_CameraOverride)
    {
        AddPosition(tools->m_CameraOverridePosition, 1.0f, PRIORITY_CRITICAL, 0, kToolsCameraName);
        AddLookAtPosition(tools->m_CameraOverrideLookAt, 1.0f, PRIORITY_CRITICAL, 0, kToolsCameraName);
        m_ControlFlags |= CONTROL_NO_COLLISION | CONTROL_POSITION_CUT | CONTROL_LOOKAT_CUT;
    }
    else if (tools->m_HoldCamera)
    {
        m_ControlFlags |= CONTROL_NO_COLLISION | CONTROL_POSITION_CUT | CONTROL_LOOKAT_CUT;
        // A hold request is used up by one frame, while the override lasts as long as the tools
        // keep it set.
        tools->m_HoldCamera = 0;
    }
}

// The angle is relative to the current roll, so a new call during a running roll continues from
// where it stands. Any direction other than add or subtract changes nothing.
void CBlendedCamera::SetupRoll(float angle, eRollDirectionType direction, float time)
{
    if (direction == ROLL_ADD)
        m_RollInterpolation.Setup(m_Roll, m_Roll + angle, time);
    else if (direction == ROLL_SUBTRACT)
        m_RollInterpolation.Setup(m_Roll, m_Roll - angle, time);
}

void CBlendedCamera::UpdateCurrentRoll(float dt)
{
    if (m_RollInterpolation.IsRunning())
        m_Roll = x_ModAngle(m_RollInterpolation.Interpolate(dt));
}

// Turns the finished view about its own z axis. It must follow the look-at step, which sets the
// rotations with zero roll.
void CBlendedCamera::ApplyCurrentRoll()
{
    RecomputeStaleMatrices();
    m_View.Pivot(view::VIEW, view::ZAXIS, CurrentRoll());
}

// Behaviors that are not scripted, or that are switched off, are left alone.
void CBlendedCamera::PutCameraInfluencersOnStandby()
{
    if (!m_pLevel)
        return;
    m_pLevel->ForEachActor(
        [](CActor* a)
        {
            CCameraBehavior* b = CameraCast<CCameraBehavior>(a);
            if (b && b->IsScriptedBehavior() && !(b->m_PublicSettings & PUBLIC_OFF))
                b->PutOnStandby();
        });
}

// The follow mode is reset even without a level. Only scripted behaviors that are on standby or
// still have standby time left are told; the rest were not interrupted.
void CBlendedCamera::HandleUserInducedMovementEnding()
{
    m_FollowMode = 0;
    if (!m_pLevel)
        return;
    m_pLevel->ForEachActor(
        [](CActor* a)
        {
            CCameraBehavior* b = CameraCast<CCameraBehavior>(a);
            if (b && b->IsScriptedBehavior() && (b->m_OnStandby || b->m_StandbyTimeLeft > 0.0f))
                b->HandleUserControlEnds();
        });
}

void CBlendedCamera::DisplayPointInfoToScreen() const
{
    if (!g_Game)
        return;
    auto show = [](const CCameraBlendedPoint& p)
    {
        static const char kLetters[] = "XLMHC";
        // Index 0 is a filler, so priorities 1 to 4 map to L, M, H and C, and anything outside
        // that range shows X.
        const char        letter     = p.m_Priority >= 1 && p.m_Priority <= 4 ? kLetters[p.m_Priority] : 'X';
        char              line[128];
        std::snprintf(line, sizeof line, "%s Wt:%6.3f %c (%6.3f,%6.3f,%6.3f)", p.m_Name, double(p.m_FinalWeight),
                      letter, double(p.m_Point.x), double(p.m_Point.y), double(p.m_Point.z));
        g_Game->DisplaySW(line, 0.0f, nullptr);
    };
    for (const CCameraBlendedPoint& p : m_PositionPoints)
        show(p);
    g_Game->DisplaySW("-- look at --", 0.0f, nullptr);
    for (const CCameraBlendedPoint& p : m_LookAtPoints)
        show(p);
}

void CBlendedCamera::HandleCollisionToActor(CActor&, CCollision&, CCollisionResponse&) { m_CollisionsThisFrame++; }

// The order matters: tool points before weights, weights before the two steps, and the octree mask
// restored before leaving. An early return after EnableNoCameraCollisionFaceFlags would leave the
// widened mask on for everything else that collides.
void CBlendedCamera::Update(float dt)
{
    m_SettleTimeLeft = m_SettleTimeLeft > dt ? m_SettleTimeLeft - dt : 0.0f;
    GetFrustrumBoundingPlanes();
    ToolsConnectionUpdate();
    EnableNoCameraCollisionFaceFlags();
    CalculateFinalWeights(m_PositionPoints);
    CalculateFinalWeights(m_LookAtPoints);
    if (m_PointDisplay)
        DisplayPointInfoToScreen();
    // Set afresh every frame, which also ends a pass through geometry that DoNextPosition allowed
    // in the frame before.
    SetCollides(!(m_ControlFlags & (CONTROL_NO_COLLISION | CONTROL_NEVER_COLLIDES)));
    DoNextPosition(dt);
    DoNextLookAtPosition(dt);
    m_ControlFlags &= ~CONTROL_ONE_FRAME;
    CCamera::Update(dt);
    UpdateCurrentRoll(dt);
    ApplyCurrentRoll();
    m_FlaggedPointLastFrame  = m_FlaggedPointNow;
    m_FlaggedPointNow        = 0;
    m_FlaggedLookAtLastFrame = m_FlaggedLookAtNow;
    m_FlaggedLookAtNow       = 0;
    DisableNoCameraCollisionFaceFlags();
    m_UserControlBehaviors = 0;
    m_PositionOffset.Zero();
}

void CBlendedCamera::DoNextPosition(float dt)
{
    const vector3      start  = m_Position;
    const vector3      target = GetNextPosition();
    CCollisionSubspace subspace;
    if (m_ControlFlags & CONTROL_POSITION_CUT)
    {
        // A solid camera places itself with collision.
        SetCameraPosition(target);
        // Clearing the velocity and the previous target keeps the motion from before the cut out
        // of the next spring step.
        m_Velocity.Zero();
        m_PreviousTarget = target;
    }
    else if (dt == 0.0f)
    {
        // With no time elapsed the spring and the divisions by dt have no meaning, so the whole
        // distance is asked for in one move.
        m_Movement += target - start;
        Move(subspace);
    }
    else
    {
        const vector3 e     = target - start;
        const bool    mode1 = m_FollowMode == 1 || (m_ControlFlags & CONTROL_FOLLOW_MODE_1);
        // The default mode is a damped spring towards the target. Mode 1 also steers the velocity
        // towards the target's own, so it trails a moving target less: with the target at speed 3,
        // the camera at 1 and dt 0.02, that term adds 2 * 25 * 0.02 = 1.
        if (!mode1)
            m_Velocity += (e * m_SpringConstant - m_Velocity * m_DampingConstant) * dt;
        else
        {
            const vector3 targetVelocity = (target - m_PreviousTarget) * (1.0f / dt);
            m_Velocity += ((targetVelocity - m_Velocity) * 25.0f + e * m_SpringConstant) * dt;
        }
        // Held back by geometry while far from the target: pass through.
        const float limit = mode1 ? 2.0f : 1.0f;
        // Stuck means the last frame's actual movement was slower than 0.1 units per second. A
        // flagged point in the last frame suppresses the pass.
        if (m_LastDisplacement.Length() / dt < 0.1f && e.Length() > limit && !m_FlaggedPointLastFrame)
            SetCollides(false);
        m_Movement += m_Velocity * dt;
        Move(subspace);
        m_PreviousTarget = target;
    }
    // Measured after the move, so it holds what collision let through and not what the spring
    // asked for.
    m_LastDisplacement = m_Position - start;
    ClearPositions();
}

void CBlendedCamera::DoNextLookAtPosition(float dt)
{
    const vector3 t = GetNextLookAtPosition();
    vector3       target;
    if (m_ControlFlags & CONTROL_LOOKAT_CUT)
    {
        // Old movements would otherwise go on pulling the view after the cut.
        for (vector3& h : m_LookAtHistory)
            h.Zero();
        m_PreviousLookAtTarget = m_LookAtPosition;
        target                 = t;
    }
    else
        target = AverageRecentLookAtMovements(t, dt);
    SetLookAtPosition(target);
    ClearLookAtPositions();
}

// Returns the next look-at point, a step from the current one averaged with the last three steps.
// The step is scaled by the target's speed over 3, kept within 0.25 to 1. With an empty history
// and a target 4 units away, a fast target gives a step of 1 and a still one 0.25.
vector3 CBlendedCamera::AverageRecentLookAtMovements(const vector3& t, float dt)
{
    const vector3 L = m_LookAtPosition;
    const vector3 d = t - L;
    float         m = (t - m_PreviousLookAtTarget).Length();
    if (dt != 0.0f)
        m /= dt;
    float f     = m / 3.0f;
    f           = f < 0.25f ? 0.25f : f > 1.0f ? 1.0f : f;
    vector3 avg = (m_LookAtHistory[0] + m_LookAtHistory[1] + m_LookAtHistory[2] + d) * (0.25f * f);
    // A step longer than the remaining distance would overshoot, so it is replaced by that
    // distance.
    if (avg.Dot(avg) > d.Dot(d))
        avg = d;
    const int k            = m_pLevel ? m_pLevel->m_FrameCount : 0;
    // The frame count turns the history into a ring of three. Without a level only the first entry
    // is used.
    m_LookAtHistory[k % 3] = avg;
    m_PreviousLookAtTarget = t;
    // Height is taken straight from the target; only x and z are smoothed.
    return vector3(L.x + avg.x, t.y, L.z + avg.z);
}
