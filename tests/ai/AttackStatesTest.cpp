// The attacking enemy's attack modes and states: when it shoots, one attack
// from its mode to the end of its animation, keeping range with slack,
// pausing, hunting, shooting at objects, leaving the attack, and the
// tokens it asks the level's mediator for.
#include "actors/ActorMode.h"
#include "actors/behaviours/ActorHealth.h"
#include "ai/AIAttackMediator.h"
#include "ai/AttackingEnemyAI.h"
#include "assembly/CorvaneActorFactory.h"
#include "data/GameServices.h"
#include "data/PlainTextFileParser.h"
#include "lib/MemoryFiles.h"
#include "rules/CorvaneLevel.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace
{
// Actor creation by code name goes to CorvaneActorFactory, so the "EnemyWeapon" named in the
// pistol's type below becomes a real weapon when an enemy arms itself.
class AttackStatesGame : public CTestGame
{
public:
    CActor* CreateActor(const char* name) override { return CorvaneActorFactory::CreateActor(*this, name); }
};

// MnFi and MxFi are both 3, so the number of shots an attack wants is fixed and the tests can
// count on exactly three. MnRT and MxRT are equal for the same reason.
const char* const AttackStatesPistol = R"(*Actor = "$/pistol.atr"
{
	*Actor_Code = "EnemyWeapon"
	*Actor_Variables = { *MnRT = 0.1 *MxRT = 0.1 *MnFi = 3 *MxFi = 3 }
}
)";

// One degree in radians, pi / 180. Put multiplies by it before taking the sine and cosine.
const float AttackStatesDegree = 0.0174533f;

// A level holding one kind of weapon. The tests mostly call the enemy's Advance functions
// directly, so what a full update would have sensed or timed (sight, path, state time, the
// weapon's reload) is set or stepped by hand in each test.
struct AttackStatesWorld
{
    AttackStatesWorld()
    {
        // The game's frame time and the step handed to the Advance calls are the same dt, so code
        // that reads either one sees the same 60 frames a second.
        game.m_FrameTime = dt;
        // Stored under the name DataFileName gives for the type, which has to match the name used
        // when the type is looked up. It must be in place before AddEnemy, because arming loads
        // the type from here.
        files.Add(GameServices::DataFileName("$/pistol.atr"), std::string(AttackStatesPistol));
    }
    // An enemy at the origin facing -z with a pistol of range 20, begun.
    CAttackingEnemyAI* AddEnemy(const std::string& tags = "", const vector3& p = vector3(0.0f, 0.0f, 0.0f))
    {
        // The steps keep a fixed order: into the level, position, tags, health, then Setup and
        // Begin. The tags name the weapon and its range, so they must be read before the enemy is
        // set up. On return the weapon exists and PrimaryWeapon can be used at once.
        auto* enemy = new CAttackingEnemyAI;
        level.AddActor(enemy, nullptr);
        enemy->SetPosition(p);
        // The defaults come first and the test's own tags after them. ARDi = 10 is the distance
        // that the range tests multiply by 1.1 and 0.75, while WRg1 = 20 is how far the pistol
        // reaches.
        const std::string all   = "RNm1 = \"$/pistol.atr\"\nWRg1 = 20\nARDi = 10\n" + tags;
        size_t            start = 0;
        while (start < all.size())
        {
            size_t end = all.find('\n', start);
            // The last line may lack its newline, as in "AtMd = 1"; it then runs to the end of the
            // text.
            if (end == std::string::npos)
                end = all.size();
            // The star is added here so that tests can write plain "Tag = value" lines; the parser
            // is given "*Tag = value".
            const std::string line = "*" + all.substr(start, end - start);
            // A blank line leaves only the star and is skipped.
            if (line.size() > 1)
            {
                CPlainTextFileParser parser;
                parser.Load(line.data(), int(line.size()));
                // GetNext has to run first, since it moves the parser onto the property that
                // ParseProperty then reads. A tag the enemy does not know fails the test and
                // prints the line, so a misspelt tag cannot pass unnoticed.
                EXPECT_TRUE(parser.GetNext() && enemy->ParseProperty(parser)) << line;
            }
            start = end + 1;
        }
        CActorHealth::AddHealthInfo(*enemy)->m_MaxHealth = 10.0f;
        CActorHealth::Find(*enemy)->SetHealth(10.0f, 1, 0);
        enemy->Setup();
        enemy->Begin();
        return enemy;
    }
    // A target at the distance and the angle off the enemy's facing.
    CActor* AddTarget(float distance, float degrees = 0.0f)
    {
        // A bare actor without health. That is enough for a sight target, but the ShootAt test has
        // to add health to its object.
        CActor* target = new CActor;
        level.AddActor(target, nullptr);
        Put(*target, distance, degrees);
        return target;
    }
    // Places the target around the origin, so the distance and angle hold for an enemy standing
    // there and facing -z. At 8 units, 0 degrees gives (0, 0, -8) and 90 degrees gives about (-8,
    // 0, 0).
    static void Put(CActor& target, float distance, float degrees = 0.0f)
    {
        const float a = degrees * AttackStatesDegree;
        target.SetPosition(vector3(-distance * std::sin(a), 0.0f, -distance * std::cos(a)));
    }
    // The level's mediator, updated by Frame.
    CAIAttackMediator* AddMediator()
    {
        // The mediator must be both an actor of the level and its m_pAttackMediator, the pointer
        // that makes it the level's own. Only the last test adds one.
        auto* mediator = new CAIAttackMediator;
        level.AddActor(mediator, nullptr);
        level.m_pAttackMediator = mediator;
        return mediator;
    }
    // An actor without a mode gives 0, which matches none of the mode ids compared here, so a
    // missing mode fails a check instead of crashing it.
    int Mode(const CActor& a) const { return a.m_pMode ? a.m_pMode->m_CurrentId : 0; }

