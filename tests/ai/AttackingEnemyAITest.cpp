// The attacking enemy: arming its attacks from weapon types, choosing an
// attack by range, aiming (the lead on a moving player, the shrinking
// error), firing from its animations' frame links, the held enemy's shots,
// and the faults that fire nothing.
#include "ai/AttackingEnemyAI.h"

#include "actors/ActorMode.h"
#include "actors/behaviours/ActorHealth.h"
#include "ai/AIAttackMediator.h"
#include "assembly/CorvaneActorFactory.h"
#include "data/GameServices.h"
#include "data/PlainTextFileParser.h"
#include "devtools/RunTimeWarningsDebugMenu.h"
#include "lib/MemoryFiles.h"
#include "player/Player.h"
#include "rules/ActorAs.h"
#include "rules/CorvaneLevel.h"
#include "support/ScopedGlobals.h"
#include "support/TestGame.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// The game's own classes.
class AttackGame : public CTestGame
{
public:
    // Creation goes through the game's real factory, so the code names in the types below give a
    // weapon, a plain actor and an enemy. The tests on refusing wrong types depend on that
    // difference.
    CActor* CreateActor(const char* name) override { return CorvaneActorFactory::CreateActor(*this, name); }
};

// Each type in its own file, named by it.
const char* const AttackTypes[][2] = {
    {"$/pistol.atr", R"(*Actor = "$/pistol.atr"
{
	*Actor_Code = "EnemyWeapon"
	*Actor_Variables = { *MnRT = 0.5 *MxRT = 0.5 *MnFi = 3 *MxFi = 3 *Muzz = 40.0 }
})"},
    {"$/rifle.atr", R"(*Actor = "$/rifle.atr"
{
	*Actor_Code = "EnemyWeapon"
	*Actor_Variables = { *AFir = "true" *AuFR = 600.0 *AFTm = 1.0 *MnRT = 0.5 *MxRT = 0.5 *Muzz = 80.0 }
})"},
    {"$/crate.atr", R"(*Actor = "$/crate.atr"
{
	*Actor_Code = "Actor"
})"},
    {"$/gunman.atr", R"(*Actor = "$/gunman.atr"
{
	*Actor_Code = "AttackingEnemyAI"
	*Actor_Variables = { *RNm1 = "$/gunman.atr" }
})"},
};

// A level with the four types above on file. A test gives an enemy its weapons through tags and
// then drives single functions or whole updates.
struct AttackWorld
{
    AttackWorld()
    {
        // The warnings are static and outlive a test. They are cleared here and again in the
        // destructor, so that AttackWarned finds only what the current test caused and nothing is
        // left for the next one.
        CRunTimeWarningsDebugMenu::Clear();
        game.m_FrameTime = dt;
        for (const auto& type : AttackTypes)
            files.Add(GameServices::DataFileName(type[0]), std::string(type[1]));
    }
    ~AttackWorld() { CRunTimeWarningsDebugMenu::Clear(); }

