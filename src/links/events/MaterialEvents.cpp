/*
 * Applies link events to how the target actor's materials are drawn. One event looks up a material
 * by name and sets its visibility, its held animation frame or both; the other passes a type mask
 * to the actor's material record. Without a target neither does anything.
 */
#include "links/events/MaterialEvents.h"

#include "actors/Actor.h"
#include "actors/behaviours/ActorRecords.h"
#include "data/GameServices.h"
#include "data/TextFileParser.h"
#include "links/LinkServices.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const CProperty        CMaterialLinkEvent::m_MemberProperties[] = {
           {"MN", CProperty::TYPE_STRING, int(offsetof(CMaterialLinkEvent, m_MaterialName)), nullptr},
           {"A", CProperty::TYPE_INT, int(offsetof(CMaterialLinkEvent, m_Action)), nullptr},
           {"Al", CProperty::TYPE_FLOAT, int(offsetof(CMaterialLinkEvent, m_Visibility)), nullptr},
           {"fn", CProperty::TYPE_INT, int(offsetof(CMaterialLinkEvent, m_Frame)), nullptr},
           {nullptr, 0, 0, nullptr},
};
const CProperty CMaterialTypesLinkEvent::m_MemberProperties[] = {
    {"M", CProperty::TYPE_INT, int(offsetof(CMaterialTypesLinkEvent, m_MaterialTypes)), nullptr},
    {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

bool CMaterialLinkEvent::ParseProperty(CTextFileParser& p)
{
    return p.GetProperty(this, m_MemberProperties) || CLinkEvent::ParseProperty(p);
}

void CMaterialLinkEvent::Apply(CActor*, CActor*, CActor* target) const
{
    if (!target)
        return;
    NarrateLink(target, "Material %s", m_MaterialName.c_str());
    // The index is looked up on every firing, since the same event can meet different actors. A
    // negative index means the name was not found.
    const int material = target->MaterialIndex(m_MaterialName.c_str());
    if (material < 0)
    {
        GameServices::LogWarning("Material change: '%s' not found", m_MaterialName.c_str());
        return;
    }
    // The two bits are independent, so 0x3 does both. Visibility defaults to 0, which is what gets
    // set when the data gives no "Al".
    if (m_Action & SET_VISIBILITY)
        target->SetMaterialVisibility(material, m_Visibility);
    if (m_Action & HOLD_AT_FRAME)
        target->SetMaterialPlayAndHoldAtFrame(material, m_Frame);
}

bool CMaterialTypesLinkEvent::ParseProperty(CTextFileParser& p)
{
    return p.GetProperty(this, m_MemberProperties) || CLinkEvent::ParseProperty(p);
}

void CMaterialTypesLinkEvent::Apply(CActor*, CActor*, CActor* target) const
{
    if (!target)
        return;
    NarrateLink(target, "Material types");
    // The cast keeps the bit pattern, so -1 in the data sets all 32 bits of the mask.
    CActorMaterialTypes::AddMaterialTypes(*target, u32(m_MaterialTypes));
}
