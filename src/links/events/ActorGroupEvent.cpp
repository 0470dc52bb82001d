/*
 * Finds a level fragment for the target actor and carries out the switches in m_Action on it. The
 * bits are applied in a fixed order: single switches, combined ones, then loading and unloading,
 * so a later step can override an earlier one. A target without a level, or a name that finds no
 * fragment, changes nothing.
 */
#include "links/events/ActorGroupEvent.h"

#include "actors/Actor.h"
#include "data/TextFileParser.h"
#include "game/level/Level.h"
#include "links/LinkServices.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const CProperty        CActorGroupLinkEvent::m_MemberProperties[] = {
           {"A", CProperty::TYPE_INT, int(offsetof(CActorGroupLinkEvent, m_Action)), nullptr},
           {"G", CProperty::TYPE_STRING, int(offsetof(CActorGroupLinkEvent, m_Group)), nullptr},
           {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

bool CActorGroupLinkEvent::ParseProperty(CTextFileParser& p)
{
    return p.GetProperty(this, m_MemberProperties) || CLinkEvent::ParseProperty(p);
}

void CActorGroupLinkEvent::Apply(CActor*, CActor*, CActor* target) const
{
    if (!target || !target->m_pLevel)
        return;
    const CLevelFragments& fragments = target->m_pLevel->m_Fragments;
    // The target's group number is used only if no name is given and the number is not 0;
    // otherwise the nick name decides.
    CLevelFragment* fragment = m_Group.empty() && target->m_GroupNumber ? fragments.FindByGroup(target->m_GroupNumber)
                                                                        : fragments.FindByNickName(m_Group.c_str());
    NarrateLink(target, "Actor group");
    if (!fragment)
        return;
    const s32 a = m_Action;
    if (a & (ON | UPDATE_ON))
        fragment->SetUpdated(true);
    else if (a & (OFF | UPDATE_OFF))
        fragment->SetUpdated(false);
    if (a & (RENDER_ON | ON))
        fragment->SetRendered(true);
    else if (a & (RENDER_OFF | OFF))
        fragment->SetRendered(false);
    // Runs after the single switches and so overrides them: OFF with BOTH_ON ends with both on.
    if (a & BOTH_ON)
    {
        fragment->SetUpdated(true);
        fragment->SetRendered(true);
    }
    else if (a & BOTH_OFF)
    {
        fragment->SetUpdated(false);
        fragment->SetRendered(false);
    }
    // Loading and unloading are not alternatives: with both bits set the fragment is loaded and
    // then unloaded.
    if (a & LOAD)
        fragment->Load();
    if (a & UNLOAD)
        fragment->Unload();
}
