/*
 * Carries out scripted events that steer enemy AI: state, path direction, alertness, goals,
 * markers, seats, cover, attack limits, targets and sounds. Parsing copies script values into an
 * event's fields, and Apply then casts an actor to the AI class it needs and writes to that AI or
 * calls it. Names of goals and markers stay as text until Apply, when they are looked up in the
 * AI's own level, so the named actor need only exist by then. Simple on/off events are generated
 * by one macro, while the attack limit is written to a mediator held by the level rather than to
 * an enemy.
 */
#include "assembly/events/EnemyAIEvents.h"

#include "actors/ActorTypeInfo.h"
#include "ai/AIAttackMediator.h"
#include "ai/CoverUsingEnemyAI.h"
#include "assembly/events/GameEventParsing.h"
#include "assembly/events/GameLinkDebug.h"
#include "base/x_strfuncs.h"
#include "data/GameServices.h"
#include "game/level/Level.h"
#include "particles/Particle.h"
#include "rules/ActorAs.h"
#include "rules/CorvaneLevel.h"

#include <cstddef>

namespace
{
// Gives null for a missing actor, an actor without a level or an empty name, as well as for a name
// that is not found, so callers need a single test for all of these.
CActor* FindInLevel(const CActor* actor, const x_std::string& name)
{
    return actor && actor->m_pLevel && !name.empty() ? actor->m_pLevel->FindActor(name.c_str()) : nullptr;
}
} // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#define ROW GAME_EVENT_PROPERTY
// "New" and "ES" are two ways to give the new state, by name or by number. Apply uses the number
// only when the name is empty.
const CProperty CLinkEventToChangeState::m_MemberProperties[] = {
    ROW(CLinkEventToChangeState, "Old", TYPE_STRING, m_Old),
    ROW(CLinkEventToChangeState, "New", TYPE_STRING, m_New),
    ROW(CLinkEventToChangeState, "ES", TYPE_INT, m_StateNumber),
    {nullptr, 0, 0, nullptr},
};
const CProperty CLinkEventToSetPathFollowMode::m_MemberProperties[] = {
    ROW(CLinkEventToSetPathFollowMode, "Drct", TYPE_INT, m_Direction),
    ROW(CLinkEventToSetPathFollowMode, "Mode", TYPE_STRING, m_ModeName),
    {nullptr, 0, 0, nullptr},
};
const CProperty CLinkEventToSetAlertLevel::m_MemberProperties[] = {
    ROW(CLinkEventToSetAlertLevel, "ALev", TYPE_INT, m_AlertLevel),
    {nullptr, 0, 0, nullptr},
};
const CProperty CLinkEventToGotoObject::m_MemberProperties[] = {
    ROW(CLinkEventToGotoObject, "GNam", TYPE_STRING, m_GotoName),
    ROW(CLinkEventToGotoObject, "ADst", TYPE_FLOAT, m_ArrivalDistance),
    ROW(CLinkEventToGotoObject, "GASt", TYPE_STRING, m_ArrivedState),
    ROW(CLinkEventToGotoObject, "GFac", TYPE_BOOL, m_FaceGoal),
    ROW(CLinkEventToGotoObject, "BrkO", TYPE_BOOL, m_BreakOff),
    {nullptr, 0, 0, nullptr},
};
const CProperty CLinkEventToSetAIMarker::m_MemberProperties[] = {
    ROW(CLinkEventToSetAIMarker, "MNam", TYPE_STRING, m_MarkerName),
    {nullptr, 0, 0, nullptr},
};
const CProperty CLinkEventToSetSittingObject::m_MemberProperties[] = {
    ROW(CLinkEventToSetSittingObject, "SHPN", TYPE_STRING, m_SeatHotPoint),
    {nullptr, 0, 0, nullptr},
};
// The index has an effect only together with the "UCvI" flag; see Apply.
const CProperty CLinkEventToSetCoverIndex::m_MemberProperties[] = {
    ROW(CLinkEventToSetCoverIndex, "UCvI", TYPE_BOOL, m_UseCoverIndex),
    ROW(CLinkEventToSetCoverIndex, "InNo", TYPE_INT, m_CoverIndex),
    {nullptr, 0, 0, nullptr},
};
const CProperty CLinkEventToSetMaxAttacks::m_MemberProperties[] = {
    ROW(CLinkEventToSetMaxAttacks, "NUMA", TYPE_INT, m_MaxAttacks),
    {nullptr, 0, 0, nullptr},
};
const CProperty CLinkEventToEnemyAISetLookAt::m_MemberProperties[] = {
    ROW(CLinkEventToEnemyAISetLookAt, "LNam", TYPE_STRING, m_LookAtName),
    {nullptr, 0, 0, nullptr},
};
const CProperty CLinkEventToMakeAISound::m_MemberProperties[] = {
    ROW(CLinkEventToMakeAISound, "SLvl", TYPE_INT, m_SoundLevel),
    {nullptr, 0, 0, nullptr},
};

