// The Vexil militia: its tables, surrounding (three melee positions, then
// holding off), striking only with a token, charging when hurt.
#include "enemies/factions/VexilMilitia.h"

#include "FactionRig.h"

#include <cmath>

namespace
{
// The base text ends in a newline, so the tags in more start on a line of their own and a test
// names only the ones it is about.
CVexilMilitia* AddVexilMilitia(FactionRig& w, const vector3& p, const std::string& more = "")
{
    return w.Add<CVexilMilitia>("RNm1 = \"$/fists.atr\"\nWRg1 = 2\nARDi = 1.5\nNoAc = 1\n" + more, p);
}

// Leaves out y, so a difference in height between a melee position and the target does not count
// as distance.
float VexilHorizontal(const vector3& a, const vector3& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z));
}
} // namespace

// Pins the ids, priorities and flags as plain numbers because the tests below use the same numbers
// directly, such as 16 for Surround and 113 for a charge.
TEST(VexilMilitia, TablesStandInFrontOfTheCommonEnemy)
{
    const struct
    {
        int         id;
        const char* name;
        int         priority;
        u32         flags;
    } rows[] = {{112, "AttackSwing", 500, 0x24000000},
                {113, "AttackCharge", 500, 0x24000000},
                {114, "AttackKick", 500, 0x24000000},
                {115, "Taunt", 600, 0x20000000},
                {116, "Counter", 1100, 0x21800000}};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(CVexilMilitia::m_ModeTable[i].m_Id, rows[i].id);
        EXPECT_STREQ(CVexilMilitia::m_ModeTable[i].m_Name, rows[i].name);
        EXPECT_EQ(CVexilMilitia::m_ModeTable[i].m_Priority, rows[i].priority);
        EXPECT_EQ(CVexilMilitia::m_ModeTable[i].m_Flags, rows[i].flags);
    }
    // A row with id 0 closes the table, so a mode added to it has to go in front of that row and
    // moves this index.
    EXPECT_EQ(CVexilMilitia::m_ModeTable[5].m_Id, 0);
    const CActorModeInfo& surround = CVexilMilitia::m_StateTable[0];
    EXPECT_EQ(surround.m_Id, 16);
    EXPECT_STREQ(surround.m_Name, "Surround");
    EXPECT_EQ(surround.m_Flags, 0x40000000u);
    // The tasks are compared slot by slot, so their order is checked as well as their presence,
    // with a null pointer closing the list.
    const ModeTaskFunction tasks[] = {
        &CBaseAI::TaskPathfind,    &CTargettingEnemyAI::TaskDetectTargets, &CTargettingEnemyAI::TaskSelectTarget,
        &CBaseAI::TaskVisionCheck, &CAttackingEnemyAI::TaskFireWeapon,     &CBaseEnemyAI::TaskSelectTask};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(surround.m_Tasks[i], tasks[i]) << i;
    EXPECT_EQ(surround.m_Tasks[6], nullptr);
    EXPECT_EQ(CVexilMilitia::m_StateTable[1].m_Id, 0);
    EXPECT_EQ(CVexilMilitia::m_ModeHierarchy.m_pParent, &CBadguy::m_ModeHierarchy);
    EXPECT_EQ(CVexilMilitia::m_StateHierarchy.m_pParent, &CBadguy::m_StateHierarchy);

    // A bare object shows the values that hold when the properties leave the tags out; the charge
    // test further down relies on both 30s.
    CVexilMilitia m;
    EXPECT_EQ(m.m_ChargeChance, 30);
    EXPECT_EQ(m.m_ChargeHealth, 30);
    EXPECT_EQ(m.m_DetectPlayer, 1);
    EXPECT_EQ(m.m_IgnoreCrowding, 0);
    EXPECT_EQ(m.m_CounterOffset.z, -1.25f);
    EXPECT_EQ(m.State("Surround"), 16);
    // State 15 is not in the militia's own table, which ends after 16, so the name can only come
    // through the parent hierarchy.
    EXPECT_STREQ(m.StateName(15), "Reload");

    FactionRig     w;
    // Each value differs from its default (30 to 80, 0 to 1, 1 to 0), so a tag that was not read
    // would show.
    CVexilMilitia* read =
        AddVexilMilitia(w, vector3(0.0f, 0.0f, 0.0f), "Chrg = 80\nIgSt = \"true\"\nDtTh = \"false\"\n");
    EXPECT_EQ(read->m_ChargeChance, 80);
    EXPECT_EQ(read->m_IgnoreCrowding, 1);
    EXPECT_EQ(read->m_DetectPlayer, 0);
}

