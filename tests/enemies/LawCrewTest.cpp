// The law crew: its tables in front of the common enemy's, its aimed shots in
// the open and from cover, the bursts, its reloads in cover, a new target
// and its share of the faction's task selection.
#include "enemies/factions/LawCrew.h"

#include "FactionRig.h"

namespace
{
// Text that every crew in these tests starts from. It ends in a newline because a test's own keys
// are appended directly; without it the first of them would run into the AtMd line.
const char* const CrewTags = "RNm1 = \"$/shotgun.atr\"\nWRg1 = 30\nARDi = 10\nCVRR = 10\nAtMd = 0\n";

CLawCrew* AddCrew(FactionRig& w, const std::string& more = "") { return w.Add<CLawCrew>(std::string(CrewTags) + more); }

// One expected row of the mode table. The callbacks and the task list have no column here, since
// the loop checks them the same way for every row.
struct CrewModeRow
{
    int         id;
    const char* name;
    int         priority;
    u32         flags;
};
} // namespace

TEST(LawCrew, TablesStandInFrontOfTheCommonEnemy)
{
    // Rows stand in table order, not id order: 112 comes fourth, after 113 to 115. The loop
    // compares by index, so moving a row in the table fails here even when its contents stay the
    // same.
    const CrewModeRow rows[] = {
        {113, "AimedDuckShoot", 500, 0x00600000},  {114, "AimedRightShoot", 500, 0x00400000},
        {115, "AimedLeftShoot", 500, 0x00400000},  {112, "AimedShoot", 500, 0x04080000},
        {116, "CoverLeftReload", 700, 0x00400000}, {117, "CoverRightReload", 700, 0x00400000},
        {118, "CoverDuckReload", 700, 0x00400000}, {119, "Counter", 1100, 0x01800000},
    };
    const CActorModeInfo* modes = CLawCrew::m_ModeTable;
    for (int i = 0; i < 8; ++i)
    {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(modes[i].m_Id, rows[i].id);
        EXPECT_STREQ(modes[i].m_Name, rows[i].name);
        EXPECT_EQ(modes[i].m_Priority, rows[i].priority);
        EXPECT_EQ(modes[i].m_Flags, rows[i].flags);
        EXPECT_TRUE(modes[i].m_Setup && modes[i].m_Advance && modes[i].m_Exit);
        EXPECT_EQ(modes[i].m_Tasks, nullptr);
    }
    // Id 0 closes the table, so this also proves that no ninth mode was added.
    EXPECT_EQ(modes[8].m_Id, 0);
    // The crew has its own rows for these modes but shares the set-up code of the common enemy:
    // index 4 is CoverLeftReload, index 7 is Counter.
    EXPECT_EQ(modes[4].m_Setup, &CBadguy::ReloadSetup);
    EXPECT_EQ(modes[7].m_Setup, &CBadguy::CounterSetup);
    // The crew adds no states. Its state table begins with the closing row, so a state lookup has
    // to be answered by the parent hierarchy.
    EXPECT_EQ(CLawCrew::m_StateTable[0].m_Id, 0);
    EXPECT_EQ(CLawCrew::m_ModeHierarchy.m_pParent, &CBadguy::m_ModeHierarchy);
    EXPECT_EQ(CLawCrew::m_StateHierarchy.m_pParent, &CBadguy::m_StateHierarchy);

    // Its own row wins; the common enemy's rows stay reachable behind it.
    CLawCrew crew;
    // The table spells it "Counter", so the lookup by name must ignore case.
    EXPECT_TRUE(crew.SetMode("counter"));
    EXPECT_EQ(FactionRig::Mode(crew), 119);
    // None of the crew's eight rows is called "Reload", only the three cover reloads are, so the
    // search passes on to the parent and finds mode 81.
    EXPECT_TRUE(crew.SetMode("Reload"));
    EXPECT_EQ(FactionRig::Mode(crew), 81);
    EXPECT_STREQ(crew.StateName(15), "Reload");
}

