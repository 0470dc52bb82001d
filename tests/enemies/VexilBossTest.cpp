// The two-gun boss: its tables and properties, the walk to a random firing
// position, the gun hand, the phase timer's cycle, the ends of animations,
// which hits count and when it breaks off, and a level without positions.
#include "enemies/bosses/VexilBoss.h"

#include "FactionRig.h"
#include "actors/DamageInfo.h"

#include <vector>

namespace
{
// The property text every rigged boss starts from. The hide, fire and reload times (MHT, MFT, MRT)
// are all different, so a timer value of 3, 4 or 2 tells which period was loaded. FHA is the
// health the boss may lose before it breaks off. A tag repeated in the text appended later
// replaces the value given here.
const char* const VexilTags = "RNm1 = \"$/shotgun.atr\"\nRNm2 = \"$/fists.atr\"\nMHT = 3\nMFT = 4\nMRT = 2\nFHA = 25\n";

// A faction level with a player already in it, so that the boss has a sight target as soon as it
// begins. Tests add the firing positions next and the boss last, because AddBoss returns with the
// marker list filled and the first position taken. The pointers are plain references to actors
// added to the level; the rig deletes none of them.
struct VexilRig : FactionRig
{
    VexilRig() { player = AddPlayer(vector3(0.0f, 0.0f, -20.0f)); }

    // A firing position facing the yaw (degrees).
    CAIMarker* AddPosition(const vector3& p, int index, float yawDegrees = 0.0f)
    {
        auto* m = new CAIMarker;
        level.AddActor(m, nullptr);
        m->SetPosition(p);
        // Degrees to radians: 90 * 0.0174533 is about 1.5708.
        m->SetRotations(0.0f, yawDegrees * 0.0174533f, 0.0f);
        // The type makes the marker a firing position; the index later picks the gun. Both are set
        // before Setup runs.
        m->m_MarkerType  = CVexilBoss::MARKER_TYPE;
        m->m_MarkerIndex = index;
        m->Setup();
        return m;
    }
    // The default text switches grenades off, so a new position leads to a firing mode and not to
    // a random throw. A caller that passes its own text replaces this default and has to give MGP
    // again.
    CVexilBoss* AddBoss(const std::string& extra = "MGP = 0\n") { return boss = Add<CVexilBoss>(VexilTags + extra); }
    // The boss in the mode with the gun hand, its timer about to run out.
    void Enter(int mode, int hand = 0, float timer = 0.001f)
    {
        // The mode goes first, so that nothing done on entering it can overwrite the hand and the
        // timer set here. The default timer is shorter than one step, so a single Update runs it
        // out.
        boss->SetMode(mode);
        boss->m_GunHand    = hand;
        boss->m_PhaseTimer = timer;
    }
    int   Mode() const { return FactionRig::Mode(*boss); }
    float Health() const { return boss->Health(); }
    // Without a weapon the answer is -1, which fails a comparison with 0 or 1 instead of reading
    // through a null pointer.
    int   AutoFire() const { return boss->CurrentWeapon() ? boss->CurrentWeapon()->m_AutoFire : -1; }
    void  Hit(float amount)
    {
        CDamageInfo info(amount, 0, player, nullptr);
        boss->HandleDamage(info, 1);
    }

    CPlayer*    player = nullptr;
    CVexilBoss* boss   = nullptr;
};

// A seed whose first draw steps `steps` entries.
int SeedForSteps(int steps)
{
    // Tries seeds upwards from 1 until the low five bits of the first draw equal the wanted count.
    // The count must lie in 0 to 31, as the mask yields nothing else. The search leaves the
    // generator one draw on, so the caller has to seed it again with the result.
    for (int seed = 1;; ++seed)
    {
        x_srand(seed);
        if ((x_rand() & 31) == steps)
            return seed;
    }
}
} // namespace

