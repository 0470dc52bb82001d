// The victim's side of the player's counters: the open window, the entry
// into a counter mode, the pull to the partner and the counter death.
#include "actors/ActorMode.h"
#include "base/x_math.h"
#include "enemies/common/Badguy.h"
#include "player/Player.h"
#include "player/PlayerModeFlags.h"
#include "rules/CorvaneStats.h"

#include <cmath>

// While a cancelling window is open, both sides drop the counter before the base class handles the
// change, so the player does not go on with a victim that has moved to another mode.
void CBadguy::HandleModeChange(const char* previousModeName)
{
    if (m_CounterOpportunity && m_CounterEndsOnModeChange)
    {
        HandleCounterCancel();
        if (CPlayer* player = LevelPlayer())
            player->HandleCounterCancel(this);
    }
    CActor::HandleModeChange(previousModeName);
}

void CBadguy::SetIntoCounterMode(const char* modeName)
{
    // The victim animation starts without a blend.
    m_SavedBlendTime   = m_DefaultBlendTime;
    // Zeroed before AIStateSetMode and after the old value is saved; in another order the entry
    // would still blend or the saved time would be lost.
    m_DefaultBlendTime = 0.0f;
    if (CActor* partner = m_CounterPartner.get())
        m_CounterYaw = x_ModAngle(partner->WorldYawTo(*this));
    AIStateSetMode(modeName);
}

void CBadguy::SetupCounterMode()
{
    // A counter that kills credits the kill here. With health already at zero, a later hit fails
    // the healthBefore test in HandleDamage and cannot count the same death again.
    if (CurrentModeHasFlags(MODE_FLAG_DEATH))
    {
        SetupDeathMode();
        SetHealth(0.0f);
        if (CPlayer* player = LevelPlayer())
            player->InventoryManager()->IncrementPowerLevel(m_PowerForCounterKill);
        if (CCorvaneStats* stats = Stats())
        {
            stats->AddCounterKills();
            stats->AddKills();
        }
    }
    ReleaseAttackToken();
}

void CBadguy::AdvanceCounterMode(float dt)
{
    CActor* partner = m_CounterPartner.get();
    if (partner && !m_AnimationFinished)
    {
        const int      mode = BadguyModeId();
        const vector3& o    = mode == MODE_MARRICK_COUNTER  ? m_MarrickCounterOffset
                              : mode == MODE_TARROW_COUNTER ? m_TarrowCounterOffset
                                                            : m_CounterOffset;
        const float    a    = m_CounterYaw;
        const float    c = std::cos(a), s = std::sin(a);
        // The offset is turned by the counter yaw: at yaw 0 it is added as it stands, at 90
        // degrees (c = 0, s = 1) an offset of x 1, z 2 becomes x 2, z -1.
        const vector3  goal = partner->m_Position + vector3(c * o.x + s * o.z, o.y, c * o.z - s * o.x);
        SetPosition(m_Position + (goal - m_Position) * kCounterPull);

        radian3 r;
        GetRotations(&r);
        float target = m_CounterYaw;
        // Shifts the target by a full turn so the pull takes the short way: from 350 degrees to
        // 10, the target becomes 370 and the turn is +20, not -340.
        if (r.yaw - target > X_PI)
            target += X_TWO_PI;
        else if (r.yaw - target < -X_PI)
            target -= X_TWO_PI;
        SetRotations(r.pitch, x_ModAngle(r.yaw + kCounterPull * (target - r.yaw)), r.roll);
    }
    // Outside the partner test, so the death goes on advancing once the animation has finished or
    // the partner is gone.
    if (CurrentModeHasFlags(MODE_FLAG_DEATH))
        AdvanceDeathMode(dt);
}

void CBadguy::ExitCounterMode() {}

bool CBadguy::RequestAttackToken(int flag)
{
    // No enemy starts an attack on a player who is countering.
    if (const CBaseAI* target = dynamic_cast<const CBaseAI*>(SightTarget()))
        if (target->HasAnyModeFlags(PMF_COUNTER))
            return false;
    return CAttackingEnemyAI::RequestAttackToken(flag);
}