    static constexpr float dt = 1.0f / 60.0f;
    // The order of these members matters. They are destroyed in reverse, so the level and its
    // actors go first, while the game is still installed and the files still exist.
    MemoryFiles            files;
    AttackStatesGame       game;
    ScopedGame             installed{game};
    CCorvaneLevel          level;
};
} // namespace

TEST(AttackStates, TablesHoldTheirRows)
{
    // The tables can be read from a bare enemy: it needs no level, tags or Setup.
    CAttackingEnemyAI     e;
    const CActorModeInfo* modes = e.ModeTable();
    const char* names[] = {"AttackIdle", "Attack", "SecondAttack", "ThirdAttack", "FourthAttack", "FifthAttack"};
    for (int i = 0; i < 6; ++i)
    {
        // Ids run on from 46, so attack n plays mode 46 + n: attack 1 is 47 and attack 5 is 51.
        // The other tests use these numbers directly.
        EXPECT_EQ(modes[i].m_Id, 46 + i);
        EXPECT_STREQ(modes[i].m_Name, names[i]);
        // Row 0 is the idle between attacks and has the lower priority; the five attacks share one
        // priority and one set of flags.
        EXPECT_EQ(modes[i].m_Priority, i ? 500 : 100);
        EXPECT_EQ(modes[i].m_Flags, i ? 0x24080000u : 0x20080000u);
    }
    const struct
    {
        int         id;
        const char* name;
        u32         flags;
        int         tasks;
    } states[] = {{9, "Attack", 0x40000000, 7},
                  {10, "AttackPause", 0x40000000, 6},
                  {11, "Hunt", 0x40000000, 7},
                  {6, "HoldPosition", 0x60000000, 7},
                  {12, "ShootAt", 0x60000000, 6}};
    // States are looked up by id and not by position, since their ids are not consecutive:
    // HoldPosition is 6 while the others run from 9 to 12.
    for (const auto& s : states)
    {
        const CActorModeInfo* row = e.StateInfo(s.id);
        // Stops the test here, because the lines below read through the pointer.
        ASSERT_NE(row, nullptr) << s.id;
        EXPECT_STREQ(row->m_Name, s.name);
        EXPECT_EQ(row->m_Flags, s.flags);
        int n = 0;
        // A task list ends with a null entry. The first half of the condition lets a row without a
        // list count as zero tasks.
        while (row->m_Tasks && row->m_Tasks[n])
            ++n;
        EXPECT_EQ(n, s.tasks) << s.name;
    }
    // The lower layers' rows are still reached.
    EXPECT_NE(e.StateInfo(CBaseEnemyAI::STATE_DO_NOTHING), nullptr);
    // StateInfo and ModeInfo must also find the rows of the base enemy; a table that hid them
    // would leave the enemy without its running mode or its idle state.
    EXPECT_NE(e.ModeInfo(CBaseEnemyAI::MODE_RUN), nullptr);
}