    // An enemy at p facing -z, its tags read as "Tag = value" lines, begun.
    CAttackingEnemyAI* AddEnemy(const std::string& tags, const vector3& p = vector3(0.0f, 0.0f, 0.0f))
    {
        auto* enemy = new CAttackingEnemyAI;
        level.AddActor(enemy, nullptr);
        enemy->SetPosition(p);
        // The tags must be read before Setup and Begin, since they name the weapons to arm. With
        // empty tags the enemy begins without any weapon.
        Parse(*enemy, tags);
        CActorHealth::AddHealthInfo(*enemy)->m_MaxHealth = 10.0f;
        CActorHealth::Find(*enemy)->SetHealth(10.0f, 1, 0);
        enemy->Setup();
        enemy->Begin();
        return enemy;
    }
    CActor* AddTarget(const vector3& p)
    {
        CActor* target = new CActor;
        level.AddActor(target, nullptr);
        target->SetPosition(p);
        return target;
    }
    // Feeds each line to the actor as its own "*Tag = value" property, with a new parser every
    // time. Blank lines are skipped, and a line the actor refuses fails the test and is printed.
    static void Parse(CActor& actor, const std::string& text)
    {
        size_t start = 0;
        while (start < text.size())
        {
            size_t end = text.find('\n', start);
            // Text without a final newline still has its last line read.
            if (end == std::string::npos)
                end = text.size();
            const std::string line = "*" + text.substr(start, end - start);
            if (line.size() > 1)
            {
                CPlainTextFileParser parser;
                parser.Load(line.data(), int(line.size()));
                EXPECT_TRUE(parser.GetNext() && actor.ParseProperty(parser)) << line;
            }
            start = end + 1;
        }
    }
    int CountActors(const char* debugName)
    {
        int n = 0;
        level.ForEachActor([&](CActor* a) { n += a->m_DebugName == debugName; });
        return n;
    }
    // Gives 0 for an actor without a mode, so the comparisons below fail cleanly instead of
    // reading through null.
    int Mode(const CActor& a) const { return a.m_pMode ? a.m_pMode->m_CurrentId : 0; }

    static constexpr float dt = 1.0f / 60.0f;
    // Destroyed in reverse order: the level with its actors goes before the installed game and the
    // files they may still use.
    MemoryFiles            files;
    AttackGame             game;
    ScopedGame             installed{game};
    CCorvaneLevel          level;
};

bool AttackWarned(const std::string& text)
{
    // Looks for part of a warning, so a test need not repeat the whole message. Only the first
    // m_numberOfWarnings entries are in use.
    for (int i = 0; i < CRunTimeWarningsDebugMenu::m_numberOfWarnings; ++i)
        if (std::string(CRunTimeWarningsDebugMenu::m_warnings[i]).find(text) != std::string::npos)
            return true;
    return false;
}
} // namespace