// No defaults of its own: a type that leaves a key out gets zero; angles
// are read in degrees.
TEST(LawCrew, PropertiesStartAtZeroAndReadDegrees)
{
    FactionRig w;
    CLawCrew*  bare = AddCrew(w);
    EXPECT_EQ(bare->m_AttackInaccuracyYaw, 0.0f);
    EXPECT_EQ(bare->m_AttackInaccuracyPitch, 0.0f);
    EXPECT_EQ(bare->m_AimedInaccuracyYaw, 0.0f);
    EXPECT_EQ(bare->m_AimedInaccuracyPitch, 0.0f);
    EXPECT_EQ(bare->m_AimedShotChance, 0);

    CLawCrew* crew = AddCrew(w, "ALRI = 10\nAUDI = 20\nMLRI = 1\nMUDI = 2\nAAtC = 75\n");
    // ALRI and MLRI fill the yaw fields, AUDI and MUDI the pitch fields. 10 degrees is 10 * pi /
    // 180 = 0.174533 radians. The chance is a plain percentage and is not converted.
    EXPECT_NEAR(crew->m_AttackInaccuracyYaw, 0.174533f, 1e-6f);
    EXPECT_NEAR(crew->m_AttackInaccuracyPitch, 0.349066f, 1e-6f);
    EXPECT_NEAR(crew->m_AimedInaccuracyYaw, 0.0174533f, 1e-7f);
    EXPECT_NEAR(crew->m_AimedInaccuracyPitch, 0.0349066f, 1e-7f);
    EXPECT_EQ(crew->m_AimedShotChance, 75);
}

