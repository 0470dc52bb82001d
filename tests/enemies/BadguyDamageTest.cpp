// The common enemy taking hits: weak points and armour, the gun-fu factor,
// the reaction damage that picks the reaction, the death mode, the hit's
// direction, and the kill's statistics and power for the player.
#include "BadguyRig.h"
#include "actors/DamageInfo.h"
#include "assembly/AttackDamage.h"
#include "base/x_random.h"
#include "collision/Collision.h"
#include "collision/CollisionGeometry.h"
#include "collision/parts/CollisionPart.h"
#include "particles/Emit.h"
#include "particles/Particle.h"

#include <cmath>
#include <vector>

namespace
{
// 0 to 3 are the indices of the parts in the order GiveParts adds them. BEFORE_PARTS and
// PAST_PARTS lie outside that range on purpose. NO_COLLISION is not an index: it makes the table
// test pass no collision at all.
enum Part : int
{
    NO_COLLISION = -100,
    WEAKPOINT    = 0,
    ARMOUR       = 1,
    WEAK_ARMOUR  = 2, // named "WeakPoint" (any case) and armoured
    PLAIN        = 3,
    BEFORE_PARTS = -1,
    PAST_PARTS   = 99,
};
// What the damage names as its origin: an actor, a particle or neither.
enum Source
{
    FROM_NOTHING,
    FROM_PLAYER,
    FROM_SELF,
    FROM_PARTICLE, // moving along +x
};

// Four named and flagged parts, as a type's part descriptions make them.
void GiveParts(CBadguy& e)
{
    e.SetCollision(0.0f, 0);
    // The order must match the Part enum. The two armoured parts share the 0x40000 bit in their
    // material, and the weak points are spelled in two ways because the name's case must not
    // matter.
    const struct
    {
        const char* name;
        int         material;
    } parts[] = {{"weakpoint", 0}, {"torso", 0x40000}, {"WeakPoint", 0x40001}, {"legs", 0}};
    for (const auto& p : parts)
    {
        CCollisionPart* part = e.m_pCollisionGeometry->AddSpherePart(0.3f, e);
        ASSERT_NE(part, nullptr);
        part->m_Info.m_Name         = p.name;
        part->m_Info.m_MaterialType = p.material;
    }
}

// A collision on the given part, with no source actor; a test that needs one fills it in. Reset
// comes first so that it does not wipe the fields set after it.
CCollision HitOn(const CActor& target, int part)
{
    CCollision c;
    c.Reset(nullptr, nullptr);
    c.m_Target          = &target;
    c.m_Source          = nullptr;
    c.m_SourceStart     = target.m_Position + vector3(0.0f, 1.0f, 2.0f);
    c.m_Movement        = vector3(0.0f, 0.0f, 0.0f);
    // The index is stored as a signed byte, which holds -1 and 99 unchanged.
    c.m_TargetPartIndex = s8(part);
    return c;
}

// Gives the player an inventory with room for the power awards, and sets the two numbers that
// scale gun-fu damage: the capacity, taken in hundredths, and GFDS.
void PreparePlayer(CPlayer& player, CHistory& inventory, int capacity, float gfds)
{
    inventory.Item(CInventoryManager::ITEM_POWER).SetMax(100);
    player.InventoryManager()->m_pInventory    = &inventory;
    player.InventoryManager()->m_MaxPowerLevel = capacity;
    player.CurrentProperties().m_GFDS          = gfds;
}
} // namespace