// A new target sends it to Surround; a lost one back to Patrol.
TEST(VexilMilitia, TaskSelection)
{
    FactionRig     w;
    CVexilMilitia* m = AddVexilMilitia(w, vector3(0.0f, 0.0f, 0.0f));
    CActor*        t = w.AddTarget(FactionRig::At(6.0f));
    for (int state : {5, 7})
    {
        // The first pass leaves it in state 16, so the starting state has to be set again before
        // the second.
        ASSERT_TRUE(m->SetState(state));
        m->SetSightTarget(t);
        m->SelectTask();
        EXPECT_EQ(m->StateId(), 16) << state;
        // Surround must begin fresh: -1 means no melee position is held, and phase 0 is the
        // approach.
        EXPECT_EQ(m->m_MeleePosition, -1);
        EXPECT_EQ(m->m_SurroundPhase, 0);
    }
    m->SetSightTarget(nullptr);
    m->SelectTask();
    EXPECT_EQ(m->StateId(), 5);
    // Cleared first, so that the 1 checked below can only come from AcquiredNewThreat.
    m->m_AlwaysDetectPlayer = 0;
    m->AcquiredNewThreat();
    EXPECT_EQ(m->m_AlwaysDetectPlayer, 1);
}

// Three take the melee positions; a fourth holds off between 2 and 7
// units, backs away when closer than 2 and approaches again beyond 7; with
// IgSt it takes a position anyway.
TEST(VexilMilitia, SurroundsThenHoldsOff)
{
    FactionRig                  w;
    CActor*                     target = w.AddTarget(vector3(0.0f, 0.0f, 0.0f));
    std::vector<CVexilMilitia*> crowd;
    for (int i = 0; i < 3; ++i)
    {
        // Angles of 0, 2 and 4 radians on a circle of radius 6 put neighbours at least 10 units
        // apart, so each comes at the target from its own side.
        const float    a = float(i) * 2.0f;
        CVexilMilitia* m = AddVexilMilitia(w, vector3(6.0f * std::sin(a), 0.0f, 6.0f * std::cos(a)));
        m->SetSightTarget(target);
        // Set by hand, because the test steps only the surround logic and nothing walks the actor
        // along a path.
        m->m_PathComplete = 1;
        ASSERT_TRUE(m->SetState(16));
        m->AdvanceSurroundState(FactionRig::dt);
        ASSERT_GE(m->m_MeleePosition, 0) << i;
        crowd.push_back(m);
    }
    // All three places must be taken before the fourth arrives, or it would simply claim a free
    // one and never hold off.
    EXPECT_EQ(w.mediator->NumMeleePositionsFilled(target), 3);

    CVexilMilitia* fourth = AddVexilMilitia(w, vector3(0.0f, 0.0f, 10.0f));
    fourth->SetSightTarget(target);
    fourth->m_PathComplete = 1;
    ASSERT_TRUE(fourth->SetState(16));
    // The limits depend on the phase, which stops it from flickering between two phases at one
    // distance. Holding off starts within 5 but ends only beyond 7; backing off starts inside 2
    // but ends only past 5. So 3.0 keeps phase 3, although the same distance would be fine for
    // holding.
    const struct
    {
        float distance;
        int   phaseBefore;
        int   phaseAfter;
    } cases[] = {
        {10.0f, 0, 0}, // approach
        {4.5f, 0, 2},  // within 5: hold off
        {6.5f, 2, 2},  // between 2 and 7: hold
        {7.5f, 2, 0},  // beyond 7: approach again
        {1.5f, 2, 3},  // inside 2: back off
        {3.0f, 3, 3},  // still inside 5: keeps backing
        {5.5f, 3, 2},  // out of 5: hold off
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.distance);
        // The target stands at the origin, so z alone is the distance. Position and phase are both
        // forced, which keeps each row independent of the one before.
        fourth->SetPosition(vector3(0.0f, 0.0f, c.distance));
        fourth->m_SurroundPhase = c.phaseBefore;
        fourth->AdvanceSurroundState(FactionRig::dt);
        EXPECT_EQ(fourth->m_MeleePosition, -1);
        EXPECT_EQ(fourth->m_SurroundPhase, c.phaseAfter);
        EXPECT_EQ(fourth->m_ReadyToStrike, 0);
    }

    // It still stands at 5.5 from the last row and the three places are still filled, so the flag
    // is what lets it claim one.
    fourth->m_IgnoreCrowding = 1;
    fourth->m_SurroundPhase  = 0;
    fourth->AdvanceSurroundState(FactionRig::dt);
    EXPECT_GE(fourth->m_MeleePosition, 0);
    EXPECT_NEAR(VexilHorizontal(fourth->m_DesiredPosition, target->m_Position), 1.0f, 1e-3f);
}

