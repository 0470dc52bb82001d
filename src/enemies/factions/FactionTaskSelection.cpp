/*
 * Decides what a faction enemy does next and carries it out in three steps. Observe copies the
 * enemy's situation into a plain record, Choose turns that record into action bits without
 * touching the enemy, and Apply makes the matching calls on it. SelectFactionTask runs the three
 * in that order. Bits can be combined, except that a return to the default state cuts off the
 * others.
 */
#include "enemies/factions/FactionTaskSelection.h"

#include "actors/ActorMode.h"
#include "ai/AIWeapon.h"
#include "enemies/common/Badguy.h"

namespace FactionTaskSelection
{
namespace
{
const s32 FactionGoto            = 2;
const s32 FactionPatrol          = 5;
const s32 FactionHoldPosition    = 6;
const s32 FactionGuard           = 8;
const s32 FactionAttack          = 9;
const s32 FactionAttackPause     = 10;
const s32 FactionShootAt         = 12;
const s32 FactionTakeCover       = 13;
const s32 FactionPatrolFromCover = 14;
const s32 FactionIdleMode        = 1;
// Mode numbers depend on the class: 46 is the attack idle here but the fidget in CCivilian, so
// this value has a meaning only for a CBadguy.
const s32 FactionAttackIdleMode  = 46;
const s32 FactionCoverFound      = 2;
const u32 FactionUninterrupted   = CBaseEnemyAI::STATE_FLAG_UNINTERRUPTED;
} // namespace

u32 Choose(const CSituation& s)
{
    const bool inCoverIdle = s.m_Mode == s.m_CoverIdle;
    const bool inAttack    = s.m_Mode == FactionAttackIdleMode;
    // An uninterrupted state still allows two things: a new target when break-off is set during
    // Goto, and a reload from an idle mode while shooting or holding position.
    if (s.m_Uninterrupted)
    {
        u32 action = ACTION_NONE;
        if (s.m_State == FactionGoto && s.m_BreakOff && s.m_SightTarget)
            action |= ACTION_NEW_TARGET;
        if ((s.m_State == FactionShootAt || s.m_State == FactionHoldPosition) && s.m_NoAmmo &&
            (inAttack || inCoverIdle))
            action |= ACTION_RELOAD;
        return action;
    }
    switch (s.m_State)
    {
    case FactionPatrol:
    case FactionGuard:
    {
        u32 action = s.m_SightTarget ? u32(ACTION_NEW_TARGET) : u32(ACTION_NONE);
        if (s.m_NoAmmo && s.m_Mode == FactionIdleMode)
            action |= ACTION_RELOAD;
        return action;
    }
    case FactionHoldPosition:
    case FactionShootAt:
        return s.m_NoAmmo && inAttack ? u32(ACTION_RELOAD) : u32(ACTION_NONE);
    case FactionAttack:
    case FactionAttackPause:
    {
        // With no target left the default state is returned alone; Apply would ignore a cover or
        // reload bit sent along with it.
        if (!s.m_SightTarget)
            return ACTION_DEFAULT_STATE;
        u32 action = ACTION_NONE;
        if (s.m_CoverRequest && s.m_SearchResult == FactionCoverFound)
            action |= ACTION_TAKE_COVER;
        if (s.m_NoAmmo && inAttack)
            action |= ACTION_RELOAD;
        return action;
    }
    case FactionTakeCover:
        if (!s.m_SightTarget)
            return ACTION_DEFAULT_STATE;
        return s.m_NoAmmo && inCoverIdle ? u32(ACTION_RELOAD) : u32(ACTION_NONE);
    case FactionPatrolFromCover:
    {
        u32 action = s.m_SightTarget ? u32(ACTION_NEW_TARGET) : u32(ACTION_NONE);
        if (s.m_NoAmmo && inCoverIdle)
            action |= ACTION_RELOAD;
        return action;
    }
    default:
        // Threatened, Hunt and the rest choose nothing here.
        return ACTION_NONE;
    }
}

CSituation Observe(const CBadguy& enemy)
{
    CSituation       s;
    const CAIWeapon* weapon = enemy.PrimaryWeapon();
    s.m_State               = enemy.StateId();
    s.m_Uninterrupted       = enemy.HasAnyStateFlags(FactionUninterrupted);
    s.m_BreakOff            = enemy.m_BreakOff != 0;
    s.m_SightTarget         = enemy.HasSightTarget();
    // False without a weapon, so a reload is never chosen for an unarmed enemy.
    s.m_NoAmmo              = weapon && !weapon->HasAmmo();
    s.m_Mode                = enemy.m_pMode ? enemy.m_pMode->m_CurrentId : 0;
    s.m_CoverIdle           = enemy.GetCoverIdle();
    s.m_CoverRequest        = enemy.m_SearchAgain != 0;
    s.m_SearchResult        = enemy.m_SearchResult;
    return s;
}

bool Apply(CBadguy& enemy, u32 action)
{
    if (action & ACTION_DEFAULT_STATE)
    {
        enemy.ReleaseAttackToken();
        enemy.SetState(enemy.ReturnState());
        return false;
    }
    if (action & ACTION_NEW_TARGET)
        enemy.AcquiredNewTarget();
    // Cover is entered before the reload below, so ReloadWeapon records the cover state as the one
    // to come back to when both bits are set.
    if (action & ACTION_TAKE_COVER)
        enemy.SetState(FactionTakeCover);
    if (action & ACTION_RELOAD)
        enemy.ReloadWeapon();
    return true;
}

int SelectFactionTask(CBadguy& enemy)
{
    Apply(enemy, Choose(Observe(enemy)));
    return 1;
}
} // namespace FactionTaskSelection
