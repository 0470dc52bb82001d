/*
 * Binds actors to controllers and raises the controller causes on them. The static functions find
 * or add the behaviour, choose a controller or a usage, and go through Bind, which stamps the
 * level frame, activates the binding and raises the assignment cause. Update then raises the
 * button cause on later frames until ReleaseJoystick clears m_Active. Releasing keeps the choice,
 * so RestoreJoystick can bind the same one again.
 */
#include "actors/behaviours/ActorJoystick.h"

#include "actors/Actor.h"
#include "actors/ActorLinks.h"
#include "actors/ActorTypeInfo.h"
#include "base/x_strfuncs.h"
#include "game/Game.h"
#include "game/GameControllers.h"
#include "game/level/Level.h"
#include "links/Link.h"
#include "links/LinkCauseIterator.h"
#include "links/causes/ControllerLinkCauses.h"

const char  CActorJoystick::m_IdPlaceholder = 0;
const void* CActorJoystick::m_Id            = &CActorJoystick::m_IdPlaceholder;

namespace
{
// With no level, both Bind and Update read 0, so Update takes it for the frame of binding and
// raises nothing.
int LevelFrame(const CActor& actor) { return actor.m_pLevel ? actor.m_pLevel->m_FrameCount : 0; }

void RaiseAssignment(CActor& actor, int assigned)
{
    CControllerLinkCause::CDetails details;
    details.MakeAssignmentDetails(assigned);
    actor.HandleCause(CAUSE_CONTROLLER, nullptr, &details);
}
} // namespace

CActorJoystick* CActorJoystick::AddJoystick(CActor& actor)
{
    return actor.FindOrAddBehaviour<CActorJoystick>(KIND_UPDATED);
}

CActorJoystick* CActorJoystick::FindJoystick(const CActor& actor)
{
    return static_cast<CActorJoystick*>(actor.FindBehaviour(KIND_UPDATED, m_Id));
}

void CActorJoystick::Bind(CActor& actor, CActorJoystick* joystick)
{
    // The state is set before the cause is raised, so whatever runs from it already sees the actor
    // as bound.
    joystick->m_AssignedFrame = LevelFrame(actor);
    joystick->m_Active        = 1;
    RaiseAssignment(actor, 1);
}

void CActorJoystick::SetJoystick(CActor& actor, const CJoystick& joystick)
{
    CActorJoystick* b = AddJoystick(actor);
    b->SetJoystick(joystick.Number());
    Bind(actor, b);
}

void CActorJoystick::SetJoystickNumber(CActor& actor, int n)
{
    // 3 binds index 2; numbers below 0 or above the platform's count leave the binding as it was.
    if (n == 0)
        ReleaseJoystick(actor);
    else if (n >= 1 && n <= CPlatformJoystick::NUM_JOYSTICKS)
        SetJoystick(actor, CJoystick(CPlatformJoystick::Number(n - 1)));
}

int CActorJoystick::ControllerNumber(const CActor& actor)
{
    const CActorJoystick* b = FindJoystick(actor);
    // The unsigned cast makes one comparison cover both ends, as a negative number would become a
    // very large one.
    if (!b || !b->m_Active || b->m_Usage != USAGE_ONE || (unsigned)b->m_Joystick >= CPlatformJoystick::NUM_JOYSTICKS)
        return 0;
    return int(b->m_Joystick) + 1;
}

void CActorJoystick::UseAllJoysticks(CActor& actor)
{
    CActorJoystick* b = AddJoystick(actor);
    b->SetUsage(USAGE_ALL);
    Bind(actor, b);
}

void CActorJoystick::UseAllInUseJoysticks(CActor& actor)
{
    CActorJoystick* b = AddJoystick(actor);
    b->SetUsage(USAGE_IN_USE);
    Bind(actor, b);
}

void CActorJoystick::ReleaseJoystick(CActor& actor)
{
    if (CActorJoystick* b = FindJoystick(actor))
    {
        b->m_Active = 0;
        RaiseAssignment(actor, 0);
    }
}

void CActorJoystick::RestoreJoystick(CActor& actor)
{
    // A released behaviour still holds its usage and controller; an actor that never had one gets
    // controller number 1.
    if (CActorJoystick* b = FindJoystick(actor))
        Bind(actor, b);
    else
        SetJoystickNumber(actor, 1);
}

void CActorJoystick::Update(CActor& actor, float)
{
    if (m_Active != 1 || m_AssignedFrame == LevelFrame(actor))
        return;
    if (m_Usage == USAGE_ONE)
    {
        // The disabled mask has one bit per controller, so index 2 is tested with 1 << 2 = 4. It
        // is consulted only for USAGE_ONE, where m_Joystick names the controller.
        const CGameControllers* controllers = g_Game ? g_Game->m_pControllers : nullptr;
        if (controllers && (controllers->m_disabledMask & (1u << m_Joystick)))
            return;
    }
    else if (m_Usage != USAGE_ALL && m_Usage != USAGE_IN_USE)
        return;
    actor.HandleCause(CAUSE_CONTROLLER_BUTTON, &actor, nullptr);
}

u32 CActorJoystick::JoystickButtonsUsedToTriggerCauses(CActor& actor)
{
    u32           buttons = 0;
    const CLinks* lists[] = {actor.m_pLinks ? &actor.m_pLinks->m_Links : nullptr,
                             actor.m_pTypeInfo ? actor.m_pTypeInfo->m_pGeneralLinks : nullptr};
    for (const CLinks* links : lists)
    {
        CLinkCauseIterator it;
        // The walk asks for cause 2, and the cast then drops a link whose cause object is of
        // another class.
        for (it.Begin(links, 2); it.Link(); ++it)
            if (const auto* cause = dynamic_cast<const CControllerButtonLinkCause*>(it.Link()->m_pCause))
                buttons |= cause->m_Buttons;
    }
    return buttons;
}

char* CActorJoystick::Summarize(char* buffer, int size) const
{
    return SummaryAppend(buffer, buffer + size, "Joystick [  ]");
}
