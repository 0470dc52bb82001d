// The Halvek crew, guard, launcher and militia: their tables in front of the
// common enemy's, the crew's aimed attack from cover and its cover uses, the
// guard's shared use-cover distance and the militia's evades and task choice.
#include "FactionRig.h"
#include "enemies/factions/HalvekCrew.h"
#include "enemies/factions/HalvekGuard.h"
#include "enemies/factions/HalvekLauncher.h"
#include "enemies/factions/HalvekMilitia.h"

#include <vector>

namespace
{
// Compares the crew, guard, launcher and militia with the common enemy they build on: first their
// mode and state tables, then the behaviour each one adds. Most tests arm an enemy through
// FactionRig, force a state, mode or target by hand, call one handler and read back the resulting
// ids. Lookups take the first matching row and then go to the parent, so both the row order and
// the parent links are part of what is checked. The guards share a static distance, which its test
// resets before and after use.
struct HalvekRow
{
    int         id;
    const char* name;
    int         priority;
    u32         flags;
};

// Compares the rows in order and then requires an id of 0 straight after them, so a missing row,
// an extra one or a changed order fails.
void ExpectHalvekRows(const CActorModeInfo* table, const std::vector<HalvekRow>& rows)
{
    size_t n = 0;
    for (const HalvekRow& r : rows)
    {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(table[n].m_Id, r.id);
        EXPECT_STREQ(table[n].m_Name, r.name);
        EXPECT_EQ(table[n].m_Priority, r.priority);
        EXPECT_EQ(table[n].m_Flags, r.flags);
        EXPECT_TRUE(table[n].m_Setup && table[n].m_Advance && table[n].m_Exit);
        ++n;
    }
    EXPECT_EQ(table[n].m_Id, 0);
}

// The keys reach the enemy before Setup. The text ends in a line break so that a test can append
// further keys to it.
const std::string kHalvekArmed = "RNm1 = \"$/shotgun.atr\"\nWRg1 = 20\nCVRR = 20\n";
} // namespace

// Ids from 112 up are reused by each class: 112 is DoorKick for the crew, CoverWallReload for the
// guard and EvadeLeft for the militia. A mode id therefore means something only together with the
// class of the enemy.
TEST(HalvekFaction, ModeTablesStandInFrontOfTheCommonEnemy)
{
    ExpectHalvekRows(CHalvekCrew::m_ModeTable, {
                                                   {112, "DoorKick", 600, 0},
                                                   {113, "PushOver", 600, 0},
                                                   {53, "CoverDuckUp", 500, 0x00600000},
                                                   {114, "CoverWallReload", 700, 0x00400000},
                                                   {115, "CoverDuckReload", 700, 0x00400000},
                                                   {116, "AimOutLeft", 500, 0},
                                                   {117, "AimOutRight", 500, 0},
                                                   {118, "AimOutUp", 500, 0},
                                                   {123, "AimInLeft", 500, 0},
                                                   {124, "AimInRight", 500, 0},
                                                   {125, "AimInDown", 500, 0},
                                                   {119, "PreAim", 500, 0},
                                                   {120, "Aim", 500, 0x00080000},
                                                   {121, "AimedAttack", 500, 0x04080000},
                                                   {122, "AimedCounter", 1100, 0x01800000},
                                                   {58, "CoverLeftOut", 500, 0x00400000},
                                                   {63, "CoverRightOut", 500, 0x00400000},
                                                   {53, "CoverDuckUp", 500, 0x00600000},
                                                   {126, "Counter", 1100, 0x01800000},
                                               });
    ExpectHalvekRows(CHalvekGuard::m_ModeTable, {
                                                    {112, "CoverWallReload", 700, 0x00600000},
                                                    {113, "CoverDuckReload", 700, 0x00400000},
                                                    {114, "CounterOutLeft", 500, 0x00c00000},
                                                    {115, "CounterOutRight", 500, 0x00c00000},
                                                    {116, "CounterShoot", 500, 0x00c00000},
                                                });
    ExpectHalvekRows(CHalvekMilitia::m_ModeTable, {
                                                      {112, "EvadeLeft", 700, 0x00800000},
                                                      {113, "EvadeRight", 700, 0x00800000},
                                                      {114, "EvadeForward", 700, 0x00800000},
                                                      {115, "EvadeBackward", 700, 0x00800000},
                                                      {116, "Counter", 1100, 0x01800000},
                                                  });
    // An empty list requires the very first row to be the end marker: the launcher has no modes of
    // its own and relies on the common enemy's.
    ExpectHalvekRows(CHalvekLauncher::m_ModeTable, {});
    ExpectHalvekRows(CHalvekCrew::m_StateTable, {{16, "AimedAttack", 0, 0x20000000}});
    ExpectHalvekRows(CHalvekGuard::m_StateTable, {});
    ExpectHalvekRows(CHalvekLauncher::m_StateTable, {});
    // Id 9 is also the common enemy's attack state; this row stands in front of it for the
    // militia.
    ExpectHalvekRows(CHalvekMilitia::m_StateTable, {{9, "Attack", 0, 0x40000000}});

    for (const CActorModeHierarchy* h : {&CHalvekCrew::m_ModeHierarchy, &CHalvekGuard::m_ModeHierarchy,
                                         &CHalvekLauncher::m_ModeHierarchy, &CHalvekMilitia::m_ModeHierarchy})
        EXPECT_EQ(h->m_pParent, &CBadguy::m_ModeHierarchy);
    // States have their own parent chain beside that of the modes; a wrong link here would lose
    // the inherited states while the modes still worked.
    for (const CActorModeHierarchy* h : {&CHalvekCrew::m_StateHierarchy, &CHalvekGuard::m_StateHierarchy,
                                         &CHalvekLauncher::m_StateHierarchy, &CHalvekMilitia::m_StateHierarchy})
        EXPECT_EQ(h->m_pParent, &CBadguy::m_StateHierarchy);
}