TEST(AttackStates, ShouldShootTestsEachConditionInTurn)
{
    AttackStatesWorld  w;
    CAttackingEnemyAI* e      = w.AddEnemy("AtMd = 1");
    // 8 units straight ahead lies well inside the range of 20 and the 15 degree cone, so with a
    // token and an idle weapon every condition starts out met.
    CActor*            target = w.AddTarget(8.0f);
    e->SetSightTarget(target);
    e->SetState(CAttackingEnemyAI::STATE_ATTACK);
    e->m_HoldsAttackToken = 1;
    EXPECT_TRUE(e->ShouldShoot());
    const struct
    {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; the enemy and
        // the target are passed in.
        void (*spoil)(CAttackingEnemyAI&, CActor&);
    } cases[] = {
        {"no token", [](CAttackingEnemyAI& a, CActor&) { a.m_HoldsAttackToken = 0; }},
        {"attack delay", [](CAttackingEnemyAI& a, CActor&) { a.m_AttackDelay = 0.1f; }},
        {"beyond range", [](CAttackingEnemyAI&, CActor& t) { AttackStatesWorld::Put(t, 20.1f); }},
        {"15.1 degrees off", [](CAttackingEnemyAI&, CActor& t) { AttackStatesWorld::Put(t, 8.0f, 15.1f); }},
        {"no attack", [](CAttackingEnemyAI& a, CActor&) { a.m_CurrentAttack = 0; }},
        {"weapon reloading", [](CAttackingEnemyAI& a, CActor&) { a.PrimaryWeapon()->SetMode(CAIWeapon::MODE_RELOAD); }},
        {"attack mode", [](CAttackingEnemyAI& a, CActor&) { a.SetMode(47); }},
        {"not attacking", [](CAttackingEnemyAI& a, CActor&) { a.SetState(CBaseEnemyAI::STATE_DO_NOTHING); }},
    };
    for (const auto& c : cases)
    {
        // Each case breaks one condition, and the lines after the check restore all of them.
        // Without that reset a later case could be refused for an earlier case's reason and prove
        // nothing. A condition added to ShouldShoot needs both a case and a reset here.
        c.spoil(*e, *target);
        EXPECT_FALSE(e->ShouldShoot()) << c.what;
        e->SetState(CAttackingEnemyAI::STATE_ATTACK);
        e->SetMode(CAttackingEnemyAI::MODE_ATTACK_IDLE);
        e->PrimaryWeapon()->SetMode(CAIWeapon::MODE_IDLE);
        e->m_HoldsAttackToken = 1;
        // Any delay still to run blocks the shot, as the 0.1 above does; a negative one has run
        // out.
        e->m_AttackDelay      = -1.0f;
        e->m_CurrentAttack    = 1;
        AttackStatesWorld::Put(*target, 8.0f);
    }
    // Exactly 15 degrees off and exactly at the range still shoot.
    AttackStatesWorld::Put(*target, 20.0f, 14.99f);
    // This also proves that the resets in the loop lead back to an enemy that shoots, so the
    // refusals came from what each case spoiled.
    EXPECT_TRUE(e->ShouldShoot());
    // Without the mediator no token is needed.
    e->m_UseMediator      = 0;
    // The same missing token that stopped the first case is ignored once m_UseMediator is off.
    e->m_HoldsAttackToken = 0;
    EXPECT_TRUE(e->ShouldShoot());
}

