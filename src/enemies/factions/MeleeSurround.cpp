/*
 * Moves a melee enemy around its sight target one frame at a time and decides when it is ready to
 * strike. Advance first runs StartFrame, which clears the strike flag and may end the frame, then
 * settles whether to ask for a melee position; AtSlot handles a frame with a position and Crowded
 * a frame without one. Both work on the same m_Phase, so a phase can carry over when a position is
 * gained or lost. Setup has to come first, because phase and position live in the caller's fields
 * and are read before they are written.
 */
#include "enemies/factions/MeleeSurround.h"

#include "ai/AIAttackMediator.h"
#include "base/math/HorizontalDistance.h"
#include "enemies/common/Badguy.h"

#include <cstdio>

namespace MeleeSurround
{
namespace
{

void RunTo(CBadguy& enemy, const vector3& goal, float dt)
{
    enemy.SetDesiredPosition(goal);
    enemy.MoveFast();
    enemy.AttackMoveToDestination(dt);
}

void LetTokenGo(CBadguy& enemy)
{
    if (enemy.m_HoldsAttackToken)
        enemy.ReleaseAttackToken();
}

void AtSlot(CBadguy& enemy, float dt, const CShape& shape, const CMembers& m, const vector3& t, const vector3& p)
{
    // Arriving takes a squared distance of at most 0.707 (about 0.84 units), leaving more than 1.5
    // (about 1.22 units). At 1.0 a running enemy keeps running and a standing one stays, so the
    // phase does not flicker at the edge.
    const float d2 = HorizontalDistanceSquared(enemy.m_Position, p);
    switch (m.m_Phase)
    {
    case PHASE_APPROACH:
        if (d2 <= kSlotReach2)
        {
            m.m_Phase = PHASE_AT_SLOT;
            enemy.AIStateSetMode(CBadguy::MODE_ATTACK_IDLE);
            if (shape.m_ReleaseOnArrival)
                LetTokenGo(enemy);
            return;
        }
        RunTo(enemy, p, dt);
        LetTokenGo(enemy);
        return;
    case PHASE_AT_SLOT:
        if (d2 > kSlotKeep2)
        {
            m.m_Phase = PHASE_APPROACH;
            return;
        }
        enemy.RotateToPosition(t, dt);
        enemy.AIStateSetMode(CBadguy::MODE_ATTACK_IDLE);
        // The token is sought only from the position itself; the approach above gives up a held
        // one on every frame it runs.
        if (!enemy.m_HoldsAttackToken)
            enemy.RequestAttackToken(0);
        if (enemy.m_HoldsAttackToken)
            m.m_ReadyToStrike = 1;
        return;
    default:
        // A hold-off or back-off phase carried over from Crowded restarts as an approach; movement
        // begins on the next frame.
        m.m_Phase = PHASE_APPROACH;
        return;
    }
}

// Hanging back; d2 is the squared distance to the target itself.
void Crowded(CBadguy& enemy, float dt, const CShape& shape, const CMembers& m, const vector3& t, float d2)
{
    switch (m.m_Phase)
    {
    case PHASE_APPROACH:
        if (d2 <= kHoldOff2)
        {
            m.m_Phase = PHASE_HOLD_OFF;
            enemy.AIStateSetMode(CBadguy::MODE_ATTACK_IDLE);
            if (shape.m_ReleaseOnArrival)
                LetTokenGo(enemy);
            return;
        }
        RunTo(enemy, t, dt);
        LetTokenGo(enemy);
        return;
    case PHASE_HOLD_OFF:
        if (d2 > kHoldOffMax2)
            m.m_Phase = PHASE_APPROACH;
        else if (d2 < kHoldOffMin2)
            m.m_Phase = PHASE_BACK_OFF;
        else
        {
            enemy.RotateToPosition(t, dt);
            enemy.AIStateSetMode(CBadguy::MODE_ATTACK_IDLE);
        }
        return;
    case PHASE_BACK_OFF:
        // Backing off starts below 2 units but lasts until 5. At 3 units an enemy holding off
        // stays put, while one already backing off keeps going.
        if (d2 < kHoldOff2)
        {
            const vector3 away = enemy.FindPositionAwayFromTarget();
            enemy.SetDesiredPosition(away);
            if (HorizontalDistanceSquared(enemy.m_Position, away) > kAwayReach2)
            {
                enemy.MoveFast();
                enemy.AttackMoveToDestination(dt);
            }
            else
                enemy.AIStateSetMode(CBadguy::MODE_ATTACK_IDLE);
        }
        else
        {
            m.m_Phase = PHASE_HOLD_OFF;
            enemy.AIStateSetMode(CBadguy::MODE_ATTACK_IDLE);
        }
        LetTokenGo(enemy);
        return;
    default:
        enemy.AIStateSetMode(CBadguy::MODE_ATTACK_IDLE);
        return;
    }
}
} // namespace

void Setup(CBadguy& enemy, const CMembers& m)
{
    // CMembers holds references, so these writes reach the militia's own fields although m is
    // const.
    m.m_ReadyToStrike = 0;
    m.m_MeleeSlot     = -1;
    m.m_Phase         = PHASE_APPROACH;
    if (CActor* target = enemy.SightTarget())
        enemy.SetDesiredPosition(target->m_Position);
}

CActor* StartFrame(CBadguy& enemy, s32& readyToStrike)
{
    readyToStrike  = 0;
    CActor* target = enemy.SightTarget();
    if (!target)
        return nullptr;
    char summary[128];
    std::snprintf(summary, sizeof summary, "Surrounding %s", target->IdText());
    enemy.SetSummarizeString(summary);

    const bool near = (enemy.m_DestinationPosition - enemy.m_Position).LengthSquared() < kPauseReach2;
    // Both causes count only near the destination: a path that ends short of it with no closer
    // point to reach, or a destination outside the leash.
    if (near && ((!enemy.m_PathComplete && enemy.IsAsCloseAsCanGetToDestination()) || enemy.m_DestinationOutsideLeash))
    {
        enemy.SetState(CBadguy::STATE_ATTACK_PAUSE);
        return nullptr;
    }
    return target;
}

void Advance(CBadguy& enemy, float dt, const CShape& shape, const CMembers& m)
{
    CActor* target = StartFrame(enemy, m.m_ReadyToStrike);
    if (!target)
        return;
    const vector3      t        = target->m_Position;
    CAIAttackMediator* mediator = enemy.AttackMediator();
    // A militia that holds a position asks again every frame; a refused
    // request leaves it hanging back as if crowded.
    const bool ask = m.m_MeleeSlot >= 0 || shape.m_IgnoreCrowding ||
                     (mediator ? mediator->NumMeleePositionsFilled(target) : 0) < shape.m_CrowdLimit;
    // With the default crowd limit of 0 even an empty ring fails the count test, so only a held
    // position or m_IgnoreCrowding leads to a request.
    const int slot = ask ? enemy.RequestMeleePosition() : -1;
    m.m_MeleeSlot  = s8(slot < 0 ? -1 : slot);
    if (m.m_MeleeSlot >= 0)
        AtSlot(enemy, dt, shape, m, t, enemy.TargetMeleePosition(slot, kMeleeDistance));
    else
        Crowded(enemy, dt, shape, m, t, HorizontalDistanceSquared(enemy.m_Position, t));
}
} // namespace MeleeSurround
