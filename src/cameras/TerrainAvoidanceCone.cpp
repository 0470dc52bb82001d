/*
 * Looks for open space around a candidate camera position and turns it into a small push away from
 * nearby geometry. CalculateTerrainAvoidanceHintVector sets up the cone for a query, with the apex
 * near the followed actor and the base centre at the candidate. GetAverageBasePoint then runs
 * three steps whose order is fixed, because m_BasePoints is rewritten in place: it holds offsets
 * after the first step and world positions after the second, which the line casts of the third
 * need. The two steps that query the level share one static subspace.
 */
#include "cameras/TerrainAvoidanceCone.h"

#include "cameras/BlendedCamera.h"
#include "cameras/FreeFollowCameraBehavior.h"
#include "cameras/ThirdPersonCamera.h"
#include "collision/BasicPhysics.h"
#include "collision/Collision.h"
#include "collision/CollisionSubspace.h"
#include "game/level/Level.h"

#include <cmath>

namespace
{
vector3 TurnAbout(const vector3& p, const vector3& axis, float radians)
{
    quaternion q;
    q.SetAxisAngle(axis, radians);
    return matrix4(q).TransformDirection(p);
}

// One subspace serves every cone, so its contents last only until the next SetActors. Each user
// sets the box and gathers the actors again before querying.
CCollisionSubspace& SharedSubspace()
{
    static CCollisionSubspace s;
    return s;
}
} // namespace

void CTerrainAvoidanceCone::Initialize()
{
    // m_pLevel is not touched here; the owner sets it before a query.
    m_Apex.Zero();
    m_BaseCentre.Zero();
    m_BaseRadius         = 1.0f;
    m_ApexRadius         = 0.0f;
    m_BasePointCollision = 1;
    m_AlignedStart       = 1;
    m_BasePointCount     = 0;
    for (vector3& p : m_BasePoints)
        p.Zero();
    m_DebugDrawing   = 0;
    m_CollisionTypes = CBlendedCamera::CameraCollisionTypes();
}

void CTerrainAvoidanceCone::SetParameters(float baseRadius, int alignedStart, int count, int basePointCollision)
{
    m_BaseRadius   = baseRadius;
    m_AlignedStart = alignedStart;
    // The setter clamps the count to 0..32, the size of m_BasePoints.
    SetNumberOfBasePoints(count);
    m_BasePointCollision = basePointCollision;
}

void CTerrainAvoidanceCone::GenerateLocalBasePoints()
{
    // Besides skipping the work, this keeps the division by the count below from meeting zero.
    if (m_BasePointCount <= 0)
        return;
    vector3 a = m_Apex - m_BaseCentre;
    CameraNormalize(a);
    // (-a.z, 0, a.x) is level and perpendicular to the axis. It shrinks to nothing as the axis
    // nears straight up, so the x axis stands in there. For a = (0, 0, 1), w is (-1, 0, 0) and r
    // becomes (0, 1, 0), so an aligned ring starts at the top.
    const vector3 w = a.y <= 0.99f ? vector3(-a.z, 0.0f, a.x) : vector3(1.0f, 0.0f, 0.0f);
    vector3       r = w.Cross(a);
    if (r.Dot(r) > 0.0f && CameraNormalize(r))
        r *= m_BaseRadius;
    else
        r.Zero();
    // Five points lie 72 degrees apart; without an aligned start the ring is turned by half a
    // step, 36 degrees.
    const float step = 2.0f * X_PI / float(m_BasePointCount);
    if (!m_AlignedStart)
        r = TurnAbout(r, a, step * 0.5f);
    m_BasePoints[0] = r;
    for (int i = 1; i < m_BasePointCount; i++)
        m_BasePoints[i] = TurnAbout(m_BasePoints[i - 1], a, step);
}

void CTerrainAvoidanceCone::BasePointsToWorldCoords()
{
    if (!m_BasePointCollision || !m_pLevel)
    {
        for (int i = 0; i < m_BasePointCount; i++)
            m_BasePoints[i] = m_BaseCentre + m_BasePoints[i];
        return;
    }
    CCollisionSubspace& subspace = SharedSubspace();
    const vector3       r(m_BaseRadius, m_BaseRadius, m_BaseRadius);
    subspace.m_Box.m_Min = m_BaseCentre - r;
    subspace.m_Box.m_Max = m_BaseCentre + r;
    subspace.SetActors(*m_pLevel, 0x102);
    for (int i = 0; i < m_BasePointCount; i++)
    {
        CCollision c;
        // A small sphere is swept from the centre out to the ring, so a blocked base point ends
        // where the sphere stopped and not beyond the obstacle.
        if (m_pLevel->FindClosestBlockingCollisionFromSphere(c, nullptr, 0x102, m_BaseCentre, m_BasePoints[i], 0.05f, 0,
                                                             0, 0, &subspace, 10.0f))
            m_BasePoints[i] = c.SourcePosition();
        else
            m_BasePoints[i] = m_BaseCentre + m_BasePoints[i];
    }
}

