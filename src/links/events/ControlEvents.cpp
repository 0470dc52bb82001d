/*
 * Lets links reroute controller input and edit key sequences on actors. The controller event first
 * settles on a number, where positive is one controller and negative means all, then runs one
 * action on the target and an optional one on the level's player. Use, release and restore go
 * through CActorJoystick bindings, while enabling and marking act on the controller set, which may
 * be null. The key event edits a behaviour on the target and raises a cause when appending brings
 * a match.
 */
#include "links/events/ControlEvents.h"

#include "actors/Actor.h"
#include "actors/behaviours/ActorJoystick.h"
#include "actors/behaviours/ActorKeySequence.h"
#include "data/TextFileParser.h"
#include "game/Game.h"
#include "game/GameControllers.h"
#include "game/level/Level.h"
#include "links/LinkServices.h"
#include "links/causes/ControllerLinkCauses.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const CProperty        CLinkEventToChangeController::m_MemberProperties[] = {
           {"TAct", CProperty::TYPE_INT, int(offsetof(CLinkEventToChangeController, m_TargetAction)), nullptr},
           {"PAct", CProperty::TYPE_INT, int(offsetof(CLinkEventToChangeController, m_PlayerAction)), nullptr},
           {"CNum", CProperty::TYPE_INT, int(offsetof(CLinkEventToChangeController, m_Controller)), nullptr},
           {nullptr, 0, 0, nullptr},
};
const CProperty CLinkEventToChangeKeySequence::m_MemberProperties[] = {
    {"A", CProperty::TYPE_INT, int(offsetof(CLinkEventToChangeKeySequence, m_Action)), nullptr},
    {"S", CProperty::TYPE_STRING, int(offsetof(CLinkEventToChangeKeySequence, m_Keys)), nullptr},
    {"K", CProperty::TYPE_INT, int(offsetof(CLinkEventToChangeKeySequence, m_Mode)), nullptr},
    {nullptr, 0, 0, nullptr},
};
#pragma GCC diagnostic pop

namespace
{
// Controller numbers start at 1 and joystick numbers at 0, so 3 becomes 2. Callers check for a
// number above 0 first.
CPlatformJoystick::Number Index(int n) { return CPlatformJoystick::Number(n - 1); }

// Target actions 4 to 7: a controller of the set (n above 0) or all of them
// (n below 0).
struct CSetAction
{
    const char* narration;
    void (CGameControllers::*one)(CPlatformJoystick::Number, int);
    // Second argument for "one"; it lets SetUsed serve two rows, 0 for not-in-use and 1 for
    // in-use.
    int on;
    void (CGameControllers::*all)();
};
// Indexed by target action minus 4, so the row order is fixed: action 6 takes row 2, mark
// not-in-use.
const CSetAction s_SetActions[] = {
    {"Controller: disable %i (-1 for all)", &CGameControllers::Disable, 1, &CGameControllers::DisableAll},
    {"Controller: enable %i (-1 for all)", &CGameControllers::Enable, 1, &CGameControllers::EnableAll},
    {"Controller: mark not-in-use %i (-1 for all)", &CGameControllers::SetUsed, 0, &CGameControllers::SetAllNotUsed},
    {"Controller: mark in-use %i (-1 for all)", &CGameControllers::SetUsed, 1, &CGameControllers::SetAllUsed},
};

// Actions 1 to 3 on an actor: bind it to controller n (0 releases it; a
// binding holds one controller or a set, so any number below 0 gives all
// controllers), release or restore its controller. Narrated on the target.
// True when the action was one of them.
bool UseReleaseRestore(int action, CActor& actor, const CActor& target, int n, const char* const (&narrations)[3])
{
    if (action < 1 || action > 3)
        return false;
    NarrateLink(&target, narrations[action - 1], n);
    if (action == 2)
        CActorJoystick::ReleaseJoystick(actor);
    else if (action == 3)
        CActorJoystick::RestoreJoystick(actor);
    else if (n < 0)
        CActorJoystick::UseAllJoysticks(actor);
    else
        CActorJoystick::SetJoystickNumber(actor, n);
    return true;
}
const char* const s_TargetNarrations[3] = {"Controller: use #%i", "Controller: release", "Controller: restore"};
const char* const s_PlayerNarrations[3] = {"Controller: player use #%i", "Controller: player release",
                                           "Controller: player restore"};
} // namespace

bool CLinkEventToChangeController::ParseProperty(CTextFileParser& p)
{
    if (!p.GetProperty(this, m_MemberProperties))
        return CLinkEvent::ParseProperty(p);
    // Both replacements are negative, so coming through here again for a later key leaves them
    // unchanged.
    if (m_Controller == 10)
        m_Controller = LAST_BUTTON_PRESSER;
    else if (m_Controller >= 9)
        m_Controller = ALL_CONTROLLERS;
    return true;
}

