#include "collision/physics/GroundInfo.h"

#include "actors/Actor.h"
#include "collision/Collision.h"

const char  CGroundInfo::m_IdPlaceholder = 0;
const void* CGroundInfo::m_Id            = &CGroundInfo::m_IdPlaceholder;

CGroundInfo* CGroundInfo::AddGroundInfo(CActor& actor)
{
    return actor.FindOrAddBehaviour<CGroundInfo>(KIND_RECORD, CActor::STATE_HAS_GROUND_INFO);
}

CGroundInfo* CGroundInfo::Find(const CActor& actor)
{
    return actor.FindPresentBehaviour<CGroundInfo>(KIND_RECORD, CActor::STATE_HAS_GROUND_INFO);
}

void CGroundInfo::Consider(const CCollision& c)
{
    const CActor* t = c.m_Target;
    if (!t)
        return;
    const u32 lists = u32(t->m_TypeFlags);
    if (!(lists & u32(m_GroundLists)) || (lists & u32(m_ExcludedGroundLists)) ||
        c.m_Contact.m_Normal.y < m_MinimumNormalHeight)
        return;
    if (!m_HasGround || c.SourcePosition().y < m_GroundHeight)
        Set(c);
}

void CGroundInfo::Set(const CCollision& c)
{
    m_HasGround           = 1;
    m_GroundNormal        = c.m_Contact.m_Normal;
    m_GroundPoint         = c.m_Contact.m_Point;
    m_GroundMaterial      = c.m_MaterialType;
    m_GroundActor         = const_cast<CActor*>(c.m_Target);
    m_GroundHeight        = c.SourcePosition().y;
    m_FramesWithoutGround = 0;
}
