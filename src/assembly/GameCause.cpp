/*
 * Turns a cause code into a cause object, fills its filters from parsed properties and decides
 * whether it holds when raised. CreateCause walks one table of codes and stamps the type;
 * ParseProperty then offers each property to the class's member table before the base class.
 * ConditionIsTrue compares the filters with the owner's state or with the record passed as data,
 * whose real type depends on the cause, so raiser and class must agree on it. Two of these tests
 * also act on the owner: a player's arrival is marked as reported, and an AI is told of a shot.
 */
#include "assembly/GameCause.h"

#include "actors/ActorTypeInfo.h"
#include "ai/TargettingEnemyAI.h"
#include "base/x_strfuncs.h"
#include "data/TextFileParser.h"
#include "game/Game.h"
#include "game/level/Level.h"
#include "links/LinkServices.h"
#include "player/Player.h"
#include "rules/ActorAs.h"
#include "rules/GameCauses.h"

#include <cstddef>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The offset is counted in bytes from the start of the named class, and the property type must
// match the member's width: TYPE_U8 for a u8, TYPE_U16 for a u16.
#define ROW(cls, tag, type, member)                                                                                    \
    {                                                                                                                  \
        tag, CProperty::type, int(offsetof(cls, member)), nullptr                                                      \
    }
#define END                                                                                                            \
    {                                                                                                                  \
        nullptr, 0, 0, nullptr                                                                                         \
    }
const CProperty CAlertChangeCause::m_MemberProperties[] = {
    ROW(CAlertChangeCause, "OldA", TYPE_INT, m_OldAlertLevel),
    ROW(CAlertChangeCause, "NewA", TYPE_INT, m_NewAlertLevel),
    END,
};
const CProperty CArrivedAtObjectCause::m_MemberProperties[] = {
    ROW(CArrivedAtObjectCause, "ONam", TYPE_STRING, m_ObjectName),
    END,
};
const CProperty CAlarmboxChangedCause::m_MemberProperties[] = {
    ROW(CAlarmboxChangedCause, "ABSt", TYPE_INT, m_AlarmboxState),
    END,
};
const CProperty CStateChangeLinkCause::m_MemberProperties[] = {
    ROW(CStateChangeLinkCause, "Old", TYPE_STRING, m_Old),
    ROW(CStateChangeLinkCause, "New", TYPE_STRING, m_New),
    END,
};
const CProperty CTargetAcquiredCause::m_MemberProperties[] = {
    ROW(CTargetAcquiredCause, "Type", TYPE_INT, m_TypeMask),
    ROW(CTargetAcquiredCause, "S", TYPE_STRING, m_TypeFile),
    ROW(CTargetAcquiredCause, "N", TYPE_STRING, m_Name),
    END,
};
const CProperty CAttackDamageCause::m_MemberProperties[] = {
    ROW(CAttackDamageCause, "D", TYPE_U16, m_AttackTypes),
    ROW(CAttackDamageCause, "K", TYPE_U8, m_RequiredFlags),
    END,
};
const CProperty CPlayerParticleDamageCause::m_MemberProperties[] = {
    ROW(CPlayerParticleDamageCause, "PDaT", TYPE_INT, m_DamageKind),
    END,
};
#undef ROW
#undef END
#pragma GCC diagnostic pop

namespace
{
// Gives every class a maker with the same signature, so the table can hold plain function
// pointers.
template <class T> CLinkCause* Make() { return new T; }

struct CCauseRow
{
    const char* code;
    s16         type;
    CLinkCause* (*make)();
};
// Searched one after the other, in this order.
const CCauseRow kCauses[] = {
    {"Alrt", CAUSE_ALERT_CHANGE, Make<CAlertChangeCause>},
    {"Ariv", CAUSE_ARRIVED, Make<CArrivedAtObjectCause>},
    {"Alrm", CAUSE_ALARMBOX_CHANGED, Make<CAlarmboxChangedCause>},
    {"StCh", CAUSE_STATE_CHANGE, Make<CStateChangeLinkCause>},
    {"TAcq", CAUSE_TARGET_ACQUIRED, Make<CTargetAcquiredCause>},
    {"DTAc", CAUSE_SLOW_MOTION_STARTED, Make<CDrawTimeActivatedCause>},
    {"DTDc", CAUSE_SLOW_MOTION_ENDED, Make<CDrawTimeDeactivatedCause>},
    {"PAct", CAUSE_PLAYER_ACTION, Make<CPlayerActionCause>},
    {"GnAK", CAUSE_ALL_KILLED, Make<CGeneratorAllKilledCause>},
    {"PFir", CAUSE_PLAYER_FIRED, Make<CPlayerFiredCause>},
    {"AtDh", CAUSE_ATTACK_DAMAGE, Make<CAttackDamageCause>},
    {"PDam", CAUSE_PARTICLE_DAMAGE, Make<CPlayerParticleDamageCause>},
    {"ESpD", CAUSE_SPOTTED_BY_DAMAGE, Make<CEnemySurpriseDamaged>},
    {"ENoT", CAUSE_NOTIFIED_OF_THREAT, Make<CEnemyNotifiedOfThreat>},
};

// Compares without case and takes null as empty, so a missing name equals only an empty one.
bool Same(const char* a, const char* b) { return x_stricmp(a ? a : "", b ? b : "") == 0; }
} // namespace