// Each flag event: its tag, the class its target must be, and the flag.
#define FLAG_EVENT(name, tag, AI, flag)                                                                                \
    const CProperty name::m_MemberProperties[] = {                                                                     \
        ROW(name, tag, TYPE_BOOL, m_Set),                                                                              \
        {nullptr, 0, 0, nullptr},                                                                                      \
    };                                                                                                                 \
    CLinkEvent* name::Make() { return new name; }                                                                      \
    bool        name::ParseProperty(CTextFileParser& parser) { return ParseGameEventProperty(*this, parser); }         \
    void        name::Apply(CActor*, CActor*, CActor* target) const                                                    \
    {                                                                                                                  \
        if (AI* ai = ActorAs<AI>(target))                                                                              \
            ai->flag = (u8)m_Set;                                                                                      \
    }
// The same event both sets and clears its flag: a parsed 1 turns it on and 0 turns it off. The
// third argument decides who can be affected, so the last two events do nothing to an enemy that
// is not a CTargettingEnemyAI. ROW has to stay defined until after these lines, because FLAG_EVENT
// expands it at each use.
FLAG_EVENT(CLinkEventToEnemyAIAlwaysRun, "SRun", CBaseEnemyAI, m_AlwaysRun)
FLAG_EVENT(CLinkEventToEnemyAIAlwaysWalk, "SWlk", CBaseEnemyAI, m_AlwaysWalk)
FLAG_EVENT(CLinkEventToEnemyAIAIAvoid, "SAvd", CBaseEnemyAI, m_Avoid)
FLAG_EVENT(CLinkEventToEnemyAISetInvulnerable, "SetI", CBaseEnemyAI, m_Invulnerable)
FLAG_EVENT(CLinkEventToEnemyAISetHeadtracking, "HTOf", CBaseEnemyAI, m_HeadTrackingOff)
FLAG_EVENT(CLinkEventToEnemyAIAlwaysDetectPlayer, "SetD", CTargettingEnemyAI, m_AlwaysDetectPlayer)
FLAG_EVENT(CLinkEventToEnemyAIIgnoreTargets, "Ign", CTargettingEnemyAI, m_IgnoresPlayer)
#undef FLAG_EVENT
#undef ROW
#pragma GCC diagnostic pop

// ---- Change state -------------------------------------------------------------

CLinkEvent* CLinkEventToChangeState::Make() { return new CLinkEventToChangeState; }
bool CLinkEventToChangeState::ParseProperty(CTextFileParser& parser) { return ParseGameEventProperty(*this, parser); }

// Turns the script's state number into a state name. The order of the table is therefore part of
// the data format: 6 gives "Attack" and 7 "TakeCover", while 0, negative numbers and anything from
// 8 up give an empty string.
const char* CLinkEventToChangeState::StateName(int number)
{
    static const char* const names[] = {"",           "DoNothing",    "Patrol", "PatrolFromCover",
                                        "FollowPath", "HoldPosition", "Attack", "TakeCover"};
    return number >= 0 && number < 8 ? names[number] : "";
}

