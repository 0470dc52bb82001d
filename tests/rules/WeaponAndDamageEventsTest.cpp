// The game's link events for enemy weapons and turrets, scripted attacks,
// teleports, the boxer's actions and ammunition.
#include "GameEventFixture.h"
#include "assembly/AttackDamagers.h"
#include "assembly/Turret.h"
#include "assembly/events/DamageEvents.h"
#include "assembly/events/WeaponEvents.h"
#include "enemies/BoxerAI.h"
#include "enemies/bosses/RhosaBoss.h"
#include "particles/Particle.h"
#include "player/Player.h"
#include "player/Weapon.h"
#include "support/PlacedParticle.h"

#include <functional>

namespace
{
using WeaponAndDamageEventsTest = GameEventTest;

// An attacking enemy's first attack: a single-shot gun in its right hand,
// left in its idle and ready to fire.
CAIWeapon* WeaponEventsArm(CAttackingEnemyAI& enemy, CAIWeapon& gun)
{
    gun.SetOwner(&enemy, -1, -1);
    gun.SetMode(CAIWeapon::MODE_IDLE);
    // Attack slot 1 is filled, marked as armed and made current together, so that a fire event
    // finds this gun through the enemy's current attack. The left hand stays empty unless a test
    // fills it.
    enemy.m_Attacks[1].m_RightWeapon = &gun;
    enemy.m_Attacks[1].m_Armed       = 1;
    enemy.m_CurrentAttack            = 1;
    enemy.m_WeaponsArmed             = 1;
    return &gun;
}

// Gives 0 for an actor without a mode, so a weapon that has none can be compared like the others.
int WeaponEventsMode(const CActor& a) { return a.m_pMode ? a.m_pMode->m_CurrentId : 0; }

TEST_F(WeaponAndDamageEventsTest, PropertiesParseWithTheirDefaults)
{
    // One event to build: its four-letter code, its keys as text, and a check that casts the event
    // to its class. The cast is unchecked, so code and class must match in every row.
    struct Case
    {
        const char*                            code;
        const char*                            keys;
        std::function<void(const CLinkEvent&)> check;
    };
    const Case cases[] = {
        {"ShOb", "",
         [](const CLinkEvent& e)
         {
             // With no keys given the object name is empty and the four numbers add up to 0.
             auto& c = static_cast<const CLinkEventToShootObject&>(e);
             EXPECT_EQ(c.m_ObjectName, "");
             EXPECT_EQ(c.m_Shots + c.m_AttackType + c.m_BreakOff + c.m_Cover, 0);
         }},
        {"ShOb", "ONam = \"Can\" Shot = 3 ATyp = 2 BrkO = \"true\" Covr = \"true\"",
         [](const CLinkEvent& e)
         {
             auto& c = static_cast<const CLinkEventToShootObject&>(e);
             EXPECT_EQ(c.m_ObjectName, "Can");
             EXPECT_EQ(c.m_Shots, 3);
             EXPECT_EQ(c.m_AttackType, 2);
             // The two switches are written as the text "true" and stored as the number 1.
             EXPECT_EQ(c.m_BreakOff, 1);
             EXPECT_EQ(c.m_Cover, 1);
         }},
        {"FirW", "",
         [](const CLinkEvent& e) { EXPECT_EQ(static_cast<const CLinkEventToFireEnemyWeapon&>(e).m_Hand, 0); }},
        {"FirW", "Hand = 1",
         [](const CLinkEvent& e) { EXPECT_EQ(static_cast<const CLinkEventToFireEnemyWeapon&>(e).m_Hand, 1); }},
        {"DrpW", "",
         [](const CLinkEvent& e)
         {
             auto& c = static_cast<const CLinkEventToDropEnemyWeapon&>(e);
             EXPECT_EQ(c.m_Hand, 0);
             EXPECT_EQ(c.m_Velocity, vector3(0.0f, 0.0f, 0.0f));
         }},
        {"DrpW", "Hand = 1 VelX = 1.5 VelY = 2.5 VelZ = -3.5",
         [](const CLinkEvent& e)
         {
             auto& c = static_cast<const CLinkEventToDropEnemyWeapon&>(e);
             EXPECT_EQ(c.m_Hand, 1);
             EXPECT_EQ(c.m_Velocity, vector3(1.5f, 2.5f, -3.5f));
         }},
        {"PUpW", "e_d = 1.5", [](const CLinkEvent& e) { EXPECT_FLOAT_EQ(e.m_Delay, 1.5f); }},
        {"SETT", "Type = 3",
         [](const CLinkEvent& e) { EXPECT_EQ(static_cast<const CLinkEventToChangeEnemyTurretType&>(e).m_Type, 3); }},
        {"Trrt", "",
         [](const CLinkEvent& e)
         {
             auto& c = static_cast<const CLinkEventTurret&>(e);
             EXPECT_EQ(c.m_EnemyTurretType, 0);
             EXPECT_EQ(c.m_TurretType, 0);
         }},
        {"Trrt", "ET = 3 TT = 2",
         [](const CLinkEvent& e)
         {
             auto& c = static_cast<const CLinkEventTurret&>(e);
             EXPECT_EQ(c.m_EnemyTurretType, 3);
             EXPECT_EQ(c.m_TurretType, 2);
         }},
        {"AtDa", "",
         [](const CLinkEvent& e)
         {
             const CAttackDamage& a = static_cast<const CLinkEventToApplyAttackDamage&>(e).m_Attack;
             EXPECT_EQ(a.m_Amount, 0.0f);
             // The radius is the one default here that is not zero; it is the same 0.5 that a
             // radius of 0 or less falls back to.
             EXPECT_EQ(a.m_Radius, 0.5f);
             EXPECT_EQ(a.m_Kind, 0);
             EXPECT_EQ(a.m_Flags, 0);
         }},
        // A radius of 0 or less reads as 0.5, a kind past 16 as 16.
        {"AtDa",
         "D = 10.5 R = -1.0 H = 2.5 p = 20 X = 1.5 Y = 2.5 Z = 3.5 T = 0.5 f = 3 nd = 1 nb = 1.5 nt = 2.5 rt = 3.5 "
         "e_d = 0.5",
         [](const CLinkEvent& e)
         {
             const CAttackDamage& a = static_cast<const CLinkEventToApplyAttackDamage&>(e).m_Attack;
             EXPECT_EQ(a.m_Amount, 10.5f);
             EXPECT_EQ(a.m_Radius, 0.5f);
             EXPECT_EQ(a.m_Height, 2.5f);
             EXPECT_EQ(a.m_Kind, 16);
             EXPECT_EQ(a.m_Offset, vector3(1.5f, 2.5f, 3.5f));
             EXPECT_EQ(a.m_Duration, 0.5f);
             EXPECT_EQ(a.m_Flags, 3);
             EXPECT_EQ(a.m_ND, 1);
             // Three keys in one comparison: 1.5 + 2.5 + 3.5 = 7.5.
             EXPECT_EQ(a.m_NB + a.m_NT + a.m_RT, 7.5f);
             EXPECT_EQ(e.m_Delay, 0.5f);
         }},
        {"Tprt", "M = 1 D = 1 X = 1.5 e_d = 0.5",
         [](const CLinkEvent& e)
         {
             const CMoveInfo& m = static_cast<const CLinkEventToTeleport&>(e).m_Move;
             // The mover's choice is stored one higher than written, so M = 1 reads back as 2,
             // while D = 1 stays 1.
             EXPECT_EQ(m.m_MoverChoice, 2);
             EXPECT_EQ(m.m_TargetChoice, 1);
             EXPECT_EQ(m.m_Offset.x, 1.5f);
             EXPECT_EQ(e.m_Delay, 0.5f);
         }},
        {"Boxr", "",
         [](const CLinkEvent& e) { EXPECT_EQ(static_cast<const CLinkEventToDoBoxerAction&>(e).m_Action, 5); }},
        {"Boxr", "BA = 9",
         [](const CLinkEvent& e) { EXPECT_EQ(static_cast<const CLinkEventToDoBoxerAction&>(e).m_Action, 9); }},
        {"DAmm", "Amnt = 2",
         [](const CLinkEvent& e) { EXPECT_EQ(static_cast<const CLinkEventToDecrementAmmo&>(e).m_Amount, 2); }},
    };
    // Every row is run twice, from plain and from compiled properties, and the same check must
    // pass for both, so the two ways of reading cannot drift apart.
    for (const Case& c : cases)
        for (bool compiled : {false, true})
        {
            SCOPED_TRACE(std::string(c.code) + " { " + c.keys + " }" + (compiled ? " compiled" : " plain"));
            std::unique_ptr<CLinkEvent> e = Make(c.code, c.keys, compiled);
            // ASSERT rather than EXPECT, because the check on the next line dereferences the
            // event.
            ASSERT_NE(e, nullptr);
            c.check(*e);
        }
}

// One set of keys is applied to two kinds of enemy. The attacking enemy goes into its shooting
// state with all the options, while the boss only remembers the object and keeps its limit, state
// and flags.
TEST_F(WeaponAndDamageEventsTest, ShootObjectAimsAnAttackingEnemyAndOnlyStoresTheBossesObject)
{
    auto*             can   = Add<CActor>("Can");
    auto*             enemy = Add<CAttackingEnemyAI>();
    // The actor is called "Can" and the key says "can": the object is found regardless of case.
    const std::string keys  = "ONam = \"can\" Shot = 70000 BrkO = \"true\" Covr = \"true\"";
    // Apply takes the source as its second argument and the target, the actor acted upon, as its
    // third.
    Make("ShOb", keys)->Apply(nullptr, nullptr, enemy);
    EXPECT_EQ(enemy->m_ShootAtTarget.get(), can);
    // The stored value is 70000 - 65536 = 4464, because the limit keeps only the low sixteen bits.
    EXPECT_EQ(enemy->m_ShotLimit, (s16)70000); // sixteen bits
    EXPECT_EQ(enemy->StateId(), CAttackingEnemyAI::STATE_SHOOT_AT);
    EXPECT_EQ(enemy->m_AlertLevel, 2);
    // The order inside the event matters: entering the state clears this flag, so a value written
    // before that would be lost.
    EXPECT_EQ(enemy->m_BreakOff, 1); // after the state's set-up cleared it
    EXPECT_EQ(enemy->m_ShootAtCover, 1);

    auto* boss = Add<CRhosaBoss>();
    Make("ShOb", keys)->Apply(nullptr, nullptr, boss);
    EXPECT_EQ(boss->m_pShootAtObject.get(), can);
    EXPECT_EQ(boss->m_ShootAtTarget.get(), nullptr);
    EXPECT_EQ(boss->m_ShotLimit, -1);
    EXPECT_EQ(boss->StateId(), 0);
    EXPECT_EQ(boss->m_BreakOff + boss->m_ShootAtCover, 0);
    EXPECT_TRUE(Warnings().empty());

    Make("ShOb", "ONam = \"Gone\"")->Apply(nullptr, nullptr, enemy);
    // Reading the warnings also empties the list, which is why each check can expect exactly the
    // warnings made since the previous one.
    EXPECT_EQ(Warnings(), std::vector<std::string>{"Shoot at Object \"Gone\" not found"});
    // The object exists this time, but the target is an enemy of another kind or null. Both end in
    // the same "not found" warning.
    for (CActor* target : {(CActor*)Add<CTargettingEnemyAI>(), (CActor*)nullptr})
    {
        Make("ShOb", "ONam = \"Can\"")->Apply(nullptr, nullptr, target);
        EXPECT_EQ(Warnings(), std::vector<std::string>{"Shoot at Object \"Can\" not found"});
    }
    // None of the failed events disturbed the enemy: it still shoots at the object it was given
    // first.
    EXPECT_EQ(enemy->m_ShootAtTarget.get(), can);
}

// Hand 0 is the right hand, 1 the left and 2 both. For an enemy the outcome is read from the shot
// count and from the gun's mode, which goes from idle to reload when it fires.
TEST_F(WeaponAndDamageEventsTest, FireDropAndPickUpOnEnemiesAndThePlayer)
{
    auto*      enemy  = Add<CAttackingEnemyAI>();
    auto*      player = Add<CPlayer>();
    CAIWeapon* right  = WeaponEventsArm(*enemy, *Add<CAIWeapon>());
    // Nothing to aim at: no shot.
    Make("FirW")->Apply(nullptr, nullptr, enemy);
    EXPECT_EQ(WeaponEventsMode(*right), CAIWeapon::MODE_IDLE);
    // From here on the enemy has something to aim at, which the first event lacked.
    enemy->SetSightTarget(Add<CActor>());
    // The left hand is empty: the shot is counted, nothing fires.
    Make("FirW", "Hand = 1")->Apply(nullptr, nullptr, enemy);
    // The count is 1 and not 2, so the earlier event without a target was not counted.
    EXPECT_EQ(enemy->m_ShotsFired, 1);
    EXPECT_EQ(WeaponEventsMode(*right), CAIWeapon::MODE_IDLE);
    Make("FirW", "Hand = 2 HPX = 4", true)->Apply(nullptr, nullptr, enemy);
    // Firing both hands adds a single shot. The right gun does go off this time, hence its reload
    // mode.
    EXPECT_EQ(enemy->m_ShotsFired, 2);
    EXPECT_EQ(WeaponEventsMode(*right), CAIWeapon::MODE_RELOAD);
    // No weapon, nothing; then the current weapon's trigger.
    Make("FirW")->Apply(nullptr, nullptr, player);
    auto* gun                = Add<CWeapon>();
    // The same event was applied just before with no current weapon, to show that a player without
    // one is left alone.
    player->m_pCurrentWeapon = gun;
    Make("FirW")->Apply(nullptr, nullptr, player);
    // For a player the event presses the trigger instead of firing the gun directly.
    EXPECT_EQ(gun->m_TriggerHeld, 1);
    // Another kind of enemy and a null target have no result to check; the point is that both
    // calls return normally.
    Make("FirW")->Apply(nullptr, nullptr, Add<CTargettingEnemyAI>());
    Make("FirW")->Apply(nullptr, nullptr, nullptr);

    // The enemy drops the primary weapon of the hand asked for.
    auto* left                       = Add<CAIWeapon>();
    // With a weapon in each hand, the drop below has to choose: hand 1 must release the left one
    // and leave the right one in place.
    enemy->m_Attacks[1].m_LeftWeapon = left;
    EXPECT_TRUE(Warnings().empty());
    Make("DrpW", "Hand = 1 VelX = 1.5 VelY = 2.5 VelZ = 3.5")->Apply(nullptr, nullptr, enemy);
    EXPECT_TRUE(left->IsDropped());
    EXPECT_FALSE(right->IsDropped());
    Warnings(); // the gun names no dropped type to spawn
    Make("DrpW", "Hand = 2 VelY = 4.5")->Apply(nullptr, nullptr, player);
    Make("DrpW", "Hand = 2")->Apply(nullptr, nullptr, nullptr);
    EXPECT_TRUE(gun->IsDropped()); // no dropped type: only hidden

    // Picking up does nothing on any actor.
    Make("PUpW")->Apply(nullptr, nullptr, enemy);
    Make("PUpW")->Apply(nullptr, nullptr, player);
    Make("PUpW")->Apply(nullptr, nullptr, nullptr);
    // The list was last emptied after the enemy's drop, so this also covers the player's drop and
    // the drop without a target.
    EXPECT_TRUE(Warnings().empty());
}

// "SETT" takes the enemy type as given. "Trrt" takes both types one higher than their value, so
// that 0, also its default, can mean "leave as it is".
TEST_F(WeaponAndDamageEventsTest, TurretTypesNumberedAsGivenOrPlusOne)
{
    // An operated turret (type 2) with enemy type 7 and a target; the enemy
    // type only takes on an operated turret, so "Trrt" setting the turret
    // type first decides whether its enemy type lands.
    const struct
    {
        const char* code;
        const char* keys;
        // Traced for "ET = 2 TT = 3": the turret type becomes 3 - 1 = 2, operated, so the enemy
        // type 2 - 1 = 1 is accepted. For "ET = 1 TT = 1" the turret type becomes 0, the turret is
        // no longer operated, and the enemy type stays 7.
        int         turret;
        int         enemy;
        // Setting the turret type drops the target even when the type does not change, as in the
        // row with TT = 3. Rows that leave the turret type out keep it.
        bool        targetDropped;
    } cases[] = {
        {"SETT", "Type = 3", 2, 3, false},     {"Trrt", "ET = 3 TT = 0", 2, 2, false},
        {"Trrt", "ET = 0 TT = 2", 1, 7, true}, {"Trrt", "ET = 1 TT = 1", 0, 7, true},
        {"Trrt", "ET = 2 TT = 3", 2, 1, true}, {"Trrt", "", 2, 7, false},
    };
    for (const auto& c : cases)
    {
        auto* turret          = Add<CTurret>();
        auto* target          = Add<CActor>();
        turret->m_CurrentType = CTurret::TYPE_OPERATED;
        // No row sets an enemy type of 7, so finding it afterwards means the event left the value
        // alone.
        turret->m_ETTy        = 7;
        turret->m_Target      = target;
        Make(c.code, c.keys)->Apply(nullptr, nullptr, turret);
        EXPECT_EQ(turret->m_CurrentType, c.turret) << c.code << " " << c.keys;
        EXPECT_EQ(turret->m_ETTy, c.enemy) << c.code << " " << c.keys;
        EXPECT_EQ(turret->m_Target.get() == nullptr, c.targetDropped) << c.code << " " << c.keys;
        // The turret is only the source here and the target is a plain actor, then null. The
        // turret's values have been checked already, so these calls only have to return normally.
        Make(c.code, c.keys)->Apply(nullptr, turret, Add<CActor>());
        Make(c.code, c.keys)->Apply(nullptr, turret, nullptr);
    }
}

// The attack strikes from its source, or from a particle's root actor, else
// player 0 unless bit 1 of "f"; the lasting volume is kept by the attacker.
TEST_F(WeaponAndDamageEventsTest, AttackDamageFromTheSourceOrAParticlesRoot)
{
    // The level starts without a holder for attack volumes, so the test supplies one and counts
    // the attacks by the volumes in it.
    m_Level.m_pAttackDamagers = new CAttackDamagers;
    CAttackDamagers& damagers = *m_Level.m_pAttackDamagers;
    auto*            shooter  = Add<CAttackingEnemyAI>();
    auto*            victim   = Add<CActor>();
    CAIWeapon*       gun      = WeaponEventsArm(*shooter, *Add<CAIWeapon>());
    // An attacking enemy needs a target in sight before its weapons fire, as the fire event above
    // also requires.
    shooter->SetSightTarget(victim);
    // T = 1 gives the attack a duration, so its volume is still there to be counted when Apply
    // returns.
    auto attack = MakeAs<CLinkEventToApplyAttackDamage>("AtDa", "D = 5.5 T = 1 f = 1");
    attack->Apply(nullptr, shooter, victim);
    EXPECT_EQ(damagers.ActiveCount(), 1);
    EXPECT_EQ(shooter->m_ShotsFired, 1); // both hands, one shot
    EXPECT_EQ(WeaponEventsMode(*gun), CAIWeapon::MODE_RELOAD);
    EXPECT_TRUE(Warnings().empty());
    // On a hot point: a warning first, then the attack all the same.
    auto onHotPoint = MakeAs<CLinkEventToApplyAttackDamage>("AtDa", "HPX = 0 T = 1 f = 1");
    // The source is now the victim, a plain actor, and there is no target. The attack is still
    // added, but the shooter's shot count stays at 1.
    onHotPoint->Apply(nullptr, victim, nullptr);
    EXPECT_EQ(Warnings(), std::vector<std::string>{"Attack damage event is not allowed on hot-point"});
    EXPECT_EQ(damagers.ActiveCount(), 2);
    EXPECT_EQ(shooter->m_ShotsFired, 1);

    // From a particle: a player attack without a player warns.
    auto*          player = Add<CPlayer>();
    PlacedParticle spark(&m_Level);
    auto           byParticle = MakeAs<CLinkEventToApplyAttackDamage>("AtDa", "T = 1");
    byParticle->Apply(&spark);
    // Without a root actor the attack falls back to player 0, and the level's player list is still
    // empty, so the count remains 2.
    EXPECT_EQ(damagers.ActiveCount(), 2) << "no player yet";
    m_Level.m_Players.push_back(player);
    byParticle->Apply(&spark);
    // The root actor now takes the place of the player as the one the attack strikes from.
    // Together with the player's attack just before, the count goes from 2 to 4.
    spark.m_pRootActor = victim;
    byParticle->Apply(&spark);
    EXPECT_EQ(damagers.ActiveCount(), 4);
    EXPECT_TRUE(Warnings().empty());
    spark.m_pRootActor = nullptr;
    // f = 2 sets bit 1, which rules out the fallback to player 0. The root actor was taken away,
    // so nobody is left to strike from, although the level does have a player.
    auto noPlayer      = MakeAs<CLinkEventToApplyAttackDamage>("AtDa", "f = 2 T = 1", true);
    noPlayer->Apply(&spark);
    // The cast gives the null pointer its type, so that the particle form of Apply is chosen.
    noPlayer->Apply(static_cast<CParticle*>(nullptr));
    EXPECT_EQ(damagers.ActiveCount(), 4);
}

// The game's services, noting what links narrate.
class CNarrationNotingServices : public CCorvaneLinkServices
{
public:
    // The text is copied into a string, so the notes do not depend on the caller's buffer. The
    // actor is kept as a plain pointer and may be null, as the last teleport shows.
    void Narrate(const CActor* actor, const char* text) override { m_Narrated.push_back({actor, text}); }
    std::vector<std::pair<const CActor*, std::string>> m_Narrated;
};

TEST_F(WeaponAndDamageEventsTest, TeleportPlacesTheMoverAtOnce)
{
    CNarrationNotingServices narrator;
    // Declared after the narrator, so it is destroyed first and the services are no longer
    // installed when the narrator goes.
    ScopedLinkServices       installed{&narrator};
    auto*                    mover = Add<CActor>();
    auto*                    spot  = Add<CActor>();
    spot->m_Position               = vector3(10.0f, 0.0f, 5.0f);
    mover->m_Position              = vector3(1.0f, 1.0f, 1.0f);
    // The target moves to the source, offset; time and speed do not delay it.
    Make("Tprt", "M = 1 D = 1 X = 1.5 T = 2.5")->Apply(nullptr, spot, mover);
    // Only x is offset: 10 + 1.5 = 11.5, while y and z are those of the spot. The position is
    // right immediately after Apply, in spite of T = 2.5.
    EXPECT_EQ(mover->m_Position, vector3(11.5f, 0.0f, 5.0f));
    // No moving actor: nothing moves.
    Make("Tprt", "D = 1 X = 1.5")->Apply(nullptr, spot, mover);
    // Here M = 1 does choose the target as the mover, but the target is null. The event before it
    // had a target but no M, so it had no mover either.
    Make("Tprt", "M = 1 D = 1")->Apply(nullptr, spot, nullptr);
    EXPECT_EQ(mover->m_Position, vector3(11.5f, 0.0f, 5.0f));
    EXPECT_EQ(spot->m_Position, vector3(10.0f, 0.0f, 5.0f));
    // Each narrates the move for its target, moving or not.
    const std::vector<std::pair<const CActor*, std::string>> narrated = {
        {mover, "Move"}, {mover, "Move"}, {nullptr, "Move"}};
    // Three events give three notes in the order they were applied, including the two that moved
    // nothing.
    EXPECT_EQ(narrator.m_Narrated, narrated);
}

// The keys use two of the boxer's action numbers the other way round: 9 in the event is 10 for the
// boxer and 10 is 9. The effect is read from the mode the boxer ends up in.
TEST_F(WeaponAndDamageEventsTest, BoxerActionsWithNineAndTenExchanged)
{
    auto* boxer    = Add<CBoxerAI>();
    auto* opponent = Add<CBoxerAI>();
    // The two boxers are made each other's opponent before any action is requested, so neither is
    // without one during the test.
    boxer->SetOpponent(opponent);
    opponent->SetOpponent(boxer);
    boxer->SetMode(CBoxerAI::MODE_IDLE);
    // No keys: action 5, the block; 10 is the boxer's 9, leaving it.
    Make("Boxr")->Apply(nullptr, nullptr, boxer);
    EXPECT_EQ(boxer->CurrentMode(), CBoxerAI::MODE_BLOCK);
    Make("Boxr", "BA = 10")->Apply(nullptr, nullptr, boxer);
    // Idle again after the block, which shows that the event's 10 ended the block rather than
    // starting the kick.
    EXPECT_EQ(boxer->CurrentMode(), CBoxerAI::MODE_IDLE);
    // 9 is the boxer's 10, the kick.
    Make("Boxr", "BA = 9")->Apply(nullptr, nullptr, boxer);
    EXPECT_EQ(boxer->CurrentMode(), CBoxerAI::MODE_KICK1);
    EXPECT_TRUE(Warnings().empty());
    // Just past the last valid number and just below zero: both are refused with a warning.
    for (int action : {11, -1})
    {
        Make("Boxr", "BA = " + std::to_string(action))->Apply(nullptr, nullptr, boxer);
        EXPECT_EQ(Warnings(), std::vector<std::string>{"Invalid boxer action"}) << action;
    }
    for (CActor* target : {(CActor*)Add<CActor>(), (CActor*)nullptr})
    {
        // The source is a boxer, but the target decides: a plain actor and a null target give the
        // same warning.
        Make("Boxr", "BA = 1")->Apply(nullptr, boxer, target);
        EXPECT_EQ(Warnings(), std::vector<std::string>{"Boxer action on non-boxer actor"});
    }
    // The refused actions and the wrong targets left the boxer in the kick it was already doing.
    EXPECT_EQ(boxer->CurrentMode(), CBoxerAI::MODE_KICK1);

    // Ammunition: nothing, from an actor or a particle.
    auto*     enemy = Add<CAttackingEnemyAI>();
    CParticle particle;
    // Applied once with the enemy as both source and target and once through a particle. Neither
    // may count a shot or leave a warning.
    Make("DAmm", "Amnt = 3")->Apply(nullptr, enemy, enemy);
    Make("DAmm", "Amnt = 3")->Apply(&particle);
    EXPECT_EQ(enemy->m_ShotsFired, 0);
    EXPECT_TRUE(Warnings().empty());
}
} // namespace