TEST(AttackStates, OneAttackRepeatsWhileShotsAreWantedAndTheTargetIsInFront)
{
    AttackStatesWorld  w;
    CAttackingEnemyAI* e      = w.AddEnemy("AtMd = 0");
    CActor*            target = w.AddTarget(8.0f);
    e->SetSightTarget(target);
    e->SetState(CAttackingEnemyAI::STATE_ATTACK);
    CAIWeapon* pistol = e->PrimaryWeapon();

    // The fire task starts the attack mode; three shots are wanted.
    EXPECT_EQ(e->FireWeapon(), 1);
    // FireWeapon only starts the mode. The bullet comes later through SpawnBullet, which the test
    // calls in place of the animation.
    ASSERT_EQ(w.Mode(*e), 47);
    EXPECT_EQ(e->m_ShotsWanted, 3);
    EXPECT_EQ(e->m_ModeRightWeapon.get(), pistol);
    // Set by hand so that the checks below can tell an ending that keeps the token from one that
    // releases it.
    e->m_HoldsAttackToken = 1;

    // An animation that fired nothing ends the attack and keeps the token.
    e->HandleEndOfAnimation();
    EXPECT_EQ(w.Mode(*e), CAttackingEnemyAI::MODE_ATTACK_IDLE);
    EXPECT_EQ(e->m_HoldsAttackToken, 1);

    e->FireWeapon();
    ASSERT_EQ(w.Mode(*e), 47);
    // Counts one shot of the three wanted. With the target still ahead, the end of the animation
    // therefore plays the attack again.
    e->SpawnBullet(-1, CAIWeapon::HAND_RIGHT);
    e->HandleEndOfAnimation(); // one of three: again
    EXPECT_EQ(w.Mode(*e), 47);
    // The shot left the pistol reloading. Setting it idle stands in for the wait, here and before
    // each later shot.
    pistol->SetMode(CAIWeapon::MODE_IDLE);
    e->SpawnBullet(-1, CAIWeapon::HAND_RIGHT);
    // Only two of the three shots are fired by now, so it is the angle that ends the attack and
    // not the count.
    AttackStatesWorld::Put(*target, 8.0f, 61.0f); // the target moved off to the side
    e->HandleEndOfAnimation();
    EXPECT_EQ(w.Mode(*e), CAttackingEnemyAI::MODE_ATTACK_IDLE);
    // Unlike the first ending, this attack did fire, so the token goes back for others to use.
    EXPECT_EQ(e->m_HoldsAttackToken, 0);
    EXPECT_EQ(e->m_ModeRightWeapon.get(), nullptr);

    // All the shots wanted: released.
    AttackStatesWorld::Put(*target, 8.0f);
    pistol->SetMode(CAIWeapon::MODE_IDLE);
    e->FireWeapon();
    e->m_HoldsAttackToken = 1;
    for (int shot = 0; shot < 3; ++shot)
    {
        // A new attack counts its shots from zero: the two fired earlier do not shorten this one.
        // The mode must still be 47 before the third shot and is left only after it.
        ASSERT_EQ(w.Mode(*e), 47) << shot;
        pistol->SetMode(CAIWeapon::MODE_IDLE);
        e->SpawnBullet(-1, CAIWeapon::HAND_RIGHT);
        e->HandleEndOfAnimation();
    }
    EXPECT_EQ(w.Mode(*e), CAttackingEnemyAI::MODE_ATTACK_IDLE);
    EXPECT_EQ(e->m_HoldsAttackToken, 0);
}

TEST(AttackStates, AttackKeepsItsRangeWithSlack)
{
    // With ARDi = 10 the limits are 11 and 7.5. Each pair of distances lies just either side of
    // one limit, and the last row repeats 7.4 with KADi = 0 to show that only backing away depends
    // on that tag.
    const struct
    {
        float distance;
        int   keep;
        int   phase;
    } cases[] = {
        {10.9f, 1, 2}, // inside 1.1 x 10: stays
        {11.1f, 1, 1}, // closes in
        {7.6f, 1, 2},  //
        {7.4f, 1, 0},  // inside 0.75 x 10: backs away
        {7.4f, 0, 2},  // unless it keeps no distance
    };
    for (const auto& c : cases)
    {
        // A new world for each row, since the phase and the timer of one row would carry over into
        // the next.
        AttackStatesWorld  w;
        CAttackingEnemyAI* e = w.AddEnemy("AtMd = 0\nKADi = " + std::to_string(c.keep));
        e->SetSightTarget(w.AddTarget(c.distance));
        e->SetState(CAttackingEnemyAI::STATE_ATTACK);
        // Sight and path are given, because nothing has computed them here. An unseen target or an
        // incomplete path would lead into the behaviour of the next two tests instead.
        e->m_TargetVisible = 1;
        e->m_PathComplete  = 1;
        e->AdvanceAttackState(AttackStatesWorld::dt);
        EXPECT_EQ(e->m_AttackPhase, c.phase) << c.distance << " " << c.keep;
        EXPECT_EQ(e->m_BackingOff, c.phase == 0 ? 1 : 0) << c.distance;
        // The attack timer runs while the enemy moves to correct its distance, in phases 0 and 1,
        // and not while it stays.
        EXPECT_EQ(e->m_AttackTimer.m_State == CAITimer::RUNNING, c.phase != 2) << c.distance;
    }
}

