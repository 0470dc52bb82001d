/*
 * Builds and reads the record of one contact. Reset empties it, the geometry's sweeps add the part
 * index, and SetSourceAndTargetInfo adds the actors and turns the contact from the target's frame
 * to the world. That order matters, because Reset's null target marks the contact as not yet
 * converted. The other methods derive positions, directions and the target's part from these
 * fields.
 */
#include "collision/Collision.h"

#include "actors/Actor.h"
#include "collision/CollisionGeometry.h"
#include "collision/octree/CollisionOctree.h"
#include "collision/parts/CollisionPart.h"
#include "render/Material.h"

void CCollision::Reset(const Intersection::CContact* contact, const CFace* face)
{
    m_Face = face;
    if (contact)
        m_Contact = *contact;
    else
    {
        m_Contact.Reset();
        if (face)
            m_Contact.m_Normal = face->m_Normal;
    }
    m_Source          = nullptr;
    m_Target          = nullptr;
    m_HitVertexIndex  = -1;
    m_HitEdgeIndex    = -1;
    m_SourcePartIndex = -1;
    m_TargetPartIndex = -1;
    m_Material        = nullptr;
    m_MaterialType    = 0;
}

void CCollision::SetSourceAndTargetInfo(const CActor* source, const CActor* target, const vector3& start,
                                        const vector3& movement)
{
    // Read before m_Target is overwritten: a second call must not transform the contact again.
    const bool hadTarget = m_Target != nullptr;
    m_Source             = source;
    m_Target             = target;
    m_SourceStart        = start;
    m_Movement           = movement;
    m_MaterialType       = m_Material ? u32(m_Material->m_Type) : 0u;
    if (!hadTarget && target)
    {
        vector3 n          = target->UnscaledWorldDirection(m_Contact.m_Normal);
        float   l          = n.LengthSquared();
        m_Contact.m_Normal = l < 1e-25f ? vector3(0.0f, 1.0f, 0.0f) : n * (1.0f / x_sqrt(l));
        m_Contact.m_Point  = target->WorldPosition(m_Contact.m_Point);
    }
    // Needs m_TargetPartIndex already set; the part's material type serves only when the hit's own
    // gives 0.
    if (m_MaterialType == 0 && target)
        if (const CCollisionPart* p = TargetPart())
            m_MaterialType = u32(p->m_Info.m_MaterialType);
}

void CCollision::Reverse(const vector3& newStart)
{
    const CActor* a   = m_Source;
    m_Source          = m_Target;
    m_Target          = a;
    const s8 i        = m_SourcePartIndex;
    m_SourcePartIndex = m_TargetPartIndex;
    m_TargetPartIndex = i;
    m_Contact.Reverse();
    m_Movement              = -m_Movement;
    // Face, vertex and edge described the old target, which is now the source, so they are
    // dropped.
    m_Face                  = nullptr;
    m_HitVertexIndex        = -1;
    m_HitEdgeIndex          = -1;
    m_SourceStart           = newStart;
    const CCollisionPart* p = m_Target ? TargetPart() : nullptr;
    m_MaterialType          = p ? u32(p->m_Info.m_MaterialType) : 0u;
}

vector3 CCollision::SourcePosition() const
{
    if (m_Contact.m_Time <= 0.0001f)
        return m_SourceStart;
    return m_SourceStart + m_Movement * m_Contact.m_Time;
}

vector3 CCollision::BouncedMovement() const
{
    // Mirrors the unused movement: (2, -2, 0) left over on normal (0, 1, 0) has dot -2 and becomes
    // (2, 2, 0).
    const vector3  l = LeftOverMovement();
    const vector3& n = m_Contact.m_Normal;
    return l - n * (2.0f * l.Dot(n));
}

vector3 CCollision::UnitTangent() const
{
    const vector3& n = m_Contact.m_Normal;
    vector3        t = m_Movement - n * m_Movement.Dot(n);
    float          l = t.LengthSquared();
    if (l >= 1e-25f)
        return t * (1.0f / x_sqrt(l));
    // A head-on hit has no tangent, so any perpendicular of the normal serves. The test on z
    // avoids a near-zero result: (0, 1, 0) gives (-1, 0, 0), and (0, 0, 1) gives (0, -1, 0).
    t = (n.z < 0.1f && n.z > -0.1f) ? vector3(-n.y, n.x, 0.0f) : vector3(0.0f, -n.z, n.y);
    l = t.LengthSquared();
    return l >= 1e-25f ? t * (1.0f / x_sqrt(l)) : t;
}

vector3 CCollision::FaceNormal() const
{
    if (m_Face && m_Target)
        return m_Target->UnscaledWorldDirection(m_Face->m_Normal);
    return m_Contact.m_Normal;
}

CCollisionPart* CCollision::TargetPart() const
{
    if (m_TargetPartIndex < 0 || !m_Target || !m_Target->m_pCollisionGeometry)
        return nullptr;
    const CCollisionGeometry& g = *m_Target->m_pCollisionGeometry;
    return m_TargetPartIndex < int(g.m_Parts.size()) ? g.m_Parts[m_TargetPartIndex] : nullptr;
}