TEST(VexilBoss, TablesStandInFrontOfTheAttackingEnemy)
{
    const char* const names[] = {
        "MajorDamageLeft", "MajorDamageRight", "DamageLeft", "DamageRight", "FireLeft",   "FireLeftLoop",
        "FireRight",       "FireRightLoop",    "Grenade",    "Idle",        "ReloadLeft", "ReloadRight",
        "ReloadLeftLoop",  "ReloadRightLoop",  "ReturnLeft", "ReturnRight"};
    for (int i = 0; i < 16; ++i)
    {
        const CActorModeInfo& row = CVexilBoss::m_ModeTable[i];
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(row.m_Id, 52 + i);
        EXPECT_STREQ(row.m_Name, names[i]);
        EXPECT_EQ(row.m_Priority, 500);
        EXPECT_EQ(row.m_Flags, 0u);
        EXPECT_EQ(row.m_Tasks, nullptr);
        // Ids 57 and 59 are entries 5 and 7, the two firing loops. They alone use FiringAdvance.
        const bool loop = row.m_Id == 57 || row.m_Id == 59;
        EXPECT_EQ(row.m_Advance == &CVexilBoss::FiringAdvance, loop);
    }
    // An id of 0 ends a table. The mode table has it after the 16 rows, the state table in its
    // first entry, so the class adds no states.
    EXPECT_EQ(CVexilBoss::m_ModeTable[16].m_Id, 0);
    EXPECT_EQ(CVexilBoss::m_StateTable[0].m_Id, 0);
    EXPECT_EQ(CVexilBoss::m_ModeHierarchy.m_pParent, &CAttackingEnemyAI::m_ModeHierarchy);
    EXPECT_EQ(CVexilBoss::m_StateHierarchy.m_pParent, &CAttackingEnemyAI::m_StateHierarchy);

    // By name, "Idle" is this class's row; the base's idle keeps id 1.
    VexilRig w;
    w.AddPosition(vector3(5.0f, 0.0f, 0.0f), 1);
    w.AddBoss();
    w.boss->SetMode("Idle");
    EXPECT_EQ(w.Mode(), CVexilBoss::MODE_BOSS_IDLE);
    w.boss->SetMode(1);
    EXPECT_EQ(w.Mode(), 1);
}

TEST(VexilBoss, PropertiesAndTheirZeroStarts)
{
    VexilRig w;
    w.AddPosition(vector3(5.0f, 0.0f, 0.0f), 1);
    w.AddBoss("MGP = 12.5\nBMTx = \"bar.tga\"\nBMRT = \"red.tga\"\n");
    EXPECT_FLOAT_EQ(w.boss->m_HideTime, 3.0f);
    EXPECT_FLOAT_EQ(w.boss->m_FireTime, 4.0f);
    EXPECT_FLOAT_EQ(w.boss->m_ReloadTime, 2.0f);
    EXPECT_FLOAT_EQ(w.boss->m_GrenadeChance, 12.5f);
    EXPECT_FLOAT_EQ(w.boss->m_CurrentGrenadeChance, 12.5f);
    EXPECT_FLOAT_EQ(w.boss->m_FiringHealthAllowance, 25.0f);
    EXPECT_STREQ(w.boss->m_BossMeterTexture.c_str(), "bar.tga");
    EXPECT_STREQ(w.boss->m_BossMeterRedTexture.c_str(), "red.tga");

    // A boss that never read any properties, to show the values left by construction alone.
    CVexilBoss bare;
    EXPECT_EQ(bare.m_HideTime, 0.0f);
    EXPECT_EQ(bare.m_FireTime, 0.0f);
    EXPECT_EQ(bare.m_ReloadTime, 0.0f);
    EXPECT_EQ(bare.m_GrenadeChance, 0.0f);
    EXPECT_EQ(bare.m_FiringHealthAllowance, 0.0f);
    EXPECT_TRUE(bare.m_BossMeterTexture.empty());
}