TEST(BadguyDamage, HitsTableOfPartsKindsSourcesAndModes)
{
    // One hit and what it must leave behind. As modes, 71 is the weak reaction, 72 the strong one,
    // 74 the start of a stun, 75 stunned and 78 prone; 7, 77 and 80 are the plain, strong and
    // prone deaths.
    struct Case
    {
        const char* what;
        const char* tags;
        int         part;
        int         kind;
        Source      source;
        // Bit 1 marks a shot that counts in the statistics, bit 2 a gun-fu shot; 3 is both.
        u32         particleFlags;
        float       prior;      // reaction damage before
        int         modeBefore; // 0: as begun
        float       health;
        float       amount;
        // Expected.
        float applied;
        float reactionAfter;
        int   mode; // 0: unchanged
        int   kills, shotsHit, gunFuKills;
        int   power;
        float meter;
    };
    // Reaction damage is the prior value plus the amount after the weak point. Reaching 20 stuns
    // and reaching 40 reacts strongly: 30 + 10 = 40 gives 72. A weak point of 3 turns 2 into 6.
    // Armour of 0.5 takes 4 of 8 off the health and leaves the reaction damage alone; with a weak
    // point of 4 as well, 2 * 4 * 0.5 = 4.
    const Case cases[] = {
        {"a light hit reacts weakly", "", PLAIN, 0, FROM_PLAYER, 0, 0, 0, 100, 5, 5, 5, 71, 0, 0, 0, 0, 0},
        {"exactly SDTh stuns", "", PLAIN, 0, FROM_PLAYER, 0, 0, 0, 100, 20, 20, 20, 74, 0, 0, 0, 0, 0},
        {"exactly RDTh reacts strongly", "", PLAIN, 0, FROM_PLAYER, 0, 30, 0, 100, 10, 10, 40, 72, 0, 0, 0, 0, 0},
        {"kind 1 never strong by accumulation", "", PLAIN, 1, FROM_PLAYER, 0, 300, 0, 100, 1, 1, 301, 74, 0, 0, 0, 0,
         0},
        {"kind 3 always strong", "", PLAIN, 3, FROM_PLAYER, 0, 0, 0, 100, 1, 1, 1, 72, 0, 0, 0, 0, 0},
        {"kind 4 always strong", "", PLAIN, 4, FROM_PLAYER, 0, 0, 0, 100, 1, 1, 1, 72, 0, 0, 0, 0, 0},
        {"weak point multiplies", "Weak = 3.0", WEAKPOINT, 0, FROM_PLAYER, 0, 0, 0, 100, 2, 6, 6, 71, 0, 0, 0, 0, 0},
        {"armour soaks the reaction and flinches", "ArMu = 0.5", ARMOUR, 0, FROM_PLAYER, 0, 3, 0, 100, 8, 4, 3, 0, 0, 0,
         0, 0, 0},
        {"weak point and armour take both and count as armour", "Weak = 4.0\nArMu = 0.5", WEAK_ARMOUR, 3, FROM_PLAYER,
         0, 0, 0, 100, 2, 4, 0, 0, 0, 0, 0, 0, 0},
        {"a part index before the parts is a plain hit", "Weak = 3.0", BEFORE_PARTS, 0, FROM_PLAYER, 0, 0, 0, 100, 2, 2,
         2, 71, 0, 0, 0, 0, 0},
        {"a part index past the parts is a plain hit", "Weak = 3.0", PAST_PARTS, 0, FROM_PLAYER, 0, 0, 0, 100, 2, 2, 2,
         71, 0, 0, 0, 0, 0},
        {"no collision, no weak point", "Weak = 3.0", NO_COLLISION, 0, FROM_PLAYER, 0, 0, 0, 100, 2, 2, 2, 71, 0, 0, 0,
         0, 0},
        {"from itself only the token", "", PLAIN, 3, FROM_SELF, 0, 0, 0, 100, 5, 5, 5, 0, 0, 0, 0, 0, 0},
        {"without a direction only a flinch", "", PLAIN, 3, FROM_NOTHING, 0, 0, 0, 100, 5, 5, 5, 0, 0, 0, 0, 0, 0},
        {"a shot counts as hit", "", PLAIN, 0, FROM_PARTICLE, 1, 0, 0, 100, 5, 5, 5, 71, 0, 1, 0, 0, 0},
        {"light while stunned goes on", "", PLAIN, 0, FROM_PLAYER, 0, 0, 75, 100, 5, 5, 5, 75, 0, 0, 0, 0, 0},
        {"heavy while stunned reacts strongly", "", PLAIN, 3, FROM_PLAYER, 0, 0, 75, 100, 5, 5, 5, 72, 0, 0, 0, 0, 0},
        {"weak reaching SDTh stuns", "", PLAIN, 0, FROM_PLAYER, 0, 15, 71, 100, 5, 5, 20, 74, 0, 0, 0, 0, 0},
        {"weak below SDTh goes on", "", PLAIN, 0, FROM_PLAYER, 0, 0, 71, 100, 5, 5, 5, 71, 0, 0, 0, 0, 0},
        {"weak and heavy reacts strongly", "", PLAIN, 4, FROM_PLAYER, 0, 0, 71, 100, 5, 5, 5, 72, 0, 0, 0, 0, 0},
        {"strong goes on", "", PLAIN, 0, FROM_PLAYER, 0, 0, 72, 100, 25, 25, 25, 72, 0, 0, 0, 0, 0},
        {"prone reacts prone", "", PLAIN, 3, FROM_PLAYER, 0, 0, 78, 100, 5, 5, 5, 79, 0, 0, 0, 0, 0},
        {"WRCh 0 never reacts weakly", "WRCh = 0", PLAIN, 0, FROM_PLAYER, 0, 0, 0, 100, 5, 5, 5, 0, 0, 0, 0, 0, 0},
        // Kills: power SpMe 5, SMMe 6, SMEn 7, statistics.
        {"a counted shot kill", "", PLAIN, 0, FROM_PARTICLE, 1, 0, 0, 5, 10, 5, 10, 7, 1, 1, 0, 5, 0},
        {"a strong death at RDTh", "", PLAIN, 0, FROM_PARTICLE, 1, 30, 0, 5, 10, 5, 40, 77, 1, 1, 0, 5, 0},
        {"kind 1 never dies strongly by accumulation", "", PLAIN, 1, FROM_PARTICLE, 1, 90, 0, 5, 10, 5, 100, 7, 1, 1, 0,
         5, 0},
        {"kind 3 always dies strongly", "", PLAIN, 3, FROM_PARTICLE, 1, 0, 0, 5, 10, 5, 10, 77, 1, 1, 0, 5, 0},
        {"prone dies prone", "", PLAIN, 0, FROM_PARTICLE, 1, 0, 78, 5, 10, 5, 10, 80, 1, 1, 0, 5, 0},
        {"a player's melee kill", "", PLAIN, 9, FROM_PLAYER, 0, 0, 0, 5, 10, 5, 10, 7, 1, 0, 0, 6, 0},
        {"a special kill", "", PLAIN, 7, FROM_NOTHING, 0, 0, 0, 5, 10, 5, 10, 7, 1, 0, 0, 7, 0},
        {"a gun-fu kill fills the meter and gives no power", "", PLAIN, 0, FROM_PARTICLE, 3, 0, 0, 5, 10, 5, 13.2f, 7,
         1, 1, 1, 0, 0.5f},
        {"an uncounted kill adds nothing", "", PLAIN, 0, FROM_PARTICLE, 0, 0, 0, 5, 10, 5, 10, 7, 0, 0, 0, 0, 0},
        {"kind 9 from an actor that is no player is uncounted", "", PLAIN, 9, FROM_SELF, 0, 0, 0, 5, 10, 5, 10, 7, 0, 0,
         0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new rig for each case, so statistics, power and meter start from nothing.
        BadguyRig w;
        CHistory  inventory(4, "$\\Data\\History\\Inventory.hst", 2);
        CPlayer*  player = w.AddPlayer(vector3(0.0f, 0.0f, -5.0f));
        PreparePlayer(*player, inventory, 66, 2.0f);
        // Three different power values, so the amount gained tells which sort of kill was
        // credited: 5 a shot, 6 melee, 7 special.
        CBadguy* e = w.AddBadguy(std::string("SpMe = 5\nSMMe = 6\nSMEn = 7\n") + c.tags);
        GiveParts(*e);
        CActorHealth::Find(*e)->SetHealth(c.health, 1, 0);
        e->m_ReactionDamage = c.prior;
        if (c.modeBefore)
            e->SetMode(c.modeBefore);
        // Read after the optional SetMode, since a case with mode 0 expects the enemy to stay in
        // whatever mode it had here.
        const int modeBefore = BadguyRig::Mode(*e);

        CParticle   particle;
        CCollision  hit = HitOn(*e, c.part);
        CDamageInfo info(c.amount, c.kind);
        info.m_pCollision = c.part == NO_COLLISION ? nullptr : &hit;
        // FROM_NOTHING matches no branch, so the damage has neither actor nor particle and
        // therefore no direction.
        if (c.source == FROM_PLAYER)
            info.m_pSourceActor = player;
        else if (c.source == FROM_SELF)
            info.m_pSourceActor = e;
        else if (c.source == FROM_PARTICLE)
        {
            // Gun-fu: factor 0.66 of the 66 capacity times GFDS 2.
            particle.m_GameSpecificData = c.particleFlags;
            particle.m_Velocity         = vector3(3.0f, 0.0f, 0.0f);
            info.m_pSourceParticle      = &particle;
        }
        const float before = e->Health();
        e->HandleDamage(info, 1);

        // Gun-fu damage is 10 * 0.66 * 2 = 13.2. The health lost is limited to what was there, 5
        // in the kill cases, while the reaction damage keeps the full 13.2.
        const float expectedAmount = (c.particleFlags & 2) ? c.amount * 1.32f : c.applied;
        EXPECT_NEAR(before - e->Health(), std::min(expectedAmount, before), 1e-4f);
        EXPECT_NEAR(e->m_ReactionDamage, c.reactionAfter, 1e-4f);
        EXPECT_EQ(BadguyRig::Mode(*e), c.mode ? c.mode : modeBefore);
        EXPECT_EQ(e->m_LastDamageKind, c.kind);
        EXPECT_EQ(w.Stat(CCorvaneStats::ITEM_KILLS), c.kills);
        EXPECT_EQ(w.Stat(CCorvaneStats::ITEM_SHOTS_HIT), c.shotsHit);
        EXPECT_EQ(w.Stat(CCorvaneStats::ITEM_GUN_FU_KILLS), c.gunFuKills);
        EXPECT_EQ(inventory.Item(CInventoryManager::ITEM_POWER).m_Value, c.power);
        EXPECT_FLOAT_EQ(player->m_GunFuMeter, c.meter);
        if (c.mode == 74)
        {
            // Entering the stun must also start its timer, or the stunned mode would have nothing
            // to wait for.
            EXPECT_EQ(e->m_StunTimer.m_State, CAITimer::RUNNING);
        }
    }
}

// A lethal hit in ReactionStrong: up to 0.25 s the strong death, after it
// the prone death.
TEST(BadguyDamage, LethalHitInStrongReactionByTimeInMode)
{
    // 0.25 itself still belongs to the strong death.
    for (const float t : {0.2f, 0.25f, 0.3f})
    {
        BadguyRig w;
        CBadguy*  e = w.AddBadguy();
        e->SetMode(CBadguy::MODE_REACTION_STRONG);
        // Written after SetMode, because m_pMode has to be the strong reaction before its time is
        // changed.
        e->m_pMode->m_TimeInMode = t;
        // Already above the 40 for a strong death, so the time in the mode is what decides.
        e->m_ReactionDamage      = 50.0f;
        CActorHealth::Find(*e)->SetHealth(1.0f, 1, 0);
        CDamageInfo info(5.0f, 0);
        e->HandleDamage(info, 1);
        EXPECT_EQ(BadguyRig::Mode(*e), t > 0.25f ? CBadguy::MODE_PRONE_DEATH : CBadguy::MODE_STRONG_DEATH) << t;
    }
}

// Without a player a gun-fu shot is not scaled and no meter changes; the
// kill still counts as a kill.
TEST(BadguyDamage, GunFuShotWithoutPlayerIsNotScaled)
{
    BadguyRig w;
    CBadguy*  e = w.AddBadguy();
    // 8 health takes two hits of 5: the first leaves exactly 3, which shows the amount was not
    // scaled, and the second kills.
    CActorHealth::Find(*e)->SetHealth(8.0f, 1, 0);
    CParticle particle;
    particle.m_GameSpecificData = 3;
    particle.m_Velocity         = vector3(0.0f, 0.0f, -1.0f);
    CDamageInfo info(5.0f, 0, nullptr, &particle);
    e->HandleDamage(info, 1);
    EXPECT_FLOAT_EQ(e->Health(), 3.0f);
    EXPECT_FLOAT_EQ(e->m_ReactionDamage, 5.0f);
    // Set again so that the second hit does not depend on what the first left in the info.
    info.m_Amount = 5.0f;
    e->HandleDamage(info, 1);
    EXPECT_TRUE(e->IsDead());
    EXPECT_EQ(w.Stat(CCorvaneStats::ITEM_KILLS), 1);
    EXPECT_EQ(w.Stat(CCorvaneStats::ITEM_GUN_FU_KILLS), 0);
    // Both hits count, not just the one that killed.
    EXPECT_EQ(w.Stat(CCorvaneStats::ITEM_SHOTS_HIT), 2);
}

// The hit's yaw: a particle's root's horizontal flight (a very short one
// scaled up first, a still one none), or the way to the source actor.
TEST(BadguyDamage, DirectionFromParticleFlightOrSourceActor)
{
    const float pi = 3.14159265f;
    // Yaw is the angle of x over z, so +x is pi / 2 and -z is pi; the 5 upward is ignored. The
    // third velocity is about 2.8e-4 long, under the limit of 3.2e-4, and scaling makes it usable.
    // The fourth becomes 1e-4 when scaled, still under the limit, so no direction results.
    struct Case
    {
        vector3 velocity;
        bool    fromActor;
        float   yaw; // NAN: no direction, the yaw stays as it was
    } cases[] = {
        {{3.0f, 0.0f, 0.0f}, false, pi / 2},   {{0.0f, 5.0f, -2.0f}, false, pi},
        {{2e-4f, 0.0f, 2e-4f}, false, pi / 4}, // below sqrt(1e-7): scaled by 1e6
        {{1e-10f, 0.0f, 0.0f}, false, NAN},    // still too short
        {{0.0f, 0.0f, 0.0f}, true, pi / 2},    // source at -x: atan2 of the way back
    };
    for (const Case& c : cases)
    {
        BadguyRig w;
        CBadguy*  e    = w.AddBadguy("WRCh = 0");
        CActor*   s    = w.AddActor(vector3(-4.0f, 0.0f, 0.0f));
        // A start value that differs from each yaw in the table, so a yaw that was not written
        // shows up.
        e->m_DamageYaw = 1.0f;
        CEmit     root;
        CParticle child;
        root.m_Velocity  = c.velocity;
        child.m_Velocity = vector3(0.0f, 0.0f, 9.0f); // not the root's: ignored
        // The child is what hits, but the direction has to come from the root it descends from.
        child.m_pParent  = &root;
        CDamageInfo info(1.0f, 0, c.fromActor ? s : nullptr, c.fromActor ? nullptr : &child);
        e->HandleDamage(info, 1);
        // NAN is not equal to itself, so it needs isnan. The other branch wraps the difference
        // before comparing, so that pi and -pi count as the same direction.
        if (std::isnan(c.yaw))
            EXPECT_FLOAT_EQ(e->m_DamageYaw, 1.0f);
        else
            EXPECT_NEAR(std::fabs(x_ModAngle2(e->m_DamageYaw - c.yaw)), 0.0f, 2e-3f)
                << c.velocity.x << " " << c.velocity.z;
    }
}

// With WRCh 50 over many light hits about half react; the draw is 1-100.
TEST(BadguyDamage, WeakReactionChanceOverManyHits)
{
    BadguyRig w;
    CBadguy*  e = w.AddBadguy("WRCh = 50");
    CActor*   s = w.AddActor(vector3(0.0f, 0.0f, -4.0f));
    // A fixed seed makes the count the same on each run.
    x_srand(11);
    int weak = 0;
    for (int i = 0; i < 1000; ++i)
    {
        // Mode, reaction damage and health are put back before each hit. Otherwise the twentieth
        // hit of 1 would reach the stun threshold, a weak reaction would carry over into the next
        // count, and 100 health would not last for 1000 hits.
        e->SetMode(CBaseEnemyAI::MODE_IDLE);
        e->m_ReactionDamage = 0.0f;
        CActorHealth::Find(*e)->SetHealth(100.0f, 1, 0);
        CDamageInfo info(1.0f, 0, s, nullptr);
        e->HandleDamage(info, 1);
        weak += BadguyRig::Mode(*e) == CBadguy::MODE_REACTION_WEAK;
    }
    // 500 is expected with a spread of about 16, so the limits lie nearly four spreads away on
    // either side.
    EXPECT_GT(weak, 440);
    EXPECT_LT(weak, 560);
}

// Reaction damage decays at 15 a second to exactly 0 and no lower.
TEST(BadguyDamage, ReactionDamageDecaysToZero)
{
    BadguyRig w;
    CBadguy*  e         = w.AddBadguy();
    e->m_ReactionDamage = 10.0f;
    e->UpdateReactionDamage(0.5f);
    // 10 - 15 * 0.5 = 2.5. The next full second would take off 15, more than is left, and must
    // stop at exactly 0.
    EXPECT_FLOAT_EQ(e->m_ReactionDamage, 2.5f);
    e->UpdateReactionDamage(1.0f);
    EXPECT_EQ(e->m_ReactionDamage, 0.0f);
}

// The stun holds until its timer ends, then StunRecovery; the strong
// reaction turns a tenth of the way to the hit each frame.
TEST(BadguyDamage, StunTimerAndStrongReactionTurn)
{
    BadguyRig   w;
    CBadguy*    e = w.AddBadguy("StDr = 0.5");
    CActor*     s = w.AddActor(vector3(0.0f, 0.0f, -4.0f));
    // 25 lies between the stun threshold of 20 and the strong reaction's 40.
    CDamageInfo info(25.0f, 0, s, nullptr);
    e->HandleDamage(info, 1);
    ASSERT_EQ(BadguyRig::Mode(*e), CBadguy::MODE_STUN_ENTRY);
    e->SetMode(CBadguy::MODE_STUNNED);
    // The timers advance before the mode, which looks at the result. 0.25 s is short of the 0.5 s
    // from StDr; another 0.3 s makes 0.55 and ends the stun.
    e->UpdateAITimers(0.25f);
    e->AdvanceStunMode(0.25f);
    EXPECT_EQ(BadguyRig::Mode(*e), CBadguy::MODE_STUNNED);
    e->UpdateAITimers(0.3f);
    e->AdvanceStunMode(0.3f);
    EXPECT_EQ(BadguyRig::Mode(*e), CBadguy::MODE_STUN_RECOVERY);

    e->SetRotations(0.0f, 0.0f, 0.0f);
    e->m_DamageYaw = 1.0f;
    e->AdvanceReactionMode(w.dt);
    radian3 r;
    e->GetRotations(&r);
    // A tenth of the way from 0 to the hit's yaw of 1.
    EXPECT_NEAR(r.yaw, 0.1f, 1e-4f);
}

// The player's melee volume hits a bad guy through its real damage path:
// MDMu on the amount, then the weak point of the part struck, and a kill by
// the player's melee gives the melee power.
TEST(BadguyDamage, PlayersMeleeVolumeGoesThroughMDMuAndTheWeakPoint)
{
    BadguyRig w;
    CHistory  inventory(4, "$\\Data\\History\\Inventory.hst", 2);
    CPlayer*  player = w.AddPlayer(vector3(0.0f, 0.0f, -1.0f));
    PreparePlayer(*player, inventory, 100, 1.0f);
    CBadguy* e = w.AddBadguy("MDMu = 2.0\nWeak = 3.0\nSMMe = 9");
    GiveParts(*e);
    CAttackDamage attack;
    attack.m_Amount = 5.0f;
    attack.m_Kind   = 9;
    CCollision hit  = HitOn(*e, WEAKPOINT);
    // HitOn leaves the source empty; here the player is the one who struck.
    hit.m_Source    = player;
    attack.HandleSuccessfulAttackByPlayer(*player, *e, hit);
    // 5 * 2 for MDMu * 3 for the weak point = 30, off a health of 100. As reaction damage 30 is
    // enough for a stun but not for a strong reaction.
    EXPECT_FLOAT_EQ(e->Health(), 70.0f);
    EXPECT_FLOAT_EQ(e->m_ReactionDamage, 30.0f);
    EXPECT_EQ(BadguyRig::Mode(*e), CBadguy::MODE_STUN_ENTRY);
    CActorHealth::Find(*e)->SetHealth(1.0f, 1, 0);
    // On a plain part the hit does 5 * 2 = 10, more than the 1 health left. The power of 9 comes
    // from this kill alone, since the first hit did not kill.
    hit.m_TargetPartIndex = PLAIN;
    attack.HandleSuccessfulAttackByPlayer(*player, *e, hit);
    EXPECT_TRUE(e->IsDead());
    EXPECT_EQ(inventory.Item(CInventoryManager::ITEM_POWER).m_Value, 9);
    EXPECT_EQ(w.Stat(CCorvaneStats::ITEM_KILLS), 1);
}
