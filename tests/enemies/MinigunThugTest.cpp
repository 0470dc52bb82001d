// The minigun gunner: its tables over the attacking enemy's, the fire modes
// the helicopter gives it, its arc of fire, and its fall when it dies.
#include "enemies/bosses/MinigunThug.h"

#include "FactionRig.h"
#include "actors/DamageInfo.h"
#include "collision/BasicPhysics.h"

namespace
{
// A gun in slots 1-3 that never runs dry.
CMinigunThug* AddGunner(FactionRig& w, const std::string& more = "")
{
    // The extra tags come last, so a caller can pass one without a closing newline. All three
    // slots need a gun because the tests expect attacks 2 and 3 to be selected.
    return w.Add<CMinigunThug>("RNm1 = \"$/fists.atr\"\nRNm2 = \"$/fists.atr\"\nRNm3 = \"$/fists.atr\"\n" + more);
}
} // namespace

TEST(MinigunThug, TablesHangUnderTheAttackingEnemy)
{
    const struct
    {
        int         id;
        const char* name;
    } rows[] = {{52, "MINIGUNTHUG_Attack"}, {53, "MINIGUNTHUG_Idle"}, {55, "MINIGUNTHUG_Death"}};
    for (int i = 0; i < 3; ++i)
    {
        const CActorModeInfo& row = CMinigunThug::m_ModeTable[i];
        EXPECT_EQ(row.m_Id, rows[i].id);
        EXPECT_STREQ(row.m_Name, rows[i].name);
        EXPECT_EQ(row.m_Priority, 500);
        EXPECT_EQ(row.m_Flags, 0u);
        EXPECT_TRUE(row.m_Setup && row.m_Advance && row.m_Exit);
    }
    EXPECT_EQ(CMinigunThug::m_ModeTable[3].m_Id, 0);
    EXPECT_EQ(CMinigunThug::m_ModeHierarchy.m_pParent, &CAttackingEnemyAI::m_ModeHierarchy);

    const CActorModeInfo& attack = CMinigunThug::m_StateTable[0];
    EXPECT_EQ(attack.m_Id, 9);
    EXPECT_STREQ(attack.m_Name, "Attack");
    EXPECT_EQ(attack.m_Priority, 0);
    EXPECT_EQ(attack.m_Flags, 0x40000000u);
    // The closing null is part of the list, so the loop of four checks the end of the table as
    // well as the three tasks.
    const ModeTaskFunction tasks[] = {&CTargettingEnemyAI::TaskDetectTargets, &CTargettingEnemyAI::TaskSelectTarget,
                                      &CBaseAI::TaskVisionCheck, nullptr};
    ASSERT_NE(attack.m_Tasks, nullptr);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(attack.m_Tasks[i], tasks[i]) << i;
    EXPECT_EQ(CMinigunThug::m_StateTable[1].m_Id, 0);
    EXPECT_EQ(CMinigunThug::m_StateHierarchy.m_pParent, &CAttackingEnemyAI::m_StateHierarchy);

    EXPECT_STREQ(CMinigunThug::MemberProperties[0].tag, "DRT");
    EXPECT_EQ(CMinigunThug::MemberProperties[1].tag, nullptr);

    // Its own Attack row stands in front of the inherited one.
    CMinigunThug gunner;
    // The parent's table has an Attack row too. Finding this one by id and by name shows that the
    // search begins with the gunner's own rows.
    EXPECT_EQ(gunner.StateInfo(9), &attack);
    EXPECT_EQ(gunner.StateInfo("Attack"), &attack);
    EXPECT_EQ(gunner.m_FallLeft, 0);
    EXPECT_EQ(gunner.m_FireModeTimer, 5.0f);
    EXPECT_EQ(gunner.m_RocketDelay, 5.0f);
    EXPECT_EQ(gunner.m_BurstInterval, 0.5f);
}

