/*
 * Moves a camera along a look-at path to keep up with the living players, and takes the camera
 * position from the same parameter on a second path. Setup re-times the paths so that one
 * parameter fits both, and TurnOn starts the parameter beside the players. Update then runs a
 * chain in fixed order, from attenuations through tolerance error, spring velocity and path speed
 * to parameter, position and side deviation, with later steps reading members that earlier ones
 * wrote. The result reaches the blended camera as a look-at point and, given a position path, a
 * position. The remaining methods draw the limits for debugging.
 */
#include "cameras/DualPathCameraBehavior.h"

#include "actors/behaviours/ActorHealth.h"
#include "cameras/CosineInterpolation.h"
#include "data/GameServices.h"
#include "data/TextFileParser.h"
#include "debug/DebugSettings.h"
#include "game/Game.h"
#include "game/level/Level.h"
#include "world/Path.h"
#include "world/PathFollower.h"

#include <cmath>
#include <cstddef>
#include <cstdio>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The parser writes the string straight into the member at this byte offset, so the entry's type
// must match the member's. The entry with a null name ends the table. The class has virtual
// functions, which is why offsetof needs the warning switched off around it.
const CProperty        CDualPathCameraBehavior::MemberProperties[] = {
           {"PPTH", CProperty::TYPE_STRING, int(offsetof(CDualPathCameraBehavior, m_PositionPathName)), nullptr},
           {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

namespace
{
// The level's own test: a player without health counts as dead.
bool IsAlive(const CActor& a) { return CActorHealth::Find(a) && CActorHealth::Health(a) > 0.0f; }

// The screen directions of the four attenuations.
const vector3 ScreenDirections[4] = {vector3(-1.0f, 0.0f, 0.0f), vector3(1.0f, 0.0f, 0.0f), vector3(0.0f, 1.0f, 0.0f),
                                     vector3(0.0f, -1.0f, 0.0f)};
// The frustum plane that bounds each screen direction.
const int FrustumPlaneOf[4] = {3, 2, 1, 0};

float ScreenEdgeAttenuation(float coordinate)
{
    const float a = 1.0f - (std::fabs(coordinate) - 0.7f) / (0.8f - 0.7f);
    return a > 0.0f ? a : 0.0f;
}
} // namespace

// Gives two opposite pairs across d, the first pair horizontal. For d = (0, 0, 1) they are (1, 0,
// 0) and (-1, 0, 0), then (0, 1, 0) and (0, -1, 0). The vectors are not normalised: on a slope the
// horizontal pair has the length of d's horizontal part, below 1.
void PerpendicularsToDirection(const vector3& d, vector3& first, vector3& second, vector3& third, vector3& fourth)
{
    // Near the vertical the horizontal part of d almost vanishes and the cross products with it,
    // so fixed world axes stand in for them.
    if (d.y > -0.99f && d.y < 0.99f)
    {
        first  = vector3(d.z, 0.0f, -d.x);
        second = vector3(-d.z, 0.0f, d.x);
        third  = d.Cross(first);
        fourth = d.Cross(second);
        return;
    }
    first  = vector3(-1.0f, 0.0f, 0.0f);
    second = vector3(1.0f, 0.0f, 0.0f);
    third  = vector3(0.0f, 0.0f, 1.0f);
    fourth = vector3(0.0f, 0.0f, -1.0f);
}

// Puts the behaviour in its state without paths. The range of 0 to 1 holds until Setup reads the
// end time of the look-at path. The lock bounds are not set here, because they are read while
// m_Locked is set and Lock writes them together with that flag.
void CDualPathCameraBehavior::Initialize()
{
    m_pLookatPath             = nullptr;
    m_pPositionPath           = nullptr;
    m_CurrentParameter        = 0.0f;
    m_MinimumParameter        = 0.0f;
    m_MaximumParameter        = 1.0f;
    m_ForwardTolerance        = DualPathCameraDefaults::MinMovementTolerance;
    m_BackwardTolerance       = DualPathCameraDefaults::MinMovementTolerance;
    m_ToleranceError          = 0.0f;
    m_SpringVelocity          = 0.0f;
    m_SpringConstant          = DualPathCameraDefaults::SpringConstant;
    m_DampingConstant         = DualPathCameraDefaults::DampingConstant;
    m_PathSpeed               = 0.0f;
    m_BackwardMovementAllowed = DualPathCameraDefaults::BackwardMovementAllowed;
    m_ForwardMovementAllowed  = DualPathCameraDefaults::ForwardMovementAllowed;
    m_Locked                  = 0;
    m_LockAttenuation         = 1.0f;
    for (f32& a : m_ScreenAttenuation)
        a = 1.0f;
    m_DesiredLookatOffset = m_CurrentLookatOffset = DualPathCameraDefaults::LookatOffset;
    m_DirectControlTimer                          = 0.0f;
    SetRenderOrder(112);
}

// The own table is asked first, and the base class gets the property when that returns false.
bool CDualPathCameraBehavior::ParseProperty(CTextFileParser& parser)
{
    return parser.GetProperty(this, MemberProperties) || CCameraBehavior::ParseProperty(parser);
}

// Takes the look-at path from the path follower attached to this actor, then looks up the position
// path by name. Without a look-at path the second lookup is skipped and Update does no path work.
// The follower is deleted once its path pointer has been taken, since this behaviour does the
// moving from here on.
void CDualPathCameraBehavior::Setup()
{
    CCameraBehavior::Setup();
    CPathFollower* follower = CPathFollower::Find(*this);
    // The level's paths are the level's to change: the behaviour re-times them.
    m_pLookatPath = follower ? const_cast<CPath*>(follower->Path()) : nullptr;
    if (!m_pLookatPath)
        GameServices::LogWarning("DualPathBehavior '%s' has no path assigned.", IdText());
    else
    {
        m_Monitor.SetPath(m_pLookatPath);
        // Re-timing by distance comes first, because the end node's arrival time, read below as
        // the maximum parameter, and the tolerances added to the parameter both rely on it.
        m_pLookatPath->NormalizeByDistance();
        if (!m_pLookatPath->m_Nodes.empty())
        {
            // The end nodes get their continuity before the coefficients are calculated, so that
            // the coefficients take it into account.
            m_pLookatPath->GetPoint(0)->SetContinuity(-1.0f);
            m_pLookatPath->GetPoint(m_pLookatPath->GetEndIndex())->SetContinuity(-1.0f);
        }
        m_pLookatPath->CalculateSplineCoefficients();
        delete CPathFollower::RemovePathFollower(*this);
        if (!m_pLookatPath->m_Nodes.empty())
            m_MaximumParameter = m_pLookatPath->GetPoint(m_pLookatPath->GetEndIndex())->m_ArrivalTime;
    }
    if (m_pLookatPath && !m_PositionPathName.empty())
    {
        m_pPositionPath =
            m_pLevel && m_pLevel->m_pPaths ? m_pLevel->m_pPaths->PathWithName(m_PositionPathName.c_str()) : nullptr;
        if (!m_pPositionPath)
            GameServices::LogWarning("Path with name '%s' could not be found in DualPathBehavior",
                                     m_PositionPathName.c_str());
        else if (m_pPositionPath->GetCount() == m_pLookatPath->GetCount() && m_pPositionPath->GetCount() > 0)
        {
            // The position path takes over the segment times of the look-at path, node by node, so
            // that one parameter lies between the same two nodes on both. This is why the node
            // counts must agree. Times come before coefficients here as well.
            for (int i = 0; i < m_pPositionPath->GetCount(); i++)
                m_pPositionPath->GetPoint(i)->SetTime(m_pLookatPath->GetPoint(i)->m_SegmentTime);
            m_pPositionPath->CalculateTimes();
            m_pPositionPath->GetPoint(0)->SetContinuity(-1.0f);
            m_pPositionPath->GetPoint(m_pPositionPath->GetEndIndex())->SetContinuity(-1.0f);
            m_pPositionPath->CalculateSplineCoefficients();
        }
        else
        {
            // With different node counts no matching is possible, so the position path is dropped
            // and Update supplies a look-at point alone.
            GameServices::LogWarning("Paths have different number of nodes in DualPathCameraBehavior '%s'", IdText());
            m_pPositionPath = nullptr;
        }
    }
    TurnOff();
}

// Jumps the parameter to the place the path monitor finds for the players' average position,
// instead of travelling there from where the camera was last used. The node range and the lock are
// not applied here but in the next Update. Without players the path starts at 0.
void CDualPathCameraBehavior::TurnOn()
{
    CCameraBehavior::TurnOn();
    if (m_pLevel && m_pLevel->PlayerCount() > 0)
    {
        UpdateAveragePlayerPosition();
        m_Monitor.ComputeParameterAndPosition(m_AveragePlayerPosition);
        m_CurrentParameter = m_Monitor.m_Parameter;
    }
    else
        m_CurrentParameter = 0.0f;
    if (m_pLookatPath)
        UpdateCurrentPosition();
    // Speed left over from an earlier use would otherwise carry the camera off the spot just
    // chosen.
    m_SpringVelocity = 0.0f;
}

// -0.5 is stored as 0.5, and 0.05 as 0.2. Because the result never falls below the minimum,
// CalculateToleranceError has a dead zone in which the camera rests even when 0 is asked for.
void CDualPathCameraBehavior::SetForwardTolerance(float tolerance)
{
    m_ForwardTolerance = std::fabs(tolerance) > MinMovementTolerance ? std::fabs(tolerance) : MinMovementTolerance;
}

void CDualPathCameraBehavior::SetBackwardTolerance(float tolerance)
{
    m_BackwardTolerance = std::fabs(tolerance) > MinMovementTolerance ? std::fabs(tolerance) : MinMovementTolerance;
}

// Turns node numbers into arrival times, which are the units of the parameter. Nodes 2 and 4
// become indexes 1 and 3, and the range runs between the times of those two nodes. The range is
// left as it was when the call is refused.
void CDualPathCameraBehavior::SetNodeConstraints(int minNode, int maxNode)
{
    int first = minNode - 1;
    int last  = maxNode - 1;
    if (first >= last)
    {
        GameServices::LogWarning("Dual path node constraints are out of order (Max < Min), ignoring");
        GameServices::LogWarning("Behavior name : '%s', Nodes (min):%d  (max):%d", IdText(), first, last);
        return;
    }
    if (!m_pLookatPath || m_pLookatPath->m_Nodes.empty())
    {
        GameServices::LogWarning("Dual path node constraints ignored since there is no path");
        return;
    }
    // If both nodes lie past the end they meet on the last one, and the range shrinks to a single
    // point.
    const int lastNode = m_pLookatPath->LastNodeIndex();
    if (first < 0)
        first = 0;
    if (last < 0)
        last = lastNode;
    // Nodes the path does not have are held to its last.
    first              = first > lastNode ? lastNode : first;
    last               = last > lastNode ? lastNode : last;
    // Only the bounds change here. A parameter outside them is pulled in by the clamp in
    // UpdateCurrentLookatPathParameter.
    m_MinimumParameter = m_pLookatPath->GetPoint(first)->m_ArrivalTime;
    m_MaximumParameter = m_pLookatPath->GetPoint(last)->m_ArrivalTime;
}

void CDualPathCameraBehavior::Lock(float ahead, float behind)
{
    m_Locked    = 1;
    m_LockLower = m_CurrentParameter - behind;
    m_LockUpper = m_CurrentParameter + ahead;
}

// Projects both ends and returns their difference on the screen. The z is 0, so a dot product with
// ScreenDirections compares screen x and y alone. Without a camera the line is zero and matches no
// direction.
void CDualPathCameraBehavior::WorldLineToScreenLine(const vector3& from, const vector3& to, vector3& line) const
{
    float           x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
    CBlendedCamera* camera = Camera();
    if (camera)
    {
        camera->NormalizedScreenCoordinates(from, &x0, &y0);
        camera->NormalizedScreenCoordinates(to, &x1, &y1);
    }
    line = vector3(x1 - x0, y1 - y0, 0.0f);
}

// Keeps the parameter 0.01 inside both ends of the path for tangent lookups. The lower bound is
// applied last and wins on a path shorter than 0.02, and without a path the result is 0.01.
float CDualPathCameraBehavior::ClampedParameter() const
{
    const float high = m_pLookatPath ? m_pLookatPath->m_TotalTime - 0.01f : 0.01f;
    float       t    = m_CurrentParameter;
    t                = t > high ? high : t;
    return t < 0.01f ? 0.01f : t;
}

// Tests a single bit of the switch, so other values set in it do not start the drawing.
bool CDualPathCameraBehavior::DebugDrawingOn() const { return (DebugSettings::Camera.m_DualPathSwitch & 2) != 0; }

// True when a living player was beyond 0.7 on some screen axis at the last
// CalculateScreenMovementAttenuation, which resets the four values to 1 before it measures.
bool CDualPathCameraBehavior::AnyScreenAttenuation() const
{
    for (f32 a : m_ScreenAttenuation)
        if (a < 1.0f)
            return true;
    return false;
}

// With one player the extra distance heads for 0, unless debug drawing is on, when the value asked
// for is kept. Update calls this before the attenuations are measured again, so the edge test
// below sees those of the previous update.
void CDualPathCameraBehavior::UpdateLineOfSightAdditionalDistance()
{
    if (m_pLevel && m_pLevel->PlayerCount() == 1 && !DebugDrawingOn())
        m_DesiredLineOfSightAdditionalDistance = 0.0f;
    if (m_CurrentLineOfSightAdditionalDistance == m_DesiredLineOfSightAdditionalDistance)
        return;
    // Coming closer waits while a player is near the edge of the screen.
    if (m_DesiredLineOfSightAdditionalDistance < m_CurrentLineOfSightAdditionalDistance && AnyScreenAttenuation())
        return;
    FloatBlend(m_CurrentLineOfSightAdditionalDistance, m_DesiredLineOfSightAdditionalDistance,
               m_CurrentLineOfSightAdditionalDistance, 0.025f, 1);
}

// Slows camera movement that would push a player off the screen. A player at x = 0.75 lowers the
// entry for the opposite sense, SCREEN_NEG_X, to 0.5 and leaves the other three alone. Dead
// players are passed over, so a body left behind does not hold the camera.
void CDualPathCameraBehavior::CalculateScreenMovementAttenuation()
{
    for (f32& a : m_ScreenAttenuation)
        a = 1.0f;
    CBlendedCamera* camera = Camera();
    if (!camera || !m_pLevel)
        return;
    for (int i = 0; i < m_pLevel->PlayerCount(); i++)
    {
        const CActor* player = m_pLevel->Player(i);
        if (!player || !IsAlive(*player))
            continue;
        float x = 0.0f, y = 0.0f;
        camera->NormalizedScreenCoordinates(player->m_Position, &x, &y);
        if (x < -0.7f)
            m_ScreenAttenuation[SCREEN_POS_X] = ScreenEdgeAttenuation(x);
        if (x > 0.7f)
            m_ScreenAttenuation[SCREEN_NEG_X] = ScreenEdgeAttenuation(x);
        if (y < -0.7f)
            m_ScreenAttenuation[SCREEN_POS_Y] = ScreenEdgeAttenuation(y);
        if (y > 0.7f)
            m_ScreenAttenuation[SCREEN_NEG_Y] = ScreenEdgeAttenuation(y);
    }
}

// Slows the camera as it nears either end of the lock. In a lock from 2 to 6 the middle is 4: at 4
// the factor is 1, at 5 it is 0.5, and at 6 it would be 0 but is held at 0.1.
// AttenuateLookatPathSpeed applies it to outward movement.
void CDualPathCameraBehavior::CalculateLockMovementAttenuation()
{
    if (!m_Locked)
    {
        m_LockAttenuation = 1.0f;
        return;
    }
    const float mid = m_LockLower + (m_LockUpper - m_LockLower) / 2.0f;
    const float p   = m_CurrentParameter;
    float       a   = 0.0f;
    if (p > mid)
        a = (p - mid) / (m_LockUpper - mid);
    else if (p < mid)
        a = (mid - p) / (mid - m_LockLower);
    a                 = a > 1.0f ? 1.0f : a;
    const float att   = 1.0f - a;
    // The floor of 0.1 lets the camera still creep up to the bound, where the clamp on the
    // parameter stops it.
    m_LockAttenuation = att > 0.1f ? att : 0.1f;
}

// Searches for one living player before it asks the level for the average. When nobody is alive
// the last average stays, so the camera keeps its aim rather than jumping.
void CDualPathCameraBehavior::UpdateAveragePlayerPosition()
{
    if (!m_pLevel)
        return;
    for (int i = 0; i < m_pLevel->PlayerCount(); i++)
        if (m_pLevel->Player(i) && IsAlive(*m_pLevel->Player(i)))
        {
            m_AveragePlayerPosition = m_pLevel->AveragePlayerPosition(false);
            return;
        }
}

// Measures how far the nearest living player is outside the dead zone along the path, positive
// ahead and negative behind. With a forward tolerance of 0.2 a lone player 0.5 ahead gives 0.3.
// The error is held within -1 and 1, which bounds the pull on the spring however far the player
// runs. Needs a look-at path.
void CDualPathCameraBehavior::CalculateToleranceError()
{
    const vector3 t       = m_pLookatPath->UnitTangent(ClampedParameter());
    int           counter = 0;
    // Starts larger than real distances. With no living player it stays so, but the counter is
    // then 0 and the error is 0 as well.
    float         nearest = 1e6f;
    for (int i = 0; m_pLevel && i < m_pLevel->PlayerCount(); i++)
    {
        const CActor* player = m_pLevel->Player(i);
        if (!player || !IsAlive(*player))
            continue;
        // The signed distance along the path direction from the behaviour's own position, so
        // sideways distance does not count.
        const float s = (player->m_Position - m_Position).Dot(t);
        if (s > 0.0f && counter < 1)
            counter++;
        else if (s < 0.0f && counter > -1)
            counter--;
        if (std::fabs(s) < nearest)
            nearest = std::fabs(s);
    }
    // One player ahead and one behind bring the counter back to 0, and the camera then stays
    // between them.
    m_ToleranceError = 0.0f;
    if (counter == 1 && nearest > m_ForwardTolerance)
    {
        const float e    = nearest - m_ForwardTolerance;
        m_ToleranceError = e < 1.0f ? e : 1.0f;
    }
    else if (counter == -1 && nearest > m_BackwardTolerance)
    {
        // Written the other way round from the forward case so that the error comes out negative:
        // tolerance 0.2 and distance 0.5 give -0.3.
        const float e    = m_BackwardTolerance - nearest;
        m_ToleranceError = e > -1.0f ? e : -1.0f;
    }
}

// The error pulls the velocity up while damping takes away a share of it, so under a steady error
// it settles where k * error equals d * velocity. A locked behaviour uses its own pair of
// constants.
void CDualPathCameraBehavior::UpdateSpringVelocity(float error, float dt)
{
    const float k = m_Locked ? LockedSpringConstant : m_SpringConstant;
    const float d = m_Locked ? LockedDampingConstant : m_DampingConstant;
    m_SpringVelocity += (k * error - d * m_SpringVelocity) * dt;
    // Damping alone never quite reaches 0, so a tiny remainder is cut off to let the camera come
    // to rest.
    if (std::fabs(m_SpringVelocity) < 0.001f)
        m_SpringVelocity = 0.0f;
}

// Limits how fast the forward speed may rise. From 0.10 towards 0.50 with a step of 0.02 it
// becomes 0.12, while a lower or negative spring velocity is taken at once.
void CDualPathCameraBehavior::UpdateLookatPathSpeed(float dt)
{
    const float step = DualPathCameraDefaults::MaximumAcceleration * dt;
    if (m_SpringVelocity - std::fabs(m_PathSpeed) > step)
        m_PathSpeed = std::fabs(m_PathSpeed) + step;
    else
        m_PathSpeed = m_SpringVelocity;
    // m_PathSpeed is added to the parameter as it is, once per update, so the speed limit is
    // multiplied by dt here to become a distance for this update.
    const float limit = DualPathCameraDefaults::MaxCameraSpeed * dt;
    if (m_PathSpeed > limit)
        m_PathSpeed = limit;
    else if (m_PathSpeed < -limit)
        m_PathSpeed = -limit;
}

// Applies the attenuations to movement that makes matters worse and leaves movement the other way
// at full speed. It must follow UpdateLookatPathSpeed, which sets the speed afresh, and precede
// the change of the parameter.
void CDualPathCameraBehavior::AttenuateLookatPathSpeed()
{
    if (m_PathSpeed == 0.0f)
        return;
    CBlendedCamera* camera = Camera();
    // The tangent points forward along the path, so it is turned round for a negative speed to
    // give the true direction of travel.
    vector3         d      = m_pLookatPath->UnitTangent(ClampedParameter());
    if (m_PathSpeed < 0.0f)
        d = -d;
    // Factors multiply when several edges apply: 0.5 for two of them leaves a quarter of the
    // speed.
    for (int i = 0; camera && i < 4; i++)
        if (m_ScreenAttenuation[i] < 1.0f && d.Dot(camera->m_FrustumNormals[FrustumPlaneOf[i]]) > 0.0f)
            m_PathSpeed *= m_ScreenAttenuation[i];
    if (m_Locked)
    {
        const float mid = m_LockLower + (m_LockUpper - m_LockLower) / 2.0f;
        // Slows travel away from the middle of the lock, so the way back to the middle is never
        // held up.
        if ((m_CurrentParameter < mid && m_PathSpeed < 0.0f) || (m_CurrentParameter > mid && m_PathSpeed > 0.0f))
            m_PathSpeed *= m_LockAttenuation;
    }
}

// Movement in a forbidden direction is dropped, but the clamps still run. A range or lock that
// changed while the camera stood still therefore takes effect here. The lock is applied last and
// wins where it reaches outside the node range.
void CDualPathCameraBehavior::UpdateCurrentLookatPathParameter()
{
    if ((m_PathSpeed > 0.0f && m_ForwardMovementAllowed) || (m_PathSpeed < 0.0f && m_BackwardMovementAllowed))
        m_CurrentParameter += m_PathSpeed;
    m_CurrentParameter = m_CurrentParameter < m_MinimumParameter ? m_MinimumParameter : m_CurrentParameter;
    m_CurrentParameter = m_CurrentParameter > m_MaximumParameter ? m_MaximumParameter : m_CurrentParameter;
    if (m_Locked)
    {
        m_CurrentParameter = m_CurrentParameter < m_LockLower ? m_LockLower : m_CurrentParameter;
        m_CurrentParameter = m_CurrentParameter > m_LockUpper ? m_LockUpper : m_CurrentParameter;
    }
}

// The behaviour's own position lies on the look-at path, without side deviation or look-at offset.
// Player distances are measured from it.
void CDualPathCameraBehavior::UpdateCurrentPosition()
{
    vector3 p = m_Position;
    m_pLookatPath->GetPosition(m_CurrentParameter, &p, nullptr, nullptr);
    SetPosition(p);
}

// Leans the camera towards players who stray sideways. With an inner distance of 1 and an outer of
// 3, an average position 2 to the negative side gives -0.5, so half the amount is applied that
// way. Inside the inner distance the target is 0, and beyond the outer one it stays at the full
// amount.
void CDualPathCameraBehavior::CalculateDesiredSideDeviation()
{
    if (m_SideDeviationAmount == 0.0f)
    {
        // Sets a target of 0 rather than the current value, so an existing deviation eases back.
        m_DesiredSideDeviation = vector3(0.0f, 0.0f, 0.0f);
        return;
    }
    vector3 first, side, third, fourth;
    PerpendicularsToDirection(m_pLookatPath->UnitTangent(ClampedParameter()), first, side, third, fourth);
    const float s  = side.Dot(m_AveragePlayerPosition - m_Position);
    const float as = std::fabs(s);
    float       f  = 0.0f;
    if (as > m_InnerSideDeviationDistance)
    {
        f = (as - m_InnerSideDeviationDistance) / (m_OuterSideDeviationDistance - m_InnerSideDeviationDistance);
        f = f < 1.0f ? f : 1.0f;
        f = s < 0.0f ? -f : f;
    }
    m_DesiredSideDeviation = side * (f * m_SideDeviationAmount);
}

void CDualPathCameraBehavior::UpdateCurrentSideDeviation()
{
    vector3         step   = (m_DesiredSideDeviation - m_CurrentSideDeviation) * 0.1f;
    CBlendedCamera* camera = Camera();
    if (camera && step.LengthSquared() > 0.0001f && AnyScreenAttenuation())
    {
        vector3 line;
        // Compares on the screen where the camera looks now with where the deviation would take
        // it, since the attenuations are kept by screen direction.
        WorldLineToScreenLine(camera->m_LookAtPosition, m_Position + m_CurrentSideDeviation + step, line);
        for (int i = 0; i < 4; i++)
            if (m_ScreenAttenuation[i] < 1.0f && ScreenDirections[i].Dot(line) > 0.0f)
                step = step * m_ScreenAttenuation[i];
    }
    m_CurrentSideDeviation += step;
}

void CDualPathCameraBehavior::UpdateLookatOffset()
{
    FloatBlend(m_CurrentLookatOffset, m_DesiredLookatOffset, m_CurrentLookatOffset, 0.1f, 1);
}

// The calls below depend on their order, as attenuations and the average must be fresh before the
// speed is worked out, and the position must be moved before side deviation is measured from it.
// Without nodes or a camera, no step of the chain runs.
void CDualPathCameraBehavior::Update(float dt)
{
    m_DebugDrawing = DebugDrawingOn() ? 1 : 0;
    ShowWhileDebugging();
    CCameraBehavior::Update(dt);
    CBlendedCamera* camera = Camera();
    if (!m_pLookatPath || m_pLookatPath->m_Nodes.empty() || !camera)
        return;
    UpdateLineOfSightAdditionalDistance();
    CalculateScreenMovementAttenuation();
    CalculateLockMovementAttenuation();
    UpdateAveragePlayerPosition();
    CalculateToleranceError();
    UpdateSpringVelocity(m_ToleranceError, dt);
    UpdateLookatPathSpeed(dt);
    AttenuateLookatPathSpeed();
    UpdateCurrentLookatPathParameter();
    UpdateCurrentPosition();
    CalculateDesiredSideDeviation();
    UpdateCurrentSideDeviation();
    UpdateLookatOffset();

    // One parameter serves both paths, which keeps camera and look-at point in step. The offset is
    // added after the clamps, so this point may lie outside the node range or the lock.
    const float q = m_CurrentParameter + m_CurrentLookatOffset;
    vector3     lookAt(0.0f, 0.0f, 0.0f);
    m_pLookatPath->GetPosition(q, &lookAt, nullptr, nullptr);
    lookAt += m_CurrentSideDeviation;
    const CBlendedCamera::ePositionPriority priority =
        m_HighPriority ? CBlendedCamera::PRIORITY_CRITICAL : CBlendedCamera::PRIORITY_HIGH;
    // The base's position weight is its attenuation.
    camera->AddLookAtPosition(lookAt, Strength() * m_Attenuation, priority, 1, "Dual Path");
    if (m_pPositionPath)
    {
        vector3 position(0.0f, 0.0f, 0.0f);
        m_pPositionPath->GetPosition(q, &position, nullptr, nullptr);
        position += m_CurrentSideDeviation;
        // Moves the camera straight back from the look-at point: at a distance of 5, an extra 2
        // gives 7. With both points in the same place there is no direction to move in, and the
        // position is left alone.
        if (m_CurrentLineOfSightAdditionalDistance != 0.0f)
        {
            vector3     away = position - lookAt;
            const float l    = away.Length();
            if (l > 0.0f)
                position += away * (m_CurrentLineOfSightAdditionalDistance / l);
        }
        AddPositionToCamera(position, priority, 1, "Dual Path");
    }
    // While the behaviour is still blending in, the timer is held at 1 second. It runs down once
    // full strength is reached, and the cut flags are set from then on, so they do not cut the
    // blend short.
    if (Strength() < 1.0f)
        m_DirectControlTimer = 1.0f;
    else if (m_DirectControlTimer > 0.0f)
    {
        m_DirectControlTimer -= dt;
        m_DirectControlTimer = m_DirectControlTimer > 0.0f ? m_DirectControlTimer : 0.0f;
    }
    if (m_DirectControlTimer <= 0.0f)
        camera->m_ControlFlags |= CBlendedCamera::CONTROL_POSITION_CUT | CBlendedCamera::CONTROL_LOOKAT_CUT;
    UpdateDebugging();
}

// The two flags change together: debugging makes the behaviour rendered and keeps it from fading
// with distance, and otherwise both are put back.
void CDualPathCameraBehavior::ShowWhileDebugging()
{
    if (m_DebugDrawing)
    {
        m_PublicSettings &= ~PUBLIC_NOT_RENDERED;
        m_PublicSettings |= PUBLIC_NO_DISTANCE_FADE;
    }
    else
    {
        m_PublicSettings |= PUBLIC_NOT_RENDERED;
        m_PublicSettings &= ~PUBLIC_NO_DISTANCE_FADE;
    }
}

// Three of the drawing methods use the look-at path without testing it, so the test here is their
// precondition.
void CDualPathCameraBehavior::UpdateDebugging()
{
    ShowWhileDebugging();
    if (!m_DebugDrawing)
        return;
    DrawPathDebugInfo();
    if (m_pLookatPath && !m_pLookatPath->m_Nodes.empty())
    {
        DrawToleranceBounds();
        DrawPathConstraints();
        DrawMovementAllowances();
    }
    if (m_Locked)
        DrawPathLockConstraints();
    if (m_SideDeviationAmount > 0.0f)
        DrawSideDeviationParameters();
    if (!g_Game)
        return;
    char text[64];
    std::snprintf(text, sizeof text, "Dual Path Fwd Tolerance : %6.3f", double(m_ForwardTolerance));
    g_Game->DisplaySE(text, 0.0f, this);
    std::snprintf(text, sizeof text, "Dual Path Bck Tolerance : %6.3f", double(m_BackwardTolerance));
    g_Game->DisplaySE(text, 0.0f, &m_BackwardTolerance);
    std::snprintf(text, sizeof text, "Dual Path LA Offset : %6.3f", double(m_CurrentLookatOffset));
    g_Game->DisplaySE(text, 0.0f, &m_CurrentLookatOffset);
    if (m_Locked)
        g_Game->DisplaySE("Dual Path Locked", 0.0f, &m_Locked);
}

void CDualPathCameraBehavior::Render()
{
    CCameraBehavior::Render();
    if (!m_DebugDrawing)
        return;
    if (m_pLookatPath)
        m_pLookatPath->DebugDrawPath(4);
    if (m_pPositionPath)
        m_pPositionPath->DebugDrawPath(4);
}

// Expects a1 and a2 to be opposite, and b1 and b2 likewise, as PerpendicularsToDirection returns
// them. The corners are listed in order round the square, so joining neighbours gives its sides
// and the modulo closes it.
void CDualPathCameraBehavior::DrawSquare(const vector3& centre, const vector3& a1, const vector3& a2, const vector3& b1,
                                         const vector3& b2, const color& c, CLevel* level)
{
    if (!level)
        return;
    const vector3 corners[4] = {centre + a1 + b1, centre + a2 + b1, centre + a2 + b2, centre + a1 + b2};
    for (int i = 0; i < 4; i++)
        level->AddLineDebugMarker(corners[i], corners[(i + 1) % 4], 0.0f, 0.0f, c);
}

// Node numbers are shown from 1, matching what SetNodeConstraints takes. The lines joining nodes
// of equal index show which points belong together, and appear when the counts agree.
void CDualPathCameraBehavior::DrawPathDebugInfo() const
{
    if (!m_pLevel)
        return;
    const color white(255, 255, 255, 255);
    for (const CPath* path : {static_cast<const CPath*>(m_pLookatPath), static_cast<const CPath*>(m_pPositionPath)})
        for (int i = 0; path && i < path->GetCount(); i++)
        {
            m_pLevel->AddSphereDebugMarker(path->GetPointPosition(i), 0.1f, 0.0f, 0.0f, white);
            if (g_Game)
            {
                char number[16];
                std::snprintf(number, sizeof number, "%d", i + 1);
                g_Game->DisplaySE(number, 0.0f, path->GetPoint(i));
            }
        }
    if (m_pLookatPath && m_pPositionPath && m_pLookatPath->GetCount() == m_pPositionPath->GetCount())
        for (int i = 0; i < m_pLookatPath->GetCount(); i++)
            m_pLevel->AddLineDebugMarker(m_pLookatPath->GetPointPosition(i), m_pPositionPath->GetPointPosition(i), 0.0f,
                                         0.0f, white);
}

namespace
{
// Half vectors to either side make a square about 1 unit wide, standing across the path at time t.
void SquareAcross(const CPath& path, float t, const color& c, CLevel* level)
{
    vector3 p(0.0f, 0.0f, 0.0f), first, second, third, fourth;
    path.GetPosition(t, &p, nullptr, nullptr);
    PerpendicularsToDirection(path.UnitTangent(t), first, second, third, fourth);
    CDualPathCameraBehavior::DrawSquare(p, first * 0.5f, second * 0.5f, third * 0.5f, fourth * 0.5f, c, level);
}
} // namespace

// Tolerances are added to the parameter directly, which fits a path timed by distance. A player
// between the yellow squares does not move the camera.
void CDualPathCameraBehavior::DrawToleranceBounds() const
{
    const color yellow(255, 255, 0, 255);
    SquareAcross(*m_pLookatPath, m_CurrentParameter + m_ForwardTolerance, yellow, m_pLevel);
    SquareAcross(*m_pLookatPath, m_CurrentParameter - m_BackwardTolerance, yellow, m_pLevel);
}

void CDualPathCameraBehavior::DrawPathConstraints() const
{
    const color red(255, 0, 0, 255);
    SquareAcross(*m_pLookatPath, m_MinimumParameter, red, m_pLevel);
    SquareAcross(*m_pLookatPath, m_MaximumParameter, red, m_pLevel);
}

// Called outside the path test in UpdateDebugging, so it makes its own.
void CDualPathCameraBehavior::DrawPathLockConstraints() const
{
    if (!m_pLookatPath)
        return;
    const color blue(0, 0, 255, 255);
    SquareAcross(*m_pLookatPath, m_LockLower, blue, m_pLevel);
    SquareAcross(*m_pLookatPath, m_LockUpper, blue, m_pLevel);
}

// Draws a line one tangent long for an allowed direction; a missing line shows that the camera
// cannot move that way.
void CDualPathCameraBehavior::DrawMovementAllowances() const
{
    if (!m_pLevel)
        return;
    const vector3 t = m_pLookatPath->UnitTangent(ClampedParameter());
    const color   green(0, 255, 0, 255);
    if (m_ForwardMovementAllowed)
        m_pLevel->AddLineDebugMarker(m_Position, m_Position + t, 0.0f, 0.0f, green);
    if (m_BackwardMovementAllowed)
        m_pLevel->AddLineDebugMarker(m_Position, m_Position - t, 0.0f, 0.0f, green);
}

// Each line spans both sides of the path, as first and second are opposite. The shorter marks
// where leaning starts and the longer where it is complete.
void CDualPathCameraBehavior::DrawSideDeviationParameters() const
{
    if (!m_pLevel || !m_pLookatPath)
        return;
    vector3 first, second, third, fourth;
    PerpendicularsToDirection(m_pLookatPath->UnitTangent(ClampedParameter()), first, second, third, fourth);
    const color cyan(0, 255, 255, 255);
    for (float d : {m_InnerSideDeviationDistance, m_OuterSideDeviationDistance})
        m_pLevel->AddLineDebugMarker(m_Position + first * d, m_Position + second * d, 0.0f, 0.0f, cyan);
}