TEST(AttackingEnemy, ArmsEachAttackFromWeaponTypesAndRefusesWhatIsNoWeapon)
{
    AttackWorld                          w;
    // The digit at the end of a tag is the attack's number. RNm names a type for the right hand,
    // LNm one for the left, and UPr makes the attack use attack 1's weapon. Attacks 4 and 5 name
    // only types that must be refused or cannot be found.
    CAttackingEnemyAI*                   e      = w.AddEnemy("RNm1 = \"$/pistol.atr\"\nUPr1 = 1\n"
                                                                                    "LNm2 = \"$/rifle.atr\"\n"
                                                                                    "UPr3 = 1\n"
                                                                                    "RNm4 = \"$/crate.atr\"\nLNm4 = \"$/gunman.atr\"\n"
                                                                                    "RNm5 = \"$/missing.atr\"\n");
    // Indexed by attack number, so entries 1 to 5 are the attacks and no offset is needed.
    const CAttackingEnemyAI::AttackData* a      = e->m_Attacks;
    CAIWeapon*                           pistol = e->PrimaryWeapon();
    ASSERT_NE(pistol, nullptr);
    EXPECT_EQ(pistol->m_DebugName, "PrimaryRightWeapon");
    EXPECT_EQ(pistol->m_pOwner.get(), e);
    EXPECT_EQ(pistol->m_Hand, CAIWeapon::HAND_RIGHT);
    // UPr1 = 1 was read from the tags, yet the flag is off: attack 1 cannot borrow from itself.
    EXPECT_EQ(a[1].m_UsesPrimary, 0); // attack 1 is the primary
    EXPECT_EQ(a[1].m_Mode, 47);

    CAIWeapon* rifle = ActorAs<CAIWeapon>(a[2].m_LeftWeapon.get());
    ASSERT_NE(rifle, nullptr);
    EXPECT_EQ(rifle->m_DebugName, "LeftWeapon");
    EXPECT_EQ(rifle->m_Hand, CAIWeapon::HAND_LEFT);
    EXPECT_EQ(a[2].m_Mode, 48);

    // Attack 3 fires attack 1's pistol.
    EXPECT_TRUE(a[3].m_Armed);
    // The same weapon object and not a second pistol, which the count of two weapons below
    // confirms. Attack 3 still has its own animation mode, 49.
    EXPECT_EQ(a[3].m_RightWeapon.get(), pistol);
    EXPECT_EQ(a[3].m_Mode, 49);
    e->SelectCurrentAttack(3);
    EXPECT_EQ(e->CurrentWeapon(), pistol);

    // A crate and an enemy type are no weapons: never spawned (the enemy
    // type would arm itself without end); a missing type spawns nothing.
    for (int i : {4, 5})
        EXPECT_FALSE(a[i].m_Armed) << i;
    EXPECT_TRUE(AttackWarned("\"$/crate.atr\" is not a weapon"));
    EXPECT_TRUE(AttackWarned("\"$/gunman.atr\" is not a weapon"));
    // Counting the level's actors shows that the refused types were not even spawned: one enemy,
    // this one, and two weapons, the pistol and the rifle.
    int enemies = 0, weapons = 0;
    w.level.ForEachActor(
        [&](CActor* actor)
        {
            enemies += ActorAs<CAttackingEnemyAI>(actor) != nullptr;
            weapons += ActorAs<CAIWeapon>(actor) != nullptr;
        });
    EXPECT_EQ(enemies, 1);
    EXPECT_EQ(weapons, 2);
    // A yes or no and not a count: two weapons exist and the value is still 1.
    EXPECT_EQ(e->m_WeaponsArmed, 1);
    EXPECT_EQ(e->m_CurrentAttack, 3);

    // Without any weapon the enemy never shoots.
    CAttackingEnemyAI* unarmed = w.AddEnemy("RNm1 = \"$/crate.atr\"\n");
    EXPECT_EQ(unarmed->m_WeaponsArmed, 0);
    EXPECT_EQ(unarmed->CurrentWeapon(), nullptr);
    EXPECT_FALSE(unarmed->ShouldShoot());
}

TEST(AttackingEnemy, SelectsTheShortestRangeThatCoversTheTarget)
{
    AttackWorld        w;
    // The ranges of attacks 1 to 5 are 10, 20, 10, 5 and 1. Attack 5 would be the shortest match
    // at 0.5 units, but it has no weapon.
    CAttackingEnemyAI* e      = w.AddEnemy("RNm1 = \"$/pistol.atr\"\nWRg1 = 10\n"
                                                "RNm2 = \"$/rifle.atr\"\nWRg2 = 20\n"
                                                "UPr3 = 1\nWRg3 = 10\n"
                                                "RNm4 = \"$/pistol.atr\"\nWRg4 = 5\n"
                                                "WRg5 = 1\n"); // unarmed: never chosen
    CActor*            target = w.AddTarget(vector3(0.0f, 0.0f, -4.0f));
    e->SetSightTarget(target);
    // SelectWeapon changes the attack only in an attack state, which the end of the test checks.
    e->SetState(CAttackingEnemyAI::STATE_ATTACK);
    const struct
    {
        float distance;
        int   before, after;
    } cases[] = {
        {0.5f, 2, 4},  // within every range: the shortest (5)
        {4.0f, 2, 4},  //
        {8.0f, 2, 1},  // 10 twice: the lower index
        {10.0f, 2, 1}, // the range itself covers
        {15.0f, 1, 2}, //
        {25.0f, 3, 3}, // beyond every range: kept
    };
    for (const auto& c : cases)
    {
        target->SetPosition(vector3(0.0f, 0.0f, -c.distance));
        e->m_CurrentAttack = (u8)c.before;
        // The result is 1 even when no range covers the target and the attack is kept, so it does
        // not tell whether the choice changed.
        EXPECT_EQ(e->SelectWeapon(), 1);
        EXPECT_EQ(e->m_CurrentAttack, c.after) << c.distance;
    }
    // Not while an attack mode plays, nor outside the attack states.
    target->SetPosition(vector3(0.0f, 0.0f, -15.0f));
    // At 15 units attack 2 would be chosen, as in the table, so an attack that stays 1 shows that
    // the choice was held back.
    e->m_CurrentAttack = 1;
    e->SetMode(48);
    e->SelectWeapon();
    EXPECT_EQ(e->m_CurrentAttack, 1);
    // Takes away the first obstacle, the attack mode, so that only the state can prevent the
    // change now.
    e->SetMode(CBaseEnemyAI::MODE_IDLE);
    e->SetState(CBaseEnemyAI::STATE_DO_NOTHING);
    e->SelectWeapon();
    EXPECT_EQ(e->m_CurrentAttack, 1);
}