TEST(LawCrew, ShotsAreOrdinaryOrAimedByTheDraw)
{
    // A negative yawDegrees skips the inaccuracy check, and a wanted of 0 skips the shot count
    // check.
    struct Case
    {
        const char* name;
        int         chance;
        int         slot;
        int         mode;
        float       yawDegrees; // the inaccuracy set
        int         wanted;     // 0: left as the weapon's
    };
    const Case cases[] = {
        {"chance 100: always aimed", 100, 1, 112, 1.0f, 3},
        {"chance 0: always ordinary", 0, 1, 47, 10.0f, 0},
        {"slot 2 plays its own mode, no draw", 100, 2, 48, -1.0f, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FactionRig w;
        // The ordinary yaw is 10 degrees and the aimed yaw 1, so the inaccuracy left on the crew
        // shows which kind of shot was chosen, independently of the mode.
        CLawCrew*  crew = AddCrew(w, "ALRI = 10\nMLRI = 1\nUPr2 = 1\nWRg2 = 30\nAAtC = " + std::to_string(c.chance));
        crew->SetSightTarget(w.AddTarget(FactionRig::At(5.0f)));
        // Gives slot 2 a mode that differs from both 47 and 112. With a chance of 100 the crew
        // would aim from slot 1, so ending in 48 shows that the chance is not applied to this
        // slot.
        crew->m_Attacks[2].m_Mode = 48;
        crew->SelectCurrentAttack(u8(c.slot));
        // Cleared so that the 3 expected for an aimed shot can only have been written by Shoot.
        crew->m_ShotsWanted = 0;
        crew->Shoot();
        EXPECT_EQ(FactionRig::Mode(*crew), c.mode);
        if (c.yawDegrees >= 0.0f)
        {
            EXPECT_NEAR(crew->m_AttackInaccuracy[0], c.yawDegrees * 0.0174533f, 1e-6f);
        }
        if (c.wanted)
        {
            EXPECT_EQ(crew->m_ShotsWanted, c.wanted);
        }
    }

    // At 50 the seeded generator decides: x_irand(1, 100) <= 50 is aimed.
    FactionRig w;
    CLawCrew*  crew = AddCrew(w, "AAtC = 50\n");
    crew->SetSightTarget(w.AddTarget(FactionRig::At(5.0f)));
    for (int seed = 1; seed <= 6; ++seed)
    {
        // Replays the draws Shoot is expected to make, in the same order: first the weapon's shot
        // count, then the percentage. An extra draw in Shoot, or a swapped order, would shift the
        // second number and change the predicted mode. The upper bound is raised to the minimum
        // when it is smaller, so a minimum of 3 and a maximum of 1 draws from 3 to 3.
        x_srand(u32(seed));
        CAIWeapon* weapon = crew->CurrentWeapon();
        ASSERT_NE(weapon, nullptr);
        (void)x_irand(weapon->m_MinShots,
                      weapon->m_MinShots > weapon->m_MaxShots ? weapon->m_MinShots : weapon->m_MaxShots);
        const bool aimed = x_irand(1, 100) <= 50;
        // The same seed again, so that Shoot sees the numbers just predicted.
        x_srand(u32(seed));
        // One crew serves all six seeds, so it must leave the shooting mode of the previous round
        // first.
        crew->SetMode(1);
        crew->Shoot();
        EXPECT_EQ(FactionRig::Mode(*crew), aimed ? 112 : 47) << seed;
    }
}

// An aimed burst plays again while shots are wanted, the target stays
// within 60 degrees and the weapon has ammunition; then the token goes.
TEST(LawCrew, AimedBurstRepeatsWithinItsLimits)
{
    struct Case
    {
        const char* name;
        int         fired;
        float       targetDegrees;
        bool        empty;
        bool        again;
    };
    const Case cases[] = {
        {"one of three fired", 1, 0.0f, false, true},    {"all three fired", 3, 0.0f, false, false},
        {"target at 50 degrees", 1, 50.0f, false, true}, {"target at 70 degrees", 1, 70.0f, false, false},
        {"weapon empty", 1, 0.0f, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FactionRig w;
        CLawCrew*  crew = AddCrew(w, "AAtC = 100\n");
        crew->SetSightTarget(w.AddTarget(FactionRig::At(5.0f, c.targetDegrees)));
        // Taken before the burst starts; otherwise finding the token gone at the end would prove
        // nothing.
        ASSERT_TRUE(crew->RequestAttackToken(0));
        crew->Shoot();
        ASSERT_EQ(FactionRig::Mode(*crew), 112);
        // Written by hand instead of playing the burst. Three shots are wanted, so 1 leaves some
        // to fire and 3 ends it.
        crew->m_ShotsFired = s16(c.fired);
        // Emptied only after Shoot, so the burst starts normally and the lack of ammunition is met
        // at the end of the animation.
        if (c.empty)
            crew->CurrentWeapon()->m_ClipCount = 0;
        crew->HandleEndOfAnimation();
        EXPECT_EQ(FactionRig::Mode(*crew) == 112, c.again);
        EXPECT_EQ(bool(crew->m_HoldsAttackToken), c.again);
    }
}

TEST(LawCrew, CoverPopOutsChooseOrdinaryOrAimedShots)
{
    // out is the pop-out mode, shot the mode that must follow it. A post of 0 marks an ordinary
    // shot, whose row ends after the inaccuracy check.
    struct Case
    {
        int out;
        int chance;
        int shot;
        int post; // after the last aimed shot
    };
    const Case cases[] = {
        {53, 0, 54, 0}, {63, 0, 64, 0}, {58, 0, 59, 0}, {53, 100, 113, 55}, {63, 100, 114, 65}, {58, 100, 115, 60},
    };
    for (const Case& c : cases)
    {
        // Packs both values into one number: mode 53 with chance 100 shows as 53100.
        SCOPED_TRACE(c.out * 1000 + c.chance);
        FactionRig w;
        CLawCrew*  crew = AddCrew(w, "ALRI = 10\nMLRI = 1\nAAtC = " + std::to_string(c.chance));
        crew->SetSightTarget(w.AddTarget(FactionRig::At(5.0f)));
        ASSERT_TRUE(crew->RequestAttackToken(0));
        // One shot is set up for the pop-out. An aimed choice must replace it with 3, which is
        // checked below.
        crew->m_PopoutShots = 1;
        crew->m_PopoutCount = 0;
        ASSERT_TRUE(crew->SetMode(c.out));
        crew->HandleEndOfAnimation();
        EXPECT_EQ(FactionRig::Mode(*crew), c.shot);
        if (!c.post)
        {
            EXPECT_NEAR(crew->m_AttackInaccuracy[0], 0.174533f, 1e-6f);
            continue;
        }
        EXPECT_NEAR(crew->m_AttackInaccuracy[0], 0.0174533f, 1e-6f);
        EXPECT_EQ(crew->m_PopoutShots, 3);
        // Three aimed shots, then the post-shot wait and the token freed.
        crew->HandleEndOfAnimation();
        crew->HandleEndOfAnimation();
        // Two ends of animation have replayed the same aimed mode with the token kept. The third
        // leaves it: from 53 the path is 113, 113, 113, then 55.
        EXPECT_EQ(FactionRig::Mode(*crew), c.shot);
        EXPECT_TRUE(crew->m_HoldsAttackToken);
        crew->HandleEndOfAnimation();
        EXPECT_EQ(FactionRig::Mode(*crew), c.post);
        EXPECT_FALSE(crew->m_HoldsAttackToken);
    }
}

TEST(LawCrew, ReloadsByPostureAndRefills)
{
    // Pairs of current mode and expected reload mode. 52, 62 and 57 lead to the duck, right and
    // left cover reloads; 46 and 1 lead to the common enemy's 81.
    const int  cases[][2] = {{52, 118}, {62, 117}, {57, 116}, {46, 81}, {1, 81}};
    FactionRig w;
    CLawCrew*  crew = AddCrew(w);
    for (const auto& c : cases)
    {
        ASSERT_TRUE(crew->SetMode(c[0]));
        EXPECT_EQ(crew->GetReloadMode(), c[1]) << c[0];
    }
    for (int reload : {116, 117, 118})
    {
        // Emptied in every round, because the round before has refilled it.
        crew->PrimaryWeapon()->m_ClipCount = 0;
        ASSERT_TRUE(crew->SetMode(reload));
        // The refill is expected by the end of the reload animation, which also has to move the
        // crew out of the reload mode.
        crew->HandleEndOfAnimation();
        EXPECT_TRUE(crew->PrimaryWeapon()->IsAmmoFull()) << reload;
        EXPECT_NE(FactionRig::Mode(*crew), reload);
    }
}

// A new target sends it to cover, except in an uninterrupted state other
// than a goto or a shoot-at with the break-off switch.
TEST(LawCrew, NewTargetTakesCover)
{
    struct Case
    {
        int  state;
        bool breakOff;
        int  after;
    };
    // State 2 appears twice to isolate the switch: without it the crew stays in 2, with it the
    // crew goes to 13. States 5, 8 and 9 give way without the switch.
    const Case cases[] = {
        {5, false, 13}, {8, false, 13}, {9, false, 13}, {2, false, 2}, {2, true, 13}, {12, true, 13},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.state * 10 + c.breakOff);
        FactionRig w;
        CLawCrew*  crew = AddCrew(w);
        crew->SetSightTarget(w.AddTarget(FactionRig::At(5.0f)));
        ASSERT_TRUE(crew->SetState(c.state));
        crew->m_BreakOff    = c.breakOff;
        // Cleared so that a nonzero value afterwards comes from AcquiredNewTarget, which must set
        // it exactly when the crew ends in state 13.
        crew->m_SearchAgain = 0;
        crew->AcquiredNewTarget();
        EXPECT_EQ(crew->StateId(), c.after);
        EXPECT_EQ(crew->m_SearchAgain != 0, c.after == 13);
    }

    // The shared task selection runs as its task: no sight target in an
    // attack sends it back to its default state.
    FactionRig w;
    CLawCrew*  crew = AddCrew(w);
    ASSERT_TRUE(crew->SetState(9));
    // The returned 1 goes with the state change: the crew has no sight target, so it cannot stay
    // in state 9.
    EXPECT_EQ(crew->SelectTask(), 1);
    EXPECT_EQ(crew->StateId(), crew->ReturnState());
}
