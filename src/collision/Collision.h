// The result of a collision query: where along a movement a moving sphere
// (or ray) first touched something, what it touched and who moved. A plain
// value: queries copy it whole to keep their best candidate. It has no
// clearing constructor; callers of the find-better queries set the contact
// time first.
#pragma once

#include "base/math/Intersection.h"
#include "base/x_math.h"
#include "base/x_types.h"

class CActor;
class CCollisionPart;
class CMaterial;
namespace CollisionOctree
{
class CFace;
}

class CCollision
{
public:
    typedef CollisionOctree::CFace CFace;

    // A new result: the contact when given, else a cleared contact with the
    // face's normal.
    void Reset(const Intersection::CContact* contact, const CFace* face);
    // Completes a result; the first call with a target brings the contact
    // from the target's frame into the world.
    void SetSourceAndTargetInfo(const CActor* source, const CActor* target, const vector3& start,
                                const vector3& movement);
    // The same contact seen from the other actor.
    void Reverse(const vector3& newStart);

    vector3         SourcePosition() const;
    void            GetSourcePosition(vector3& out) const { out = SourcePosition(); }
    vector3         LeftOverMovement() const { return m_Movement * (1.0f - m_Contact.m_Time); }
    void            GetLeftOverMovement(vector3& out) const { out = LeftOverMovement(); }
    vector3         BouncedMovement() const;
    void            GetBouncedMovement(vector3& out) const { out = BouncedMovement(); }
    vector3         UnitTangent() const;
    void            CalculateUnitTangent(vector3& out) const { out = UnitTangent(); }
    vector3         FaceNormal() const;
    CCollisionPart* TargetPart() const;

    const CFace*           m_Face;
    vector3                m_SourceVelocity;
    Intersection::CContact m_Contact;
    const CActor*          m_Source;
    const CActor*          m_Target;
    vector3                m_SourceStart;
    vector3                m_Movement;
    const CMaterial*       m_Material;
    u32                    m_MaterialType;
    s8                     m_HitVertexIndex;
    s8                     m_HitEdgeIndex;
    s8                     m_SourcePartIndex;
    s8                     m_TargetPartIndex;
};