TEST(AttackStates, OutOfSightItFacesTheLastSeenPlaceThenClosesInOnTheLostTarget)
{
    for (int shootThere : {1, 0})
        for (int closeIn : {1, 0})
        {
            // Names the combination in a failure: "10" means LSSh on and LSCl off.
            SCOPED_TRACE(std::to_string(shootThere) + std::to_string(closeIn));
            AttackStatesWorld  w;
            CAttackingEnemyAI* e =
                w.AddEnemy("AtMd = 0\nLSSh = " + std::to_string(shootThere) + "\nLSCl = " + std::to_string(closeIn));
            // The target really stands at about (-8, 0, 0), a quarter turn away from the last seen
            // place set below. The two places cannot be confused, so the checks show which one the
            // enemy acts on.
            CActor* target = w.AddTarget(8.0f, 90.0f);
            e->SetSightTarget(target);
            e->SetState(CAttackingEnemyAI::STATE_ATTACK);
            e->m_PathComplete     = 1;
            e->m_TargetVisible    = 0;
            e->m_LastSeenPosition = vector3(0.0f, 0.0f, -8.0f); // straight ahead
            e->m_BackingOff       = 1;
            e->SetMode(CAttackingEnemyAI::MODE_ATTACK_IDLE);
            // Not yet lost: it faces where it saw the target and, with LSSh,
            // asks for a token to shoot there.
            e->AdvanceAttackState(AttackStatesWorld::dt);
            EXPECT_EQ(w.Mode(*e), CAttackingEnemyAI::MODE_ATTACK_IDLE);
            // The token is held only with LSSh on; LSCl plays no part until the target counts as
            // lost.
            EXPECT_EQ(e->m_HoldsAttackToken, shootThere);
            // A find result of 0 means that the summary begins with this text, whatever follows
            // it.
            EXPECT_EQ(e->m_DebugSummary.find("Attacking "), 0u);
            // Lost.
            e->m_LostSightTimer.Start();
            // Pushes the timer just past its limit instead of running that many frames.
            e->m_LostSightTimer.m_Time = e->m_LostSightLimit + 0.1f;
            ASSERT_TRUE(e->HasLostSightOfTarget());
            // Kept to show that with LSCl off the destination is left exactly as it was.
            const vector3 before = e->m_DestinationPosition;
            e->AdvanceAttackState(AttackStatesWorld::dt);
            EXPECT_EQ(e->m_HoldRangeRequested, closeIn); // it had been backing off
            // Closing in heads for the target's real position, not for the place where it was last
            // seen.
            if (closeIn)
                EXPECT_EQ(e->m_DestinationPosition, target->m_Position);
            else
            {
                EXPECT_EQ(e->m_DestinationPosition, before);
                EXPECT_EQ(w.Mode(*e), CAttackingEnemyAI::MODE_ATTACK_IDLE);
            }
        }
}

