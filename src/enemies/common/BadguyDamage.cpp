// The common enemy taking a hit: weak points and armour, the gun-fu factor,
// the reaction damage that picks flinch, weak, strong, prone or stun, the
// death mode, and the kill's statistics and power for the player.
#include "actors/ActorMode.h"
#include "actors/DamageInfo.h"
#include "base/x_math.h"
#include "base/x_random.h"
#include "collision/Collision.h"
#include "collision/CollisionGeometry.h"
#include "collision/parts/CollisionPart.h"
#include "enemies/common/Badguy.h"
#include "game/level/Level.h"
#include "particles/Particle.h"
#include "particles/ParticleContainer.h"
#include "particles/SpawnParticleVars.h"
#include "player/InventoryManager.h"
#include "player/Player.h"
#include "rules/ActorAs.h"
#include "rules/CorvaneGameState.h"
#include "rules/CorvaneStats.h"

#include <cmath>
#include <strings.h>

namespace
{
enum : u32
{
    PARTICLE_SHOT_HIT    = 1, // the hit counts as a shot that hit
    PARTICLE_GUN_FU_SHOT = 2,
    ARMOUR_MATERIAL      = 0x40000,
};
const char* const kMeleeBlood = "$\\Data\\Particle\\BLOOD\\SHOTGUN\\SG_BLOOD01.eff";

bool IsPlayerActor(const CActor* actor) { return actor && (actor->m_TypeFlags & CBaseAI::TYPE_PLAYER) != 0; }

// The yaw of a horizontal direction: atan2(x, z) of the vector normalised
// the enemy code's way (a too-short vector scaled by 1e6 first).
bool HorizontalYaw(float x, float z, float& yaw)
{
    // A vector of (0.0001, 0) has a squared length of 1e-8, below the limit, so it is scaled to
    // (100, 0) and still gives a yaw of 90 degrees. A zero vector stays zero: the result is false
    // and yaw keeps the caller's value.
    float l2 = x * x + z * z;
    if (l2 < 1e-7f)
    {
        x *= 1e6f;
        z *= 1e6f;
        l2 = x * x + z * z;
        if (l2 < 1e-7f)
            return false;
    }
    const float l = std::sqrt(l2);
    yaw           = std::atan2(x / l, z / l);
    return true;
}

void EnterStun(CBadguy& badguy)
{
    badguy.AIStateSetMode(CBadguy::MODE_STUN_ENTRY);
    badguy.m_StunTimer.SetTimer(badguy.m_StunDuration);
    badguy.m_StunTimer.Start();
}

float GunFuFactor(int capacity)
{
    switch (capacity)
    {
    case 66:
        return 0.66f;
    case 33:
        return 0.33f;
    default:
        return 1.0f;
    }
}
} // namespace