TEST(AttackingEnemy, AimsAtAPlayersChestLedByItsMotionAndLowWhenItEvades)
{
    AttackWorld        w;
    CAttackingEnemyAI* e      = w.AddEnemy("RNm1 = \"$/pistol.atr\"\nRNm2 = \"$/rifle.atr\"\n");
    auto*              player = new CPlayer;
    w.level.AddActor(player, nullptr);
    player->SetPosition(vector3(0.0f, 0.0f, -20.0f));
    e->SetSightTarget(player);
    const vector3 chest = player->AimAtPoint(CBaseAI::AIM_CHEST);
    // The time a bullet needs: the distance to the chest over the pistol's muzzle speed of 40. The
    // lead is the player's velocity times this.
    const float   t     = (chest - e->m_Position).Length() / 40.0f;
    // Running sideways at 5 units a second, 20 units away, at a muzzle
    // speed of 40: 2.5 units ahead.
    player->m_realVelocity = vector3(5.0f, 0.0f, 0.0f);
    vector3 aim            = e->TargetAimAtPosition();
    EXPECT_NEAR(aim.x, 5.0f * t, 1e-4f);
    // 5 x 20 / 40 = 2.5. The tolerance is wider here because the real distance runs up to the
    // chest and is a little over 20.
    EXPECT_NEAR(aim.x, 2.5f, 0.05f);
    EXPECT_NEAR(aim.z, chest.z, 1e-4f);
    EXPECT_NEAR(aim.y, chest.y, 1e-4f);
    // "Lead" scales it; a faster muzzle leads less; without a weapon 20.
    e->m_Lead = 2.0f;
    // Twice the lead: 2 x 5 x t = 10 t.
    EXPECT_NEAR(e->TargetAimAtPosition().x, 10.0f * t, 1e-4f);
    e->m_Lead = 1.0f;
    e->SelectCurrentAttack(2);
    // The rifle's muzzle speed of 80 is double the pistol's, so the bullet flies half as long and
    // the lead falls from 5 t to 2.5 t.
    EXPECT_NEAR(e->TargetAimAtPosition().x, 2.5f * t, 1e-4f);
    e->m_Attacks[2].m_RightWeapon = nullptr;
    // At the fallback speed of 20 the flight takes twice as long as with the pistol, so the lead
    // is 10 t.
    EXPECT_NEAR(e->TargetAimAtPosition().x, 10.0f * t, 1e-4f);

    // Evading, the player is aimed at 1.5 above its feet; not in ShootAt.
    player->m_realVelocity = vector3(0.0f, 0.0f, 0.0f);
    player->SetMode(10045);
    ASSERT_EQ(w.Mode(*player), 10045);
    EXPECT_NEAR(e->TargetAimAtPosition().y, player->AimAtPoint(CBaseAI::AIM_FIXED).y, 1e-4f);
    e->m_ShootAtTarget = player;
    // ShootAt aims at m_ShootAtTarget, so the player is set as that too. The mode is unchanged and
    // only the state makes the aim return to the chest.
    e->SetState(CAttackingEnemyAI::STATE_SHOOT_AT);
    EXPECT_NEAR(e->TargetAimAtPosition().y, chest.y, 1e-4f);

    // Another AI is aimed at its chest, any other actor at its position.
    e->SetState(CBaseEnemyAI::STATE_DO_NOTHING);
    CAttackingEnemyAI* other = w.AddEnemy("", vector3(3.0f, 0.0f, -4.0f));
    e->SetSightTarget(other);
    EXPECT_EQ(e->TargetAimAtPosition(), other->AimAtPoint(CBaseAI::AIM_CHEST));
    CActor* crate = w.AddTarget(vector3(1.0f, 2.0f, -3.0f));
    e->SetSightTarget(crate);
    EXPECT_EQ(e->TargetAimAtPosition(), vector3(1.0f, 2.0f, -3.0f));
}