TEST(AttackStates, AttackPausesNearAnUnreachableDestinationForASecond)
{
    // The enemy stands at the origin, so this is also its distance to the destination it cannot
    // reach.
    for (float away : {4.99f, 5.0f})
    {
        AttackStatesWorld  w;
        CAttackingEnemyAI* e = w.AddEnemy("AtMd = 0");
        e->SetSightTarget(w.AddTarget(9.0f));
        e->SetState(CAttackingEnemyAI::STATE_HUNT);
        e->SetState(CAttackingEnemyAI::STATE_ATTACK);
        e->m_TargetVisible       = 1;
        e->m_PathComplete        = 0;
        e->m_DestinationPosition = vector3(away, 0.0f, 0.0f);
        e->AdvanceAttackState(AttackStatesWorld::dt);
        if (away == 5.0f)
        {
            EXPECT_EQ(e->StateId(), CAttackingEnemyAI::STATE_ATTACK); // strictly within 5
            continue;
        }
        ASSERT_EQ(e->StateId(), CAttackingEnemyAI::STATE_ATTACK_PAUSE);
        // Sixty steps of 1/60 bring the state time to about one second and the pause still holds;
        // the 61st, at about 1.017, ends it. The state time is advanced by hand because only the
        // state's own function is called.
        for (int i = 0; i < 60; ++i)
        {
            e->m_StateTime += AttackStatesWorld::dt;
            e->AdvanceAttackPauseState(AttackStatesWorld::dt);
        }
        EXPECT_EQ(e->StateId(), CAttackingEnemyAI::STATE_ATTACK_PAUSE);
        e->m_StateTime += AttackStatesWorld::dt;
        e->AdvanceAttackPauseState(AttackStatesWorld::dt);
        EXPECT_EQ(e->StateId(), CAttackingEnemyAI::STATE_ATTACK);
    }
}

TEST(AttackStates, HuntResumesTheAttackInRangeAndInSight)
{
    AttackStatesWorld  w;
    CAttackingEnemyAI* e      = w.AddEnemy("AtMd = 0");
    CActor*            target = w.AddTarget(12.0f);
    e->SetSightTarget(target);
    e->SetState(CAttackingEnemyAI::STATE_HUNT);
    EXPECT_EQ(e->m_AttackTimer.m_State, CAITimer::RUNNING);
    e->m_PathComplete  = 1;
    e->m_TargetVisible = 1;
    // In sight but at 12 units, beyond the 11 that count as in range: the enemy keeps hunting, and
    // its destination follows the target.
    e->AdvanceHuntState(AttackStatesWorld::dt);
    EXPECT_EQ(e->StateId(), CAttackingEnemyAI::STATE_HUNT);
    EXPECT_EQ(e->m_DestinationPosition.z, -12.0f);
    // Now in range but unseen, so still no attack. Only the call with both conditions met changes
    // the state.
    AttackStatesWorld::Put(*target, 10.9f);
    e->m_TargetVisible = 0;
    e->AdvanceHuntState(AttackStatesWorld::dt);
    EXPECT_EQ(e->StateId(), CAttackingEnemyAI::STATE_HUNT);
    e->m_TargetVisible = 1;
    e->AdvanceHuntState(AttackStatesWorld::dt);
    EXPECT_EQ(e->StateId(), CAttackingEnemyAI::STATE_ATTACK);
    EXPECT_EQ(e->m_AttackPhase, CAttackingEnemyAI::PHASE_IN_RANGE);
}

TEST(AttackStates, ShootAtFiresWhenStrictlyFacingUpToItsLimitWithoutAToken)
{
    AttackStatesWorld  w;
    CAttackingEnemyAI* e      = w.AddEnemy("AtMd = 1");
    CActor*            object = w.AddTarget(6.0f, 15.0f);
    CActorHealth::AddHealthInfo(*object)->SetHealth(1.0f, 0, 0); // an object without health counts as dead
    e->m_ShootAtTarget = object;
    e->m_ShotLimit     = 5;
    e->SetState(CAttackingEnemyAI::STATE_SHOOT_AT);
    EXPECT_EQ(e->m_AlertLevel, 2);
    EXPECT_TRUE(e->RequestAttackToken(0)); // asks nobody
    // The enemy cannot turn, so the angle to the object stays the one Put chose and the facing
    // test is checked alone.
    e->m_TurnSpeed = 0.0f;
    e->AdvanceShootAtState(AttackStatesWorld::dt);
    EXPECT_NE(w.Mode(*e), 47); // exactly 15 degrees off: not yet
    AttackStatesWorld::Put(*object, 6.0f, 14.9f);
    int shots = 0;
    // Ten seconds leave time for far more than five shots, so it is the limit that stops the
    // firing.
    for (int frame = 0; frame < 600; ++frame)
    {
        e->AdvanceShootAtState(AttackStatesWorld::dt);
        // Plays the part of the animation: one bullet each time the attack mode starts, then
        // straight back to idle.
        if (w.Mode(*e) == 47)
        {
            e->SpawnBullet(-1, CAIWeapon::HAND_RIGHT);
            ++shots;
            e->SetMode(CAttackingEnemyAI::MODE_ATTACK_IDLE);
        }
        // Nothing else updates the weapon here. Without this its first reload would not end and no
        // second shot would follow.
        e->PrimaryWeapon()->Update(AttackStatesWorld::dt);
    }
    EXPECT_EQ(shots, 5);
    EXPECT_EQ(e->m_ShotsFiredAtObject, 5);
    EXPECT_EQ(e->m_InitialAimError, 0.0f);
    // A limit of -1 means no limit. The count is not restarted, so two more seconds must take it
    // past the five already fired.
    e->m_ShotLimit = -1;
    for (int frame = 0; frame < 120; ++frame)
    {
        e->AdvanceShootAtState(AttackStatesWorld::dt);
        if (w.Mode(*e) == 47)
        {
            e->SpawnBullet(-1, CAIWeapon::HAND_RIGHT);
            e->SetMode(CAttackingEnemyAI::MODE_ATTACK_IDLE);
        }
        e->PrimaryWeapon()->Update(AttackStatesWorld::dt);
    }
    EXPECT_GT(e->m_ShotsFiredAtObject, 5);
}