void CLinkEventToChangeState::Apply(CActor*, CActor*, CActor* target) const
{
    CBaseAI* ai = ActorAs<CBaseAI>(target);
    if (!ai)
        return;
    const char* name = "";
    // An empty old state matches whatever state the AI is in. Otherwise the change happens only if
    // the current state has that name, ignoring case: with "patrol" as the old state, an AI in
    // "Patrol" changes and one in "Attack" does not.
    if (m_Old.empty() || x_stricmp(m_Old.c_str(), ai->StateName()) == 0)
    {
        PrintGameLinkDebug("Link event: change state to '%s' for object %s\n", m_New.c_str(), target->IdText());
        // The name wins over the number. With "New" empty and "ES" 2, the AI is sent to "Patrol".
        name = !m_New.empty() ? m_New.c_str() : StateName(m_StateNumber);
        ai->SetState(name);
    }
    // Checked even when the old state kept the change from happening.
    if (!ai->StateInfo(name))
        GameServices::LogWarning("Actor does not have new state '%s'", m_New.c_str());
    // A misspelt old state could never match and would simply keep the event from working, so it
    // is reported here. An empty one means no condition and needs no check.
    if (!m_Old.empty() && !ai->StateInfo(m_Old.c_str()))
        GameServices::LogWarning("Actor does not have old state '%s'", m_Old.c_str());
}

// ---- Path-follow mode -----------------------------------------------------------

CLinkEvent* CLinkEventToSetPathFollowMode::Make() { return new CLinkEventToSetPathFollowMode; }
bool        CLinkEventToSetPathFollowMode::ParseProperty(CTextFileParser& parser)
{
    return ParseGameEventProperty(*this, parser);
}

void CLinkEventToSetPathFollowMode::Apply(CActor*, CActor*, CActor* target) const
{
    CBaseEnemyAI* enemy = ActorAs<CBaseEnemyAI>(target);
    if (!enemy)
        return;
    const bool forward = enemy->PathFollowDirection() != 0;
    // The mode is switched only when the wanted direction differs from the current one. An enemy
    // going forward reacts to 0 and ignores 1; one going backward reacts to 1 and ignores 0. Any
    // other number, such as 2, never switches the mode.
    if ((forward && m_Direction == 0) || (!forward && m_Direction == 1))
    {
        PrintGameLinkDebug("Link event: change path following mode to '%s' for object %s\n", m_ModeName.c_str(),
                           target->IdText());
        enemy->SetPathFollowMode(m_ModeName.c_str());
    }
    // This stands outside the direction test, so an unknown mode name is reported even when the
    // enemy already goes the right way.
    if (!enemy->ModeInfo(m_ModeName.c_str()))
        GameServices::LogWarning("Actor does not have mode '%s'", m_ModeName.c_str());
}

// ---- Alert level ------------------------------------------------------------------

CLinkEvent* CLinkEventToSetAlertLevel::Make() { return new CLinkEventToSetAlertLevel; }
bool CLinkEventToSetAlertLevel::ParseProperty(CTextFileParser& parser) { return ParseGameEventProperty(*this, parser); }

void CLinkEventToSetAlertLevel::Apply(CActor*, CActor*, CActor* target) const
{
    if (CBaseEnemyAI* enemy = ActorAs<CBaseEnemyAI>(target))
    {
        PrintGameLinkDebug("Link event: change alert level to '%d' for object %s\n", m_AlertLevel, target->IdText());
        enemy->SetAlertLevel((CBaseEnemyAI::eAlertLevel)m_AlertLevel);
    }
}

// ---- Goto -------------------------------------------------------------------------

