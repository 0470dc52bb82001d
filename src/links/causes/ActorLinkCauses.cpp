/*
 * Parses and tests link causes that depend on an actor passed in with them. Keys go to a shared
 * filter first and to the CLinkCause base last, so a key the filter takes does not reach the base.
 * At test time a cause picks its subject actor, and the filter accepts or rejects it. The
 * collision cause adds a test of material bits on top.
 */
#include "links/causes/ActorLinkCauses.h"

#include "actors/Actor.h"
#include "actors/ActorTypeInfo.h"
#include "actors/behaviours/ActorRecords.h"
#include "base/x_strfuncs.h"
#include "collision/Collision.h"
#include "data/GameServices.h"
#include "data/TextFileParser.h"
#include "game/Game.h"
#include "links/LinkServices.h"

bool GetDataFileName(CTextFileParser& p, const char* key, x_std::string& to)
{
    // The result says that the key was read, not that a name came out of it, so an empty value
    // still counts as consumed.
    if (!p.Get(key, &to))
        return false;
    if (!to.empty())
    {
        to = GameServices::DataFileName(to.c_str());
        CGame::NormalizePath(to);
    }
    return true;
}

bool CLinkCauseActorFilter::ParseProperty(CTextFileParser& p)
{
    return p.Get("T", &m_ListMask) || GetDataFileName(p, "S", m_TypeFileName) || p.Get("N", &m_Name);
}

bool CLinkCauseActorFilter::Passes(const CActor* a) const
{
    // One shared bit is enough: with a mask of 0x6, flags of 0x2 pass.
    if (m_ListMask && (!a || !(a->m_TypeFlags & m_ListMask)))
        return false;
    if (!m_TypeFileName.empty() &&
        (!a || !a->m_pTypeInfo || x_stricmp(a->m_pTypeInfo->Name(), m_TypeFileName.c_str()) != 0))
        return false;
    return m_Name.empty() || (a && x_stricmp(a->m_RunTimeName.c_str(), m_Name.c_str()) == 0);
}

bool CActorFilterLinkCause::ParseProperty(CTextFileParser& p)
{
    return m_Filter.ParseProperty(p) || CLinkCause::ParseProperty(p);
}

bool CActorFilterLinkCause::ConditionIsTrue(const CActor* other, const CActor* owner, const void* details) const
{
    const CActor* subject = other;
    // The details are cast unchecked, so whoever raises a DETAILS cause must pass an actor or
    // null.
    if (m_Subject == DETAILS)
        subject = static_cast<const CActor*>(details);
    else if (m_Subject == LAST_SPAWNED)
    {
        // Without an owner or a spawn record the subject is null, which passes only when the
        // filter has no keys set.
        const CLastSpawnedActor* last = owner ? CLastSpawnedActor::Find(*owner) : nullptr;
        subject                       = last ? last->m_Actor.get() : nullptr;
    }
    return m_Filter.Passes(subject);
}

bool CCollisionLinkCause::ParseProperty(CTextFileParser& p)
{
    return m_Filter.ParseProperty(p) || p.Get("Any", &m_Any) || p.Get("Only", &m_Only) || p.Get("Nevr", &m_Never) ||
           CLinkCause::ParseProperty(p);
}

bool CCollisionLinkCause::CollisionTest(const CCollision* c) const
{
    // No collision counts as material 0, which fails a set "Any" or "Only" but satisfies "Nevr".
    const u32 m = !c ? 0 : LinkGame() ? LinkGame()->AdjustMaterialType(c->m_MaterialType) : c->m_MaterialType;
    // For m = 0x5, an "Any" of 0x3 passes on the shared 0x1, while an "Only" of 0x3 fails because
    // 0x2 is missing.
    return (m_Any == 0 || (m & u32(m_Any))) && (m_Only == 0 || (m & u32(m_Only)) == u32(m_Only)) &&
           (m_Never == 0 || !(m & u32(m_Never)));
}

bool CCollisionLinkCause::ConditionIsTrue(const CActor* other, const CActor*, const void* details) const
{
    return m_Filter.Passes(other) && CollisionTest(static_cast<const CCollision*>(details));
}

bool CCollisionLinkCause::ConditionIsTrue(const CParticle*, const void* details) const
{
    // A particle cause brings no other actor, so the filter looks at the actor the collision hit.
    const CCollision* c = static_cast<const CCollision*>(details);
    return m_Filter.Passes(c ? c->m_Target : nullptr) && CollisionTest(c);
}