// Steps from the first entry, wrapping, hopping over the excluded marker.
TEST(VexilBoss, GetRandomMarkerWalksTheList)
{
    struct Case
    {
        const char* what;
        int         count, exclude, steps, expected; // exclude -1: none; expected -1: null
    };
    // The walk starts at entry 0, and a step that lands on the excluded marker moves on once more.
    // With three markers, entry 1 excluded and two steps it goes 0, 2, 0. With two markers and
    // entry 0 excluded, the first step reaches 1 and each later one hops over 0 back to 1. A draw
    // of no steps answers the first marker even when that is the excluded one.
    const Case cases[] = {
        {"no steps", 3, -1, 0, 0},
        {"no steps keep an excluded first", 3, 0, 0, 0},
        {"one step", 3, -1, 1, 1},
        {"one step over the excluded", 3, 1, 1, 2},
        {"two steps over the excluded", 3, 1, 2, 0},
        {"wrapping", 3, -1, 4, 1},
        {"the excluded last wraps to the first", 3, 2, 2, 0},
        {"most steps", 3, -1, 31, 1},
        {"one marker answers itself", 1, 0, 5, 0},
        {"two markers alternate", 2, 0, 3, 1},
        {"an empty list", 0, -1, 3, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        VexilRig               w;
        CVexilBoss             boss;
        // Sized once and never grown, so the addresses put in the boss's list stay valid.
        std::vector<CAIMarker> markers(size_t(c.count));
        for (CAIMarker& m : markers)
            boss.m_FiringPositions.push_back(&m);
        const CAIMarker* exclude = c.exclude >= 0 ? &markers[size_t(c.exclude)] : nullptr;
        // Seeded right before the call, after the rig and the boss are built, so that the walk
        // gets the first draw of the sequence.
        x_srand(SeedForSteps(c.steps));
        const CAIMarker* got = boss.GetRandomMarker(exclude);
        EXPECT_EQ(got, c.expected >= 0 ? &markers[size_t(c.expected)] : nullptr);
    }
}

TEST(VexilBoss, TheMarkerListHoldsTheLevelsTypeNineMarkers)
{
    VexilRig   w;
    CAIMarker* a     = w.AddPosition(vector3(5.0f, 0.0f, 0.0f), 1);
    CAIMarker* cover = w.AddCover(vector3(1.0f, 0.0f, 1.0f), 0);
    CAIMarker* b     = w.AddPosition(vector3(-5.0f, 0.0f, 0.0f), 2);
    VexilRig   other; // another level's position is not the boss's
    other.AddPosition(vector3(9.0f, 0.0f, 0.0f), 0);
    w.AddBoss();
    ASSERT_EQ(w.boss->m_FiringPositions.size(), 2u);
    // The order of the list is left open; only its members are checked.
    for (CAIMarker* m : w.boss->m_FiringPositions)
        EXPECT_TRUE(m == a || m == b);
    EXPECT_NE(w.boss->m_FiringPositions[0], cover);
}

TEST(VexilBoss, BeginTakesAPositionAndStartsFiring)
{
    VexilRig   w;
    // With a single position the random choice has one outcome. Its index of 2 selects the right
    // gun, hence the hand and mode expected below.
    CAIMarker* only = w.AddPosition(vector3(6.0f, 2.0f, -3.0f), 2, 90.0f);
    w.AddBoss();
    EXPECT_EQ(w.boss->SightTarget(), w.player);
    EXPECT_EQ(w.boss->m_pCurrentPosition, only);
    EXPECT_FLOAT_EQ(w.boss->m_Position.x, 6.0f);
    EXPECT_FLOAT_EQ(w.boss->m_Position.z, -3.0f);
    radian3 r;
    w.boss->GetRotations(&r);
    EXPECT_NEAR(r.yaw, 90.0f * 0.0174533f, 1e-4f);
    EXPECT_EQ(w.Mode(), CVexilBoss::MODE_FIRE_RIGHT);
    EXPECT_EQ(w.boss->m_GunHand, 1);
    EXPECT_FLOAT_EQ(w.boss->m_PhaseTimer, 4.0f);
    // The snapshot from which the loss during this round of firing is measured against the
    // allowance.
    EXPECT_FLOAT_EQ(w.boss->m_HealthAtFiringStart, 100.0f);
    EXPECT_EQ(w.boss->m_ModeBeforeDamage, CVexilBoss::MODE_RETURN_LEFT);
    ASSERT_NE(w.boss->CurrentWeapon(), nullptr);
    EXPECT_EQ(w.boss->CurrentWeapon()->m_LimitYaw, 0);
    EXPECT_EQ(w.boss->m_CurrentAttack, 1);
}

// Index 1 and 2 name the gun, 0 leaves it to a random bit, others set no mode.
TEST(VexilBoss, TheMarkerIndexPicksTheGun)
{
    struct Case
    {
        int index, hand, mode; // hand -1: either
    };
    // The hand is the index less one when the index is not 0: index 5 gives hand 4, which matches
    // neither gun, so the boss stays in the return mode. In the row for index 0 the mode is
    // unused, as the expected one follows from the hand drawn.
    const Case cases[] = {
        {1, 0, CVexilBoss::MODE_FIRE_LEFT},
        {2, 1, CVexilBoss::MODE_FIRE_RIGHT},
        {0, -1, 0},
        {5, 4, CVexilBoss::MODE_RETURN_LEFT},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        VexilRig w;
        w.AddPosition(vector3(5.0f, 0.0f, 0.0f), c.index);
        w.AddBoss();
        if (c.hand >= 0)
        {
            EXPECT_EQ(w.boss->m_GunHand, c.hand);
            EXPECT_EQ(w.Mode(), c.mode);
        }
        else
        {
            ASSERT_TRUE(w.boss->m_GunHand == 0 || w.boss->m_GunHand == 1);
            EXPECT_EQ(w.Mode(), w.boss->m_GunHand ? CVexilBoss::MODE_FIRE_RIGHT : CVexilBoss::MODE_FIRE_LEFT);
        }
    }
    // Over many draws index 0 gives both hands.
    VexilRig w;
    w.AddPosition(vector3(5.0f, 0.0f, 0.0f), 0);
    w.AddBoss();
    int hands[2] = {0, 0};
    // About 20 of the 40 draws should go to each hand; asking for more than 5 leaves ample room
    // for chance.
    for (int i = 0; i < 40; ++i)
    {
        w.boss->StartFiring();
        ++hands[w.boss->m_GunHand];
    }
    EXPECT_GT(hands[0], 5);
    EXPECT_GT(hands[1], 5);
}

// One update with the phase timer running out, by mode.
TEST(VexilBoss, ThePhaseTimerDrivesTheCycle)
{
    using B = CVexilBoss;
    struct Case
    {
        const char* what;
        int         mode, hand;
        int         next;  // -1: a fire mode at the new position
        float       timer; // after the update; -1: not checked
    };
    // A firing loop that runs out loads the reload time (2), a reload loop the hide time (3), and
    // a boss that moves on starts a new fire time (4). The last two modes are left by the end of
    // their animation, so their timer just runs below zero.
    const Case cases[] = {
        {"firing loop, left", B::MODE_FIRE_LEFT_LOOP, 0, B::MODE_RELOAD_LEFT, 2.0f},
        {"firing loop, right", B::MODE_FIRE_RIGHT_LOOP, 1, B::MODE_RELOAD_RIGHT, 2.0f},
        {"reload loop, left", B::MODE_RELOAD_LEFT_LOOP, 0, B::MODE_RETURN_LEFT, 3.0f},
        {"reload loop, right", B::MODE_RELOAD_RIGHT_LOOP, 1, B::MODE_RETURN_RIGHT, 3.0f},
        {"return", B::MODE_RETURN_RIGHT, 1, -1, 4.0f},
        {"grenade", B::MODE_GRENADE, 0, -1, 4.0f},
        {"major damage", B::MODE_MAJOR_DAMAGE_LEFT, 0, -1, 4.0f},
        {"reload start waits for its animation", B::MODE_RELOAD_LEFT, 0, B::MODE_RELOAD_LEFT, -1.0f},
        {"flinch waits for its animation", B::MODE_DAMAGE_RIGHT, 1, B::MODE_DAMAGE_RIGHT, -1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        VexilRig   w;
        // The two positions differ in side and in index, so both the place and the fire mode show
        // which one was taken.
        CAIMarker* left  = w.AddPosition(vector3(5.0f, 0.0f, 0.0f), 1);
        CAIMarker* right = w.AddPosition(vector3(-5.0f, 0.0f, 0.0f), 2);
        w.AddBoss();
        const CAIMarker* was = w.boss->m_pCurrentPosition;
        w.Enter(c.mode, c.hand);
        // Switched on by hand, so that the 0 expected after a firing loop must come from the
        // update.
        w.boss->CurrentWeapon()->m_AutoFire = 1;
        w.boss->Update(FactionRig::dt);
        if (c.next >= 0)
        {
            EXPECT_EQ(w.Mode(), c.next);
            EXPECT_EQ(w.boss->m_pCurrentPosition, was);
        }
        else
        {
            // Either position may be drawn, so the expected mode and place are derived from the
            // one the boss now holds.
            const bool isLeft = w.boss->m_pCurrentPosition == left;
            EXPECT_TRUE(isLeft || w.boss->m_pCurrentPosition == right);
            EXPECT_EQ(w.Mode(), isLeft ? B::MODE_FIRE_LEFT : B::MODE_FIRE_RIGHT);
            EXPECT_FLOAT_EQ(w.boss->m_Position.x, isLeft ? 5.0f : -5.0f);
        }
        if (c.timer >= 0.0f)
            EXPECT_FLOAT_EQ(w.boss->m_PhaseTimer, c.timer);
        else
            EXPECT_LT(w.boss->m_PhaseTimer, 0.0f); // keeps running down
        if (c.mode == B::MODE_FIRE_LEFT_LOOP || c.mode == B::MODE_FIRE_RIGHT_LOOP)
        {
            EXPECT_EQ(w.AutoFire(), 0);
        }
    }

    // Time left: nothing changes.
    VexilRig w;
    w.AddPosition(vector3(5.0f, 0.0f, 0.0f), 1);
    w.AddBoss();
    w.Enter(B::MODE_FIRE_LEFT_LOOP, 0, 1.0f);
    w.boss->Update(FactionRig::dt);
    EXPECT_EQ(w.Mode(), B::MODE_FIRE_LEFT_LOOP);
    // One step has been taken off the second it was given, and nothing else happened.
    EXPECT_FLOAT_EQ(w.boss->m_PhaseTimer, 1.0f - FactionRig::dt);
}

// Reloading faces the player when it stands within 15 degrees of the
// marker's heading, and keeps the marker's heading otherwise.
TEST(VexilBoss, StoppingFireTurnsToANearbyPlayer)
{
    struct Case
    {
        float playerDegrees;
        bool  turns;
    };
    for (const Case& c : {Case{10.0f, true}, Case{-14.0f, true}, Case{20.0f, false}})
    {
        SCOPED_TRACE(c.playerDegrees);
        VexilRig w;
        w.AddPosition(vector3(0.0f, 0.0f, 0.0f), 1);
        w.AddBoss();
        w.player->SetPosition(FactionRig::At(20.0f, c.playerDegrees));
        // The expected yaw is read before the boss turns. The marker itself faces 0, which is what
        // a player outside the angle leaves in place.
        const float a = w.boss->YawTo(w.player->m_Position);
        w.Enter(CVexilBoss::MODE_FIRE_LEFT_LOOP);
        w.boss->UpdateFiring();
        radian3 r;
        w.boss->GetRotations(&r);
        EXPECT_NEAR(r.yaw, c.turns ? a : 0.0f, 1e-5f);
    }
}

TEST(VexilBoss, EndOfAnimationByMode)
{
    using B = CVexilBoss;
    struct Case
    {
        int mode, hand, next, autoFire; // autoFire -1: not checked
    };
    // The start of firing passes into its loop and opens fire, the start of a reload goes straight
    // to the return, and a flinch goes back to the mode saved before it. The grenade, return and
    // loop modes ignore the event.
    const Case cases[] = {
        {B::MODE_FIRE_LEFT, 0, B::MODE_FIRE_LEFT_LOOP, 1},     {B::MODE_FIRE_RIGHT, 1, B::MODE_FIRE_RIGHT_LOOP, 1},
        {B::MODE_RELOAD_LEFT, 0, B::MODE_RETURN_LEFT, -1},     {B::MODE_RELOAD_RIGHT, 1, B::MODE_RETURN_RIGHT, -1},
        {B::MODE_DAMAGE_LEFT, 0, B::MODE_RELOAD_LEFT_LOOP, 0}, {B::MODE_GRENADE, 0, B::MODE_GRENADE, -1},
        {B::MODE_RETURN_LEFT, 0, B::MODE_RETURN_LEFT, -1},     {B::MODE_FIRE_LEFT_LOOP, 0, B::MODE_FIRE_LEFT_LOOP, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        VexilRig w;
        w.AddPosition(vector3(5.0f, 0.0f, 0.0f), 1);
        w.AddBoss();
        // Stands for the mode a hit interrupted. Being a reload loop, it also shows that the end
        // of a flinch does not open fire by itself.
        w.boss->m_ModeBeforeDamage = B::MODE_RELOAD_LEFT_LOOP;
        w.Enter(c.mode, c.hand, 1.0f);
        // Cleared first, so that a 1 afterwards was set by the end of the fire animation.
        w.boss->CurrentWeapon()->m_AutoFire = 0;
        w.boss->HandleEndOfAnimation();
        EXPECT_EQ(w.Mode(), c.next);
        if (c.autoFire >= 0)
        {
            EXPECT_EQ(w.AutoFire(), c.autoFire);
        }
        // The hide time (3) replaces the one second given by Enter, so the return lasts its full
        // period although the reload ended by animation and not by timer.
        if (c.mode == B::MODE_RELOAD_LEFT || c.mode == B::MODE_RELOAD_RIGHT)
        {
            EXPECT_FLOAT_EQ(w.boss->m_PhaseTimer, 3.0f);
        }
    }
}

// Which modes take a hit, and where a hit leads.
TEST(VexilBoss, DamageCountsWhileFiringReloadingOrFlinching)
{
    using B = CVexilBoss;
    struct Case
    {
        int  mode, hand;
        bool hidden, hurt;
        int  next;
    };
    // A hit counts in the fire, reload and flinch modes, and the gun hand picks the side of the
    // flinch. In the other modes, or while the boss is hidden, neither health nor mode changes.
    const Case cases[] = {
        {B::MODE_FIRE_LEFT, 0, false, true, B::MODE_DAMAGE_LEFT},
        {B::MODE_FIRE_RIGHT_LOOP, 1, false, true, B::MODE_DAMAGE_RIGHT},
        {B::MODE_RELOAD_LEFT_LOOP, 0, false, true, B::MODE_DAMAGE_LEFT},
        {B::MODE_RELOAD_RIGHT, 1, false, true, B::MODE_DAMAGE_RIGHT},
        {B::MODE_DAMAGE_LEFT, 0, false, true, B::MODE_DAMAGE_LEFT},
        {B::MODE_GRENADE, 0, false, false, B::MODE_GRENADE},
        {B::MODE_RETURN_RIGHT, 1, false, false, B::MODE_RETURN_RIGHT},
        {B::MODE_MAJOR_DAMAGE_LEFT, 0, false, false, B::MODE_MAJOR_DAMAGE_LEFT},
        {B::MODE_BOSS_IDLE, 0, false, false, B::MODE_BOSS_IDLE},
        {B::MODE_FIRE_LEFT_LOOP, 0, true, false, B::MODE_FIRE_LEFT_LOOP},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mode << (c.hidden ? " hidden" : ""));
        VexilRig w;
        w.AddPosition(vector3(5.0f, 0.0f, 0.0f), 1);
        w.AddBoss();
        w.Enter(c.mode, c.hand, 1.0f);
        w.boss->CurrentWeapon()->m_AutoFire = 1;
        if (c.hidden)
            w.boss->AddPublicSetting(CActor::PUBLIC_HIDDEN);
        w.Hit(10.0f);
        EXPECT_EQ(w.Health() < 100.0f, c.hurt);
        EXPECT_EQ(w.Mode(), c.next);
        // A hit during a flinch must not replace the saved mode, or the boss would resume the
        // flinch itself; so this row is left out of the check.
        if (c.hurt && c.mode != B::MODE_DAMAGE_LEFT)
        {
            EXPECT_EQ(w.boss->m_ModeBeforeDamage, c.mode);
            EXPECT_EQ(w.AutoFire(), 0);
        }
    }
}

// A flinch resumes what it interrupted unless the loss since the firing
// start passes the allowance (25 here).
TEST(VexilBoss, FlinchResumesOrBreaksOff)
{
    using B = CVexilBoss;
    struct Case
    {
        float allowance, second;
        int   afterSecond;
    };
    const Case cases[] = {
        {25.0f, 10.0f, B::MODE_DAMAGE_LEFT},       // 20 lost: plays on
        {25.0f, 15.0f, B::MODE_DAMAGE_LEFT},       // 25 lost: not above
        {25.0f, 16.0f, B::MODE_MAJOR_DAMAGE_LEFT}, // 26 lost
        {500.0f, 80.0f, B::MODE_DAMAGE_LEFT},      // never with more than its health
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.allowance << "/" << c.second);
        VexilRig w;
        w.AddPosition(vector3(5.0f, 0.0f, 0.0f), 1);
        // This FHA comes after the one in the common text and overrides it.
        w.AddBoss("MGP = 0\nFHA = " + std::to_string(c.allowance) + "\n");
        // Firing is entered the way the game does it, through the start animation into the loop,
        // so the loss is counted from the full 100.
        ASSERT_EQ(w.Mode(), B::MODE_FIRE_LEFT);
        w.boss->HandleEndOfAnimation();
        ASSERT_EQ(w.Mode(), B::MODE_FIRE_LEFT_LOOP);
        w.Hit(10.0f);
        ASSERT_EQ(w.Mode(), B::MODE_DAMAGE_LEFT);
        // A value that no period would load, so it shows that the second hit leaves the timer
        // alone and the resumed loop keeps the time it had left.
        w.boss->m_PhaseTimer = 1.5f;
        w.Hit(c.second);
        EXPECT_EQ(w.Mode(), c.afterSecond);
        if (c.afterSecond == B::MODE_MAJOR_DAMAGE_LEFT)
        {
            // Breaking off loads the hide time and stops the fire.
            EXPECT_FLOAT_EQ(w.boss->m_PhaseTimer, 3.0f);
            EXPECT_EQ(w.AutoFire(), 0);
        }
        else
        {
            EXPECT_FLOAT_EQ(w.boss->m_PhaseTimer, 1.5f);
            w.boss->HandleEndOfAnimation();
            EXPECT_EQ(w.Mode(), B::MODE_FIRE_LEFT_LOOP);
        }
    }
}

TEST(VexilBoss, GrenadeChanceDoublesBelowAThirdOfHealth)
{
    struct Case
    {
        float chance, health, hit;
        float after;
    };
    // The health left after the hit is compared with a third of 100. From 40, a hit of 7 leaves
    // 33, which is below 33.3, and the chance goes from 20 to 40; a hit of 6 leaves 34 and it
    // stays. A chance of 0 remains 0 when doubled.
    const Case cases[] = {
        {20.0f, 100.0f, 10.0f, 20.0f},
        {20.0f, 40.0f, 7.0f, 40.0f},
        {20.0f, 40.0f, 6.0f, 20.0f}, // 34 is not below
        {0.0f, 30.0f, 5.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.health << " - " << c.hit);
        VexilRig w;
        w.AddPosition(vector3(5.0f, 0.0f, 0.0f), 1);
        w.AddBoss("MGP = " + std::to_string(c.chance) + "\n");
        CActorHealth::Find(*w.boss)->SetHealth(c.health, 1, 0);
        w.Enter(CVexilBoss::MODE_FIRE_LEFT_LOOP, 0, 1.0f);
        w.Hit(c.hit);
        EXPECT_FLOAT_EQ(w.boss->m_CurrentGrenadeChance, c.after);
    }

    // Even an ignored hit (while ducked back) doubles it.
    VexilRig w;
    w.AddPosition(vector3(5.0f, 0.0f, 0.0f), 1);
    w.AddBoss("MGP = 20\n");
    CActorHealth::Find(*w.boss)->SetHealth(30.0f, 1, 0);
    w.Enter(CVexilBoss::MODE_RETURN_LEFT, 0, 1.0f);
    w.Hit(5.0f);
    EXPECT_FLOAT_EQ(w.Health(), 30.0f);
    EXPECT_FLOAT_EQ(w.boss->m_CurrentGrenadeChance, 40.0f);
}

// The share of grenade throws over many position changes.
TEST(VexilBoss, GrenadeShareFollowsTheChance)
{
    struct Case
    {
        float chance;
        int   low, high; // throws out of 200
    };
    // At 50 in 100 about 100 throws are expected, with a standard deviation near 7, so the limits
    // lie about four deviations out. At 0 and 100 the count is exact.
    for (const Case& c : {Case{0.0f, 0, 0}, Case{50.0f, 70, 130}, Case{100.0f, 200, 200}})
    {
        SCOPED_TRACE(c.chance);
        VexilRig w;
        w.AddPosition(vector3(5.0f, 0.0f, 0.0f), 1);
        w.AddBoss("MGP = " + std::to_string(c.chance) + "\n");
        int throws = 0;
        for (int i = 0; i < 200; ++i)
        {
            w.boss->StartFiring();
            throws += w.Mode() == CVexilBoss::MODE_GRENADE;
        }
        EXPECT_GE(throws, c.low);
        EXPECT_LE(throws, c.high);
        if (c.chance == 100.0f)
        {
            // The grenade is attack 2, where gunfire is attack 1.
            EXPECT_EQ(w.boss->m_CurrentAttack, 2);
        }
    }
}

TEST(VexilBoss, HiddenItNeitherCountsNorTakesDamage)
{
    VexilRig w;
    w.AddPosition(vector3(5.0f, 0.0f, 0.0f), 1);
    w.AddBoss();
    // Visible, the boss would run this timer out in its first update and start reloading;
    // unchanged after ten, it shows that hidden time does not count.
    w.Enter(CVexilBoss::MODE_FIRE_LEFT_LOOP, 0, 0.001f);
    w.boss->AddPublicSetting(CActor::PUBLIC_HIDDEN);
    for (int i = 0; i < 10; ++i)
        w.boss->Update(FactionRig::dt);
    EXPECT_EQ(w.Mode(), CVexilBoss::MODE_FIRE_LEFT_LOOP);
    EXPECT_FLOAT_EQ(w.boss->m_PhaseTimer, 0.001f);
    w.Hit(50.0f);
    EXPECT_FLOAT_EQ(w.Health(), 100.0f);
}

TEST(VexilBoss, AtNoHealthItEndsItself)
{
    VexilRig w;
    w.AddPosition(vector3(5.0f, 0.0f, 0.0f), 1);
    w.AddBoss();
    // First an update in full health, to show that the end comes from the missing health and not
    // from updating.
    w.boss->Update(FactionRig::dt);
    EXPECT_FALSE(w.boss->m_PrivateFlags & CActor::PRIVATE_ENDED);
    // Set directly and not through a hit, so it is Update that notices the empty health.
    CActorHealth::Find(*w.boss)->SetHealth(0.0f, 1, 0);
    w.boss->Update(FactionRig::dt);
    EXPECT_TRUE(w.boss->m_PrivateFlags & CActor::PRIVATE_ENDED);
    EXPECT_TRUE(w.boss->IsHidden());
}

// A level without firing positions: one warning, no move and no fire.
TEST(VexilBoss, WithoutPositionsItStaysAndHoldsFire)
{
    VexilRig  w;
    // Only the increase is checked, so warnings given while the rig was built do not matter.
    const int before = w.game.WarningCount();
    // Added without AddBoss to give it a place of its own, so the rig's pointer has to be set by
    // hand for Mode and AutoFire to work.
    w.boss           = w.Add<CVexilBoss>(std::string(VexilTags) + "MGP = 0\n", vector3(1.0f, 0.0f, 2.0f));
    EXPECT_EQ(w.game.WarningCount(), before + 1);
    EXPECT_EQ(w.boss->m_pCurrentPosition, nullptr);
    EXPECT_EQ(w.Mode(), CVexilBoss::MODE_RETURN_LEFT);
    // In the return mode an expired timer sends the boss to a new position, so these updates give
    // it the chance to look again. It must neither repeat the warning nor leave its place.
    for (int i = 0; i < 600; ++i)
        w.boss->Update(FactionRig::dt);
    EXPECT_EQ(w.game.WarningCount(), before + 1);
    EXPECT_EQ(w.Mode(), CVexilBoss::MODE_RETURN_LEFT);
    EXPECT_FLOAT_EQ(w.boss->m_Position.x, 1.0f);
    EXPECT_FLOAT_EQ(w.boss->m_Position.z, 2.0f);
    EXPECT_EQ(w.AutoFire(), 0);
}