TEST(HalvekFaction, LookupsFindTheFirstRowAndFallThroughToTheCommonEnemy)
{
    CHalvekCrew crew;
    // The crew's second 53 is shadowed by its first.
    EXPECT_EQ(crew.ModeInfo(53), &CHalvekCrew::m_ModeTable[2]);
    EXPECT_EQ(crew.ModeInfo("CoverDuckUp"), &CHalvekCrew::m_ModeTable[2]);
    // Row 15 is the crew's own 58, which is found before the lookup reaches the parent's table.
    EXPECT_EQ(crew.ModeInfo(58), &CHalvekCrew::m_ModeTable[15]);
    // The crew's table has no row 81, so both lookups have to go through the parent and meet at
    // the same row.
    EXPECT_EQ(crew.ModeInfo(81), crew.ModeInfo("Reload"));
    EXPECT_EQ(crew.ModeInfo(52)->m_Id, 52); // the cover AI's duck idle below
    EXPECT_STREQ(crew.StateName(16), "AimedAttack");
    EXPECT_STREQ(crew.StateName(15), "Reload");

    // The militia's Attack replaces the cover AI's: no cover search in it.
    CHalvekMilitia        militia;
    const CActorModeInfo* attack = militia.StateInfo(9);
    ASSERT_NE(attack, nullptr);
    EXPECT_EQ(attack, &CHalvekMilitia::m_StateTable[0]);
    // The order is checked as well as the set, position by position.
    const ModeTaskFunction tasks[] = {&CBaseAI::TaskPathfind,
                                      &CTargettingEnemyAI::TaskDetectTargets,
                                      &CTargettingEnemyAI::TaskSelectTarget,
                                      &CBaseAI::TaskVisionCheck,
                                      &CBadguy::TaskDetectDestructibleTargets,
                                      &CAttackingEnemyAI::TaskSelectWeapon,
                                      &CAttackingEnemyAI::TaskFireWeapon,
                                      &CBaseEnemyAI::TaskSelectTask};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(attack->m_Tasks[i], tasks[i]) << i;
    // The null ends the task list, so the militia's attack runs exactly these eight tasks.
    EXPECT_EQ(attack->m_Tasks[8], nullptr);
    CHalvekGuard guard;
    // The guard has no state rows of its own, so its state 9 comes from a parent and must not be
    // the militia's row.
    EXPECT_NE(guard.StateInfo(9), attack);
}

