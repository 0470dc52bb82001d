/*
 * Moves the target actor onto another named path of its level and hands the remaining action bits
 * to its path follower. An actor with a follower has that follower switched and restarted, while
 * one without is set up on the path directly. The path change comes first, so node actions in the
 * same event work on the new path.
 */
#include "links/events/PathEvent.h"

#include "actors/Actor.h"
#include "data/GameServices.h"
#include "data/TextFileParser.h"
#include "game/level/Level.h"
#include "links/LinkServices.h"
#include "world/Path.h"
#include "world/PathFollower.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const CProperty        CLinkEventToChangePath::m_MemberProperties[] = {
           {"Do", CProperty::TYPE_INT, int(offsetof(CLinkEventToChangePath, m_Actions)), nullptr},
           {"Node", CProperty::TYPE_INT, int(offsetof(CLinkEventToChangePath, m_Node)), nullptr},
           {"New", CProperty::TYPE_STRING, int(offsetof(CLinkEventToChangePath, m_NewPath)), nullptr},
           {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

bool CLinkEventToChangePath::ParseProperty(CTextFileParser& p)
{
    return p.GetProperty(this, m_MemberProperties) || CLinkEvent::ParseProperty(p);
}

void CLinkEventToChangePath::Apply(CActor*, CActor*, CActor* target) const
{
    if (!target)
        return;
    NarrateLink(target, "Path");
    CPathFollower* follower = CPathFollower::Find(*target);
    int            actions  = m_Actions;
    if (actions & ACTION_CHANGE_PATH)
    {
        if (follower)
        {
            if (target->m_pLevel)
                follower->SetPath(m_NewPath.c_str(), *target->m_pLevel);
            target->SetPath(follower->Path());
            follower->Start(*target);
        }
        else
        {
            const CPath* path = target->m_pLevel && target->m_pLevel->m_pPaths
                                    ? target->m_pLevel->m_pPaths->PathWithName(m_NewPath.c_str())
                                    : nullptr;
            // No follower was found before this branch, so other action bits in the event are
            // dropped at the check below.
            if (path)
                target->SetupPath(path);
            else
                GameServices::LogWarning("Change to path '%s': path not found", m_NewPath.c_str());
        }
        // The path just taken is not removed again.
        actions &= ~(ACTION_CHANGE_PATH | ACTION_REMOVE_PATH);
    }
    if (!actions || !follower)
        return;
    // File nodes count from 1 and the follower's from 0, so 3 becomes 2 and 0 becomes -1.
    // Subtracting in 64 bits avoids signed overflow.
    int node = int(s64(m_Node) - 1); // the lowest number wraps to a node no path has
    // The last node depends on the path in force after the change above, so it is looked up here.
    if (m_Node == -1)
        node = follower->Path() ? follower->Path()->LastNodeIndex() : -2;
    follower->DoActions(actions, node);
}