CLinkEvent* CLinkEventToGotoObject::Make() { return new CLinkEventToGotoObject; }
bool CLinkEventToGotoObject::ParseProperty(CTextFileParser& parser) { return ParseGameEventProperty(*this, parser); }

void CLinkEventToGotoObject::Apply(CActor*, CActor*, CActor* target) const
{
    CBaseEnemyAI* enemy = ActorAs<CBaseEnemyAI>(target);
    // A target that is not a CBaseEnemyAI also ends up with a null goal, so the warning below
    // covers that case too. Past the test, both enemy and goal are known to be set.
    CActor*       goal  = enemy ? FindInLevel(enemy, m_GotoName) : nullptr;
    if (!goal)
    {
        GameServices::LogWarning("Goto target \"%s\" not found", m_GotoName.c_str());
        return;
    }
    // The goal, the facing flag and the arrival distance are stored and the arrival flags cleared
    // before SetState, so that entering "Goto" cannot pick up values left from an earlier goto.
    // The break-off flag and the state to take on arrival are written after the switch; keep them
    // on that side of it.
    enemy->SetGotoTarget(goal);
    enemy->m_FaceGoal        = (u8)m_FaceGoal;
    enemy->m_ArrivalDistance = m_ArrivalDistance;
    enemy->m_GotoArrived = enemy->m_GotoInRange = 0;
    enemy->SetState("Goto");
    enemy->m_BreakOff = (u8)m_BreakOff;
    enemy->SetGotoArrivedState(m_ArrivedState.c_str());
}

// ---- AI marker --------------------------------------------------------------------

CLinkEvent* CLinkEventToSetAIMarker::Make() { return new CLinkEventToSetAIMarker; }
bool CLinkEventToSetAIMarker::ParseProperty(CTextFileParser& parser) { return ParseGameEventProperty(*this, parser); }

void CLinkEventToSetAIMarker::Apply(CActor*, CActor*, CActor* target) const
{
    CBaseAI* ai = ActorAs<CBaseAI>(target);
    if (!ai)
        return;
    // When the marker is not found, the AI keeps the one it had.
    if (CActor* marker = FindInLevel(ai, m_MarkerName))
        ai->SetAIMarker(marker);
    else
        GameServices::LogWarning("AIMarker \"%s\" not found", m_MarkerName.c_str());
}

// ---- Seat -------------------------------------------------------------------------

CLinkEvent* CLinkEventToSetSittingObject::Make() { return new CLinkEventToSetSittingObject; }
bool        CLinkEventToSetSittingObject::ParseProperty(CTextFileParser& parser)
{
    return ParseGameEventProperty(*this, parser);
}

void CLinkEventToSetSittingObject::Apply(CActor*, CActor* source, CActor* target) const
{
    // The link may be drawn either way round. The source is tried as the sitter first, with the
    // target as its seat; only if the source is not an enemy AI do they swap roles. When both are
    // enemy AIs, the source sits on the target.
    CBaseEnemyAI* sitter = ActorAs<CBaseEnemyAI>(source);
    CActor*       seat   = target;
    if (!sitter)
    {
        sitter = ActorAs<CBaseEnemyAI>(target);
        seat   = source;
    }
    if (!sitter)
    {
        GameServices::LogWarning("Neither the source or target are AIs");
        return;
    }
    // Having no seat, or the sitter itself as the seat, ends the event without a warning.
    if (!seat || seat == sitter)
        return;
    const CActorTypeInfo* type     = seat->ActorTypeInfo();
    s8                    hotPoint = -1;
    // A named hot point is looked up in the seat's type. Without a name, the first hot point,
    // index 0, is used if the type has any. A seat without type information gets -1 in both cases,
    // and SetSittingObject is still called with it.
    if (!m_SeatHotPoint.empty())
        hotPoint = type ? (s8)type->FindHotPointIndex(m_SeatHotPoint.c_str()) : (s8)-1;
    else
        hotPoint = type && type->m_pHotPoints ? 0 : -1;
    sitter->SetSittingObject(seat, hotPoint);
}