CLinkCause* CGameCause::CreateCause(const char* code)
{
    if (!code)
        return nullptr;
    for (const CCauseRow& row : kCauses)
        if (x_stricmp(code, row.code) == 0)
        {
            // The type comes from the matched row, so a cause built elsewhere with plain new would
            // lack it.
            CLinkCause* cause = row.make();
            if (cause)
                cause->m_CauseType = row.type;
            return cause;
        }
    return nullptr;
}

bool CGameCause::ParseWithTable(CTextFileParser& parser, const CProperty* table)
{
    // The offsets in the table belong to the derived class while this is a CGameCause pointer.
    // They agree because the base sits at the start of the object, which single inheritance gives;
    // a second base placed first would break it.
    return parser.GetProperty(this, table) || CLinkCause::ParseProperty(parser);
}

bool CAlertChangeCause::ParseProperty(CTextFileParser& p) { return ParseWithTable(p, m_MemberProperties); }

bool CAlertChangeCause::ConditionIsTrue(const CActor*, const CActor* owner, const void*) const
{
    const CBaseEnemyAI* enemy = ActorAs<CBaseEnemyAI>(owner);
    if (!enemy)
        return false;
    // Both ends must match. OldA 4 with NewA 2 holds for a change from whatever level to 2, while
    // the defaults of 0 and 0 match only when both levels are 0.
    return (m_OldAlertLevel == CBaseEnemyAI::ALERT_ANY || m_OldAlertLevel == enemy->m_PreviousAlertLevel) &&
           (m_NewAlertLevel == CBaseEnemyAI::ALERT_ANY || m_NewAlertLevel == enemy->m_AlertLevel);
}

bool CArrivedAtObjectCause::ParseProperty(CTextFileParser& p) { return ParseWithTable(p, m_MemberProperties); }

bool CArrivedAtObjectCause::ConditionIsTrue(const CActor*, const CActor* owner, const void*) const
{
    if (!owner || !owner->m_pLevel)
        return false;
    const CActor* named = owner->m_pLevel->FindActor(m_ObjectName.c_str());
    if (owner->m_TypeFlags & CAttackDamageCause::TYPE_FLAG_PLAYER)
    {
        // The constness is cast away because a successful test marks the arrival on the player's
        // state handler.
        CPlayer* player = const_cast<CPlayer*>(ActorAs<CPlayer>(owner));
        if (!player || !named)
            return false;
        CPlayerStateHandler& handler = player->StateHandler();
        // Only the first matching link holds for one arrival.
        if (named != handler.GotoTarget() || handler.IsArrivalReported())
            return false;
        // Marked only after the names match, so a link that names another object does not use up
        // the arrival.
        handler.SetArrivalReported();
        return true;
    }
    // Enemies carry no such mark here: every link that names the current goto object holds,
    // however often it is asked.
    const CBaseEnemyAI* enemy = ActorAs<CBaseEnemyAI>(owner);
    return enemy && named && named == enemy->m_pGotoObject.get();
}

bool CAlarmboxChangedCause::ParseProperty(CTextFileParser& p) { return ParseWithTable(p, m_MemberProperties); }

bool CStateChangeLinkCause::ParseProperty(CTextFileParser& p) { return ParseWithTable(p, m_MemberProperties); }

bool CStateChangeLinkCause::ConditionIsTrue(const CActor*, const CActor* owner, const void* data) const
{
    const CBaseAI* ai = ActorAs<CBaseAI>(owner);
    if (!ai)
        return false;
    // The data is the name of the state just left, as a C string; the new state is read from the
    // AI itself, so the cause must be raised after the switch. Without data, a link that names an
    // old state fails.
    const char* left = data ? static_cast<const char*>(data) : "";
    return (m_Old.empty() || Same(m_Old.c_str(), left)) && (m_New.empty() || Same(m_New.c_str(), ai->StateName()));
}