TEST(AttackingEnemy, TheAimingErrorShrinksWhileATargetIsHeldAndNeverRises)
{
    AttackWorld        w;
    CAttackingEnemyAI* e = w.AddEnemy("RNm1 = \"$/pistol.atr\"\nIAIn = 3.0\n");
    // IAIn is given in degrees and stored in radians: 3 x pi / 180 = 0.0523599.
    EXPECT_NEAR(e->m_InitialAimError, 0.0523599f, 1e-6f);
    for (int i = 0; i < 60; ++i) // no target: kept
        e->Update(AttackWorld::dt);
    EXPECT_NEAR(e->m_InitialAimError, 0.0523599f, 1e-6f);
    e->SetSightTarget(w.AddTarget(vector3(0.0f, 0.0f, -5.0f)));
    for (int i = 0; i < 60; ++i)
        e->Update(AttackWorld::dt);
    // One second with a target takes 0.025 off the error, which leaves about 0.0274.
    EXPECT_NEAR(e->m_InitialAimError, 0.0523599f - 0.025f, 1e-4f);
    // Two more seconds would take off 0.05, more than is left. The error must stop at exactly zero
    // and not go negative.
    for (int i = 0; i < 120; ++i)
        e->Update(AttackWorld::dt);
    EXPECT_EQ(e->m_InitialAimError, 0.0f);
    e->SetSightTarget(nullptr);
    e->Update(AttackWorld::dt);
    // Losing the target does not bring the error back.
    EXPECT_EQ(e->m_InitialAimError, 0.0f);
}