TEST(MinigunThug, RocketWindUpStartsOnceAndFiresAfterTheDelay)
{
    FactionRig    w;
    CMinigunThug* g = AddGunner(w, "DRT = 1.5");
    EXPECT_EQ(g->m_RocketDelay, 1.5f);
    auto* helo = new CHeloBoss;
    w.level.AddActor(helo, nullptr);
    w.AddPlayer(FactionRig::At(10.0f));

    // The request is not kept as a mode: it turns into the wind-up within this call, loads the
    // timer with the DRT delay and selects slot 2.
    g->SetFireMode(CMinigunThug::FIRE_ROCKET_REQUEST);
    EXPECT_EQ(g->m_FireMode, CMinigunThug::FIRE_ROCKET_WINDUP);
    EXPECT_EQ(g->m_FireModeTimer, 1.5f);
    EXPECT_EQ(g->StateId(), CBaseEnemyAI::STATE_DO_NOTHING);
    EXPECT_EQ(g->m_CurrentAttack, 2);

    w.Step({g});
    // One step is taken first so that the time left differs from the full delay. A restart by
    // either of the following calls would then put 1.5 back and be seen.
    const float left = g->m_FireModeTimer;
    EXPECT_LT(left, 1.5f);
    // A second request while winding up does not restart the delay.
    g->SetFireMode(CMinigunThug::FIRE_ROCKET_REQUEST);
    EXPECT_EQ(g->m_FireModeTimer, left);
    g->SetFireMode(CMinigunThug::FIRE_ROCKET_WINDUP);
    EXPECT_EQ(g->m_FireModeTimer, left);

    // The count starts at 1 for the step already taken. The cap of 200 ends the loop if the
    // wind-up should not finish, and the mode check after it then fails.
    int frames = 1;
    while (g->m_FireMode == CMinigunThug::FIRE_ROCKET_WINDUP && frames < 200)
    {
        w.Step({g});
        ++frames;
    }
    EXPECT_EQ(g->m_FireMode, CMinigunThug::FIRE_OFF);
    // Frames do not land exactly on 1.5 seconds, so two frames either way are allowed.
    EXPECT_NEAR(frames * FactionRig::dt, 1.5f, 2 * FactionRig::dt);
    // The rocket leaves its mark on the helicopter and not on the gunner. The test did not call
    // GetHelo, so the gunner has found the helicopter by itself.
    EXPECT_EQ(helo->m_RocketSide, 1);
    EXPECT_EQ(g->m_Helo.get(), helo);
}

TEST(MinigunThug, FiresOnlyWithinFortyFiveDegreesEitherSide)
{
    // The gunner faces -z; a player on the diagonal is exactly 45 degrees off.
    const struct
    {
        float x, z;
        bool  fires;
    } cases[] = {{0, -10, true}, {-5, -10, true}, {5, -10, true}, {-10, -10, false}, {10, -10, false}, {10, 0, false}};
    for (const auto& c : cases)
    {
        FactionRig    w;
        CMinigunThug* g = AddGunner(w);
        w.AddPlayer(vector3(c.x, 0.0f, c.z));
        g->SetFireMode(CMinigunThug::FIRE_MINIGUN);
        w.Step({g});
        EXPECT_EQ(g->StateId() == CAttackingEnemyAI::STATE_ATTACK, c.fires) << c.x << "," << c.z;
        // Not firing has to show as the gunner's own idle mode, so each case checks both sides of
        // the choice.
        EXPECT_EQ(FactionRig::Mode(*g) == CMinigunThug::MODE_MINIGUN_IDLE, !c.fires) << c.x << "," << c.z;
    }
}

TEST(MinigunThug, BurstsRestartTheirTimer)
{
    FactionRig    w;
    CMinigunThug* g = AddGunner(w);
    w.AddPlayer(FactionRig::At(10.0f));
    g->SetFireMode(CMinigunThug::FIRE_BURSTS);
    EXPECT_EQ(g->m_CurrentAttack, 3);
    EXPECT_EQ(g->m_FireModeTimer, 0.5f);
    int bursts = 0;
    for (int i = 0; i < 50; ++i)
    {
        const float before = g->m_FireModeTimer;
        w.Step({g});
        // The timer counts down, so a value higher than before the step means that it was
        // restarted, which is counted as one burst.
        bursts += g->m_FireModeTimer > before;
    }
    EXPECT_EQ(bursts, 1); // 50 frames: a burst every 0.5 s
    g->SetFireMode(CMinigunThug::FIRE_OFF);
    EXPECT_EQ(g->StateId(), CBaseEnemyAI::STATE_DO_NOTHING);
}

TEST(MinigunThug, DamageRecordsDoNothing)
{
    FactionRig    w;
    CMinigunThug* g = AddGunner(w);
    // The damage is five times the gunner's health of 100, so it would not go unnoticed if it were
    // applied.
    CDamageInfo   info(500.0f, 0);
    g->HandleDamage(info, 1);
    EXPECT_EQ(g->Health(), 100.0f);
    EXPECT_EQ(g->m_IsDead, 0);
}