TEST(HalvekFaction, PropertiesAndInitialValues)
{
    FactionRig w;
    auto*      crew  = w.Add<CHalvekCrew>(kHalvekArmed + "MxCU = 3\nAACh = 25\n");
    auto*      guard = w.Add<CHalvekGuard>(kHalvekArmed + "DUCv = 5.5\n");
    EXPECT_EQ(crew->m_MaxCoverUses, 3);
    EXPECT_EQ(crew->m_AimedAttackChance, 25);
    EXPECT_EQ(guard->m_UseCoverDistance, 5.5f);
    EXPECT_EQ(guard->m_DiveAllowed, 1);

    // These two are built without property text, set-up or level, so they show the constructors'
    // values: 2 cover uses and a chance of 60, against the 3 and 25 read above.
    CHalvekCrew    plainCrew;
    CHalvekMilitia militia;
    EXPECT_EQ(plainCrew.m_MaxCoverUses, 2);
    EXPECT_EQ(plainCrew.m_AimedAttackChance, 60);
    EXPECT_EQ(plainCrew.m_CurrentAttack, 1);
    EXPECT_EQ(plainCrew.m_CounterOffset.z, -1.0f);
    EXPECT_EQ(militia.m_CounterOffset.z, -1.0f);
    EXPECT_EQ(militia.m_AimAtDestructibleHead, 1);
    EXPECT_EQ(crew->m_HeadTracking, 1);
}

TEST(HalvekFaction, ReloadModeFollowsThePosture)
{
    CHalvekCrew  crew;
    CHalvekGuard guard;
    // The current mode decides the reload. The duck idle 52 gives CoverDuckReload (115 for the
    // crew, 113 for the guard), 57 and 62 give CoverWallReload (114 and 112), and mode 46, outside
    // cover, gives the common Reload, 81.
    const struct
    {
        int mode, crew, guard;
    } cases[] = {{52, 115, 113}, {57, 114, 112}, {62, 114, 112}, {46, 81, 81}};
    for (const auto& c : cases)
    {
        crew.SetMode(c.mode);
        guard.SetMode(c.mode);
        EXPECT_EQ(crew.GetReloadMode(), c.crew) << c.mode;
        EXPECT_EQ(guard.GetReloadMode(), c.guard) << c.mode;
    }
}

TEST(HalvekFaction, NewTargetsLeadIntoCoverOrTheHunt)
{
    FactionRig w;
    CPlayer*   player   = w.AddPlayer(FactionRig::At(6.0f));
    auto*      crew     = w.Add<CHalvekCrew>(kHalvekArmed);
    auto*      guard    = w.Add<CHalvekGuard>(kHalvekArmed);
    auto*      launcher = w.Add<CHalvekLauncher>(kHalvekArmed);
    auto*      militia  = w.Add<CHalvekMilitia>(kHalvekArmed);
    // The crew and the guard go to state 13 and ask for a cover search; the launcher and the
    // militia go to state 11 and ask for none.
    const struct
    {
        CBadguy* enemy;
        int      state, request;
    } cases[] = {{crew, 13, 1}, {guard, 13, 1}, {launcher, 11, 0}, {militia, 11, 0}};
    for (const auto& c : cases)
    {
        c.enemy->SetState(5);
        // The target is written directly and the handler called by hand, so the result does not
        // depend on what the enemies can see.
        c.enemy->m_CurrentTarget = player;
        c.enemy->AcquiredNewTarget();
        EXPECT_EQ(c.enemy->StateId(), c.state) << c.enemy->IdText();
        EXPECT_EQ(c.enemy->m_SearchAgain, c.request) << c.enemy->IdText();
    }
    // The crew's own aimed attack is not interrupted by a new target.
    crew->SetState(16);
    crew->AcquiredNewTarget();
    EXPECT_EQ(crew->StateId(), 16);
}

// ---- The crew's aimed attack ---------------------------------------------------------------------

