/*
 * Supplies one conditional, d_gcmt, which tests the material bits of the ground under an actor
 * against a mask read from the link's properties.
 */
#include "assembly/GameConditional.h"

#include "actors/Actor.h"
#include "base/x_strfuncs.h"
#include "collision/physics/GroundInfo.h"
#include "data/TextFileParser.h"
#include "links/ConditionalTypes.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const CProperty        CGroundCollisionMaterialTypeLinkConditional::MemberProperties[] = {
           {"m_t", CProperty::TYPE_INT, int(offsetof(CGroundCollisionMaterialTypeLinkConditional, m_t)), nullptr},
           {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

CLinkConditional* CGameConditional::CreateLinkConditional(const char* code)
{
    // Null is tested first so that it never reaches the string comparison.
    if (!code || x_stricmp(code, "d_gcmt") != 0)
        return nullptr;
    CLinkConditional* c  = new CGroundCollisionMaterialTypeLinkConditional;
    c->m_ConditionalType = CONDITIONAL_GAME_GROUND_MATERIAL;
    return c;
}

bool CGroundCollisionMaterialTypeLinkConditional::ParseProperty(CTextFileParser& p)
{
    return p.GetProperty(this, MemberProperties) || CLinkConditional::ParseProperty(p);
}

bool CGroundCollisionMaterialTypeLinkConditional::IsTrue(CActor& target) const
{
    const CGroundInfo* ground = CGroundInfo::Find(target);
    // Without ground the test fails even for a mask of 0.
    if (!ground || !ground->m_HasGround)
        return false;
    // Every bit of the mask must be present: 5 holds on ground 7 but not on 4, and 0 holds on
    // whatever ground there is.
    return (u32(m_t) & ground->m_GroundMaterial) == u32(m_t);
}
