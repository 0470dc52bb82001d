/*
 * Changes which actor of a level holds the input focus and passes the controller binding from the
 * old holder to the new one. Apply works in two stages: the switch works out the old and new focus
 * from the action, then the shared tail releases the old binding, binds the new actor and stores
 * the focus. Actions that only alter whether a widget can be focused return before that tail. In
 * multi-focus mode the level keeps an entry for each controller, and Entry maps a controller
 * number to it.
 */
#include "links/events/FocusEvent.h"

#include "actors/behaviours/ActorJoystick.h"
#include "actors/engine/Widget.h"
#include "data/GameServices.h"
#include "data/TextFileParser.h"
#include "game/level/Level.h"
#include "links/LinkKeywords.h"
#include "links/LinkServices.h"
#include "links/events/TargetAs.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const CProperty        CFocusLinkEvent::m_MemberProperties[] = {
           {"A", CProperty::TYPE_INT, int(offsetof(CFocusLinkEvent, m_Action)), nullptr},
           {"F", CProperty::TYPE_INT, int(offsetof(CFocusLinkEvent, m_Flags)), nullptr},
           {"mt", CProperty::TYPE_FLOAT, int(offsetof(CFocusLinkEvent, m_Tolerance)), nullptr},
           {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

bool CFocusLinkEvent::ParseProperty(CTextFileParser& p)
{
    if (LinkKeywords::GetMember(p, this, m_MemberProperties))
        return true;
    int controller = 0;
    // Read into a local so that a rejected number leaves m_Controller as it was. The key still
    // counts as handled, and 0 and the negative codes pass the check.
    if (p.Get("CN", &controller))
    {
        // Eight controllers: a higher number can be neither bound nor given a focus.
        if (controller > 8)
            GameServices::LogWarning("Focus event: controller number %i is above 8, ignored", controller);
        else
            m_Controller = controller;
        return true;
    }
    return CLinkEvent::ParseProperty(p);
}

void CFocusLinkEvent::Apply(CActor*, CActor*, CActor* target) const
{
    if (!target || !target->m_pLevel)
        return;
    CLevel&    level    = *target->m_pLevel;
    const bool multi    = (m_Flags & MULTI_FOCUS) != 0;
    CActor*    oldFocus = level.FocusActor(0);
    // Starting from the current focus means that, in single-focus mode, a search that finds
    // nothing ends at the comparison after the switch.
    CActor*    newFocus = oldFocus;
    NarrateLink(target, "Focus");
    switch (m_Action)
    {
    case FOCUS_TARGET:
        newFocus = target;
        break;
    case CLEAR_FOCUS:
        newFocus = nullptr;
        // With multi-focus and no controller named, both pointers become null, so the comparison
        // below ends the event and no entry is cleared.
        if (multi && m_Controller == 0)
            oldFocus = nullptr;
        else if (multi)
            oldFocus = level.FocusActor(Entry(m_Controller));
        break;
    case MOVE_UP:
    case MOVE_DOWN:
    case MOVE_LEFT:
    case MOVE_RIGHT:
    {
        CWidget* widget = TargetAs<CWidget>(target);
        if (!widget)
        {
            GameServices::LogWarning("Target of event 'Focus' was not a widget.");
            return;
        }
        const int k = CActorJoystick::ControllerNumber(*widget);
        if (multi && k == 0)
            GameServices::LogWarning("Focus event with multifocus tried to move focus from widget without controller");
        else if (multi)
            oldFocus = level.FocusActor(k);
        const float tolerance = m_Tolerance;
        const int   wrap      = m_Flags & SEARCH_WRAP;
        CWidget*    found     = m_Action == MOVE_UP     ? widget->FindFocusAbove(tolerance, wrap, k)
                                : m_Action == MOVE_DOWN ? widget->FindFocusBelow(tolerance, wrap, k)
                                : m_Action == MOVE_LEFT ? widget->FindFocusLeft(tolerance, wrap, k)
                                                        : widget->FindFocusRight(tolerance, wrap, k);
        if (found)
            newFocus = found;
        break;
    }
    case MAKE_FOCUSABLE:
    case MAKE_UNFOCUSABLE:
        if (CWidget* widget = TargetAs<CWidget>(target))
            widget->SetFocusable(m_Action == MAKE_FOCUSABLE);
        else
            GameServices::LogWarning("Target of event 'Focus' was not a widget.");
        return;
    default:
        return;
    }
    if (newFocus == oldFocus)
        return;

    // k is the controller the new focus receives. For example, with "CN" 0 and an old focus bound
    // to controller 3, k becomes 3; with "CN" 2 the old binding is still released, but k stays 2.
    int k = m_Controller;
    if (oldFocus && !(m_Flags & KEEP_CONTROLLERS))
    {
        const CActorJoystick* b = CActorJoystick::FindJoystick(*oldFocus);
        // The comparison relies on the order of the usage values: a binding whose usage lies
        // beyond USAGE_IN_USE is neither released nor handed on.
        if (b && b->m_Active && b->m_Usage <= CActorJoystick::USAGE_IN_USE)
        {
            // Read before the release clears the binding's active flag.
            const int held = b->m_Usage == CActorJoystick::USAGE_ALL      ? -1
                             : b->m_Usage == CActorJoystick::USAGE_IN_USE ? -2
                                                                          : CActorJoystick::ControllerNumber(*oldFocus);
            CActorJoystick::ReleaseJoystick(*oldFocus);
            if (m_Controller == 0)
                k = held;
        }
    }
    // With k at 0 no binding is made and the new actor keeps whatever it has. When the focus is
    // cleared, the old binding has been released and nobody receives it.
    if (newFocus)
    {
        if (k >= 1 && k <= 8)
            CActorJoystick::SetJoystickNumber(*newFocus, k);
        else if (k == -1)
            CActorJoystick::UseAllJoysticks(*newFocus);
        else if (k == -2)
            CActorJoystick::UseAllInUseJoysticks(*newFocus);
    }
    // Uses k after the handover, so a controller inherited from the old focus selects the entry: 3
    // selects entry 3, while -1 and -2 select the main entry 0.
    if (multi)
        level.SetFocus(Entry(k), newFocus, 1);
    else
        level.SetFocus(newFocus, 1);
}