TEST(MinigunThug, FallVelocityTurnsByPitchThenYawThenRoll)
{
    // A quarter turn in radians moves each part of the velocity onto another axis, so the expected
    // vectors can be read off by hand.
    const float h = 1.5707963f;
    const struct
    {
        bool    left;
        radian3 angles;
        vector3 expected;
    } cases[] = {
        {false, radian3(0, 0, 0), vector3(4, -9.8f, 0)},  {true, radian3(0, 0, 0), vector3(-4, -9.8f, 0)},
        {false, radian3(0, h, 0), vector3(0, -9.8f, -4)}, // yaw: x goes to -z
        {false, radian3(h, 0, 0), vector3(4, 0, -9.8f)},  // pitch: down goes to -z
        {false, radian3(0, 0, h), vector3(9.8f, 4, 0)},   // roll: x goes to y, down to +x
        {false, radian3(h, h, 0), vector3(-9.8f, 0, -4)}, // pitch first, then yaw
    };
    for (const auto& c : cases)
    {
        // The throw starts as 4 to the side and 9.8 down. In the last row the pitch makes (4,
        // -9.8, 0) into (4, 0, -9.8), and the yaw then makes that (-9.8, 0, -4). Yaw first would
        // end at (0, 4, -9.8), so this row settles the order of the two.
        const vector3 v = CMinigunThug::FallVelocity(c.left, &c.angles);
        EXPECT_NEAR(v.x, c.expected.x, 1e-4f);
        EXPECT_NEAR(v.y, c.expected.y, 1e-4f);
        EXPECT_NEAR(v.z, c.expected.z, 1e-4f);
    }
    // With no angles given the vector is not turned, so exact comparison is possible; the turned
    // cases need a tolerance for rounding.
    const vector3 plain = CMinigunThug::FallVelocity(false, nullptr);
    EXPECT_EQ(plain.x, 4.0f);
    EXPECT_EQ(plain.y, -9.8f);
}

TEST(MinigunThug, DeathThrowsItOutAndEndsItAfterFiveSeconds)
{
    FactionRig w;
    auto*      helo = new CHeloBoss;
    w.level.AddActor(helo, nullptr);
    // With the helicopter turned a quarter to the side, the sideways 4 must come out as -4 on z.
    helo->SetRotations(0.0f, 1.5707963f, 0.0f);
    CMinigunThug* g = AddGunner(w);
    g->GetHelo();
    g->SelectDeathMode();
    EXPECT_EQ(g->m_IsDead, 1);
    EXPECT_EQ(FactionRig::Mode(*g), CMinigunThug::MODE_MINIGUN_DEATH);
    ASSERT_NE(g->m_pPhysics, nullptr);
    EXPECT_NEAR(g->m_pPhysics->m_Velocity.z, -4.0f, 1e-4f);
    EXPECT_EQ(g->m_FallTime, 5.0f);
    // The two calls add up to 4.9 and then 5.1 seconds, one on each side of the fall time of 5.
    g->AdvanceFallingDeathMode(4.9f);
    EXPECT_EQ(FactionRig::Mode(*g), CMinigunThug::MODE_MINIGUN_DEATH);
    g->AdvanceFallingDeathMode(0.2f);
    EXPECT_EQ(FactionRig::Mode(*g), CBaseEnemyAI::MODE_DEATH);

    // Without its helicopter it still falls, unturned.
    FactionRig    bare;
    CMinigunThug* h = AddGunner(bare);
    EXPECT_EQ(h->GetHelo(), nullptr);
    // The setup is called directly here, since the point is the throw itself when GetHelo finds
    // nothing.
    h->SetupFallingDeathMode();
    ASSERT_NE(h->m_pPhysics, nullptr);
    EXPECT_EQ(h->m_pPhysics->m_Velocity.x, 4.0f);
    EXPECT_EQ(h->m_pPhysics->m_Velocity.z, 0.0f);
}

TEST(MinigunThug, DiesSeatedWhileTheHelicopterStrafes)
{
    FactionRig w;
    auto*      helo = new CHeloBoss;
    w.level.AddActor(helo, nullptr);
    // The state id is written directly, so the helicopter counts as strafing without the state's
    // setup being run.
    helo->m_StateId = CHeloBoss::STATE_STRAFE;
    CMinigunThug* g = AddGunner(w);
    g->GetHelo();
    g->SelectDeathMode();
    EXPECT_EQ(FactionRig::Mode(*g), CBaseEnemyAI::MODE_DEATH);
    EXPECT_EQ(g->m_FallTime, 0.0f); // not thrown
}