void CBadguy::HandleDamage(CDamageInfo& info, int raiseCauses)
{
    // 1. Weak points and armour, from the part the hit struck.
    bool armourHit = false;
    if (info.m_pCollision && !m_Invulnerable && m_pCollisionGeometry)
    {
        const int index = info.m_pCollision->m_TargetPartIndex;
        if (index >= 0 && index < int(m_pCollisionGeometry->m_Parts.size()))
            if (const CCollisionPart* part = m_pCollisionGeometry->m_Parts[size_t(index)])
            {
                if (strcasecmp(part->m_Info.m_Name.c_str(), "weakpoint") == 0)
                {
                    HandleWeakpointHit();
                    // The amount is changed in place, so the reaction damage and the base handling
                    // below both see it. A part can be weak point and armour at once: 10 with
                    // multipliers 3 and 0.5 becomes 15.
                    info.m_Amount *= m_WeakpointMultiplier;
                }
                if (u32(part->m_Info.m_MaterialType) & ARMOUR_MATERIAL)
                {
                    HandleArmorHit();
                    info.m_Amount *= m_ArmorDamageMultiplier;
                    armourHit = true;
                }
            }
    }

    // 2. Gun-fu shots are scaled by the player's factor and meter capacity.
    const CParticle* particle = info.m_pSourceParticle;
    const bool       gunFu    = particle && (particle->m_GameSpecificData & PARTICLE_GUN_FU_SHOT);
    CPlayer*         player   = m_pLevel ? ActorAs<CPlayer>(m_pLevel->Player(0)) : nullptr;
    // With 10 damage, m_GFDS at 2 and a capacity of 66, the shot becomes 0.66 * (2 * 10) = 13.2.
    // Part multipliers have already been applied by then.
    if (gunFu && player)
        info.m_Amount = GunFuFactor(player->InventoryManager()->MaxPowerLevel()) *
                        (player->CurrentProperties().m_GFDS * info.m_Amount);

    // 3. Armour soaks the reaction.
    if (!armourHit)
        m_ReactionDamage += info.m_Amount;

    // 4. The damage itself.
    // The kind is kept first: a lethal hit picks the death mode inside the
    // base handling, by its own kind rather than the previous hit's.
    const float healthBefore = Health();
    m_LastDamageKind         = info.m_Kind;
    CTargettingEnemyAI::HandleDamage(info, raiseCauses);
    // Stored again so that the field matches whatever kind info holds after the base call, which
    // receives it by reference.
    m_LastDamageKind = info.m_Kind;

    // 5. Direction and reaction.
    if (info.m_pSourceActor == this)
        ReleaseAttackToken();
    else
    {
        float yaw          = 0.0f;
        bool  hasDirection = false;
        if (particle)
        {
            // The direction comes from the root's velocity; a particle without a root is used
            // itself. With no horizontal velocity hasDirection stays false, and the hit causes
            // only a flinch.
            const CParticle* root = particle->GetRoot();
            if (!root)
                root = particle;
            hasDirection = HorizontalYaw(root->m_Velocity.x, root->m_Velocity.z, yaw);
        }
        else if (info.m_pSourceActor)
        {
            yaw          = WorldYawTo(*info.m_pSourceActor);
            hasDirection = true;
        }
        if (hasDirection)
            m_DamageYaw = yaw;
        // A dead enemy already has the death mode chosen in the base handling, and a hit on armour
        // does not give up the attack token; neither goes on to DoDamageReaction.
        if (IsDead() || armourHit)
            Flinch();
        else
        {
            ReleaseAttackToken();
            if (hasDirection)
                DoDamageReaction(info, yaw);
            else
                Flinch();
        }
    }

    // 6. The kill and the hit, for the statistics and the power meter.
    const bool killedNow = IsDead() && healthBefore > 0.0f;
    const int  kind      = info.m_Kind;
    const bool melee     = (kind == 4 || kind == 9 || kind == 10) && IsPlayerActor(info.m_pSourceActor);
    const bool shotHit   = particle && (particle->m_GameSpecificData & PARTICLE_SHOT_HIT);
    // Kinds 4, 9 and 10 need the player as their source to count, while kinds 7 and 8 count from
    // any source.
    const bool counted   = shotHit || melee || kind == 7 || kind == 8;
    if (melee && info.m_pCollision && m_pLevel && m_pLevel->m_pParticles)
    {
        const vector3 at  = info.m_pCollision->m_Contact.m_Point;
        float         yaw = 0.0f;
        // The yaw points from the contact to the striker; if the two share a horizontal position,
        // the call leaves it at 0.
        HorizontalYaw(info.m_pSourceActor->m_Position.x - at.x, info.m_pSourceActor->m_Position.z - at.z, yaw);
        matrix4 placement;
        placement.Identity();
        placement.SetRotation(radian3(0.0f, yaw, 0.0f));
        placement.SetTranslation(at);
        CSpawnParticleVars vars;
        vars.m_Spawner = this;
        m_pLevel->m_pParticles->SpawnParticle(kMeleeBlood, 0, placement, &vars);
    }
    CCorvaneStats* stats = Stats();
    // Placed before the kill test, so a shot that only wounds is counted as well.
    if (shotHit && stats)
        stats->AddShotsHit();
    // healthBefore lets through only the hit that took the last health, so hits on a body add no
    // further kill.
    if (!killedNow || !counted)
        return;
    const bool gunFuKill = gunFu && player;
    if (stats)
    {
        if (BadguyModeId() == MODE_HOSTAGE_DEATH)
            stats->AddExecutionKills();
        if (gunFuKill)
            stats->AddGunFuKills();
    }
    // A gun-fu kill pays into this meter and then returns before the power level is raised, so one
    // kill feeds one of the two, not both.
    if (gunFuKill)
        player->m_GunFuMeter += 0.5f;
    if (stats)
        stats->AddKills();
    if (gunFuKill || !player)
        return;
    const int power = melee ? m_PowerForMeleeKill : (kind == 7 || kind == 8) ? m_PowerForSpecialKill : m_PowerForKill;
    player->InventoryManager()->IncrementPowerLevel(power);
}