TEST(AttackingEnemy, AShotSumsTheErrorsAndASingleShotWeaponGetsItsOwnBack)
{
    AttackWorld        w;
    CAttackingEnemyAI* e      = w.AddEnemy("RNm1 = \"$/pistol.atr\"\nRNm2 = \"$/rifle.atr\"\nIAIn = 2.0\n");
    CActor*            target = w.AddTarget(vector3(0.0f, 0.0f, -6.0f));
    e->SetSightTarget(target);
    e->SetCurrentAttackInaccuracy(0.01f, 0.02f);
    // Kept because it is one of the three parts of a shot's error: the weapon's own, the enemy's
    // initial one and the current attack's.
    const float iain = e->m_InitialAimError;

    CAIWeapon* pistol = e->PrimaryWeapon();
    pistol->SetInaccuracy(0.1f, 0.2f);
    e->SpawnBullet(-1, CAIWeapon::HAND_BOTH);
    EXPECT_EQ(e->m_ShotsFired, 1);
    EXPECT_EQ(w.Mode(*pistol), CAIWeapon::MODE_RELOAD); // it fired
    // The sum applies to this one shot. Afterwards the pistol has its own values again; otherwise
    // each shot would add the enemy's errors once more.
    EXPECT_FLOAT_EQ(pistol->m_InaccuracyYaw, 0.1f);
    EXPECT_FLOAT_EQ(pistol->m_InaccuracyPitch, 0.2f);

    // The automatic weapon keeps the sum for its burst and ignores further
    // shots until its reload after the burst ends.
    e->SelectCurrentAttack(2);
    CAIWeapon* rifle = e->CurrentWeapon();
    ASSERT_NE(rifle, nullptr);
    rifle->SetInaccuracy(0.1f, 0.2f);
    e->SpawnBullet(-1, CAIWeapon::HAND_RIGHT);
    EXPECT_EQ(rifle->m_AutoFireState, CAIWeapon::AUTO_FIRE_FIRING);
    // 0.1 for the weapon, about 0.0349 for the initial 2 degrees and 0.01 for the attack give
    // about 0.1449 in yaw. In pitch, 0.2, 0.0349 and 0.02 give about 0.2549.
    EXPECT_FLOAT_EQ(rifle->m_InaccuracyYaw, 0.1f + iain + 0.01f);
    EXPECT_FLOAT_EQ(rifle->m_InaccuracyPitch, 0.2f + iain + 0.02f);
    // The weapon's own error is saved when the burst starts, because the weapon itself holds the
    // sum until the burst is over.
    EXPECT_FLOAT_EQ(e->m_SavedRightInaccuracy[0], 0.1f);
    target->SetPosition(vector3(3.0f, 0.0f, -6.0f));
    e->SpawnBullet(-1, CAIWeapon::HAND_RIGHT);
    EXPECT_FLOAT_EQ(rifle->m_AutoFireTarget.x, 0.0f); // not aimed anew
    // Had the ignored shot saved again, this would now be the sum of 0.1449, and the weapon's own
    // value would be lost.
    EXPECT_FLOAT_EQ(e->m_SavedRightInaccuracy[0], 0.1f);
    rifle->EndAutoFire();
    // The burst is over but the rifle has not reloaded, so this shot must not start another one.
    e->SpawnBullet(-1, CAIWeapon::HAND_RIGHT);
    EXPECT_EQ(rifle->m_AutoFireState, CAIWeapon::AUTO_FIRE_ENDED);
    // Forty updates are about 0.67 seconds, enough to finish the reload and return to the state in
    // which a shot is accepted.
    for (int i = 0; i < 40; ++i) // the reload
        rifle->Update(AttackWorld::dt);
    EXPECT_EQ(rifle->m_AutoFireState, CAIWeapon::AUTO_FIRE_NONE);
    e->SpawnBullet(-1, CAIWeapon::HAND_RIGHT);
    EXPECT_EQ(rifle->m_AutoFireState, CAIWeapon::AUTO_FIRE_FIRING);
    // The new burst takes its aim when it starts, so it goes to the place the target moved to
    // during the first one.
    EXPECT_FLOAT_EQ(rifle->m_AutoFireTarget.x, 3.0f);
}

