/*
 * Simulates a chain of points joined by springs and makes a row of actors follow it. Actors
 * register first; the first Update then closes registration, turns the records into points and
 * creates the springs. From then on an update clears the forces, loads the points under passengers
 * and advances the chain, several times over, before it hands positions and angles to the actors.
 * A record's index links its actor to its point throughout, so the records must stay as
 * SetupSprings left them.
 */
#include "collision/SpringManager.h"

#include "actors/behaviours/ActorCarrier.h"
#include "collision/BasicPhysics.h"
#include "data/GameServices.h"
#include "data/TextFileParser.h"
#include "game/level/Level.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const CProperty        CSpringManager::MemberProperties[] = {
           {"s_d", CProperty::TYPE_FLOAT, int(offsetof(CSpringManager, m_Drag)), nullptr},
           {"s_dd", CProperty::TYPE_FLOAT, int(offsetof(CSpringManager, m_DefaultDamping)), nullptr},
           {"s_dm", CProperty::TYPE_FLOAT, int(offsetof(CSpringManager, m_DefaultMass)), nullptr},
           {"s_g", CProperty::TYPE_FLOAT, int(offsetof(CSpringManager, m_GravityScale)), nullptr},
           {"s_ms", CProperty::TYPE_FLOAT, int(offsetof(CSpringManager, m_PassengerWeight)), nullptr},
           {"s_st", CProperty::TYPE_FLOAT, int(offsetof(CSpringManager, m_TimeScale)), nullptr},
           {"s_t", CProperty::TYPE_FLOAT, int(offsetof(CSpringManager, m_SpringStrength)), nullptr},
           {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

CSpringManager::CSpringManager()
{
    SetRendered(0);
    m_TypeFlags = 0x400;
    SetCollision(0.0f, 0);
    SetCollides(false);
}

bool CSpringManager::ParseProperty(CTextFileParser& parser)
{
    if (const CProperty* row = parser.FindProperty(MemberProperties))
        return parser.GetProperty(this, *row);
    return CActor::ParseProperty(parser);
}

void CSpringManager::Setup()
{
    m_TypeFlags = 0x400;
    CActor::Setup();
    SetCollides(false);
    // Reopens registration and makes the next Update build the chain from the records held by
    // then.
    m_NeedsSetup = 1;
}

void CSpringManager::RegisterActor(CActor* actor, int index, float damping, float mass)
{
    if (!m_NeedsSetup || !actor)
        return;
    // Goes past equal indices too, so records that share an index stay in the order they were
    // registered.
    auto at = m_Registered.begin();
    while (at != m_Registered.end() && at->m_Index <= index)
        ++at;
    m_Registered.insert(at, CRegisteredActor{actor, index, damping, mass});
}

// Indices name points directly: a record outside the chain is left out,
// and a point that no record names stays fixed where its predecessor is.
void CSpringManager::SetupSprings()
{
    m_NeedsSetup = 0;
    for (bool dropped = true; dropped;)
    {
        // Dropping a record lowers n, which can put an index that was valid before out of range,
        // so the scan starts again. Indices 0, 2 and 3 give n = 3 and lose 3; now n = 2 and 2 goes
        // as well, leaving 0.
        dropped     = false;
        const int n = int(m_Registered.size());
        for (size_t i = 0; i < m_Registered.size(); i++)
            if (m_Registered[i].m_Index < 0 || m_Registered[i].m_Index >= n || !m_Registered[i].m_Actor)
            {
                GameServices::LogWarning("Spring manager %s: actor at point %d left out", IdText(),
                                         m_Registered[i].m_Index);
                m_Registered.erase(m_Registered.begin() + std::ptrdiff_t(i));
                dropped = true;
                break;
            }
    }
    const int n = int(m_Registered.size());
    m_Springs.BuildChain(n);
    // Two records may share an index: the later one overwrites the point's values, and since both
    // count towards n, some other point remains unnamed.
    std::vector<bool> named(size_t(n), false);
    for (const CRegisteredActor& r : m_Registered)
    {
        CStructuralPoint& p      = m_Springs.m_A[size_t(r.m_Index)];
        const float       m      = r.m_Mass == -1.0f ? m_DefaultMass : r.m_Mass;
        // Masses below 0.0001 get an inverse mass of 0, which marks the point as fixed and avoids
        // dividing by zero; a mass of 4 gives 0.25.
        p.m_InverseMass          = m < 0.0001f ? 0.0f : 1.0f / m;
        p.m_Damping              = r.m_Damping == -1.0f ? m_DefaultDamping : r.m_Damping;
        p.m_Position             = r.m_Actor->m_Position;
        named[size_t(r.m_Index)] = true;
    }
    for (int i = 0; i < n; i++)
        if (!named[size_t(i)])
        {
            CStructuralPoint& p = m_Springs.m_A[size_t(i)];
            p.m_InverseMass     = 0.0f;
            // Going upwards lets a run of unnamed points copy the same position one from the next.
            // Point 0 has no predecessor and keeps what BuildChain gave it.
            if (i > 0)
                p.m_Position = m_Springs.m_A[size_t(i - 1)].m_Position;
        }
    m_Springs.CreateSpringsForChain();
    m_Springs.m_Drag           = m_Drag;
    const vector3 gravity      = m_pLevel ? m_pLevel->m_Properties.m_Gravity : vector3(0.0f, -9.8f, 0.0f);
    m_Springs.m_Gravity        = gravity * (m_GravityScale * 0.016666668f);
    m_Springs.m_SpringStrength = m_SpringStrength;
}

// An actor that carries something presses its point and its neighbours down.
void CSpringManager::ApplyPassengerForces()
{
    CStructuralPoint* points = m_Springs.Current();
    const int         n      = m_Springs.PointCount();
    const float       w      = m_PassengerWeight;
    for (const CRegisteredActor& r : m_Registered)
    {
        const CActorCarrier* carrier = r.m_Actor ? CActorCarrier::Find(*r.m_Actor) : nullptr;
        const int            i       = r.m_Index;
        if (!carrier || !carrier->m_pFirstPassenger || points[i].m_InverseMass == 0.0f)
            continue;
        // The load fades over two points to either side and is cut off at the ends: a weight of 10
        // on point 0 puts -10, -7 and -3 on points 0, 1 and 2.
        const float share[5] = {0.3f, 0.7f, 1.0f, 0.7f, 0.3f};
        for (int k = -2; k <= 2; k++)
            if (i + k >= 0 && i + k < n)
                points[i + k].m_Force = vector3(0.0f, -share[k + 2] * w, 0.0f);
    }
}

void CSpringManager::ApplyPointsToActors()
{
    const CStructuralPoint* points  = m_Springs.Current();
    const int               n       = int(m_Registered.size());
    auto                    segment = [](const vector3& u, const vector3& v, float& pitch, float& yaw)
    {
        // Pitch is negative for a rising segment and yaw is measured from z towards x: a step of
        // (0, 1, 1) gives a pitch of -45 degrees and a yaw of 0.
        const float dx = v.x - u.x, dz = v.z - u.z;
        pitch = -x_atan2(v.y - u.y, x_sqrt(dx * dx + dz * dz));
        yaw   = x_atan2(dx, dz);
    };
    for (const CRegisteredActor& r : m_Registered)
    {
        CActor* x = r.m_Actor;
        if (!x)
            continue;
        const int      i = r.m_Index;
        const vector3& p = points[i].m_Position;
        x->m_Movement    = p - x->m_Position;
        float pitch = 0.0f, yaw = 0.0f;
        if (i > 0 && i + 1 < n)
        {
            float p1, y1, p2, y2;
            segment(points[i - 1].m_Position, p, p1, y1);
            segment(p, points[i + 1].m_Position, p2, y2);
            // An inner point takes the mean of the segments on both sides, so pitches of -0.2 and
            // 0.2 leave it level; an end has one segment to follow, and a lone actor gets zero
            // angles.
            pitch = (p1 + p2) * 0.5f;
            yaw   = (y1 + y2) * 0.5f;
        }
        else if (i > 0)
            segment(points[i - 1].m_Position, p, pitch, yaw);
        else if (i + 1 < n)
            segment(p, points[i + 1].m_Position, pitch, yaw);
        x->SetRotations(radian3(pitch, yaw, 0.0f));
        // Must come before the velocity is cleared, since the next line uses m_pPhysics without a
        // test.
        x->AddPhysics();
        x->m_pPhysics->m_Velocity.Zero();
    }
}

void CSpringManager::Update(float dt)
{
    if (m_NeedsSetup)
        SetupSprings();
    // Long frames are cut to a thirtieth of a second to limit the step. With a time scale of 1, a
    // dt of 0.1 gives h = 0.1, or about 0.0083 for each of 12 steps.
    const float h = (dt < 0.033333335f ? dt : 0.033333335f) * m_TimeScale * 3.0f;
    for (int step = 0; step < m_StepsPerFrame; step++)
    {
        // Passenger forces are written just to points near a loaded actor, so without this reset a
        // point would keep its load after the passenger has left.
        m_Springs.ResetForces();
        ApplyPassengerForces();
        m_Springs.Update(h / float(m_StepsPerFrame));
    }
    ApplyPointsToActors();
}