// Returns the number of unblocked lines and sets out to the base centre plus the summed offsets.
// Without a level it returns 0 and leaves out at zero.
int CTerrainAvoidanceCone::SideCasts(vector3& out)
{
    out.Zero();
    int clear = 0;
    if (!m_pLevel)
        return 0;
    const float         L        = (m_BaseCentre - m_Apex).Length();
    // The half-size is the larger of cone length and ring radius, so the box round the base centre
    // encloses both the apex and the ring.
    const float         e        = L > m_BaseRadius ? L : m_BaseRadius;
    CCollisionSubspace& subspace = SharedSubspace();
    subspace.m_Box.m_Min         = m_BaseCentre - vector3(e, e, e);
    subspace.m_Box.m_Max         = m_BaseCentre + vector3(e, e, e);
    subspace.SetActors(*m_pLevel, int(m_CollisionTypes));
    for (int i = 0; i < m_BasePointCount; i++)
    {
        const vector3 p = m_BasePoints[i];
        vector3       s = m_Apex;
        // Starting each line this far out from the apex ignores geometry right beside it.
        if (m_ApexRadius > 0.0f)
        {
            vector3 d = p - m_Apex;
            if (CameraNormalize(d))
                s = m_Apex + d * m_ApexRadius;
        }
        CCollision c;
        if (m_pLevel->FindClosestBlockingCollisionFromSphere(c, nullptr, int(m_CollisionTypes), s, p - s, 0.0f, 0, 0, 0,
                                                             &subspace, 10.0f))
            out += (p - m_BaseCentre) * c.m_Contact.m_Time;
        else
        {
            out += p - m_BaseCentre;
            clear++;
        }
    }
    out += m_BaseCentre;
    return clear;
}

int CTerrainAvoidanceCone::GetAverageBasePoint(vector3& out)
{
    GenerateLocalBasePoints();
    BasePointsToWorldCoords();
    const int clear = SideCasts(out);
    // An empty ring or a missing level also ends here, so it can't pass for all clear.
    if (clear == 0)
        return NONE_CLEAR;
    return clear == m_BasePointCount ? ALL_CLEAR : SOME_CLEAR;
}

// The apex is the target position moved ahead by the actor's motion, or the look-at position when
// there is no focus actor.
vector3 CFreeFollowCameraBehavior::GetTAConeApex() const
{
    vector3 apex = m_DefaultLookAt;
    if (const CBlendedCamera* camera = Camera())
        apex = camera->m_LookAtPosition;
    const CActor* focus = CameraFocusActor();
    if (!focus)
        return apex;
    const vector3 p = CameraTarget(focus);
    const vector3 v = focus->m_pPhysics ? focus->m_pPhysics->m_Velocity : vector3(0.0f, 0.0f, 0.0f);
    // Where the focus actor will be a moment later along its facing.
    const vector3 offset = focus->ForwardInWorld() * -(v.Dot(focus->ZAxisInWorld()));
    if (offset.Dot(offset) <= 0.001f)
        return p + offset;
    vector3 stop;
    // Stopping at the first obstacle keeps the apex from being placed beyond a wall the actor is
    // heading for.
    if (Sweep(p, offset, 0.0f, &stop, focus))
        return stop;
    return p + offset;
}

// The radius widens with speed up to 6: 0.85 at rest, 1.175 at speed 3 and 1.5 from 6 upwards.
float CFreeFollowCameraBehavior::TAConeBaseRadius() const
{
    const CActor* focus = CameraFocusActor();
    if (!focus)
        return 0.85f;
    const float speed = focus->m_pPhysics ? focus->m_pPhysics->m_Velocity.Length() : 0.0f;
    const float k     = speed / 6.0f;
    return 0.85f + 0.65f * (k < 1.0f ? k : 1.0f);
}

bool CFreeFollowCameraBehavior::CalculateTerrainAvoidanceHintVector(vector3& hint, const vector3& candidate, float)
{
    hint.Zero();
    m_Cone.m_pLevel       = m_pLevel;
    m_Cone.m_DebugDrawing = m_DebugDrawing;
    m_Cone.SetParameters(0.75f, 1, 5, 0);
    m_Cone.m_Apex       = GetTAConeApex();
    m_Cone.m_BaseCentre = candidate;
    const float R       = TAConeBaseRadius();
    // This must follow SetParameters, which has just stored 0.75 as the radius.
    m_Cone.SetBaseRadius(R);
    m_Cone.SetApexRadius(0.35f * R);
    vector3   out;
    const int r = m_Cone.GetAverageBasePoint(out);
    if (r == CTerrainAvoidanceCone::NONE_CLEAR)
        return false;
    // A quarter of the summed offset is used, so a sum of 0.51 gives a hint of about 0.13. On the
    // false return above the hint stays zero.
    hint = (out - candidate) * 0.25f;
    return true;
}