TEST(AttackStates, WithoutATargetAnAttackStateReturnsToItsReturnState)
{
    AttackStatesWorld  w;
    CAttackingEnemyAI* e = w.AddEnemy("AtMd = 0");
    CActor*            t = w.AddTarget(8.0f);
    e->AssignTarget(t);
    // Assigning a target is enough to start the attack, and 8 units lies between 7.5 and 11, so it
    // begins in range.
    EXPECT_EQ(e->StateId(), CAttackingEnemyAI::STATE_ATTACK);
    EXPECT_EQ(e->m_AttackPhase, CAttackingEnemyAI::PHASE_IN_RANGE);
    e->SetSightTarget(nullptr);
    EXPECT_EQ(e->FindPositionAwayFromTarget(), e->m_Position); // nothing to back away from
    e->SetAlertLevel((CBaseEnemyAI::eAlertLevel)3);
    // Clearing the target does not itself change the state; SelectTask finds it missing, leaves
    // the attack and drops the alert level from 3 to 0.
    e->SelectTask();
    EXPECT_EQ(e->StateId(), 5); // Patrol
    EXPECT_EQ(e->m_AlertLevel, 0);
}

TEST(AttackStates, TheNearerOfTwoEnemiesGetsTheTokenAndTheOtherWaits)
{
    AttackStatesWorld  w;
    CAIAttackMediator* mediator = w.AddMediator();
    CAttackingEnemyAI* near     = w.AddEnemy("", vector3(0.0f, 0.0f, 0.0f));
    CAttackingEnemyAI* far      = w.AddEnemy("", vector3(3.0f, 0.0f, 0.0f));
    CActor*            target   = w.AddTarget(8.0f);
    for (CAttackingEnemyAI* e : {near, far})
        e->SetSightTarget(target);
    // The first requests are only recorded, so both are refused. The mediator's Update then picks
    // the nearer enemy, 8 units away against about 8.5, and that one gets the token when it asks
    // again.
    EXPECT_FALSE(near->RequestAttackToken(0));
    EXPECT_FALSE(far->RequestAttackToken(0));
    mediator->Update(AttackStatesWorld::dt);
    // The farther enemy asks first and is still refused, so distance decides and not the order of
    // asking.
    EXPECT_FALSE(far->RequestAttackToken(0));
    EXPECT_TRUE(near->RequestAttackToken(0));
    EXPECT_EQ(near->m_HoldsAttackToken, 1);
    EXPECT_EQ(far->m_HoldsAttackToken, 0);
    // Death gives the token back.
    near->HandleDeath();
    EXPECT_EQ(near->m_HoldsAttackToken, 0);
    // Both sides must agree: the enemy's own flag is cleared and the mediator no longer counts the
    // attack, which leaves the target free for the other enemy.
    EXPECT_EQ(mediator->NumAttackingTarget(target), 0);
}