// ---- Cover index ------------------------------------------------------------------

CLinkEvent* CLinkEventToSetCoverIndex::Make() { return new CLinkEventToSetCoverIndex; }
bool CLinkEventToSetCoverIndex::ParseProperty(CTextFileParser& parser) { return ParseGameEventProperty(*this, parser); }

void CLinkEventToSetCoverIndex::Apply(CActor*, CActor*, CActor* target) const
{
    CCoverUsingEnemyAI* enemy = ActorAs<CCoverUsingEnemyAI>(target);
    if (!enemy)
        return;
    enemy->m_UseCoverIndex = (u8)m_UseCoverIndex;
    // Switching the flag off leaves the stored index as it was; a new index is taken over only
    // along with a set flag.
    if (m_UseCoverIndex)
        enemy->m_CoverIndex = m_CoverIndex;
}

// ---- Maximum attacks --------------------------------------------------------------

CLinkEvent* CLinkEventToSetMaxAttacks::Make() { return new CLinkEventToSetMaxAttacks; }
bool CLinkEventToSetMaxAttacks::ParseProperty(CTextFileParser& parser) { return ParseGameEventProperty(*this, parser); }

void CLinkEventToSetMaxAttacks::Apply(CActor*, CActor*, CActor* target) const
{
    // The target only leads to the level, and the limit applies to the level's mediator as a
    // whole, not to this one actor. The cast gives null for another kind of level, or for none,
    // and the event then does nothing.
    CCorvaneLevel* level = target ? dynamic_cast<CCorvaneLevel*>(target->m_pLevel) : nullptr;
    if (level && level->m_pAttackMediator)
        level->m_pAttackMediator->m_MaxSimultaneousAttacks = m_MaxAttacks;
}

// ---- Clear target, look at --------------------------------------------------------

CLinkEvent* CLinkEventToEnemyAIClearTarget::Make() { return new CLinkEventToEnemyAIClearTarget; }

void CLinkEventToEnemyAIClearTarget::Apply(CActor*, CActor*, CActor* target) const
{
    CTargettingEnemyAI* enemy = ActorAs<CTargettingEnemyAI>(target);
    // An AI without a current target is left untouched.
    if (enemy && enemy->m_CurrentTarget.get())
        enemy->m_CurrentTarget = nullptr;
}

CLinkEvent* CLinkEventToEnemyAISetLookAt::Make() { return new CLinkEventToEnemyAISetLookAt; }
bool        CLinkEventToEnemyAISetLookAt::ParseProperty(CTextFileParser& parser)
{
    return ParseGameEventProperty(*this, parser);
}

// ---- AI sound ---------------------------------------------------------------------

CLinkEvent* CLinkEventToMakeAISound::Make() { return new CLinkEventToMakeAISound; }
bool CLinkEventToMakeAISound::ParseProperty(CTextFileParser& parser) { return ParseGameEventProperty(*this, parser); }

void CLinkEventToMakeAISound::Apply(CActor*, CActor*, CActor* target) const
{
    // The sound comes from where the target stands at this moment. SoundType translates the
    // script's level before the cast, so m_SoundLevel itself is not an eSoundType value.
    if (target)
        CTargettingEnemyAI::MakeAISound(target->m_pLevel, target->m_Position,
                                        CTargettingEnemyAI::eSoundType(SoundType(m_SoundLevel)), nullptr);
}

// The same sound for an event fired by a particle, which supplies the level and position in place
// of an actor. Keep the level conversion the same in both overloads, or one script value would
// mean different sounds.
void CLinkEventToMakeAISound::Apply(CParticle* particle) const
{
    if (particle)
        CTargettingEnemyAI::MakeAISound(particle->Level(), particle->m_Position,
                                        CTargettingEnemyAI::eSoundType(SoundType(m_SoundLevel)), nullptr);
}