// An explicit setting wins; automatic tries the player's current controller, then the one a
// released binding still names, then the first in use, and finally 1. ALL_CONTROLLERS passes
// through as -1.
int CLinkEventToChangeController::ControllerNumber(CActor* player) const
{
    if (m_Controller == LAST_BUTTON_PRESSER)
        return CControllerButtonLinkCause::m_LastControllerNumberThatTriggeredCause;
    if (m_Controller != 0)
        return m_Controller;
    if (player)
    {
        if (int n = CActorJoystick::ControllerNumber(*player))
            return n;
        // A released binding still names its controller.
        const CActorJoystick* b = CActorJoystick::FindJoystick(*player);
        // The unsigned cast makes a negative joystick number huge, so one comparison rejects both
        // ends of the range.
        if (b && b->m_Usage == CActorJoystick::USAGE_ONE && (unsigned)b->m_Joystick < CPlatformJoystick::NUM_JOYSTICKS)
            return int(b->m_Joystick) + 1;
    }
    const CGameControllers* set   = LinkControllers();
    const int               first = set ? int(set->FirstUsedController()) : CPlatformJoystick::NUM_JOYSTICKS;
    // NUM_JOYSTICKS means no set or none in use. A first used joystick of 2 gives controller 3.
    return first < CPlatformJoystick::NUM_JOYSTICKS ? first + 1 : 1;
}

void CLinkEventToChangeController::Apply(CActor*, CActor*, CActor* target) const
{
    if (!target)
        return;
    CActor*           player = target->m_pLevel ? LinkServices().Player(*target->m_pLevel, 0) : nullptr;
    // Resolved before any binding changes, so both actions use the same number even when the
    // target is the player and gets released.
    const int         n      = ControllerNumber(player);
    CGameControllers* set    = LinkControllers();
    const bool        bound  = UseReleaseRestore(m_TargetAction, *target, *target, n, s_TargetNarrations);
    // Actions 1 to 3 are already done, so they are sent to the empty default case.
    switch (bound ? 0 : m_TargetAction)
    {
    case 4:
    case 5:
    case 6:
    case 7:
    {
        const CSetAction& row = s_SetActions[m_TargetAction - 4];
        NarrateLink(target, row.narration, n);
        if (set && n > 0)
            (set->*row.one)(Index(n), row.on);
        else if (set && n < 0)
            (set->*row.all)();
        break;
    }
    case 8:
    {
        const int last = CControllerButtonLinkCause::m_LastControllerNumberThatTriggeredCause;
        NarrateLink(target, "Controller: use last controller (%i)", last);
        if (set && last > 0)
            set->SetUsed(Index(last), 1);
        break;
    }
    case 9:
        NarrateLink(target, "Controller: use in-use");
        CActorJoystick::UseAllInUseJoysticks(*target);
        break;
    default:
        break;
    }
    // Runs after the target's action, so when the target is the player this one has the last word.
    if (player)
        UseReleaseRestore(m_PlayerAction, *player, *target, n, s_PlayerNarrations);
}

bool CLinkEventToChangeKeySequence::ParseProperty(CTextFileParser& p)
{
    return p.GetProperty(this, m_MemberProperties) || CLinkEvent::ParseProperty(p);
}

void CLinkEventToChangeKeySequence::Apply(CActor* other, CActor*, CActor* target) const
{
    if (!target)
        return;
    NarrateLink(target, "Key sequence");
    CActorKeySequence* keys = CActorKeySequence::AddKeySequence(*target);
    if (!keys)
        return;
    if (m_Mode != 0)
        keys->m_Mode = m_Mode;
    // No "S" appends nothing and sets an empty sequence.
    const char* text    = m_Keys.empty() ? nullptr : m_Keys.c_str();
    bool        matched = false;
    // The order of these steps matters when bits are combined: CLEAR with APPEND, 0x3, empties the
    // sequence and then adds the keys. SET comes later and overwrites both. Just APPEND can report
    // a match, and it does so before this event's trigger edits.
    if (m_Action & CLEAR)
        keys->SetSequence(nullptr);
    if (m_Action & APPEND)
        matched = keys->AddToSequence(text);
    if (m_Action & SET)
        keys->SetSequence(text);
    if (m_Action & CLEAR_TRIGGER)
        keys->SetTriggerSequence(nullptr);
    if (m_Action & APPEND_TRIGGER)
        keys->AddToTriggerSequence(text);
    if (m_Action & SET_TRIGGER)
        keys->SetTriggerSequence(text);
    // Raised last, so whatever reacts to the cause finds the sequences already edited.
    if (matched)
        target->HandleCause(CAUSE_KEY_SEQUENCE, other, nullptr);
}