// At its position it strikes only while it holds a token.
TEST(VexilMilitia, StrikesWithATokenOnly)
{
    FactionRig     w;
    CActor*        target = w.AddTarget(vector3(0.0f, 0.0f, 0.0f));
    CVexilMilitia* a      = AddVexilMilitia(w, vector3(0.0f, 0.0f, 4.0f), "AtMd = 1\n");
    CVexilMilitia* b      = AddVexilMilitia(w, vector3(0.0f, 0.0f, -4.0f), "AtMd = 1\n");
    // The order matters: a position must be claimed first, since TargetMeleePosition needs its
    // index, and only then can the actor be put on the spot so that the next advance finds it
    // there.
    for (CVexilMilitia* m : {a, b})
    {
        m->SetSightTarget(target);
        m->m_PathComplete = 1;
        ASSERT_TRUE(m->SetState(16));
        m->AdvanceSurroundState(FactionRig::dt);
        ASSERT_GE(m->m_MeleePosition, 0);
        m->SetPosition(m->TargetMeleePosition(m->m_MeleePosition, 1.0f));
    }
    // Both militia advance before the mediator in each frame, and the result is read only after
    // four rounds, so the test does not depend on the frame in which the token is granted.
    for (int frame = 0; frame < 4; ++frame)
    {
        a->AdvanceSurroundState(FactionRig::dt);
        b->AdvanceSurroundState(FactionRig::dt);
        w.mediator->Update(FactionRig::dt);
    }
    EXPECT_EQ(a->m_SurroundPhase, 1);
    EXPECT_EQ(FactionRig::Mode(*a), 46);
    // Each flag is 0 or 1, so a sum of 1 means exactly one is ready; which of the two is left
    // open.
    EXPECT_EQ(a->m_ReadyToStrike + b->m_ReadyToStrike, 1);
    CVexilMilitia* waiting = a->m_ReadyToStrike ? b : a;
    EXPECT_FALSE(waiting->ShouldShoot());
    EXPECT_FALSE(waiting->m_HoldsAttackToken);
}

// Below a whole-number health of 30, 30 blows in 100 are charges; above it none.
TEST(VexilMilitia, ChargesWhenBadlyHurt)
{
    // The fraction is dropped before the comparison: 30.5 counts as 30, which is not below 30,
    // while 29.9 counts as 29 and allows charges.
    const struct
    {
        float  health;
        double charges;
    } cases[] = {{100.0f, 0.0}, {30.5f, 0.0}, {29.9f, 0.3}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.health);
        FactionRig     w;
        CVexilMilitia* m = AddVexilMilitia(w, vector3(0.0f, 0.0f, 0.0f));
        m->SetSightTarget(w.AddTarget(FactionRig::At(1.0f)));
        m->SetHealth(c.health);
        int charges = 0;
        for (int i = 0; i < 1000; ++i)
        {
            // Shoot leaves the actor in a blow, so it has to return to AttackIdle before the next
            // try.
            ASSERT_TRUE(m->SetMode(46));
            m->Shoot();
            const int mode = FactionRig::Mode(*m);
            ASSERT_TRUE(mode == 112 || mode == 113) << mode;
            charges += mode == 113;
        }
        // With 1000 blows at a chance of 0.3 the share has a standard deviation of about 0.0145,
        // so 0.05 leaves more than three of them.
        EXPECT_NEAR(charges / 1000.0, c.charges, 0.05);
        // The end of a blow frees the token and idles.
        m->m_HoldsAttackToken = 1;
        // The mode is still that of the last blow, and the token was set by hand because no
        // mediator granted one here.
        m->HandleEndOfAnimation();
        EXPECT_FALSE(m->m_HoldsAttackToken);
        EXPECT_EQ(FactionRig::Mode(*m), 46);
    }
}

// The militia taunts with its own mode 115, only from AttackIdle, then pauses.
TEST(VexilMilitia, TauntsWithItsOwnModeThenPauses)
{
    FactionRig     w;
    CVexilMilitia* m = AddVexilMilitia(w, vector3(0.0f, 0.0f, 0.0f));
    m->m_TauntWanted = 1;
    ASSERT_TRUE(m->SetMode(1));
    m->DoInfrequentUpdate(FactionRig::dt);
    EXPECT_EQ(FactionRig::Mode(*m), 1);
    // The wish is not set again, so the taunt below also shows that the refused update in mode 1
    // left it standing.
    ASSERT_TRUE(m->SetMode(46));
    m->DoInfrequentUpdate(FactionRig::dt);
    EXPECT_EQ(FactionRig::Mode(*m), 115);
    m->HandleEndOfAnimation();
    EXPECT_EQ(FactionRig::Mode(*m), 1);
    EXPECT_EQ(m->m_TauntTimer.m_State, CAITimer::RUNNING);
    // Wish and mode are the same as when it taunted before, so the running timer is what holds it
    // back.
    m->m_TauntWanted = 1;
    ASSERT_TRUE(m->SetMode(46));
    m->DoInfrequentUpdate(FactionRig::dt);
    EXPECT_EQ(FactionRig::Mode(*m), 46) << "within the pause";
}