TEST(HalvekCrew, CoverOutTurnsIntoAnAimedAttackByTheDraw)
{
    // Each row pairs a way out of cover with its aimed form and the way back: CoverDuckUp 53
    // becomes AimOutUp 118 and later AimInDown 125.
    const struct
    {
        int out, aimOut, aimIn;
    } cases[] = {{53, 118, 125}, {63, 117, 124}, {58, 116, 123}};
    // The two ends of the range make the draw certain: 0 must never turn the move into an aimed
    // one, and 100 must do so each time.
    for (int chance : {0, 100})
        for (const auto& c : cases)
        {
            FactionRig w;
            auto*      crew   = w.Add<CHalvekCrew>(kHalvekArmed + "AACh = " + std::to_string(chance) + "\n");
            CAIMarker* marker = w.AddCover(vector3(0, 0, 0), c.out == 53 ? 3 : 1);
            // State and cover object have to be in place first, because the switch to the aimed
            // attack happens inside the SetMode call below.
            crew->SetState(13);
            crew->SetCoverObject(marker);
            crew->SetMode(c.out);
            SCOPED_TRACE(c.out);
            if (chance == 0)
            {
                EXPECT_EQ(FactionRig::Mode(*crew), c.out);
                EXPECT_EQ(crew->StateId(), 13);
                continue;
            }
            EXPECT_EQ(FactionRig::Mode(*crew), c.aimOut);
            // The way back is stored now, since mode 121 is common to the three directions and
            // could not tell later which one to take.
            EXPECT_EQ(crew->m_AimInMode, c.aimIn);
            EXPECT_EQ(crew->StateId(), 16);
            // Leaving state 13 for 16 must not give up the marker, as the crew returns to the same
            // cover afterwards.
            EXPECT_EQ(crew->CoverObject(), marker);
        }
}

TEST(HalvekCrew, AimedStateFiresOnlyAtThePlayerAfterThreeSecondsWithinFifteenDegrees)
{
    // The first row meets all the conditions and goes from Aim 120 to AimedAttack 121. Each other
    // row breaks a single one and keeps its mode.
    const struct
    {
        const char* what;
        bool        player;
        float       degrees, inState;
        int         mode, expected;
    } cases[] = {
        {"player, settled, ahead", true, 0.0f, 3.1f, 120, 121}, {"not settled", true, 0.0f, 3.0f, 120, 120},
        {"still pre-aiming", true, 0.0f, 4.0f, 119, 119},       {"too far round", true, 90.0f, 4.0f, 120, 120},
        {"not the player", false, 0.0f, 4.0f, 120, 120},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        FactionRig w;
        CActor*    target     = c.player ? static_cast<CActor*>(w.AddPlayer(FactionRig::At(8.0f, c.degrees)))
                                         : w.AddTarget(FactionRig::At(8.0f, c.degrees));
        auto*      crew       = w.Add<CHalvekCrew>(kHalvekArmed);
        crew->m_CurrentTarget = target;
        crew->SetState(16);
        crew->SetMode(c.mode);
        // Written after SetState, so that entering the state cannot overwrite it. A value of
        // exactly 3.0 must still count as not settled, even though a step of 1/60 s follows.
        crew->m_StateTime = c.inState;
        crew->AdvanceAimedAttackState(FactionRig::dt);
        EXPECT_EQ(FactionRig::Mode(*crew), c.expected);
        EXPECT_EQ(crew->StateId(), 16);
    }

    // Outside the lean-out modes the crew goes back to cover; without a
    // target to its default state.
    FactionRig w;
    auto*      crew       = w.Add<CHalvekCrew>(kHalvekArmed);
    crew->m_CurrentTarget = w.AddPlayer(FactionRig::At(8.0f));
    crew->SetState(16);
    // Mode 52 is the duck idle, where the crew is no longer leaning out, so the aimed attack has
    // nothing to go on with.
    crew->SetMode(52);
    crew->AdvanceAimedAttackState(FactionRig::dt);
    EXPECT_EQ(crew->StateId(), 13);
    crew->SetState(16);
    crew->m_CurrentTarget = nullptr;
    crew->AdvanceAimedAttackState(FactionRig::dt);
    EXPECT_EQ(crew->StateId(), crew->ReturnState());
}