// The checks run from the most binding situation down: evading, held, stunned, already reacting,
// prone, then the free choice. m_ReactionDamage already includes this hit.
void CBadguy::DoDamageReaction(CDamageInfo& info, float yaw)
{
    Flinch();
    if (IsEvading())
        return;
    m_DamageYaw = yaw;
    if (IsHeld())
    {
        AIStateSetMode(MODE_HOSTAGE_REACTION);
        return;
    }
    // Kind 1 stays light however much reaction damage has built up, while kinds 3 and 4 are heavy
    // even at a small amount. For other kinds a threshold of 50 makes 49 light and 50 heavy.
    const bool light =
        (m_ReactionDamage < m_StrongReactionThreshold || info.m_Kind == 1) && info.m_Kind != 3 && info.m_Kind != 4;
    const int mode = BadguyModeId();
    if (IsStunned())
    {
        if (!light)
            AIStateSetMode(MODE_REACTION_STRONG);
        return;
    }
    // Light hits do not restart the weak reaction; they build up until the stun threshold is
    // reached.
    if (mode == MODE_REACTION_WEAK)
    {
        if (!light)
            AIStateSetMode(MODE_REACTION_STRONG);
        else if (m_ReactionDamage >= m_StunThreshold)
            EnterStun(*this);
        return;
    }
    if (mode == MODE_REACTION_STRONG)
        return;
    // Prone comes before the strength test, so even a heavy hit keeps the enemy down. For one
    // standing, the last case is a draw from 1 to 100: an m_WeakReactionChance of 30 passes for 1
    // to 30, and any fraction is cut off.
    if (IsProne())
        AIStateSetMode(MODE_REACTION_PRONE);
    else if (!light)
        AIStateSetMode(MODE_REACTION_STRONG);
    else if (m_ReactionDamage >= m_StunThreshold)
        EnterStun(*this);
    else if (x_irand(1, 100) <= int(m_WeakReactionChance))
        AIStateSetMode(MODE_REACTION_WEAK);
}

void CBadguy::SelectDeathMode()
{
    if (IsInDeathMode())
        return;
    if (IsProne())
    {
        AIStateSetMode(MODE_PRONE_DEATH);
        return;
    }
    // An enemy far enough into its strong reaction dies in the prone mode; up to
    // kStrongDeathProneT it falls through to the tests below.
    if (BadguyModeId() == MODE_REACTION_STRONG && m_pMode && m_pMode->m_TimeInMode > kStrongDeathProneT)
    {
        AIStateSetMode(MODE_PRONE_DEATH);
        return;
    }
    // The same split as light in DoDamageReaction, but made with m_LastDamageKind because no
    // CDamageInfo is passed in here. A held enemy skips it and takes the base class's choice.
    if (!IsHeld() && ((m_ReactionDamage >= m_StrongReactionThreshold && m_LastDamageKind != 1) ||
                      m_LastDamageKind == 3 || m_LastDamageKind == 4))
    {
        AIStateSetMode(MODE_STRONG_DEATH);
        return;
    }
    CHostageAI::SelectDeathMode();
}

void CBadguy::SetupReactionMode() {}

void CBadguy::AdvanceReactionMode(float)
{
    HoldPosition();
    TurnYawToward(m_DamageYaw, 0.1f);
}

void CBadguy::ExitReactionMode() {}

void CBadguy::SetupStunMode() {}

void CBadguy::AdvanceStunMode(float)
{
    if (m_StunTimer.m_State == CAITimer::FINISHED)
        AIStateSetMode(MODE_STUN_RECOVERY);
}

void CBadguy::ExitStunMode() {}

void CBadguy::AdvanceStrongDeathMode(float dt)
{
    AdvanceDeathMode(dt);
    TurnYawToward(m_DamageYaw, 0.1f);
}

void CBadguy::UpdateReactionDamage(float dt)
{
    // Reaction damage drains at a steady rate, so small hits spread over time may never add up to
    // a threshold. The floor at zero keeps a quiet spell from cushioning the next hit.
    m_ReactionDamage -= kReactionDecay * dt;
    if (m_ReactionDamage < 0.0f)
        m_ReactionDamage = 0.0f;
}
