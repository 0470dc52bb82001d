/*
 * Applies selected values of a stored fog to the fog of the target's level. Each bit of the action
 * enables one step, and the steps run in a fixed order, so later ones see what earlier ones did.
 */
#include "links/events/FogEvent.h"

#include "data/TextFileParser.h"
#include "game/level/Level.h"
#include "links/LinkServices.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const CProperty        CLinkEventToChangeFog::m_MemberProperties[] = {
           {"A", CProperty::TYPE_INT, int(offsetof(CLinkEventToChangeFog, m_Action)), nullptr},
           {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

bool CLinkEventToChangeFog::ParseProperty(CTextFileParser& p)
{
    // The event's own "A" is tried before the fog's keys, and the base class comes last.
    return p.GetProperty(this, m_MemberProperties) || m_Fog.ParseProperty(p) || CLinkEvent::ParseProperty(p);
}

void CLinkEventToChangeFog::Apply(CActor*, CActor*, CActor* target) const
{
    if (!target || !target->m_pLevel)
        return;
    CFog& fog = target->m_pLevel->m_Properties.m_Fog;
    NarrateLink(target, "Fog");
    if (m_Action & SET_FLAGS)
        fog.SetFlags(m_Fog.m_Flags);
    if (m_Action & ADD_FLAGS)
        fog.SetFlags(fog.m_Flags | m_Fog.m_Flags);
    // Works on the flags left by the steps above: with action 0x5 the stored flags are set and
    // then removed again, which leaves none.
    if (m_Action & REMOVE_FLAGS)
        fog.SetFlags(fog.m_Flags & ~m_Fog.m_Flags);
    if (m_Action & BEGIN_DISTANCE)
        fog.SetDesiredDistances(m_Fog.m_StartDistance, fog.m_EndDistance);
    // The fog's current begin distance: with both bits only the end moves.
    if (m_Action & END_DISTANCE)
        fog.SetDesiredDistances(fog.m_StartDistance, m_Fog.m_EndDistance);
    if (m_Action & THICKNESS)
        fog.SetDesiredThickness(m_Fog.m_Thickness);
    if (m_Action & COLOUR)
        fog.SetDesiredColor(m_Fog.m_Color);
}