TEST(AttackingEnemy, ShotsWithNothingToAimAtOrNoAttackFireNothing)
{
    AttackWorld        w;
    CAttackingEnemyAI* e      = w.AddEnemy("RNm1 = \"$/pistol.atr\"\nRNm2 = \"$/rifle.atr\"\n");
    CAIWeapon*         pistol = e->PrimaryWeapon();
    // No sight target.
    e->SpawnBullet(-1, CAIWeapon::HAND_BOTH);
    // A shot would have put the pistol into its reload mode, so idle shows that nothing was fired.
    EXPECT_EQ(w.Mode(*pistol), CAIWeapon::MODE_IDLE);
    // ShootAt without its object.
    e->SetSightTarget(w.AddTarget(vector3(0.0f, 0.0f, -5.0f)));
    // In this state the sight target does not count. Only m_ShootAtTarget is aimed at, and it is
    // not set.
    e->SetState(CAttackingEnemyAI::STATE_SHOOT_AT);
    e->SpawnBullet(-1, CAIWeapon::HAND_BOTH);
    EXPECT_EQ(w.Mode(*pistol), CAIWeapon::MODE_IDLE);
    // A shot that does not happen must not be counted either, neither for the attack nor for the
    // object.
    EXPECT_EQ(e->m_ShotsFired + e->m_ShotsFiredAtObject, 0);
    // Attack 0.
    e->SetState(CBaseEnemyAI::STATE_DO_NOTHING);
    e->m_CurrentAttack = 0;
    e->SpawnBullet(-1, CAIWeapon::HAND_BOTH);
    EXPECT_EQ(w.Mode(*pistol), CAIWeapon::MODE_IDLE);
    EXPECT_EQ(e->m_ShotsFired, 0);

    // An index outside 1-5 is refused with a warning.
    e->m_CurrentAttack = 2;
    for (unsigned char bad : {0, 6, 255})
    {
        // Cleared for each index, so that one index's warning cannot pass for the next one's.
        CRunTimeWarningsDebugMenu::Clear();
        e->SelectCurrentAttack(bad);
        // A refused index leaves the current attack as it was, so the enemy keeps one it can use.
        EXPECT_EQ(e->m_CurrentAttack, 2);
        EXPECT_TRUE(AttackWarned("is not an attack")) << int(bad);
    }

    // A burst whose target goes stops instead of firing on.
    e->SelectCurrentAttack(2);
    e->SetState(CAttackingEnemyAI::STATE_ATTACK);
    // Shoot starts attack 2's mode, 48; the burst itself begins with the SpawnBullet below.
    e->Shoot();
    ASSERT_EQ(w.Mode(*e), 48);
    e->SpawnBullet(-1, CAIWeapon::HAND_RIGHT);
    CAIWeapon* rifle = e->CurrentWeapon();
    ASSERT_EQ(rifle->m_AutoFireState, CAIWeapon::AUTO_FIRE_FIRING);
    e->SetSightTarget(nullptr);
    // The check is made while the attack mode advances. It ends the weapon's burst and also leaves
    // the mode, so the enemy does not stay in an attack without a target.
    e->AdvanceAttackMode(AttackWorld::dt);
    EXPECT_EQ(rifle->m_AutoFireState, CAIWeapon::AUTO_FIRE_ENDED);
    EXPECT_NE(w.Mode(*e), 48);
}

TEST(AttackingEnemy, AHeldEnemyFiresItsHostageShotsAndSpendsNoClip)
{
    AttackWorld        w;
    CAttackingEnemyAI* e      = w.AddEnemy("RNm1 = \"$/pistol.atr\"\nHaMx = 3\n");
    CAIWeapon*         pistol = e->PrimaryWeapon();
    // Turned on first, so that the test can see Prepare switch it off and Release bring back the
    // value from before.
    pistol->m_UsesClip        = 1;
    e->SetSightTarget(w.AddTarget(vector3(0.0f, 0.0f, -5.0f)));
    e->PrepareWeaponForHostageMode();
    EXPECT_EQ(pistol->m_UsesClip, 0);
    e->m_Held = 1;
    for (int shot = 0; shot < 3; ++shot)
    {
        EXPECT_TRUE(e->CanHostageTakerUseWeapon()) << shot;
        // Makes the pistol ready again after each shot, so that the count of three from HaMx is
        // what runs out and not the weapon.
        pistol->SetMode(CAIWeapon::MODE_IDLE);
        e->SpawnBullet(-1, CAIWeapon::HAND_RIGHT);
    }
    EXPECT_FALSE(e->CanHostageTakerUseWeapon());
    e->SpawnBullet(-1, CAIWeapon::HAND_RIGHT);
    // A call after the last shot leaves the count at 0 and does not take it below.
    EXPECT_EQ(e->m_HostageShotsLeft, 0);
    e->ReleaseWeaponFromHostageMode();
    EXPECT_EQ(pistol->m_UsesClip, 1);
    e->Reset();
    // Reset fills the count again, so a reused enemy has its hostage shots back.
    EXPECT_TRUE(e->CanHostageTakerUseWeapon());
}
