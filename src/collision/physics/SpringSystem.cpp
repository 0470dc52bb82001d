#include "collision/physics/SpringSystem.h"

void CSpringSystem::BuildChain(int n)
{
    m_PointCount = n > 0 ? n : 0;
    CStructuralPoint p;
    p.m_Position.Zero();
    p.m_Velocity.Zero();
    p.m_Force.Zero();
    p.m_InverseMass = 1.0f;
    p.m_Damping     = 0.0f;
    m_A.assign(size_t(m_PointCount), p);
    m_B.assign(size_t(m_PointCount), p);
    m_pCurrent = m_A.data();
    m_pNext    = m_B.data();
    m_Springs.clear();
}

void CSpringSystem::AddSpring(int first, int second, float stiffness, float damping, eSpringTypes type)
{
    const float rest = (m_pCurrent[first].m_Position - m_pCurrent[second].m_Position).Length();
    m_Springs.push_back({first, second, rest, stiffness, damping, type});
}

void CSpringSystem::CreateSpringsForChain()
{
    m_pCurrent = m_A.data();
    m_pNext    = m_B.data();
    for (int i = 0; i + 1 < m_PointCount; i++)
        AddSpring(i, i + 1, 8.4f, m_pCurrent[i].m_Damping, SPRING_CHAIN);
    m_B     = m_A;
    m_pNext = m_B.data();
}

void CSpringSystem::ResetForces()
{
    for (int i = 0; i < m_PointCount; i++)
        m_pCurrent[i].m_Force.Zero();
}

void CSpringSystem::ApplyForces(float, CStructuralPoint* points)
{
    for (int i = 0; i < m_PointCount; i++)
    {
        CStructuralPoint& p = points[i];
        if (p.m_InverseMass != 0.0f)
            p.m_Force += m_Gravity * (1.0f / p.m_InverseMass);
        p.m_Force -= p.m_Velocity * m_Drag;
    }
    for (const CSpring& s : m_Springs)
    {
        CStructuralPoint& a = points[s.m_First];
        CStructuralPoint& b = points[s.m_Second];
        const vector3     d = a.m_Position - b.m_Position;
        const float       l = d.Length();
        // Two points in one place give the spring no direction.
        if (!(l > 0.0f))
            continue;
        const float   f = s.m_Stiffness * (l - s.m_RestLength) + s.m_Damping * (a.m_Velocity - b.m_Velocity).Dot(d) / l;
        const vector3 force = d * (-f * m_SpringStrength / l);
        a.m_Force += force;
        b.m_Force -= force;
    }
}

void CSpringSystem::Integrate(float h, CStructuralPoint* source, CStructuralPoint* derivative,
                              CStructuralPoint* destination)
{
    for (int i = 0; i < m_PointCount; i++)
    {
        destination[i].m_Velocity    = source[i].m_Velocity + derivative[i].m_Force * (h * source[i].m_InverseMass);
        destination[i].m_InverseMass = source[i].m_InverseMass;
        destination[i].m_Position    = source[i].m_Position + derivative[i].m_Velocity * h;
    }
}

void CSpringSystem::Update(float h)
{
    ApplyForces(h, m_pCurrent);
    Integrate(h, m_pCurrent, m_pCurrent, m_pNext);
    CStructuralPoint* t = m_pCurrent;
    m_pCurrent          = m_pNext;
    m_pNext             = t;
}