TEST(HalvekCrew, EndsOfAnimationChainAndCountCoverUses)
{
    // The chain runs from an aim-out (116 to 118) through PreAim 119 to Aim 120. The shot 121
    // leads to the stored aim-in, and 123, 124 and 125 end in the idles 57, 62 and 52. A use is
    // counted after the shot and after 56, 61 and 66, not on the way back from an aimed attack, so
    // one trip out counts once.
    const struct
    {
        int from, to, uses;
    } cases[] = {
        {116, 119, 0}, {117, 119, 0}, {118, 119, 0}, {119, 120, 0}, {121, 124, 1}, {123, 57, 0},
        {124, 62, 0},  {125, 52, 0},  {56, 52, 1},   {66, 62, 1},   {61, 57, 1},   {112, 1, 0},
    };
    for (const auto& c : cases)
    {
        FactionRig w;
        // A limit of 5 keeps a single use below it; on reaching the limit the count would return
        // to 0 and the check would miss it.
        auto*      crew   = w.Add<CHalvekCrew>(kHalvekArmed + "MxCU = 5\n");
        // Stands in for the value stored on leaning out, and is why 121 leads to 124 in the table.
        crew->m_AimInMode = 124;
        crew->SetMode(c.from);
        crew->HandleEndOfAnimation();
        EXPECT_EQ(FactionRig::Mode(*crew), c.to) << c.from;
        EXPECT_EQ(crew->m_CoverUses, c.uses) << c.from;
    }
}

TEST(HalvekCrew, EnoughCoverUsesGiveTheSpotUp)
{
    // A limit of 0 means no limit, so that crew must never ask for new cover.
    for (int max : {0, 1, 2})
    {
        FactionRig w;
        auto*      crew = w.Add<CHalvekCrew>(kHalvekArmed + "MxCU = " + std::to_string(max) + "\n");
        // Stays at -1 if the crew never gives the spot up within the four uses tried.
        int        left = -1;
        for (int use = 1; use <= 4 && left < 0; ++use)
        {
            // The end of mode 56 counts one use. With a limit of 2 the first pass leaves the count
            // at 1 and the second reaches 2, which sets m_ChangeCover and makes left 2.
            crew->SetMode(56);
            crew->HandleEndOfAnimation();
            if (crew->m_ChangeCover)
                left = use;
        }
        EXPECT_EQ(left, max == 0 ? -1 : max) << max;
        if (max)
        {
            // The count starts again for the next spot; otherwise the crew would leave that one
            // too early.
            EXPECT_EQ(crew->m_CoverUses, 0);
        }
    }
}

// ---- The guard ------------------------------------------------------------------------------------

TEST(HalvekGuard, TheFirstGuardsUseCoverDistanceHoldsForAll)
{
    // The threshold is static and a negative value marks it as not yet set, so a value left by an
    // earlier guard has to be cleared first.
    CHalvekGuard::m_UseCoverThreshold = -1.0f;
    FactionRig w;
    CPlayer*   player = w.AddPlayer(FactionRig::At(6.0f));
    auto*      near   = w.Add<CHalvekGuard>(kHalvekArmed + "DUCv = 4\n");
    auto*      far    = w.Add<CHalvekGuard>(kHalvekArmed + "DUCv = 10\n");
    for (CHalvekGuard* g : {near, far})
    {
        g->m_CurrentTarget = player;
        g->SetState(13);
    }
    near->SelectTask();
    // The distance is kept squared, so the 4 of the first guard becomes 16 and is compared with
    // squared distances.
    EXPECT_EQ(CHalvekGuard::m_UseCoverThreshold, 16.0f);
    // Six units off: beyond the first guard's 4, though within the second's own 10.
    far->SelectTask();
    EXPECT_EQ(far->StateId(), 13);

    player->SetPosition(FactionRig::At(3.0f));
    // Cleared so that the 1 found afterwards must come from SelectTask. At three units the squared
    // distance is 9, below 16, and the guard leaves cover for the hunt.
    far->m_SearchAgain = 0;
    far->SelectTask();
    EXPECT_EQ(far->StateId(), 11);
    EXPECT_EQ(far->m_SearchAgain, 1);

    // Back in Attack with cover found and the target far again: into cover.
    player->SetPosition(FactionRig::At(6.0f));
    far->SetState(9);
    // The request and the found result are both set; with the target at 36 again, beyond 16, the
    // guard may use the cover.
    far->m_SearchAgain  = 1;
    far->m_SearchResult = CCoverUsingEnemyAI::SEARCH_FOUND;
    far->SelectTask();
    EXPECT_EQ(far->StateId(), 13);

    far->m_CurrentTarget = nullptr;
    far->SelectTask();
    EXPECT_EQ(far->StateId(), far->ReturnState());
    // The static outlives the rig, so it is put back to unset for whichever guard comes next.
    CHalvekGuard::m_UseCoverThreshold = -1.0f;
}