bool CTargetAcquiredCause::ParseProperty(CTextFileParser& p)
{
    // A property outside the table leaves early, so the path step below sees only values just
    // stored by this class.
    if (!p.GetProperty(this, m_MemberProperties))
        return CLinkCause::ParseProperty(p);
    // Kept as actor types keep their file names, so the two compare equal.
    if (p == "S" && !m_TypeFile.empty() && LinkGame())
    {
        // Without a game the name stays as written and may then fail to match the actor type's
        // name.
        m_TypeFile = LinkGame()->DataFileName(m_TypeFile.c_str());
        CGame::SimplifyPath(m_TypeFile);
    }
    return true;
}

bool CTargetAcquiredCause::ConditionIsTrue(const CActor*, const CActor* owner, const void*) const
{
    const CTargettingEnemyAI* enemy  = ActorAs<CTargettingEnemyAI>(owner);
    const CActor*             target = enemy ? enemy->m_CurrentTarget.get() : nullptr;
    if (!target)
        return false;
    // A target without type info gets an empty name, so it fails a link that asks for a type file
    // but passes one that does not.
    const char* typeFile = target->ActorTypeInfo() ? target->ActorTypeInfo()->Name() : "";
    // Empty or zero filters accept everything. One shared bit is enough for the mask: 40 accepts a
    // target that has just 8 or just 32.
    return (m_TypeMask == 0 || (target->m_TypeFlags & m_TypeMask) != 0) &&
           (m_TypeFile.empty() || Same(m_TypeFile.c_str(), typeFile)) &&
           (m_Name.empty() || Same(m_Name.c_str(), target->m_RunTimeName.c_str()));
}

// Sets exactly one of the two counted flags, and at most one flag for each side. The player bit is
// tested first, so an actor with both type bits counts as a player; a null or otherwise typed
// actor adds nothing.
CAttackDamageCause::CDetails::CDetails(unsigned short attackMask, const CActor* attacker, const CActor* victim,
                                       bool counted)
    : m_AttackMask(attackMask), m_Flags(counted ? FLAG_COUNTED : FLAG_NOT_COUNTED)
{
    if (attacker)
    {
        if (attacker->m_TypeFlags & TYPE_FLAG_PLAYER)
            m_Flags |= FLAG_ATTACKER_PLAYER;
        else if (attacker->m_TypeFlags & TYPE_FLAG_CHARACTER)
            m_Flags |= FLAG_ATTACKER_OTHER;
    }
    if (victim)
    {
        if (victim->m_TypeFlags & TYPE_FLAG_PLAYER)
            m_Flags |= FLAG_VICTIM_PLAYER;
        else if (victim->m_TypeFlags & TYPE_FLAG_CHARACTER)
            m_Flags |= FLAG_VICTIM_OTHER;
    }
}

bool CAttackDamageCause::ParseProperty(CTextFileParser& p) { return ParseWithTable(p, m_MemberProperties); }

bool CAttackDamageCause::ConditionIsTrue(const CActor*, const CActor*, const void* data) const
{
    if (!data)
        return false;
    const CDetails& d = *static_cast<const CDetails*>(data);
    // One common attack bit is enough, but all required flags must be present. With K 33 (32 + 1),
    // a counted hit by a player on another character has flags 37, and 37 & 33 is 33, so it holds;
    // uncounted it has 38, which leaves 32 and fails.
    return (m_AttackTypes == 0 || (m_AttackTypes & d.m_AttackMask) != 0) &&
           (m_RequiredFlags == 0 || (d.m_Flags & m_RequiredFlags) == m_RequiredFlags);
}

bool CPlayerFiredCause::ConditionIsTrue(const CActor* other, const CActor* owner, const void*) const
{
    // Asking this condition has an effect: the AI is notified on each evaluation, so it should not
    // be tested speculatively. The result is true even when there is no AI or no other actor.
    CBaseAI* ai = const_cast<CBaseAI*>(ActorAs<CBaseAI>(owner));
    if (ai && other)
        ai->HandleBeingShotAt(*other);
    return true;
}

bool CPlayerParticleDamageCause::ParseProperty(CTextFileParser& p) { return ParseWithTable(p, m_MemberProperties); }

bool CPlayerParticleDamageCause::ConditionIsTrue(const CActor*, const CActor*, const void* data) const
{
    // The data must point to an s32. The match is exact and no value means any: the default 0
    // accepts only kind 0.
    return data && m_DamageKind == *static_cast<const s32*>(data);
}