TEST(HalvekGuard, EndsOfAnimationAndTheUnroutedCounterLeanOut)
{
    // The lean-outs 114 and 115 lead on to CounterShoot 116, which ends in Idle, as 67 does.
    const struct
    {
        int from, to;
    } cases[] = {{67, 1}, {116, 1}, {114, 116}, {115, 116}};
    for (const auto& c : cases)
    {
        FactionRig w;
        auto*      guard = w.Add<CHalvekGuard>(kHalvekArmed);
        guard->SetMode(c.from);
        guard->HandleEndOfAnimation();
        EXPECT_EQ(FactionRig::Mode(*guard), c.to) << c.from;
    }
    // No row leads a cover-out to the counter lean-out.
    FactionRig w;
    auto*      guard = w.Add<CHalvekGuard>(kHalvekArmed);
    // Repeated so that a switch made by a random draw, like the crew's, would have many chances to
    // show.
    for (int i = 0; i < 20; ++i)
    {
        guard->SetMode(i % 2 ? 58 : 63);
        EXPECT_EQ(FactionRig::Mode(*guard), i % 2 ? 58 : 63);
    }
}

// ---- The militia ----------------------------------------------------------------------------------

TEST(HalvekMilitia, EvadesOnlyItsTargetsShotsOutsideItsAttack)
{
    // The first two rows differ from the third in who fires, and from the fourth in the mode: an
    // evade may interrupt the idle 46 or the weak reaction 71, but not the attack 47.
    const struct
    {
        const char* what;
        bool        byTarget;
        int         mode, expected;
    } cases[] = {
        {"target, idle", true, 46, 112},
        {"target, weak reaction", true, 71, 112},
        {"another shooter", false, 46, 46},
        {"target, attacking", true, 47, 47},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        FactionRig w;
        CPlayer*   player        = w.AddPlayer(FactionRig::At(6.0f));
        // At the same distance as the player and 30 degrees to the left, so the two shooters
        // differ in being the target rather than in range.
        CActor*    other         = w.AddTarget(FactionRig::At(6.0f, 30.0f));
        auto*      militia       = w.Add<CHalvekMilitia>(kHalvekArmed + "Evad = 1\n");
        militia->m_CurrentTarget = player;
        militia->SetMode(c.mode);
        militia->HandleBeingShotAt(c.byTarget ? static_cast<CActor&>(*player) : *other);
        EXPECT_EQ(FactionRig::Mode(*militia), c.expected);
        // The query has to agree with the mode, also in the rows where no evade started.
        EXPECT_EQ(militia->IsEvading(), c.expected == 112);
    }
    FactionRig w;
    auto*      militia = w.Add<CHalvekMilitia>(kHalvekArmed);
    // The ending is checked from EvadeRight, an evade that the cases above do not reach.
    militia->SetMode(113);
    militia->HandleEndOfAnimation();
    EXPECT_EQ(FactionRig::Mode(*militia), 1);
}

TEST(HalvekMilitia, TaskChoiceSkipsCoverIdlesAndTakeCover)
{
    FactionRig w;
    CPlayer*   player        = w.AddPlayer(FactionRig::At(6.0f));
    auto*      militia       = w.Add<CHalvekMilitia>(kHalvekArmed);
    militia->m_CurrentTarget = player;
    CAIWeapon* gun           = militia->PrimaryWeapon();
    ASSERT_NE(gun, nullptr);
    // Emptied by hand, so that a reload is wanted throughout and only the state and the mode
    // decide whether it happens.
    gun->m_ClipCount = 0;
    ASSERT_FALSE(gun->HasAmmo());

    // Holding position crouched in a cover idle: no reload (the standard choice would).
    militia->SetState(6);
    militia->SetMode(militia->GetCoverIdle());
    militia->SelectTask();
    EXPECT_EQ(militia->StateId(), 6);
    // Nothing but the mode changes: the same empty weapon in the same state now leads to Reload,
    // which shows that the cover idle was what held it back.
    militia->SetMode(46);
    militia->SelectTask();
    EXPECT_EQ(militia->StateId(), 15);

    // TakeCover chooses nothing, not even the default state without a target.
    militia->SetState(13);
    // Without a target the common choice would fall back to the default state from here; the
    // militia has to stay in 13.
    militia->m_CurrentTarget = nullptr;
    militia->SelectTask();
    EXPECT_EQ(militia->StateId(), 13);
}
